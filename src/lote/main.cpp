// kestrova-lote: el mismo núcleo que las ventanas, sin ventanas. Para despachos
// que procesan el mes de muchos clientes desde un guion, y para nuestras pruebas
// de punta a punta.

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "comun/error_sistema.h"
#include "comun/plataforma.h"
#include "lote/ayuda.h"
#include "lote/comandos.h"
#include "lote/salida_json.h"

int main(int argc, char** argv) {
  using namespace kestrova::lote;
  // Una tubería cerrada (kestrova-lote leer ... | head) debe dar un error de
  // escritura con su mensaje y código 1, no matar el proceso en silencio.
  kestrova::comun::ignorar_tuberia_cerrada();
  // Ctrl+C o SIGTERM a mitad de una exportación no dejan su carpeta de trabajo.
  kestrova::comun::limpiar_al_interrumpir();
  CLI::App app{"Kestrova en lote: lee documentos FEL y genera resúmenes y libros.", "kestrova-lote"};
  preparar_ayuda(app, KESTROVA_VERSION);
  app.require_subcommand(1);
  Accion accion;
  registrar_leer(app, accion);
  registrar_tipo_cambio(app, accion);
  registrar_clientes(app, accion);
  registrar_resumen(app, accion);
  registrar_libro(app, accion);
  registrar_conciliar(app, accion);
  registrar_cierre(app, accion);
  poner_ejemplos(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // La ayuda de la orden elegida (o la general) y la versión van a la salida estándar.
    return escribir_salida_estandar(app.help()) ? SALIDA_OK : SALIDA_FALLO;
  } catch (const CLI::CallForVersion& e) {
    return escribir_salida_estandar(std::string(e.what()) + "\n") ? SALIDA_OK : SALIDA_FALLO;
  } catch (const CLI::ParseError& e) {
    // Un error de uso: su aviso en castellano va a la salida de error.
    return app.exit(e) == 0 ? SALIDA_OK : SALIDA_USO;
  }
  try {
    return accion ? accion() : SALIDA_USO;
  } catch (const ErrorUso& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return SALIDA_USO;
  } catch (const std::bad_alloc&) {
    // Nada que pida memoria: una frase fija y el código de fallo.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(kestrova::comun::TEXTO_SIN_MEMORIA.size()),
                 kestrova::comun::TEXTO_SIN_MEMORIA.data());
    return SALIDA_FALLO;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return SALIDA_FALLO;
  }
}
