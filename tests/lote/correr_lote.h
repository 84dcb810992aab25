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

inline CorridaLote correr_lote(const std::vector<std::string>& argumentos, const std::filesystem::path& carpeta) {
  const std::filesystem::path ejecutable = std::filesystem::path(KESTROVA_DIR_BINARIO) / "src" / "lote" / "kestrova-lote";
  std::vector<std::string> todos = {ejecutable.string()};
  todos.insert(todos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& a : todos) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto salida = carpeta / "lote-salida.txt", error = carpeta / "lote-error.txt";
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&acciones, 2, error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  CorridaLote c;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ) == 0) {
    int estado = 0;
    waitpid(pid, &estado, 0);
    c.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  }
  posix_spawn_file_actions_destroy(&acciones);
  c.salida = contenido(salida);
  c.error = contenido(error);
  return c;
}

}  // namespace kestrova::lote::prueba
