// Ctrl+C (SIGINT) o SIGTERM a mitad de un libro de Excel: con limpiar_al_interrumpir()
// la carpeta de trabajo de la escritura desaparece antes de que el proceso termine
// por esa señal. El hijo se detiene en un punto que anuncia, no en uno al azar: el
// primer byte que pasa de un tope de tamaño de archivo, con la biblioteca de Excel a
// mitad de escribir en su carpeta de trabajo.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archivos_prueba.h"
#include "comun/plataforma.h"
#include "escritores_prueba.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

class Interrupcion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plantilla = (fs::temp_directory_path() / "kestrova-interrupcion-XXXXXX").string();
    ASSERT_NE(::mkdtemp(plantilla.data()), nullptr);
    raiz_ = plantilla;
    setenv("APPDATA", (raiz_ / "appdata").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(raiz_, ec);
  }
  fs::path raiz_;
};

// Los nombres de la carpeta que son carpetas de trabajo nuestras.
std::vector<std::string> carpetas_de_trabajo(const fs::path& carpeta) {
  std::vector<std::string> halladas;
  for (const std::string& n : prueba::nombres_en(carpeta))
    if (n.rfind(std::string(comun::PREFIJO_CARPETA_TRABAJO), 0) == 0) halladas.push_back(n);
  return halladas;
}

// El tubo del hijo, para el manejador de SIGXFSZ (una señal no lleva argumentos).
int tubo_del_tope = -1;

extern "C" void avisar_tope_alcanzado(int) {
  const char p = 'P';
  if (::write(tubo_del_tope, &p, 1) != 1) ::_exit(4);
  for (;;) ::pause();
}

TEST_F(Interrupcion, CtrlCOSigtermNoDejanLaCarpetaDeTrabajo) {
  for (const prueba::Escritor& e : prueba::escritores()) {
    if (e.destino_fijo || e.nombre.find(".xlsx") == std::string::npos) continue;
    for (int senal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(e.nombre + " " + std::to_string(senal));
      const fs::path carpeta = raiz_ / ("salida-" + std::to_string(senal));
      fs::create_directories(carpeta);
      int tubo[2];
      ASSERT_EQ(::pipe(tubo), 0);
      const pid_t hijo = ::fork();
      ASSERT_GE(hijo, 0);
      if (hijo == 0) {
        ::close(tubo[0]);
        comun::limpiar_al_interrumpir();
        tubo_del_tope = tubo[1];
        ::signal(SIGXFSZ, avisar_tope_alcanzado);
        rlimit limite{};
        ::getrlimit(RLIMIT_FSIZE, &limite);
        limite.rlim_cur = 4096;
        if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) ::_exit(3);
        e.escribir(carpeta / e.nombre, 30);
        ::_exit(0);
      }
      ::close(tubo[1]);
      char anuncio = 0;
      ASSERT_EQ(::read(tubo[0], &anuncio, 1), 1);
      ::close(tubo[0]);
      EXPECT_EQ(carpetas_de_trabajo(carpeta).size(), 1u) << "el hijo se detuvo sin carpeta de trabajo";
      ::kill(hijo, senal);
      int estado = 0;
      ::waitpid(hijo, &estado, 0);
      EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == senal);
      EXPECT_TRUE(carpetas_de_trabajo(carpeta).empty());
      EXPECT_FALSE(fs::exists(carpeta / e.nombre));
    }
  }
}

}  // namespace
}  // namespace kestrova
