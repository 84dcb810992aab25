#pragma once
// Sumidero de líneas de consola: el lector escribe por aquí sus líneas por archivo.
// Por defecto van a la salida estándar, una línea vaciada cada vez; la línea de
// órdenes las manda a la salida de error para dejar limpia la salida estándar.

#include <functional>
#include <string_view>

namespace kestrova::comun {

using SalidaConsola = std::function<void(std::string_view linea)>;

SalidaConsola salida_estandar();
SalidaConsola salida_error();

}  // namespace kestrova::comun
