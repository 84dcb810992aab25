// Ctrl+C (SIGINT) o SIGTERM a mitad de un libro de Excel: con limpiar_al_interrumpir()
// la carpeta de trabajo de la escritura desaparece antes de que el proceso termine
// por esa señal. El hijo se detiene en un punto que anuncia, no en uno al azar: el
// primer byte que pasa de un tope de tamaño de archivo, con la biblioteca de Excel a
// mitad de escribir en su carpeta de trabajo.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archivos_prueba.h"
#include "comun/plataforma.h"
#include "escritores_prueba.h"
#include "hijo_prueba.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

class Interrupcion : public prueba::ConRaizTemporal {
 protected:
  Interrupcion() : ConRaizTemporal("kestrova-interrupcion") {}
};

// Los nombres de la carpeta que son carpetas de trabajo nuestras.
std::vector<std::string> carpetas_de_trabajo(const fs::path& carpeta) {
  std::vector<std::string> halladas;
  for (const std::string& n : prueba::nombres_en(carpeta))
    if (n.rfind(std::string(comun::PREFIJO_CARPETA_TRABAJO), 0) == 0) halladas.push_back(n);
  return halladas;
}

TEST_F(Interrupcion, CtrlCOSigtermNoDejanLaCarpetaDeTrabajo) {
  for (const prueba::Escritor& e : prueba::escritores()) {
    if (e.destino_fijo || e.nombre.find(".xlsx") == std::string::npos) continue;
    for (int senal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(e.nombre + " " + std::to_string(senal));
      const fs::path carpeta = raiz_ / ("salida-" + std::to_string(senal));
      fs::create_directories(carpeta);
      prueba::HijoConTubo hijo([&](int aviso) {
        comun::limpiar_al_interrumpir();
        prueba::detenerse_al_pasar_el_tope(4096, aviso);
        e.escribir(carpeta / e.nombre, 30);
      });
      ASSERT_TRUE(hijo.vivo());
      ASSERT_EQ(hijo.leer_uno(), prueba::DETENIDO);
      EXPECT_EQ(carpetas_de_trabajo(carpeta).size(), 1u) << "el hijo se detuvo sin carpeta de trabajo";
      const int estado = hijo.matar(senal);
      EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == senal);
      EXPECT_TRUE(carpetas_de_trabajo(carpeta).empty());
      EXPECT_FALSE(fs::exists(carpeta / e.nombre));
    }
  }
}

}  // namespace
}  // namespace kestrova
