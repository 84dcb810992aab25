#pragma once
// Textos de la lista de documentos de la ventana de revisión: las ocho columnas,
// la fecha corta, el nombre de la contraparte y los importes con signo. Sin Qt:
// la línea de órdenes usa las mismas columnas para ordenar.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "comun/operacion.h"
#include "comun/registro.h"

namespace kestrova::revision {

// Columnas de la lista, en el orden en que se muestran.
enum class Columna { marcar, fecha, nombre, tipo, numero, moneda, total, iva };
inline constexpr int NUM_COLUMNAS = 8;

// Clave de cada columna ("marcar", "fecha", ...), en el orden de Columna.
inline constexpr std::array<std::string_view, NUM_COLUMNAS> CLAVES_COLUMNAS = {"marcar", "fecha",  "nombre", "tipo",
                                                                               "numero", "moneda", "total",  "iva"};

// La columna de una clave, o nada si la clave no existe.
std::optional<Columna> columna_por_clave(std::string_view clave);

// "2025-01-15T10:30:00-06:00" -> "15/01/25"; lo que no tiene la forma
// año-mes-día antes de la "T" se devuelve recortado, sin cambios.
std::string _formatear_fecha_corta(std::string_view fecha_emision);

// Nombre de la contraparte: el receptor en ventas, el emisor en compras.
std::string nombre_visible(const comun::Registro& doc, comun::Operacion operacion);
// Igual, con la operación escrita: el receptor en "VENTAS" (recortada y en
// mayúsculas), el emisor en cualquier otro texto.
std::string _obtener_nombre_visible_documento(const comun::Registro& doc, std::string_view operacion);

// ¿Es el documento una nota de crédito o de abono ("Tipo de Factura" recortado y en
// mayúsculas es NCRE o NABN)? Sus importes se muestran en negativo.
bool es_nota_credito(const comun::Registro& doc);

// Importe con signo de un campo ("Total" o "IVA"): el número indulgente, y en
// NCRE/NABN menos su valor absoluto, sea cual sea el signo guardado.
double monto_firmado(const comun::Registro& doc, comun::Campo campo);

// Texto de la celda de un documento (la columna "marcar" depende de la marca). El
// nombre de un documento anulado lleva "(ANULADA) " delante.
std::string texto_celda(const comun::Registro& doc, Columna columna, bool marcado, comun::Operacion operacion);

}  // namespace kestrova::revision
