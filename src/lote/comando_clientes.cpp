// kestrova-lote clientes: órdenes sobre la lista de clientes guardada.
// "clientes listar" escribe la etiqueta de cada cliente que se puede procesar,
// una por línea y en el orden de la lista: la misma que ofrece la ventana principal.

#include <iostream>

#include "lote/comandos.h"
#include "lote/salida_json.h"
#include "revision/clientes_guardados.h"

namespace kestrova::lote {

namespace {

int ejecutar_listar() {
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
