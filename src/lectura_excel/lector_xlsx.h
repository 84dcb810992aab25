#pragma once
// Primera hoja de un libro .xlsx, leída con libzip y el lector en flujo de libxml2 (sin
// red, sin entidades externas, sin DTD): cadenas compartidas y en línea, números,
// resultados guardados de las fórmulas, el texto de cada fórmula y los rangos
// combinados. Una fecha es su número de serie ("45658"). Cada parte se lee contando lo
// descomprimido, dentro de los límites de hoja_leida.h. Todo fallo lanza
// std::runtime_error con un texto en español.

#include <filesystem>

#include "lectura_excel/hoja_leida.h"

namespace kestrova::lectura_excel {

HojaLeida leer_primera_hoja_xlsx(const std::filesystem::path& ruta);

}  // namespace kestrova::lectura_excel
