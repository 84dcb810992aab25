#include "comun/archivo_atomico.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "comun/plataforma.h"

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

// Un proceso que muere (SIGKILL) con el temporal a medio escribir no lo deja en la
// carpeta: el archivo anterior sigue y no hay nada más.
TEST(ArchivoAtomico, UnProcesoMuertoAMitadNoDejaSuTemporal) {
  CarpetaTemporal dir;
  fs::path destino = dir.ruta / "libro.xlsx";
  escribir_archivo_atomico(destino, "anterior");
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  pid_t hijo = fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    close(tubo[0]);
    reemplazar_atomicamente(destino, [&](const fs::path& tmp) {
      std::ofstream(tmp, std::ios::binary) << std::string(1 << 20, 'x');
      (void)!write(tubo[1], "1", 1);
      for (;;) pause();  // muere aquí, con el temporal escrito
    });
    _exit(0);
  }
  close(tubo[1]);
  char c = 0;
  ASSERT_EQ(read(tubo[0], &c, 1), 1);
  kill(hijo, SIGKILL);
  waitpid(hijo, nullptr, 0);
  close(tubo[0]);
  EXPECT_EQ(leer(destino), "anterior");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.ruta), fs::directory_iterator()), 1);
}

// El barrido de la siguiente escritura: borra los temporales nuestros que nadie
// escribe (los de un sistema de archivos sin temporales sin nombre, tras un cierre
// forzado), nunca el de un escritor vivo (que tiene su cerrojo) ni un archivo ajeno.
TEST(ArchivoAtomico, ElBarridoSoloBorraTemporalesAbandonados) {
  CarpetaTemporal dir;
  const fs::path abandonado = dir.ruta / ".kestrova-tmp-abc123";
  const fs::path vivo = dir.ruta / ".kestrova-tmp-vivo01";
  std::ofstream(abandonado) << "a medias";
  std::ofstream(vivo) << "escribiéndose";
  const std::vector<std::string> ajenos = {".otro.tmp-abc123", "kestrova-tmp-abc123", ".kestrova-tmp-"};
  for (const auto& a : ajenos) std::ofstream(dir.ruta / a) << "ajeno";
  fs::create_directory(dir.ruta / ".kestrova-tmp-carpeta");
  // Una carpeta de trabajo que quedó de un cierre forzado, con un temporal dentro,
  // y un archivo ajeno con el nombre que tendría una.
  const fs::path trabajo_abandonada = dir.ruta / ".kestrova-trabajo-abc123";
  fs::create_directory(trabajo_abandonada);
  std::ofstream(trabajo_abandonada / "tmp.XYZ123") << "a medias";
  std::ofstream(dir.ruta / ".kestrova-trabajo-archivo") << "ajeno";
  fs::path trabajo_viva;
  {
    Cerrojo escritor_vivo(vivo);  // el mismo cerrojo que tiene un temporal mientras se escribe
    CarpetaDeTrabajo trabajo(dir.ruta);
    trabajo_viva = trabajo.ruta();
    std::ofstream(trabajo_viva / "tmp.ABC456") << "escribiéndose";
    escribir_archivo_atomico(dir.ruta / "config.json", "{}");
    EXPECT_FALSE(fs::exists(abandonado));
    EXPECT_FALSE(fs::exists(trabajo_abandonada));
    EXPECT_TRUE(fs::exists(vivo));
    EXPECT_TRUE(fs::exists(trabajo_viva / "tmp.ABC456"));
    for (const auto& a : ajenos) EXPECT_TRUE(fs::exists(dir.ruta / a)) << a;
    EXPECT_TRUE(fs::is_directory(dir.ruta / ".kestrova-tmp-carpeta"));
    EXPECT_TRUE(fs::exists(dir.ruta / ".kestrova-trabajo-archivo"));
  }
  EXPECT_FALSE(fs::exists(trabajo_viva));  // la carpeta de trabajo se borra al terminar
  barrer_temporales(dir.ruta);  // el escritor ya no vive
  EXPECT_FALSE(fs::exists(vivo));
  EXPECT_EQ(leer(dir.ruta / "config.json"), "{}");
}

// El temporal no acorta los nombres: cualquier nombre que el sistema admite (hasta
// 255 bytes) se puede escribir; uno más largo falla diciendo por qué.
TEST(ArchivoAtomico, NombresHastaElMaximoDelSistema) {
  CarpetaTemporal dir;
  for (std::size_t largo : {243u, 248u, 255u}) {
    const fs::path destino = dir.ruta / std::string(largo, 'n');
    escribir_archivo_atomico(destino, "uno");
    escribir_archivo_atomico(destino, "dos");
    EXPECT_EQ(leer(destino), "dos") << largo;
  }
  try {
    escribir_archivo_atomico(dir.ruta / std::string(256, 'n'), "x");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("el nombre es demasiado largo"), std::string::npos) << e.what();
  }
}

// Una tubería con nombre se reconoce sin esperar a que alguien escriba en ella.
TEST(Plataforma, AbrirUnaTuberiaNoEspera) {
  CarpetaTemporal dir;
  const fs::path tuberia = dir.ruta / "config.json";
  ASSERT_EQ(mkfifo(tuberia.c_str(), 0644), 0);
  ArchivoLectura a(tuberia);
  EXPECT_EQ(a.tipo(), TipoArchivo::otro);
  ArchivoLectura c(dir.ruta);
  EXPECT_EQ(c.tipo(), TipoArchivo::carpeta);
  std::ofstream(dir.ruta / "x") << "hola";
  ArchivoLectura r(dir.ruta / "x");
  EXPECT_EQ(r.tipo(), TipoArchivo::regular);
  EXPECT_EQ(r.tamano(), 4u);
  char b[8];
  EXPECT_EQ(r.leer(b, sizeof b), 4u);
  EXPECT_EQ(r.leer(b, sizeof b), 0u);
}
