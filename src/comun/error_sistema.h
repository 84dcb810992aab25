#pragma once
// Causa de un fallo del sistema (errno) en castellano, para los mensajes que ve el
// usuario ("no existe", "no hay permiso para leerlo"). Los códigos poco comunes se
// describen con el texto del sistema y su número.

#include <string>

namespace kestrova::comun {

std::string causa_error_sistema(int numero_error);

}  // namespace kestrova::comun
