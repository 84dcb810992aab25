#pragma once
// Lectura de un libro .xls en un proceso hijo. FreeXL, la biblioteca de los .xls, tiene
// fallos de memoria con archivos dañados que no se pueden evitar revisando la entrada
// antes; dentro del hijo, una caída o un cuelgue de la biblioteca se vuelve un error claro
// para quien llama y el programa sigue. La tabla vuelve por una tubería, con su tamaño
// y su tiempo acotados.

#include <chrono>
#include <cstddef>
#include <filesystem>

#include "reportes/lector_libro.h"

namespace kestrova::reportes {

inline constexpr std::chrono::seconds PLAZO_LECTURA_XLS{60};
inline constexpr std::size_t LIMITE_BYTES_TABLA_XLS = LIMITE_BYTES_PARTE_XLSX;

// Lo mismo que leer_primera_hoja_xls, pero en un proceso aparte. Lanza std::runtime_error
// con el error del lector, o con "No se pudo leer el libro .xls {archivo}: ..." cuando el
// hijo se cae, pasa del plazo o devuelve más de lo permitido.
HojaLeida leer_primera_hoja_xls_aislada(const std::filesystem::path& ruta);

}  // namespace kestrova::reportes
