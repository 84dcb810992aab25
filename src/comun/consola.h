#pragma once
// Sumidero de líneas de consola: el lector escribe por aquí sus líneas por archivo.
// Por defecto van a la salida estándar, una línea vaciada cada vez; la línea de
// órdenes las manda a la salida de error para dejar limpia la salida estándar.
// Lo que llega de fuera (nombres de archivos, motivos) pasa antes por en_una_linea.

#include <functional>
#include <string>
#include <string_view>

namespace kestrova::comun {

using SalidaConsola = std::function<void(std::string_view linea)>;

SalidaConsola salida_estandar();
SalidaConsola salida_error();

// Un texto para la consola en una sola línea y sin nada que la terminal interprete:
// saltos de línea (\n, \r, U+0085, U+2028, U+2029), caracteres de control (también
// el ESC de las secuencias de la terminal y los de control C1) y bytes que no son
// UTF-8 se escriben escapados (\n, \r, \xHH, \u2028). El tabulador y el resto quedan igual.
std::string en_una_linea(std::string_view texto);

}  // namespace kestrova::comun
