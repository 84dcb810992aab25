#pragma once
// Un ítem de DTE (elemento dte:Item) leído en un solo recorrido de su subárbol: el
// texto del primer descendiente de cada nombre que usan el lector y la
// clasificación, sus impuestos en orden y los atributos que se miran. Los punteros
// a nodos valen mientras viva el documento.

#include <optional>
#include <string>
#include <vector>

#include "comun/xml.h"

namespace kestrova::fel {

using comun::NodoXml;

struct ItemXml {
  const NodoXml* nodo = nullptr;
  // Texto del primer descendiente dte de ese nombre (nullopt si no hay o no tiene texto).
  std::optional<std::string> cantidad;
  std::optional<std::string> descripcion;
  std::optional<std::string> precio_unitario;
  std::optional<std::string> precio;
  std::optional<std::string> descuento;
  std::optional<std::string> total;
  std::optional<std::string> precio_total;
  std::optional<std::string> precio_total_atributo;  // atributo PrecioTotal del ítem
  std::string bien_o_servicio;  // atributo BienOServicio ("" si falta)
  std::vector<const NodoXml*> impuestos;  // los dte:Impuesto, en orden de documento
};

ItemXml reunir_item(const NodoXml* item);

}  // namespace kestrova::fel
