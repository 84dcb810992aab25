#pragma once
// Escritura atómica de archivos: se escribe un archivo temporal en la carpeta de
// destino y, solo si todo salió bien, se renombra sobre el destino. Un fallo a
// medias nunca deja un archivo cortado ni destruye el que ya estaba, y un
// proceso que muere a mitad no deja su temporal (ver TemporalAtomico en
// comun/plataforma.h): el nombre del temporal es corto y no depende del destino,
// así que cualquier nombre de destino que el sistema admite se puede escribir.
//
// Los fallos lanzan std::runtime_error con el texto del sistema y la ruta.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::comun {

// Reemplaza (o crea) destino con contenido.
void escribir_archivo_atomico(const std::filesystem::path& destino, std::string_view contenido);

// Para bibliotecas que escriben ellas mismas a una ruta (libxlsxwriter, libharu):
// `escribir` recibe la ruta de un temporal ya creado y vacío (puede ser una ruta
// especial del sistema, como /proc/self/fd/N: no sirve para deducir la carpeta
// de destino) y debe dejar ahí el archivo completo o lanzar. Si lanza, el temporal se borra,
// el destino queda intacto y la excepción sigue su camino.
void reemplazar_atomicamente(const std::filesystem::path& destino,
                             const std::function<void(const std::filesystem::path& temporal)>& escribir);

// Causa (en castellano) de un fallo del sistema al escribir, con la ruta afectada:
// "el disco está lleno: '/ruta/libro.xlsx'".
std::string texto_error_sistema(int numero_error, const std::filesystem::path& ruta);

}  // namespace kestrova::comun
