#include "comun/archivo_atomico.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace kestrova::comun;
namespace fs = std::filesystem;

namespace {
std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
struct CarpetaTemporal {
  fs::path ruta;
  CarpetaTemporal() {
    std::string plantilla = (fs::temp_directory_path() / "kestrova-atomico-XXXXXX").string();
    ruta = mkdtemp(plantilla.data());
  }
  ~CarpetaTemporal() { fs::remove_all(ruta); }
};
}  // namespace

TEST(ArchivoAtomico, EscribeYReemplaza) {
  CarpetaTemporal dir;
  fs::path destino = dir.ruta / "config.json";
  escribir_archivo_atomico(destino, "uno");
  escribir_archivo_atomico(destino, "dos");
  EXPECT_EQ(leer(destino), "dos");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.ruta), fs::directory_iterator()), 1);
}

TEST(ArchivoAtomico, UnFalloConservaElArchivoAnteriorYNoDejaTemporales) {
  CarpetaTemporal dir;
  fs::path destino = dir.ruta / "libro.xlsx";
  escribir_archivo_atomico(destino, "anterior");
  EXPECT_THROW(reemplazar_atomicamente(destino,
                                       [](const fs::path& tmp) {
                                         std::ofstream(tmp) << "a medias";
                                         throw std::runtime_error("disco lleno");
                                       }),
               std::runtime_error);
  EXPECT_EQ(leer(destino), "anterior");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.ruta), fs::directory_iterator()), 1);
}

TEST(ArchivoAtomico, CarpetaInexistenteDaErrorConLaRuta) {
  CarpetaTemporal dir;
  fs::path destino = dir.ruta / "no" / "existe.txt";
  try {
    escribir_archivo_atomico(destino, "x");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("existe.txt"), std::string::npos);
  }
}
