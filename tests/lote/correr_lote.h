#pragma once
// Corre el ejecutable real de kestrova-lote para las pruebas de punta a punta:
// con el entorno del proceso de prueba (APPDATA incluido), la salida estándar y
// la de error a archivos de la carpeta dada, y espera a que termine.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kestrova::lote::prueba {

struct CorridaLote {
  int codigo = -1;  // código de salida; -1 si no arrancó o terminó por una señal
  std::string salida;
  std::string error;
};

inline std::string contenido(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Una corrida lanzada y aún sin esperar; sus salidas van a archivos con `nombre`.
struct CorridaEnCurso {
  pid_t pid = -1;
  std::filesystem::path salida;
  std::filesystem::path error;
};

inline CorridaEnCurso lanzar_lote(const std::vector<std::string>& argumentos, const std::filesystem::path& carpeta,
                                  const std::string& nombre = "lote") {
  const std::filesystem::path ejecutable =
      std::filesystem::path(KESTROVA_DIR_BINARIO) / "src" / "lote" / "kestrova-lote";
  std::vector<std::string> todos = {ejecutable.string()};
  todos.insert(todos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& a : todos) argv.push_back(a.data());
  argv.push_back(nullptr);
  CorridaEnCurso c{-1, carpeta / (nombre + "-salida.txt"), carpeta / (nombre + "-error.txt")};
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 1, c.salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&acciones, 2, c.error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ) == 0) c.pid = pid;
  posix_spawn_file_actions_destroy(&acciones);
  return c;
}

inline CorridaLote esperar_lote(const CorridaEnCurso& en_curso) {
  CorridaLote c;
  if (en_curso.pid > 0) {
    int estado = 0;
    waitpid(en_curso.pid, &estado, 0);
    c.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  }
  c.salida = contenido(en_curso.salida);
  c.error = contenido(en_curso.error);
  return c;
}

inline CorridaLote correr_lote(const std::vector<std::string>& argumentos, const std::filesystem::path& carpeta) {
  return esperar_lote(lanzar_lote(argumentos, carpeta));
}

}  // namespace kestrova::lote::prueba
