#include "lote/lectura_carpeta.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "comun/consola.h"
#include "comun/error_sistema.h"

namespace kestrova::lote {

fel::ResultadoLectura leer_carpeta_del_cliente(const std::string& carpeta, const std::string& operacion,
                                               const OpcionesCliente& cliente, unsigned hilos) {
  std::vector<std::string> clientes = identificadores_cliente(cliente);
  try {
    // Cada orden lee una vez y el proceso termina: los registros de los otros hilos
    // se traspasan en lugar de copiarse.
    return fel::procesar_carpeta_xml(carpeta, operacion, clientes, comun::salida_error(), hilos,
                                     fel::MemoriaLectura::traspasar);
  } catch (const std::filesystem::filesystem_error& e) {
    throw std::runtime_error("No se pudo leer la carpeta \"" + carpeta +
                             "\": " + comun::causa_error_sistema(e.code().value()));
  }
}

}  // namespace kestrova::lote
