#pragma once
// Lector de un archivo CSV como tabla de textos, con los mismos límites que la primera hoja
// de un libro (lector_excel.h): así una lista exportada a CSV y la misma lista en .xlsx dan
// la misma tabla.
//
// - Separador: coma o punto y coma; se elige el que más aparece fuera de comillas en las
//   primeras líneas (Excel en español guarda con punto y coma).
// - Codificación: UTF-8 con o sin marca de orden de bytes, o Windows-1252 cuando los bytes no
//   son UTF-8 válido; el resultado siempre es UTF-8.
// - Comillas como en RFC 4180: un campo entre comillas puede traer separadores, saltos de
//   línea y comillas dobladas (""); las líneas terminan en CRLF o en LF.
//
// El resultado no depende del archivo una vez leído. Todo fallo (no se puede abrir, trae
// bytes nulos, una comilla sin cerrar, un byte que no es de ninguna de las dos
// codificaciones, tamaño fuera de los límites) lanza std::runtime_error con una frase en
// español; nunca se devuelve una tabla a medias.

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "lectura_excel/hoja_leida.h"

namespace kestrova::lectura_excel {

// Un CSV de más de esto no se lee (el mismo límite que una parte de un .xlsx).
inline constexpr std::size_t LIMITE_BYTES_CSV = LIMITE_BYTES_PARTE_XLSX;

// Lee el archivo entero; la hoja se llama como el archivo sin su extensión.
HojaLeida leer_csv(const std::filesystem::path& ruta);

// Lo mismo sobre los bytes ya leídos (las pruebas y la lectura del archivo).
TablaCeldas tabla_de_csv(std::string_view bytes);

}  // namespace kestrova::lectura_excel
