#pragma once
// Lectura de vuelta de los libros generados con openpyxl (lector independiente),
// a través de volcar_libro.py y el intérprete de Debian. Más un directorio
// temporal propio por prueba.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace kestrova::reportes::prueba {

inline std::filesystem::path carpeta_temporal() {
  std::string plantilla = (std::filesystem::temp_directory_path() / "reportes-XXXXXX").string();
  if (!mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
  return plantilla;
}

// Prueba con una carpeta temporal propia (segura con ctest -j), borrada al terminar.
class ConCarpetaTemporal : public ::testing::Test {
 protected:
  void SetUp() override { carpeta_ = carpeta_temporal(); }
  void TearDown() override {
    std::error_code ignorado;
    if (!carpeta_.empty()) std::filesystem::remove_all(carpeta_, ignorado);
  }
  std::filesystem::path carpeta_;
};

// Un borde negro fino o medio tal como openpyxl lo lee ([estilo, color]).
inline const nlohmann::json FINO = {"thin", "FF000000"};
inline const nlohmann::json MEDIO = {"medium", "FF000000"};

// Todas las celdas con valor o estilo, por referencia ("A1"); ver volcar_libro.py.
struct LibroLeido {
  nlohmann::json datos;
  // Una celda que el libro no trae se ve como vacía y sin estilo.
  nlohmann::json celda(const std::string& ref) const {
    const auto& c = datos["celdas"];
    if (c.contains(ref)) return c[ref];
    return {{"v", nullptr},    {"t", nullptr},     {"b", false},       {"sz", nullptr},     {"color", nullptr},
            {"h", nullptr},    {"va", nullptr},    {"wrap", false},    {"top", nullptr},    {"bottom", nullptr},
            {"left", nullptr}, {"right", nullptr}, {"fmt", "General"}, {"combinada", false}};
  }
  nlohmann::json valor(const std::string& ref) const { return celda(ref)["v"]; }
  bool tiene_valor(const std::string& ref) const { return !valor(ref).is_null(); }
  bool combinado(const std::string& rango) const {
    for (const auto& r : datos["combinados"])
      if (r == rango) return true;
    return false;
  }
};

// Con `con_resultados`, datos["resultados"] trae el resultado guardado de cada fórmula.
inline LibroLeido leer_con_openpyxl(const std::filesystem::path& libro, bool con_resultados = false) {
  std::string orden = std::string("/usr/bin/python3 '") + KESTROVA_DIR_FUENTES + "/tests/reportes/volcar_libro.py' '" +
                      libro.string() + "'" + (con_resultados ? " --resultados" : "");
  std::unique_ptr<FILE, int (*)(FILE*)> tubo(popen(orden.c_str(), "r"), pclose);
  if (!tubo) throw std::runtime_error("no se pudo correr openpyxl");
  std::string salida;
  char buf[65536];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, tubo.get())) > 0;) salida.append(buf, n);
  return {nlohmann::json::parse(salida)};
}

}  // namespace kestrova::reportes::prueba
