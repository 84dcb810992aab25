#pragma once
// Primera hoja de cálculo de un libro de Excel binario (.xls de Excel 5.0 a 2003, BIFF5 y
// BIFF8), leída como texto con las mismas reglas que un .xlsx (lector_libro.h): un número
// entero da sus dígitos, otro su forma decimal más corta, un verdadero/falso "TRUE"/"FALSE",
// un error su texto ("#DIV/0!"), una fórmula su resultado guardado. Un número con formato de
// fecha u hora da "2025-01-01", "08:30:00" o "2025-01-01 08:30:00" (fechas_xls.h).
//
// Recibe los bytes del flujo del libro; no se fía de ninguna cuenta ni largo del archivo.
// Un libro dañado, cifrado o de una versión anterior lanza std::runtime_error con el motivo
// en español y sin el nombre del archivo. El resultado no apunta al flujo.

#include <string_view>

#include "lectura_excel/lector_excel.h"

namespace kestrova::lectura_excel {

HojaLeida hoja_de_flujo_xls(std::string_view flujo);

}  // namespace kestrova::lectura_excel
