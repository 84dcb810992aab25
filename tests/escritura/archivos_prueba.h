#pragma once
// Ayudas de las pruebas de escritura: leer un archivo entero, los nombres de una
// carpeta y escribir todos los bytes en un descriptor (el tubo entre el proceso
// hijo que escribe y la prueba que lo vigila).

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace kestrova::prueba {

inline std::string leer_archivo(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::set<std::string> nombres_en(const std::filesystem::path& carpeta) {
  std::set<std::string> nombres;
  for (const auto& e : std::filesystem::directory_iterator(carpeta)) nombres.insert(e.path().filename().string());
  return nombres;
}

inline bool escribir_todo(int fd, const void* datos, std::size_t n) {
  const char* p = static_cast<const char*>(datos);
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

}  // namespace kestrova::prueba
