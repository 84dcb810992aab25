#pragma once
// Primera hoja de cálculo de un libro de Excel binario (.xls de Excel 5.0 a 2003, BIFF5 y
// BIFF8), leída como texto con las mismas reglas que un .xlsx (lector_xlsx.h): un número
// entero da sus dígitos, otro su forma decimal más corta, un verdadero/falso "TRUE"/"FALSE",
// un error su texto ("#DIV/0!"), una fórmula su resultado guardado. Un número con formato de
// fecha u hora da "2025-01-01", "08:30:00" o "2025-01-01 08:30:00" (fechas_xls.h).
//
// Recibe los bytes del flujo del libro; no se fía de ninguna cuenta ni largo del archivo.
// Un libro dañado, cifrado o de una versión anterior lanza std::runtime_error con el motivo
// en español y sin el nombre del archivo. El resultado no apunta al flujo.

#include <filesystem>
#include <string_view>

#include "lectura_excel/hoja_leida.h"

namespace kestrova::lectura_excel {

HojaLeida hoja_de_flujo_xls(std::string_view flujo);

// La primera hoja de un archivo .xls: su flujo de libro se saca del contenedor OLE
// (biff8.h) y se lee como arriba. Un fallo lanza "No se pudo leer el libro .xls
// {archivo}: {motivo}.".
HojaLeida leer_primera_hoja_xls(const std::filesystem::path& ruta);

}  // namespace kestrova::lectura_excel
