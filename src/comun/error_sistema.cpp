/*
 * Turns an errno value into a Spanish cause through one switch, choosing between two wordings
 * where reading and writing differ. The number arrives by value, so the caller has to take it from
 * errno before another call overwrites it.
 */
#include "comun/error_sistema.h"

#include <cerrno>
#include <cstring>

namespace kestrova::comun {

std::string causa_error_sistema(int numero_error, AccesoArchivo acceso) {
  const bool leer = acceso == AccesoArchivo::leer;
  switch (numero_error) {
    // The same code needs two texts: when reading, the file itself is absent, while a write that
    // may create the file fails because its folder is.
    case ENOENT: return leer ? "no existe (o es un enlace a algo que ya no está)" : "la carpeta no existe";
    case EACCES:
    case EPERM: return leer ? "no hay permiso para leerlo" : "no hay permiso para escribir ahí";
    case EIO: return leer ? "error de lectura del disco" : "error de escritura en el disco";
    case EISDIR: return "es una carpeta";
    case ENOTDIR: return "una parte de la ruta no es una carpeta";
    // ELOOP: una cadena de enlaces que no termina, o un enlace simbólico donde se
    // pidió no seguir ninguno (el archivo de un cerrojo).
    case ELOOP: return "es un enlace simbólico que no se sigue (o una cadena de enlaces sin fin)";
    case ENAMETOOLONG: return "el nombre es demasiado largo";
    case EMFILE:
    case ENFILE: return "hay demasiados archivos abiertos";
    case ENOMEM: return "no hay memoria suficiente";
    case ENOSPC: return "el disco está lleno";
#ifdef EDQUOT  // no existe en Windows
    case EDQUOT: return "se agotó la cuota de disco del usuario";
#endif
    case EFBIG: return "el archivo excede el tamaño permitido";
    case EROFS: return "el disco es de solo lectura";
    case EPIPE: return "quien recibía los datos dejó de leerlos (la tubería se cerró)";
    case EBADF: return "no está abierta";
    case EBUSY:
#if defined(ETXTBSY) && ETXTBSY != EBUSY
    // Compiled only when the two constants differ, because a switch with the same case value twice
    // does not compile.
    case ETXTBSY:
#endif
      return "el archivo está en uso";
    // The strerror text is copied into the result at once, since a later call may overwrite its
    // buffer. The number keeps the error identifiable whatever the system's language.
    default: return "error del sistema " + std::to_string(numero_error) + " (" + std::strerror(numero_error) + ")";
  }
}

}  // namespace kestrova::comun
