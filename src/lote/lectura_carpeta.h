#pragma once
// Lectura de la carpeta de documentos de un cliente para las órdenes de
// kestrova-lote: normaliza los identificadores del cliente, lee la carpeta con las
// líneas de error por archivo en la salida de error y convierte un fallo al listar
// la carpeta en un mensaje en castellano (std::runtime_error, código de salida 1).

#include <string>

#include "comun/operacion.h"
#include "comun/resultado_lectura.h"
#include "lote/opciones_cliente.h"

namespace kestrova::lote {

// Lanza ErrorUso si no hay identificadores del cliente. `hilos`: lectores a la
// vez, como en revision::PedidoLectura (0: según los núcleos).
comun::ResultadoLectura leer_carpeta_del_cliente(const std::string& carpeta, comun::Operacion operacion,
                                                 const OpcionesCliente& cliente, unsigned hilos = 0);

}  // namespace kestrova::lote
