#include "lote/lectura_carpeta.h"

#include "comun/consola.h"
#include "revision/lectura_carpeta.h"

namespace kestrova::lote {

comun::ResultadoLectura leer_carpeta_del_cliente(const std::string& carpeta, comun::Operacion operacion,
                                                 const OpcionesCliente& cliente, unsigned hilos) {
  revision::PedidoLectura pedido{carpeta, operacion, identificadores_cliente(cliente), comun::salida_error(), hilos};
  // Cada orden lee una vez y el proceso termina: los registros de los otros hilos
  // se traspasan en lugar de copiarse.
  pedido.lectura_unica = true;
  return revision::leer_carpeta_cliente(pedido);
}

}  // namespace kestrova::lote
