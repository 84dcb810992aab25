#pragma once
// Filas de los libros de compras y de ventas: una por registro de documento, en
// el orden recibido, con fecha, documento, contraparte y los importes (exento,
// base gravada de bienes y servicios locales y del exterior, IVA y total).
// Las notas de crédito y de abono (NCRE, NABN) llevan sus importes en negativo.
//
// Las funciones solo leen sus entradas; no ordenan ni suman totales (los libros
// ponen las filas en su orden con reportes/orden_libro.h).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comun/registro.h"

namespace kestrova::reportes {

// Los 13 campos de la fila del libro. En compras, "exterior" son importaciones
// (siempre 0.0); en ventas, exportaciones.
struct FilaLibro {
  std::string fecha;  // fecha de emisión en la forma del libro (dd/mm/aaaa)
  std::string tipo;  // "Tipo de Factura" tal cual
  std::string numero;  // "Número" (texto aunque sean solo dígitos)
  std::string serie;
  std::string nit;  // del emisor (compras) o del receptor (ventas)
  std::string nombre;  // ídem
  double exento = 0.0;
  double bienes_locales = 0.0;
  double servicios_locales = 0.0;
  double bienes_exterior = 0.0;
  double servicios_exterior = 0.0;
  double iva = 0.0;
  double total = 0.0;
};

std::vector<FilaLibro> _construir_filas_libro_compras(const std::vector<comun::Registro>& datos_sel,
                                                      const std::vector<comun::Registro>& filas_itemizadas_sel);
std::vector<FilaLibro> _construir_filas_libro_ventas(const std::vector<comun::Registro>& datos_sel,
                                                     const std::vector<comun::Registro>& filas_itemizadas_sel);

// Cómo se nombra el documento de una fila en un mensaje al usuario: "FACT serie A
// número 1001 del 15/01/2025" (las partes vacías se omiten y las muy largas se
// abrevian con "…"); "sin tipo, serie ni número" si todas están vacías.
std::string describir_documento_libro(const FilaLibro& fila);

// "2024-05-03T10:20:30-06:00" y "2024-05-03" dan "03/05/2024"; lo que antes de la
// primera "T" no tenga exactamente tres partes separadas por "-" vuelve recortado.
std::string _formatear_fecha_libro(std::string_view fecha_emision);

// (suma de bienes, suma de servicios): "Total" de los ítems cuyo "Tipo",
// recortado y en mayúsculas, es "BIEN" o "SERVICIO"; los demás no suman.
std::pair<double, double> _sumar_bienes_servicios_items(const std::vector<const comun::Registro*>& items_doc);

// Forma de comparación: recortado, mayúsculas, NFKD y sin marcas combinantes ("sí" -> "SI").
std::string _normalizar_texto_simple(std::string_view s);

// ¿Dice "sí" el valor de "Exportación"? (SI, YES, TRUE o 1 en la forma de comparación).
bool _es_exportacion_si(std::string_view valor);

// Reparto de la base gravada (IVA / 0.12) entre bienes y servicios según la
// proporción de las sumas de los ítems. Devuelve (bienes, servicios).
std::pair<double, double> _dividir_base_gravada(double suma_bienes, double suma_servicios, double iva);

}  // namespace kestrova::reportes
