// Implementación POSIX (Linux) de la capa de plataforma.

#include <fcntl.h>
#include <locale.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "comun/plataforma.h"
#include "comun/plataforma_costura.h"

namespace kestrova::comun {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fallar(int e, const fs::path& ruta) {
  throw std::system_error(e, std::generic_category(), ruta.string());
}

// Lo que el vigía de las pruebas pide antes de una operación: si es un fallo, se
// lanza igual que si el sistema la hubiera rechazado.
void consultar(OperacionDisco operacion, const fs::path& ruta) {
  if (const int e = consultar_vigia_disco(operacion, ruta); e != 0) fallar(e, ruta);
}

int fd_de(std::intptr_t nativo) { return static_cast<int>(nativo); }

fs::path carpeta_de(const fs::path& destino) {
  return destino.parent_path().empty() ? fs::path(".") : destino.parent_path();
}

// Seis letras al azar para el nombre de un temporal.
std::string sufijo_azar() {
  static constexpr char LETRAS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 azar{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  std::string s(6, 'a');
  for (char& c : s) c = LETRAS[azar() % (sizeof LETRAS - 1)];
  return s;
}

// Permisos del temporal: los del archivo que reemplaza o, si no hay, los de uno
// nuevo (0666 menos la máscara, que el sistema aplica al crear).
bool modo_existente(const fs::path& destino, mode_t& modo) {
  struct stat st {};
  if (::stat(destino.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  modo = st.st_mode & 07777;
  return true;
}

void sincronizar_carpeta(const fs::path& carpeta) {
  // El archivo ya está en su sitio: un fallo aquí (del sistema o pedido por el
  // vigía) no deshace la escritura.
  if (consultar_vigia_disco(OperacionDisco::sincronizar_carpeta, carpeta) != 0) return;
  int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// ¿Empieza `nombre` por `prefijo` y tiene algo más?
bool empieza_con(const std::string& nombre, std::string_view prefijo) {
  return nombre.size() > prefijo.size() && nombre.compare(0, prefijo.size(), prefijo) == 0;
}

bool mismo_archivo(int fd, const fs::path& ruta) {
  struct stat a {
  }, b{};
  return ::fstat(fd, &a) == 0 && ::lstat(ruta.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// ---------------------------------------------------------------- lectura

ArchivoLectura::ArchivoLectura(const fs::path& ruta) {
  int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) fallar(errno, ruta);
  nativo_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    fallar(e, ruta);
  }
  if (S_ISREG(st.st_mode)) {
    tipo_ = TipoArchivo::regular;
    // (O_NONBLOCK no cambia nada en la lectura de un archivo regular)
    tamano_ = static_cast<std::uint64_t>(st.st_size);
  } else if (S_ISDIR(st.st_mode)) {
    tipo_ = TipoArchivo::carpeta;
  }
}

ArchivoLectura::~ArchivoLectura() {
  if (nativo_ >= 0) ::close(fd_de(nativo_));
}

std::FILE* ArchivoLectura::pasar_a_flujo() {
  std::FILE* f = ::fdopen(fd_de(nativo_), "rb");
  if (f == nullptr) throw std::system_error(errno, std::generic_category());
  nativo_ = -1;
  return f;
}

std::size_t ArchivoLectura::leer(char* destino, std::size_t n) {
  if (tipo_ == TipoArchivo::carpeta) throw std::system_error(EISDIR, std::generic_category());
  if (tipo_ != TipoArchivo::regular) throw std::system_error(EINVAL, std::generic_category());
  for (;;) {
    ssize_t k = ::read(fd_de(nativo_), destino, n);
    if (k >= 0) return static_cast<std::size_t>(k);
    if (errno != EINTR) throw std::system_error(errno, std::generic_category());
  }
}

// ---------------------------------------------------------------- cerrojo

namespace {

// Abre el archivo del cerrojo y lo toma: sin plazo, esperando en flock; con plazo,
// probando sin esperar cada poco hasta que se venza (flock no tiene plazo propio).
int tomar_cerrojo(const fs::path& archivo, std::optional<std::chrono::milliseconds> espera) {
  consultar(OperacionDisco::abrir_cerrojo, archivo);
  int fd = ::open(archivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) fallar(errno, archivo);
  const auto tope = std::chrono::steady_clock::now() + espera.value_or(std::chrono::milliseconds{0});
  const int modo = espera ? LOCK_EX | LOCK_NB : LOCK_EX;
  while (::flock(fd, modo) != 0) {
    int e = errno;
    if (e == EINTR) continue;
    if (e == EWOULDBLOCK) {
      const auto ahora = std::chrono::steady_clock::now();
      if (ahora < tope) {
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(tope - ahora, std::chrono::milliseconds{20}));
        continue;
      }
      e = ETIMEDOUT;
    }
    ::close(fd);
    fallar(e, archivo);
  }
  return fd;
}

}  // namespace

Cerrojo::Cerrojo(const fs::path& archivo) : nativo_(tomar_cerrojo(archivo, std::nullopt)) {}

Cerrojo::Cerrojo(const fs::path& archivo, std::chrono::milliseconds espera) : nativo_(tomar_cerrojo(archivo, espera)) {}

Cerrojo::~Cerrojo() { ::close(fd_de(nativo_)); }  // cerrar suelta el cerrojo

// ---------------------------------------------------------------- temporales

TemporalAtomico::TemporalAtomico(const fs::path& destino) : destino_(destino), carpeta_(carpeta_de(destino)) {
  barrer_temporales(carpeta_);
  consultar(OperacionDisco::crear_temporal, destino_);
  mode_t modo = 0666;
  const bool reemplaza = modo_existente(destino, modo);
  // Primero un temporal sin nombre: el sistema lo borra si el proceso muere.
  int fd = ::open(carpeta_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, modo);
  if (fd >= 0) {
    const fs::path por_proceso = "/proc/self/fd/" + std::to_string(fd);
    // Las bibliotecas lo abren por esa ruta; sin /proc no hay cómo darles el archivo.
    if (::access(por_proceso.c_str(), W_OK) == 0) {
      ::flock(fd, LOCK_EX);  // nadie más lo ve todavía: no puede fallar por espera
      if (reemplaza) ::fchmod(fd, modo);
      nativo_ = fd;
      ruta_ = por_proceso;
      return;
    }
    ::close(fd);
  }
  // Sin O_TMPFILE (otro sistema de archivos) o si falló por otra causa
  // (carpeta que no existe, sin permiso): el temporal con nombre lo intenta y,
  // si la causa sigue, la dice.
  // Con nombre: creado en exclusiva y con su cerrojo. Si un barrido lo borró
  // entre crearlo y tomar el cerrojo, el nombre ya no es nuestro y se prueba otro.
  for (int intento = 0; intento < 100; ++intento) {
    fs::path nombre = carpeta_ / (std::string(PREFIJO_TEMPORAL) + sufijo_azar());
    fd = ::open(nombre.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, reemplaza ? 0600 : modo);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      fallar(errno, destino);
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (!mismo_archivo(fd, nombre)) {
      ::close(fd);
      continue;
    }
    if (reemplaza) ::fchmod(fd, modo);
    nativo_ = fd;
    ruta_ = nombre;
    nombrado_ = nombre;
    return;
  }
  fallar(EEXIST, destino);
}

TemporalAtomico::~TemporalAtomico() {
  if (!confirmado_ && !nombrado_.empty()) ::unlink(nombrado_.c_str());
  ::close(fd_de(nativo_));
}

void TemporalAtomico::escribir(std::string_view bytes) {
  consultar(OperacionDisco::escribir, destino_);
  const char* p = bytes.data();
  std::size_t falta = bytes.size();
  while (falta > 0) {
    ssize_t n = ::write(fd_de(nativo_), p, falta);
    if (n < 0) {
      if (errno == EINTR) continue;
      fallar(errno, destino_);
    }
    p += n;
    falta -= static_cast<std::size_t>(n);
  }
}

void TemporalAtomico::confirmar() {
  const int fd = fd_de(nativo_);
  consultar(OperacionDisco::sincronizar, destino_);
  // EINVAL: el archivo no admite fsync (algunos sistemas de archivos especiales).
  if (::fsync(fd) != 0 && errno != EINVAL) fallar(errno, destino_);
  if (nombrado_.empty()) {
    // El temporal recibe un nombre solo ahora, ya completo, y en seguida se
    // renombra sobre el destino (link no reemplaza un archivo existente).
    consultar(OperacionDisco::nombrar, destino_);
    for (int intento = 0; intento < 100 && nombrado_.empty(); ++intento) {
      fs::path nombre = carpeta_ / (std::string(PREFIJO_TEMPORAL) + sufijo_azar());
      if (::linkat(AT_FDCWD, ruta_.c_str(), AT_FDCWD, nombre.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        nombrado_ = nombre;
      } else if (errno != EEXIST) {
        fallar(errno, destino_);
      }
    }
    if (nombrado_.empty()) fallar(EEXIST, destino_);
  }
  consultar(OperacionDisco::reemplazar, destino_);
  if (::rename(nombrado_.c_str(), destino_.c_str()) != 0) fallar(errno, destino_);
  confirmado_ = true;
  sincronizar_carpeta(carpeta_);
}

// ---------------------------------------------------------------- interrupciones

namespace {

// Las carpetas de trabajo vivas, para que el manejador de señales las borre. Solo
// se usan llamadas que una señal permite (rmdir sobre textos ya copiados aquí).
constexpr int MAX_CARPETAS_VIVAS = 16;
constexpr std::size_t LARGO_RUTA_VIVA = 4096;
struct CarpetaViva {
  std::atomic<bool> ocupada{false};
  std::atomic<bool> lista{false};
  char ruta[LARGO_RUTA_VIVA];
};
CarpetaViva carpetas_vivas[MAX_CARPETAS_VIVAS];

int anotar_carpeta_viva(const fs::path& ruta) {
  const std::string& texto = ruta.native();
  if (texto.size() >= LARGO_RUTA_VIVA) return -1;
  for (int i = 0; i < MAX_CARPETAS_VIVAS; ++i) {
    bool libre = false;
    if (!carpetas_vivas[i].ocupada.compare_exchange_strong(libre, true)) continue;
    std::memcpy(carpetas_vivas[i].ruta, texto.c_str(), texto.size() + 1);
    carpetas_vivas[i].lista.store(true);
    return i;
  }
  return -1;
}

void olvidar_carpeta_viva(int i) {
  if (i < 0) return;
  carpetas_vivas[i].lista.store(false);
  carpetas_vivas[i].ocupada.store(false);
}

extern "C" void al_interrumpir(int senal) {
  for (CarpetaViva& c : carpetas_vivas)
    if (c.lista.load()) ::rmdir(c.ruta);
  // Se termina por la misma señal, como sin manejador.
  ::signal(senal, SIG_DFL);
  ::raise(senal);
}

}  // namespace

void limpiar_al_interrumpir() {
  struct sigaction accion {};
  accion.sa_handler = al_interrumpir;
  sigemptyset(&accion.sa_mask);
  for (int senal : {SIGINT, SIGTERM}) ::sigaction(senal, &accion, nullptr);
}

CarpetaDeTrabajo::CarpetaDeTrabajo(const fs::path& carpeta) {
  consultar(OperacionDisco::crear_carpeta, carpeta);
  // Como con los temporales con nombre: si un barrido la borró entre crearla y
  // tomar el cerrojo, el nombre ya no es nuestro y se prueba otro.
  for (int intento = 0; intento < 100; ++intento) {
    fs::path nombre = carpeta / (std::string(PREFIJO_CARPETA_TRABAJO) + sufijo_azar());
    if (::mkdir(nombre.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      fallar(errno, carpeta);
    }
    int fd = ::open(nombre.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (!mismo_archivo(fd, nombre)) {
      ::close(fd);
      continue;
    }
    ruta_ = nombre;
    nativo_ = fd;
    viva_ = anotar_carpeta_viva(ruta_);
    return;
  }
  fallar(EEXIST, carpeta);
}

CarpetaDeTrabajo::~CarpetaDeTrabajo() {
  olvidar_carpeta_viva(viva_);
  std::error_code ec;
  fs::remove_all(ruta_, ec);
  ::close(fd_de(nativo_));
}

void barrer_temporales(const fs::path& carpeta) noexcept {
  try {
    std::error_code ec;
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
      const std::string nombre = it->path().filename().string();
      const bool archivo = empieza_con(nombre, PREFIJO_TEMPORAL),
                 carpeta_trabajo = empieza_con(nombre, PREFIJO_CARPETA_TRABAJO);
      if (!archivo && !carpeta_trabajo) continue;
      int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (fd < 0) continue;
      struct stat st {};
      // Un escritor vivo tiene el cerrojo: no se toca. Con el cerrojo en la mano
      // se comprueba que el nombre sigue siendo ese mismo archivo antes de borrarlo.
      if (::fstat(fd, &st) == 0 && (archivo ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode)) &&
          ::flock(fd, LOCK_EX | LOCK_NB) == 0 && mismo_archivo(fd, it->path())) {
        std::error_code borrado;
        if (S_ISDIR(st.st_mode)) fs::remove_all(it->path(), borrado);
        else ::unlink(it->path().c_str());
      }
      ::close(fd);
    }
  } catch (...) {
    // Barrer es un favor: sin memoria o con una carpeta ilegible no se barre.
  }
}

// ---------------------------------------------------------------- varios

bool crear_enlace_duro(const fs::path& existente, const fs::path& nuevo) {
  consultar(OperacionDisco::enlazar, nuevo);
  if (::link(existente.c_str(), nuevo.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  fallar(errno, nuevo);
}

fs::path ruta_ejecutable() {
  std::error_code ec;
  fs::path ruta = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : ruta;
}

fs::path carpeta_personal_cuenta() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return {};
}

std::tm hora_local(std::time_t instante) {
  std::tm local{};
  ::localtime_r(&instante, &local);
  return local;
}

double decimal_locale_c(const char* texto) {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return ::strtod_l(texto, nullptr, c);
}

// ---------------------------------------------------------------- salida de error

namespace {
std::mutex silencio_mutex;
int silencios = 0;
int salida_guardada = -1;
}  // namespace

SilenciarSalidaError::SilenciarSalidaError() {
  std::lock_guard<std::mutex> cerrar(silencio_mutex);
  if (silencios++ > 0) return;
  std::fflush(stderr);
  int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nulo < 0) return;
  salida_guardada = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (salida_guardada >= 0) ::dup2(nulo, STDERR_FILENO);
  ::close(nulo);
}

SilenciarSalidaError::~SilenciarSalidaError() {
  std::lock_guard<std::mutex> cerrar(silencio_mutex);
  if (--silencios > 0) return;
  std::fflush(stderr);
  if (salida_guardada >= 0) {
    ::dup2(salida_guardada, STDERR_FILENO);
    ::close(salida_guardada);
    salida_guardada = -1;
  }
}

int descriptor_salida_estandar() { return STDOUT_FILENO; }

long long escribir_descriptor(int descriptor, const char* datos, std::size_t n, int& error) {
  if (const int e = consultar_vigia_disco(OperacionDisco::escribir, {}); e != 0) {
    error = e;
    return -1;
  }
  for (;;) {
    const ssize_t escritos = ::write(descriptor, datos, n);
    if (escritos >= 0) return escritos;
    if (errno == EINTR) continue;
    error = errno;
    return -1;
  }
}

void ignorar_tuberia_cerrada() { std::signal(SIGPIPE, SIG_IGN); }

bool salida_error_es_terminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace kestrova::comun
