// Arranque: una interrupción desde la consola termina el ejecutable real `kestrova`
// (plataforma offscreen) en silencio, con código 0 y sin nada en la salida; un fallo
// del arranque se escribe y espera ENTER; sin pantalla gráfica el programa lo dice en
// lugar de abortar dentro de Qt.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/arranque.h"
#include "documento_prueba.h"
#include "entorno_qt.h"

// Checks start-up at two levels. Two tests call the start-up functions in process, with string
// streams and a table of environments; the other two spawn the real executable and judge it by its
// exit code and the text it leaves in redirected files. Those files are read only after waitpid,
// when the child has finished writing. The process environment is shared state: the first test
// changes it and hands it whole to its child, while the last one builds the child a filtered copy.
extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string leer(const fs::path& ruta) {
  std::ifstream f(ruta);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// ¿Ya atrapa el proceso SIGINT? (máscara SigCgt de /proc/PID/status)
bool atrapa_sigint(pid_t pid) {
  // If the process is already gone the file does not open, the loop never runs and the answer is
  // false.
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string linea;
  // The mask is hexadecimal and signal n sits in bit n-1. SIGINT is 2 on Linux, so a mask of 4002
  // shifted right by one gives 2001, whose lowest bit is 1: caught.
  while (std::getline(f, linea))
    if (linea.rfind("SigCgt:", 0) == 0) return (std::stoull(linea.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
  return false;
}

TEST(Arranque, InterrupcionDesdeLaConsolaTerminaEnSilencio) {
  kestrova::ui::prueba::EntornoAppdata entorno;
  fs::path programa = fs::path(KESTROVA_DIR_BINARIO) / "src" / "app" / "kestrova";
  ASSERT_TRUE(fs::exists(programa));
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("XDG_RUNTIME_DIR", entorno.raiz().c_str(), 1);
  std::string salida = (entorno.raiz() / "salida.txt").string();
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&acciones, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::string ruta = programa.string();
  char* argv[] = {ruta.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself instead of setting errno, hence the comparison
  // with 0.
  ASSERT_EQ(posix_spawn(&pid, ruta.c_str(), &acciones, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&acciones);
  // Se espera a que el programa haya instalado su manejador (no es una medida de tiempo).
  for (int i = 0; i < 2000 && !atrapa_sigint(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A signal sent before the handler exists would kill the child by default action, and WIFEXITED
  // would then be false. The loop gives up after 2000 waits of 5 ms, about ten seconds.
  ASSERT_TRUE(atrapa_sigint(pid));
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  int estado = 0;
  ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0);
  EXPECT_EQ(leer(salida), "");
}

TEST(Arranque, UnFalloDelArranqueSeEscribeYEsperaEnter) {
  // The leading newline plays the ENTER; the text after it shows whether more than that line was
  // read.
  std::istringstream entrada("\nresto");
  std::ostringstream consola, errores;
  int codigo = kestrova::app::ejecutar_arranque([]() -> int { throw std::runtime_error("sin pantalla"); }, entrada,
                                                consola, errores);
  EXPECT_EQ(codigo, 1);
  EXPECT_EQ(errores.str(), "sin pantalla\n");
  EXPECT_EQ(consola.str(), "\nSe produjo un error. Pulsa ENTER para salir...");
  std::string resto;
  std::getline(entrada, resto);
  EXPECT_EQ(resto, "resto");  // se consumió exactamente la línea del ENTER
  // The input is exhausted by now, so a start that succeeds has to return its code without waiting
  // for ENTER.
  EXPECT_EQ(kestrova::app::ejecutar_arranque([] { return 0; }, entrada, consola, errores), 0);
}

TEST(Arranque, SinPantallaGraficaLoDiceAntesDeQt) {
  using kestrova::app::EntornoPantalla;
  using kestrova::app::falta_de_pantalla;
  struct Caso {
    EntornoPantalla entorno;
    bool falta;
  };
  // Values are platform, DISPLAY and WAYLAND_DISPLAY. A named platform needs its own variable, so
  // xcb with only Wayland counts as missing; an empty name accepts either. In a list separated by
  // semicolons one usable entry is enough, and what follows a colon is not part of the name.
  const Caso casos[] = {
      {{"", "", ""}, true},
      {{"", ":0", ""}, false},
      {{"", "", "wayland-0"}, false},
      {{"xcb", "", "wayland-0"}, true},
      {{"xcb", ":1", ""}, false},
      {{"wayland", ":1", ""}, true},
      {{"wayland-egl", "", "wayland-0"}, false},
      {{"wayland;xcb", ":1", ""}, false},
      {{"xcb:nomitshm", "", ""}, true},
      {{"offscreen", "", ""}, false},
      {{"vnc:size=800x600", "", ""}, false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(!falta_de_pantalla(c.entorno).empty(), c.falta)
        << "'" << c.entorno.plataforma << "' DISPLAY='" << c.entorno.display << "' WAYLAND='"
        << c.entorno.wayland_display << "'";

  std::string primero = "-platform", segundo = "offscreen", nombre = "kestrova";
  char* argv[] = {nombre.data(), primero.data(), segundo.data(), nullptr};
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // With three arguments the command line wins over the variable; with argc 1 the same array hides
  // the option and xcb from the environment shows through.
  EXPECT_EQ(kestrova::app::entorno_pantalla_actual(3, argv).plataforma, "offscreen");
  EXPECT_EQ(kestrova::app::entorno_pantalla_actual(1, argv).plataforma, "xcb");
  ::unsetenv("QT_QPA_PLATFORM");
}

// El ejecutable real, sin ninguna pantalla: explica el fallo, invita a pulsar ENTER y
// termina con 1 al recibirlo, en lugar de que Qt aborte el proceso.
TEST(Arranque, ElProgramaSinPantallaExplicaYEsperaEnter) {
  kestrova::ui::prueba::EntornoAppdata entorno;
  fs::path programa = fs::path(KESTROVA_DIR_BINARIO) / "src" / "app" / "kestrova";
  ASSERT_TRUE(fs::exists(programa));
  std::string salida = (entorno.raiz() / "salida.txt").string();
  std::string errores = (entorno.raiz() / "errores.txt").string();
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, errores.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // End of file on the input ends the wait for ENTER, so waitpid below is not left hanging.
  posix_spawn_file_actions_addopen(&acciones, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::string ruta = programa.string();
  char* argv[] = {ruta.data(), nullptr};
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    std::string_view par = *v;
    // The equals sign belongs to each prefix, so a longer name such as QT_QPA_PLATFORMTHEME is
    // kept.
    if (par.rfind("DISPLAY=", 0) == 0 || par.rfind("WAYLAND_DISPLAY=", 0) == 0 || par.rfind("QT_QPA_PLATFORM=", 0) == 0)
      continue;
    variables.emplace_back(par);
  }
  std::vector<char*> entorno_hijo;
  // Pointers are taken only once the vector is complete: growing it moves the strings, and short
  // ones keep their characters inside the object.
  for (auto& v : variables) entorno_hijo.push_back(v.data());
  entorno_hijo.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, ruta.c_str(), &acciones, nullptr, argv, entorno_hijo.data()), 0);
  posix_spawn_file_actions_destroy(&acciones);
  int estado = 0;
  ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 1);
  EXPECT_NE(leer(errores).find("No se encontró una pantalla donde abrir Kestrova"), std::string::npos) << leer(errores);
  EXPECT_EQ(leer(salida), "\nSe produjo un error. Pulsa ENTER para salir...");
}

}  // namespace
