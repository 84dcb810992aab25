// kestrova-lote: el mismo núcleo que las ventanas, sin ventanas. Para despachos
// que procesan el mes de muchos clientes desde un guion, y para nuestras pruebas
// de punta a punta.

#include <csignal>
#include <cstdio>
#include <exception>

#include "lote/comandos.h"

int main(int argc, char** argv) {
  using namespace kestrova::lote;
  // Una tubería cerrada (kestrova-lote leer ... | head) debe dar un error de
  // escritura con su mensaje y código 1, no matar el proceso en silencio.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app{"Kestrova en lote: lee documentos FEL y genera resúmenes y libros."};
  app.require_subcommand(1);
  Accion accion;
  registrar_leer(app, accion);
  registrar_tipo_cambio(app, accion);
  registrar_clientes(app, accion);
  registrar_resumen(app, accion);
  registrar_libro(app, accion);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int codigo = app.exit(e);
    return codigo == 0 ? SALIDA_OK : SALIDA_USO;
  }
  try {
    return accion ? accion() : SALIDA_USO;
  } catch (const ErrorUso& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return SALIDA_USO;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return SALIDA_FALLO;
  }
}
