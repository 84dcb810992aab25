#include "fel/item_xml.h"

#include <cstring>

#include "fel/xml_dte.h"

namespace kestrova::fel {

namespace {

// Guarda el texto del primer elemento con ese nombre; los siguientes no cuentan.
void primero(std::optional<std::string>& destino, bool& visto, const NodoXml* n) {
  if (visto) return;
  visto = true;
  destino = texto(n);
}

bool igual(const char* nombre, const char* buscado) { return std::strcmp(nombre, buscado) == 0; }

}  // namespace

ItemXml reunir_item(const NodoXml* item) {
  ItemXml d;
  d.nodo = item;
  d.precio_total_atributo = atributo(item, "PrecioTotal");
  d.bien_o_servicio = atributo_o_vacio(item, "BienOServicio");
  bool v_cant = false, v_desc = false, v_pu = false, v_pre = false, v_dto = false, v_tot = false, v_pt = false;
  FiltroEspacio es_dte;
  // Cada descendiente se reconoce por su primera letra antes de comparar el nombre
  // entero: un ítem trae decenas de elementos y casi ninguno interesa.
  recorrer_descendientes(item, [&](const NodoXml* n) {
    if (!es_dte(n)) return true;
    const char* nombre = n->nombre;
    switch (nombre[0]) {
      case 'C':
        if (igual(nombre, "Cantidad")) primero(d.cantidad, v_cant, n);
        break;
      case 'D':
        if (igual(nombre, "Descripcion")) primero(d.descripcion, v_desc, n);
        else if (igual(nombre, "Descuento")) primero(d.descuento, v_dto, n);
        break;
      case 'I':
        if (igual(nombre, "Impuesto")) d.impuestos.push_back(n);
        break;
      case 'P':
        if (igual(nombre, "PrecioUnitario")) primero(d.precio_unitario, v_pu, n);
        else if (igual(nombre, "PrecioTotal")) primero(d.precio_total, v_pt, n);
        else if (igual(nombre, "Precio")) primero(d.precio, v_pre, n);
        break;
      case 'T':
        if (igual(nombre, "Total")) primero(d.total, v_tot, n);
        break;
      default: break;
    }
    return true;
  });
  return d;
}

}  // namespace kestrova::fel
