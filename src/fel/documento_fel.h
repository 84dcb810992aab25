#pragma once
// Un documento FEL ya analizable -> su registro y sus filas de ítem. Aquí viven los
// pasos que convierten el XML de un DTE (filtro del cliente, impuestos, retenciones,
// régimen, estado, totales) y la lectura de una anulación; no se abre ningún archivo
// ni se mira si los bytes parecen XML (eso es fel/archivo_fel.h).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comun/xml.h"
#include "fel/resultado_lectura.h"
#include "fel/xml_dte.h"

namespace kestrova::fel {

// Nombre corto de impuesto recortado y en mayúsculas (acentos conservados).
std::string _norma(std::string_view s);

// Total e IVA de un ítem (elemento dte:Item).
double _get_item_total_strict(const comun::NodoXml* item);
double _get_item_iva_strict(const comun::NodoXml* item);

namespace detalle {

// Lo que un archivo aporta a la lectura, además de su documento.
enum class Clase { ninguna, documento, anulacion, omitido };

// Lo que una anulación dice del documento que anula, para comprobar que es el mismo
// antes de aplicarla: emisor y receptor normalizados, y la fecha de emisión tal como
// viene (vacía si no la trae).
struct DocumentoAnulado {
  std::string nit_emisor;
  std::string id_receptor;
  std::string fecha_emision;
};

struct Aporte {
  Aporte() = default;
  Aporte(Clase c, std::string d, DocumentoAnulado a = {}) : clase(c), detalle(std::move(d)), anulado(std::move(a)) {}

  Clase clase = Clase::ninguna;
  std::string detalle;  // anulación: el número de autorización que anula; omitido: el motivo
  DocumentoAnulado anulado;  // solo en una anulación
};

// Analiza `bytes` y, si es un documento del cliente, anexa su registro, sus filas y
// sus contadores a `resultado`. Una anulación del cliente no anexa nada: da su número
// en el Aporte. Un documento bien formado que no es de nadie se omite con su motivo;
// uno de otro cliente da Clase::ninguna. Lanza ante cualquier fallo del documento,
// sin tocar `resultado`.
Aporte leer_documento(AnalizadorXml& analizador, std::string_view bytes, bool ventas,
                      const std::vector<std::string>& clientes, ResultadoLectura& resultado);

// Lo de una operación al leer un documento para las dos: su aporte o, si el documento
// falla en ella, el motivo (el resultado de esa operación queda sin tocar).
struct AporteOFallo {
  Aporte aporte;
  std::optional<std::string> fallo;
};
struct AportesAmbas {
  AporteOFallo ventas;
  AporteOFallo compras;
};

// Analiza `bytes` una sola vez y lo lee como venta (el emisor es del cliente) y como
// compra (el receptor lo es), cada una en su resultado. Lanza solo si el documento no
// se puede analizar (entonces ninguno de los dos cambia).
AportesAmbas leer_documento_ambas(AnalizadorXml& analizador, std::string_view bytes,
                                  const std::vector<std::string>& clientes, ResultadoLectura& ventas,
                                  ResultadoLectura& compras);

}  // namespace detalle

}  // namespace kestrova::fel
