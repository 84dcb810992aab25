#pragma once
// Clasificación tributaria de un documento: bienes o servicios y su descripción,
// régimen del emisor según sus frases, retenciones de IVA e ISR.
// Los importes van en la moneda del documento y nunca se redondean aquí.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comun/xml.h"

#include "fel/item_xml.h"

namespace kestrova::fel {

using comun::NodoXml;

struct Clasificacion {
  std::string tipo;  // "Bien", "Servicio", "Mixto {s}s, {b}b, {p}" o "sin clasificar"
  std::string descripcion;  // descripción armada con los ítems (antes de su segunda reparación)
  // Para cada ítem, en orden, el texto de su primera Descripcion ("" si no hay)
  // ya pasado por _reparar_texto_descriptivo y sin recortar: lo que lleva la fila
  // del ítem, para no repararlo dos veces.
  std::vector<std::string> descripciones_items;
};

// Ítems (elementos dte:Item de un documento, en orden) -> clasificación y
// descripción. Los nodos deben vivir mientras dure la llamada; nunca falla: un
// importe que no se lee cuenta 0.0.
Clasificacion clasificar_items(const std::vector<const NodoXml*>& items);
// Igual, con los ítems ya reunidos (así el lector recorre cada ítem una sola vez).
Clasificacion clasificar_items(const std::vector<ItemXml>& items);

// ¿Dice el atributo BienOServicio "S" (recortado, sin importar mayúsculas)?
bool es_servicio(std::string_view bien_o_servicio);

// Frases (elementos dte:Frase) -> una de las 21 etiquetas de régimen: la del
// primer conjunto de la tabla igual al de los pares TipoFrase/CodigoEscenario
// (repetidos y orden no cuentan), o "Régimen no clasificada". Un código es entero
// cuando, recortado, es un signo opcional y dígitos ASCII. Lanza
// comun::FalloDocumento, con un texto que nombra el atributo, cuando un
// "CodigoEscenario" o "TipoFrase" falta o no es entero.
std::string deducir_regimen(const std::vector<const NodoXml*>& frases);

struct Retenciones {
  double ret_iva = 0.0;
  double ret_isr = 0.0;
};

// Retenciones de IVA e ISR definitiva según el régimen. La etiqueta se compara
// recortada, en mayúsculas, sin marcas (NFKD) y con un solo blanco entre
// palabras, así que "Retención  Definitiva ISR " encuentra su grupo; lo que no
// está en ningún grupo no retiene. Nunca falla.
Retenciones calcular_retenciones(std::string_view regimen, double total_factura, double iva_total);

// ISR de una factura especial (FESP): escala sobre IVA / 0.12, sin umbral mínimo.
double calcular_isr_fesp(double total_factura, double iva_total);

// Texto de una cantidad: entero sin punto y con todos sus dígitos (2.0 -> "2",
// 1e20 -> "100000000000000000000", -0.0 -> "0"); si no, la forma corta de ida y
// vuelta como la escribe Python (1.5 -> "1.5", 0.00001 -> "1e-05", inf -> "inf").
std::string _fmt_cant(double c);

}  // namespace kestrova::fel
