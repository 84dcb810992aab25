#pragma once
// Lo más bajo de la lectura de archivos del lector: abrir solo archivos normales y la
// memoria de lectura que pasa de un archivo al siguiente. Lo usan la lectura de un
// archivo suelto (fel/archivo_fel.h) y la de un .zip (fel/lector_zip.h); no sabe nada
// de documentos FEL.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "comun/plataforma.h"

namespace kestrova::fel::detalle {

// Memoria de lectura que pasa de un archivo al siguiente: crece hasta el mayor
// archivo leído y no se rellena de ceros antes de cada lectura.
struct BufferArchivo {
  std::unique_ptr<char[]> datos;
  std::size_t capacidad = 0;

  char* al_menos(std::size_t n) {
    if (n > capacidad) {
      std::unique_ptr<char[]> nuevo = std::make_unique_for_overwrite<char[]>(n);
      if (datos) std::memcpy(nuevo.get(), datos.get(), capacidad);
      datos = std::move(nuevo);
      capacidad = n;
    }
    return datos.get();
  }
};

// Abre `ruta` en `archivo` si es un archivo normal. Una carpeta, un enlace roto o
// una tubería con nombre son un fallo del archivo (comun::FalloDocumento con el motivo
// en castellano), nunca una espera.
void abrir_archivo_normal(std::optional<comun::ArchivoLectura>& archivo, const std::filesystem::path& ruta);

// Mayor archivo (o entrada de un .zip) que se carga en memoria: el analizador XML
// recibe el tamaño como int.
inline constexpr std::uint64_t LIMITE_ARCHIVO = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

}  // namespace kestrova::fel::detalle
