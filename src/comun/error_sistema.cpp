#include "comun/error_sistema.h"

#include <cerrno>
#include <cstring>

namespace kestrova::comun {

std::string causa_error_sistema(int numero_error) {
  switch (numero_error) {
    case ENOENT:
      return "no existe (o es un enlace a algo que ya no está)";
    case EACCES:
    case EPERM:
      return "no hay permiso para leerlo";
    case EISDIR:
      return "es una carpeta";
    case ENOTDIR:
      return "una parte de la ruta no es una carpeta";
    case ELOOP:
      return "es un enlace que se apunta a sí mismo";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    case EMFILE:
    case ENFILE:
      return "hay demasiados archivos abiertos";
    case ENOMEM:
      return "no hay memoria suficiente";
    case EIO:
      return "error de lectura del disco";
    default:
      return "error del sistema " + std::to_string(numero_error) + " (" + std::strerror(numero_error) + ")";
  }
}

}  // namespace kestrova::comun
