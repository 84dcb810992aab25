#pragma once
// Causa de un fallo del sistema (errno) en castellano, para los mensajes que ve el
// usuario ("no existe", "el disco está lleno"). Algunas causas se dicen distinto
// al leer y al escribir; los códigos poco comunes se describen con el texto del
// sistema y su número.

#include <string>

namespace kestrova::comun {

enum class AccesoArchivo { leer, escribir };

std::string causa_error_sistema(int numero_error, AccesoArchivo acceso = AccesoArchivo::leer);

}  // namespace kestrova::comun
