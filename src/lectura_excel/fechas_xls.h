#pragma once
// Fechas de un libro .xls: qué formatos de número muestran una fecha, una hora o las dos,
// y el texto de un número de serie con esos formatos ("2025-01-01", "08:30:00",
// "2025-01-01 08:30:00").
//
// Un formato propio se juzga por sus letras, sin distinguir caja: con "m" y además "d" o
// "y" es fecha (y con "h" e "y", "m", "d" a la vez, fecha y hora); con "m" y además "h" o
// "s", hora. Los formatos internos de Excel van por su número. Un serial que no es una
// fecha del calendario (negativo, cero o después del año 9999) no tiene texto de fecha.

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::lectura_excel {

enum class ClaseFormato { numero, fecha, hora, fecha_hora };

ClaseFormato clase_formato_propio(std::string_view formato);
ClaseFormato clase_formato_interno(unsigned indice);

// El texto del serial `valor` en la clase dada (fecha_1904: el libro cuenta desde 1904), o
// nullopt si la clase es numero o el serial no da una fecha u hora válida.
std::optional<std::string> texto_fecha_serial(double valor, ClaseFormato clase, bool fecha_1904);

}  // namespace kestrova::lectura_excel
