#pragma once
// Escritura atómica de archivos: se escribe un archivo temporal en la carpeta de
// destino y, solo si todo salió bien, se renombra sobre el destino. Un fallo a
// medias nunca deja un archivo cortado ni destruye el que ya estaba.
//
// Los fallos lanzan std::runtime_error con el texto del sistema y la ruta.

#include <filesystem>
#include <functional>
#include <string_view>

namespace kestrova::comun {

// Reemplaza (o crea) destino con contenido.
void escribir_archivo_atomico(const std::filesystem::path& destino, std::string_view contenido);

// Para bibliotecas que escriben ellas mismas a una ruta (libxlsxwriter, libharu):
// `escribir` recibe una ruta temporal (ya creada, vacía) en la carpeta de destino
// y debe dejar ahí el archivo completo o lanzar. Si lanza, el temporal se borra,
// el destino queda intacto y la excepción sigue su camino.
void reemplazar_atomicamente(const std::filesystem::path& destino,
                             const std::function<void(const std::filesystem::path& temporal)>& escribir);

// Causa (en castellano) de un fallo del sistema al escribir, con la ruta afectada:
// "el disco está lleno: '/ruta/libro.xlsx'".
std::string texto_error_sistema(int numero_error, const std::filesystem::path& ruta);

}  // namespace kestrova::comun
