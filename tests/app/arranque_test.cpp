// Arranque: una interrupción desde la consola termina el ejecutable real `kestrova`
// (plataforma offscreen) en silencio, con código 0 y sin nada en la salida; un fallo
// del arranque se escribe y espera ENTER.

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
#include <thread>

#include "app/arranque.h"
#include "documento_prueba.h"
#include "entorno_qt.h"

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
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string linea;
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
  ASSERT_EQ(posix_spawn(&pid, ruta.c_str(), &acciones, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&acciones);
  // Se espera a que el programa haya instalado su manejador (no es una medida de tiempo).
  for (int i = 0; i < 2000 && !atrapa_sigint(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(atrapa_sigint(pid));
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  int estado = 0;
  ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0);
  EXPECT_EQ(leer(salida), "");
}

TEST(Arranque, UnFalloDelArranqueSeEscribeYEsperaEnter) {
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
  EXPECT_EQ(kestrova::app::ejecutar_arranque([] { return 0; }, entrada, consola, errores), 0);
}

}  // namespace
