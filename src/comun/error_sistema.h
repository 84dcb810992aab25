#pragma once
// Causa de un fallo del sistema (errno) en castellano, para los mensajes que ve el
// usuario ("no existe", "el disco está lleno"). Algunas causas se dicen distinto
// al leer y al escribir; los códigos poco comunes se describen con el texto del
// sistema y su número.

#include <string>
#include <string_view>

namespace kestrova::comun {

enum class AccesoArchivo { leer, escribir };

std::string causa_error_sistema(int numero_error, AccesoArchivo acceso = AccesoArchivo::leer);

// Lo que ven los frentes (la línea de órdenes, la guardia de las ventanas) cuando una
// tarea termina por falta de memoria (std::bad_alloc): nunca es el error de un archivo.
inline constexpr std::string_view TEXTO_SIN_MEMORIA =
    "No hay memoria suficiente para terminar: cierre otros programas y vuelva a intentarlo.";

}  // namespace kestrova::comun
