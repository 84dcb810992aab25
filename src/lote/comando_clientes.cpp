// kestrova-lote clientes: órdenes sobre la lista de clientes guardada.
// "clientes listar" escribe la etiqueta de cada cliente que se puede procesar,
// una por línea y en el orden de la lista: la misma que ofrece la ventana principal.
// Si config.json está pero no se puede leer, lo dice y sale con código 1.

#include <iostream>

#include "lote/comandos.h"
#include "lote/salida_json.h"
#include "revision/clientes_guardados.h"

namespace kestrova::lote {

namespace {

int ejecutar_listar() {
  // Una lista que no se pudo leer no es una lista vacía.
  if (auto problema = revision::problema_lectura_clientes()) {
    std::cerr << *problema << '\n';
    return SALIDA_FALLO;
  }
  for (const std::string& etiqueta : revision::etiquetas_clientes()) std::cout << etiqueta << '\n';
  return terminar_salida_estandar() ? SALIDA_OK : SALIDA_FALLO;
}

}  // namespace

void registrar_clientes(CLI::App& app, Accion& accion) {
  CLI::App* sub = app.add_subcommand("clientes", "Consulta o carga la lista de clientes guardada.");
  sub->require_subcommand(1);
  CLI::App* listar = sub->add_subcommand("listar", "Escribe la etiqueta de cada cliente, una por línea.");
  listar->callback([&accion] { accion = ejecutar_listar; });
  registrar_clientes_importar(*sub, accion);
}

}  // namespace kestrova::lote
