// Punta a punta: kestrova-lote leer en un proceso hijo con la memoria acotada
// (RLIMIT_AS). Un documento cuyo árbol no cabe termina la orden con una frase del
// sistema en castellano y el código 1; nunca es un "Error en …" de ese archivo ni la
// lectura sigue como si nada.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../fel/documento_prueba.h"
#include "comun/error_sistema.h"
#include "lote/correr_lote.h"

extern char** environ;

namespace kestrova::lote {
namespace {

using fel::prueba::CarpetaTemporal;

// Holgado para arrancar y leer una carpeta pequeña; muy corto para el árbol de cinco
// millones de elementos (unos 80 bytes cada uno).
constexpr rlim_t MEMORIA_HIJO = rlim_t{384} << 20;

// Corre kestrova-lote con el espacio de direcciones acotado. Con un solo montón de
// malloc, los hilos lectores no reservan cada uno el suyo: el tope mide lo leído.
prueba::CorridaLote correr_con_memoria(const std::vector<std::string>& argumentos, const std::filesystem::path& carpeta) {
  const std::string exe = (std::filesystem::path(KESTROVA_DIR_BINARIO) / "src/lote/kestrova-lote").string();
  std::vector<std::string> todos = {exe};
  todos.insert(todos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& a : todos) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> entorno = {"MALLOC_ARENA_MAX=1"};
  for (char** e = environ; *e != nullptr; ++e) entorno.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : entorno) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string salida = (carpeta / "salida.txt").string();
  const std::string error = (carpeta / "error.txt").string();
  prueba::CorridaEnCurso en_curso{-1, salida, error};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit tope{MEMORIA_HIJO, MEMORIA_HIJO};
    const int fd1 = ::open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fd2 = ::open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd1 < 0 || fd2 < 0 || ::dup2(fd1, 1) < 0 || ::dup2(fd2, 2) < 0 || ::setrlimit(RLIMIT_AS, &tope) != 0)
      ::_exit(99);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(98);
  }
  en_curso.pid = pid;
  return prueba::esperar_lote(en_curso);
}

std::vector<std::string> leer_compras(const std::filesystem::path& carpeta) {
  return {"leer", "--carpeta", carpeta.string(), "--operacion", "COMPRAS", "--id", "1234567K"};
}

TEST(LoteMemoria, FaltaDeMemoriaTerminaLaLecturaConUnaFraseDelSistema) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserva más espacio de direcciones que el tope";
#endif
  CarpetaTemporal trabajo, pequena, grande;
  pequena.escribir("factura.xml", fel::prueba::Documento().xml());
  // El mismo tope deja leer una carpeta normal: lo que falla después es la memoria.
  const prueba::CorridaLote bien = correr_con_memoria(leer_compras(pequena.ruta()), trabajo.ruta());
  ASSERT_EQ(bien.codigo, 0) << bien.error;
  EXPECT_NE(bien.salida.find("\"q_count\": 1"), std::string::npos) << bien.salida;

  std::string enorme = "<r>";
  for (int i = 0; i < 5'000'000; ++i) enorme += "<a/>";
  enorme += "</r>";
  grande.escribir("enorme.xml", enorme);
  const prueba::CorridaLote sin_memoria = correr_con_memoria(leer_compras(grande.ruta()), trabajo.ruta());
  EXPECT_EQ(sin_memoria.codigo, 1);
  EXPECT_EQ(sin_memoria.error, std::string(comun::TEXTO_SIN_MEMORIA) + "\n");
  EXPECT_EQ(sin_memoria.error.find("Error en"), std::string::npos);
  EXPECT_EQ(sin_memoria.salida, "");
}

}  // namespace
}  // namespace kestrova::lote
