/*
 * Turns one request into a single call to the FEL reader and rewords a folder-level filesystem
 * failure as a `runtime_error` naming the folder and the cause.
 */
#include "revision/lectura_carpeta.h"

#include <stdexcept>

#include "comun/error_sistema.h"
#include "fel/lector.h"

namespace kestrova::revision {

comun::ResultadoLectura leer_carpeta_cliente(const PedidoLectura& pedido) {
  try {
    return fel::procesar_carpeta_xml(
        pedido.carpeta, comun::texto_operacion(pedido.operacion), pedido.identificadores, pedido.consola, pedido.hilos,
        pedido.lectura_unica ? fel::MemoriaLectura::traspasar : fel::MemoriaLectura::copiar);
  } catch (const std::filesystem::filesystem_error& e) {
    // Other exception types from the reader are not translated and reach the caller unchanged.
    throw std::runtime_error("No se pudo leer la carpeta \"" + pedido.carpeta.string() +
                             "\": " + comun::causa_error_sistema(e.code().value()));
  }
}

}  // namespace kestrova::revision
