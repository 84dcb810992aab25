/*
 * Opens a path for reading and then rejects what is not a regular file, so that system errors and
 * wrong types alike reach the caller as a FalloDocumento of kind ilegible.
 */
#include "fel/archivo_normal.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "comun/fallo_documento.h"
#include "comun/error_sistema.h"

namespace kestrova::fel::detalle {

void abrir_archivo_normal(std::optional<comun::ArchivoLectura>& archivo, const std::filesystem::path& ruta) {
  try {
    archivo.emplace(ruta);
  } catch (const std::system_error& e) {
    throw comun::FalloDocumento(comun::TipoFalloDocumento::ilegible, "no se pudo abrir el archivo: " + comun::causa_error_sistema(e.code().value()));
  }
  if (archivo->tipo() == comun::TipoArchivo::carpeta)
    throw comun::FalloDocumento(comun::TipoFalloDocumento::ilegible, "no se pudo leer el archivo: " + comun::causa_error_sistema(EISDIR));
  // When the type is refused, `archivo` is already engaged, so a filled optional does not mean
  // success.
  if (archivo->tipo() != comun::TipoArchivo::regular)
    throw comun::FalloDocumento(comun::TipoFalloDocumento::ilegible, "no se pudo leer el archivo: no es un archivo normal");
}

}  // namespace kestrova::fel::detalle
