#pragma once
// Ayudas de las pruebas de clientes: una carpeta temporal propia por prueba con
// APPDATA apuntando a ella, y lectura/escritura directa de archivos para
// comprobar lo que quedó en disco sin pasar por el código probado.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrova::clientes::prueba {

namespace fs = std::filesystem;

inline std::string leer_archivo(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void escribir_archivo(const fs::path& ruta, const std::string& bytes) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// Carpeta única (mkdtemp) con APPDATA = <carpeta>/appdata; se borra al terminar.
class CarpetaPrueba : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plantilla = (fs::temp_directory_path() / "kestrova-clientes-XXXXXX").string();
    ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
    raiz_ = plantilla;
    appdata_ = raiz_ / "appdata";
    setenv("APPDATA", appdata_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(raiz_, ec))
      if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(raiz_, ec);
  }
  fs::path carpeta_app() const { return appdata_ / "Kestrova"; }
  fs::path archivo_config() const { return carpeta_app() / "config.json"; }
  void poner_config(const std::string& bytes) {
    fs::create_directories(carpeta_app());
    escribir_archivo(archivo_config(), bytes);
  }

  fs::path raiz_;
  fs::path appdata_;
};

}  // namespace kestrova::clientes::prueba
