#pragma once
// Archivos .zip para las pruebas del lector, armados en memoria con libzip: cada
// entrada con su nombre, sus bytes y su método (guardada o comprimida).

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::fel::prueba {

struct EntradaPrueba {
  std::string nombre;
  std::string bytes;
  bool comprimir = true;
};

inline std::string zip_con(const std::vector<EntradaPrueba>& entradas) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* destino = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (destino == nullptr) throw std::runtime_error("zip_source_buffer_create");
  zip_t* z = zip_open_from_source(destino, ZIP_TRUNCATE, &error);
  if (z == nullptr) throw std::runtime_error("zip_open_from_source");
  zip_source_keep(destino);
  for (const auto& e : entradas) {
    // libzip se queda con una copia propia de los bytes (freep=1); una entrada vacía
    // no lleva memoria (libzip no libera un buffer de largo 0).
    void* copia = nullptr;
    if (!e.bytes.empty()) {
      copia = std::malloc(e.bytes.size());
      std::memcpy(copia, e.bytes.data(), e.bytes.size());
    }
    zip_source_t* s = zip_source_buffer(z, copia, e.bytes.size(), copia != nullptr ? 1 : 0);
    // libzip no acepta como UTF-8 un nombre con caracteres de control: va tal cual.
    zip_int64_t i = zip_file_add(z, e.nombre.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (i < 0) i = zip_file_add(z, e.nombre.c_str(), s, ZIP_FL_ENC_RAW);
    if (i < 0) throw std::runtime_error("zip_file_add: " + e.nombre);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), e.comprimir ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close");
  zip_source_open(destino);
  zip_source_seek(destino, 0, SEEK_END);
  const zip_int64_t tamano = zip_source_tell(destino);
  zip_source_seek(destino, 0, SEEK_SET);
  std::string out(static_cast<std::size_t>(tamano), '\0');
  zip_source_read(destino, out.data(), static_cast<zip_uint64_t>(tamano));
  zip_source_close(destino);
  zip_source_free(destino);
  return out;
}

}  // namespace kestrova::fel::prueba
