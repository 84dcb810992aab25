#pragma once
// Ayudas de los objetivos de fuzzing: comprobar una promesa (si se rompe, se dice
// cuál y se aborta, y libFuzzer lo guarda como hallazgo), escribir bytes en un
// archivo y crear la carpeta temporal propia de cada proceso.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#define exigir(condicion) \
  ((condicion) ? (void)0  \
               : (std::fprintf(stderr, "promesa rota: %s (%s:%d)\n", #condicion, __FILE__, __LINE__), std::abort()))

namespace kestrova::fuzz {

inline void escribir_archivo(const std::filesystem::path& ruta, std::string_view bytes) {
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  exigir(f != nullptr);
  if (!bytes.empty()) exigir(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  exigir(std::fclose(f) == 0);
}

// Carpeta nueva en /tmp (mkdtemp): cada proceso de fuzzing tiene la suya.
inline std::filesystem::path carpeta_temporal(const char* prefijo) {
  std::string plantilla = std::string("/tmp/") + prefijo + "-XXXXXX";
  exigir(mkdtemp(plantilla.data()) != nullptr);
  return plantilla;
}

}  // namespace kestrova::fuzz
