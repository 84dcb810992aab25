#include "comun/lectura_acotada.h"

#include <exception>
#include <new>

#include "comun/plataforma.h"

namespace kestrova::comun {

std::string leer_archivo_acotado(const std::filesystem::path& archivo, std::size_t tope) {
  try {
    ArchivoLectura entrada(archivo);
    if (entrada.tipo() != TipoArchivo::regular || entrada.tamano() > tope) return {};
    std::string bytes;
    char bloque[16384];
    while (const std::size_t n = entrada.leer(bloque, sizeof bloque)) {
      bytes.append(bloque, n);
      if (bytes.size() > tope) return {};
    }
    return bytes;
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace kestrova::comun
