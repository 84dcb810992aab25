#pragma once
// Pedido de un libro de compras o de ventas del mes: lo que la ventana de
// revisión y kestrova-lote reúnen antes de exportar y lo que recibe cada
// escritor de libros (Excel en reportes/, PDF en pdf/). La clase de libro sigue a
// la operación: compras da el libro de compras y ventas el de ventas.

#include <string>
#include <vector>

#include "comun/cliente.h"
#include "comun/operacion.h"
#include "comun/registro.h"

namespace kestrova::comun {

// Aviso de todo escritor de libros cuando no recibe documentos.
inline constexpr const char* MENSAJE_SIN_FACTURAS = "No hay facturas seleccionadas para generar el libro.";

struct PedidoLibro {
  comun::Operacion operacion = comun::Operacion::ventas;
  ClienteForm cliente;
  std::string mes;
  std::string anio;
  long long folio_inicial = 0;
  std::vector<comun::Registro> datos;  // documentos elegidos, quizá convertidos
  std::vector<comun::Registro> filas_itemizadas;  // sus filas de ítem, quizá convertidas
};

}  // namespace kestrova::comun
