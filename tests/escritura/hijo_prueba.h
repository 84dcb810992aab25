#pragma once
// Procesos hijos para las pruebas de escritura: la carpeta propia de cada prueba,
// un hijo que corre una escritura y habla con la prueba por un tubo, y lo que el
// hijo hace antes de escribir (un tope de tamaño de archivo, detenerse y avisar al
// pasarlo). La prueba decide qué pasa con el hijo (matarlo, esperarlo) sin mirar
// el reloj: todo se sincroniza por lo que el hijo escribe en el tubo.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace kestrova::prueba {

// Una carpeta nueva por prueba (mkdtemp, con el prefijo dado) y APPDATA dentro,
// para que la configuración de la prueba tampoco salga de ella.
class ConRaizTemporal : public ::testing::Test {
 protected:
  explicit ConRaizTemporal(std::string prefijo) : prefijo_(std::move(prefijo)) {}
  void SetUp() override {
    std::string plantilla = (std::filesystem::temp_directory_path() / (prefijo_ + "-XXXXXX")).string();
    ASSERT_NE(::mkdtemp(plantilla.data()), nullptr);
    raiz_ = plantilla;
    ::setenv("APPDATA", (raiz_ / "appdata").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(raiz_, ec);
  }
  std::filesystem::path raiz_;

 private:
  std::string prefijo_;
};

// Todo lo que queda por leer del descriptor, hasta que el otro lado lo cierra.
inline std::string leer_todo(int fd) {
  std::string bytes;
  char bloque[4096];
  for (ssize_t k; (k = ::read(fd, bloque, sizeof bloque)) != 0;) {
    if (k < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bytes.append(bloque, static_cast<std::size_t>(k));
  }
  return bytes;
}

// En el hijo: ningún archivo puede pasar de `tope` bytes. Si no se puede poner, el
// hijo termina con 3.
inline void poner_tope_de_archivo(rlim_t tope) {
  rlimit limite{};
  ::getrlimit(RLIMIT_FSIZE, &limite);
  limite.rlim_cur = tope;
  if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) ::_exit(3);
}

// Lo que el hijo anuncia cuando se detuvo en el punto pedido.
inline constexpr char DETENIDO = 'P';

namespace detalle {
// El tubo del hijo, para el manejador de SIGXFSZ (una señal no lleva argumentos).
inline int aviso_del_tope = -1;
extern "C" inline void anunciar_tope(int) {
  const char p = DETENIDO;
  if (::write(aviso_del_tope, &p, 1) != 1) ::_exit(4);
  for (;;) ::pause();
}
}  // namespace detalle

// En el hijo: el primer byte que pase de `tope` lo detiene, a mitad de lo que la
// biblioteca estaba escribiendo; antes escribe DETENIDO en `aviso` y espera a que
// lo maten.
inline void detenerse_al_pasar_el_tope(rlim_t tope, int aviso) {
  detalle::aviso_del_tope = aviso;
  ::signal(SIGXFSZ, detalle::anunciar_tope);
  poner_tope_de_archivo(tope);
}

// Un proceso hijo que corre `cuerpo(fd)`, con `fd` el extremo de escritura de un
// tubo cuyo otro extremo queda en la prueba, y termina con _exit(0) (nada del
// padre corre en él). Al destruirse, si la prueba no lo esperó, se lo mata y se
// espera.
class HijoConTubo {
 public:
  template <typename Cuerpo>
  explicit HijoConTubo(Cuerpo&& cuerpo) {
    int tubo[2];
    if (::pipe(tubo) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(tubo[0]);
      cuerpo(tubo[1]);
      ::_exit(0);
    }
    ::close(tubo[1]);
    if (pid_ < 0) {
      ::close(tubo[0]);
      return;
    }
    lectura_ = tubo[0];
  }
  ~HijoConTubo() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      esperar();
    }
    cerrar();
  }
  HijoConTubo(const HijoConTubo&) = delete;
  HijoConTubo& operator=(const HijoConTubo&) = delete;

  // ¿Se creó el hijo?
  bool vivo() const { return lectura_ >= 0; }

  // El siguiente byte del tubo; nada si el hijo lo cerró (terminó) sin escribirlo.
  std::optional<char> leer_uno() {
    char c = 0;
    ssize_t k;
    while ((k = ::read(lectura_, &c, 1)) < 0 && errno == EINTR) {
    }
    if (k == 1) return c;
    return std::nullopt;
  }

  // Lo que el hijo escriba hasta cerrar el tubo (al terminar).
  std::string leer_hasta_el_fin() { return leer_todo(lectura_); }

  // Manda la señal y espera al hijo: su estado de waitpid.
  int matar(int senal) {
    ::kill(pid_, senal);
    return esperar();
  }

  // Espera a que termine: su estado de waitpid.
  int esperar() {
    int estado = 0;
    while (::waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return estado;
  }

 private:
  void cerrar() {
    if (lectura_ >= 0) ::close(lectura_);
    lectura_ = -1;
  }
  pid_t pid_ = -1;
  int lectura_ = -1;
};

}  // namespace kestrova::prueba
