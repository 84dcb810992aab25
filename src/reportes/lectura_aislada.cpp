#include "reportes/lectura_aislada.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

// En las compilaciones con sanitizadores o libFuzzer, una caída de FreeXL dentro del
// hijo es justo lo que el hijo aísla: su informe no debe ir a los archivos de informes
// de la corrida ni pasar por el gancho de muerte que el padre dejó puesto (libFuzzer
// guarda ahí la entrada como hallazgo propio). Nuestro código de lectura se prueba
// también sin hijo (leer_primera_hoja_xls). Sin sanitizadores estos símbolos no existen.
extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));
extern "C" void __sanitizer_set_report_fd(void*) __attribute__((weak));

namespace kestrova::reportes {

namespace {

using Reloj = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// Forma en la tubería: 'H', nombre, filas, ancho y cada celda; o 'E' y el mensaje.
// Cada número son 8 bytes; cada texto, su largo y sus bytes.

void anexar_numero(std::string& s, std::uint64_t n) { s.append(reinterpret_cast<const char*>(&n), sizeof n); }

void anexar_texto(std::string& s, std::string_view t) {
  anexar_numero(s, t.size());
  s.append(t);
}

std::string serializar(const HojaLeida& hoja) {
  std::string s = "H";
  anexar_texto(s, hoja.nombre);
  anexar_numero(s, hoja.filas.size());
  anexar_numero(s, hoja.filas.empty() ? 0 : hoja.filas.front().size());
  for (const auto& fila : hoja.filas)
    for (const auto& celda : fila) anexar_texto(s, celda);
  return s;
}

std::string serializar_error(std::string_view mensaje) {
  std::string s = "E";
  anexar_texto(s, mensaje);
  return s;
}

struct Lectura {
  std::string_view resto;
  bool ok = true;

  std::uint64_t numero() {
    std::uint64_t n = 0;
    if (resto.size() < sizeof n) return ok = false, 0;
    std::memcpy(&n, resto.data(), sizeof n);
    resto.remove_prefix(sizeof n);
    return n;
  }
  std::string texto() {
    const std::uint64_t n = numero();
    if (!ok || n > resto.size()) return ok = false, std::string();
    std::string t(resto.substr(0, n));
    resto.remove_prefix(n);
    return t;
  }
};

// ---------------------------------------------------------------------------

std::runtime_error fallo(const std::filesystem::path& ruta, std::string_view causa) {
  return std::runtime_error("No se pudo leer el libro .xls " + ruta.filename().string() + ": " + std::string(causa) +
                            ".");
}

HojaLeida deserializar(std::string_view bytes, const std::filesystem::path& ruta) {
  Lectura l{bytes.substr(bytes.empty() ? 0 : 1)};
  if (!bytes.empty() && bytes.front() == 'E') {
    std::string mensaje = l.texto();
    if (l.ok) throw std::runtime_error(mensaje);
  } else if (!bytes.empty() && bytes.front() == 'H') {
    HojaLeida hoja;
    hoja.nombre = l.texto();
    const std::uint64_t filas = l.numero();
    const std::uint64_t ancho = l.numero();
    // Cada celda ocupa al menos 8 bytes: lo que no cabe en lo recibido está mal.
    if (l.ok && (ancho == 0 ? filas <= l.resto.size() : filas <= l.resto.size() / 8 / ancho)) {
      hoja.filas.assign(filas, std::vector<std::string>(ancho));
      for (auto& fila : hoja.filas)
        for (auto& celda : fila) celda = l.texto();
      if (l.ok && l.resto.empty()) return hoja;
    }
  }
  throw fallo(ruta, "el lector de .xls devolvió una respuesta incompleta");
}

void escribir_todo(int fd, std::string_view datos) {
  while (!datos.empty()) {
    const ssize_t n = ::write(fd, datos.data(), datos.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    datos.remove_prefix(static_cast<std::size_t>(n));
  }
}

[[noreturn]] void trabajar_en_el_hijo(const std::filesystem::path& ruta, int escritura) {
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(nullptr);
  // El informe de una caída de la biblioteca no es para la consola del usuario.
  const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nulo >= 0) ::dup2(nulo, STDERR_FILENO);
  if (nulo >= 0 && __sanitizer_set_report_fd != nullptr)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::uintptr_t>(nulo)));
  std::string salida;
  try {
    salida = serializar(leer_primera_hoja_xls(ruta));
  } catch (const std::exception& e) {
    salida = serializar_error(e.what());
  } catch (...) {
    salida = serializar_error("No se pudo leer el libro .xls " + ruta.filename().string() + ".");
  }
  escribir_todo(escritura, salida);
  ::_exit(0);  // sin destructores globales ni manejadores de salida del padre
}

enum class Final { completo, plazo, tamano };

// Junta lo que escribe el hijo hasta el fin de la tubería, el plazo o el límite.
Final recibir(int lectura, std::string& datos) {
  const auto limite = Reloj::now() + PLAZO_LECTURA_XLS;
  char bloque[64 * 1024];
  for (;;) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now());
    if (resta.count() <= 0) return Final::plazo;
    pollfd p{lectura, POLLIN, 0};
    const int listo = ::poll(&p, 1, static_cast<int>(resta.count()));
    if (listo < 0 && errno == EINTR) continue;
    if (listo <= 0) return listo == 0 ? Final::plazo : Final::completo;
    const ssize_t n = ::read(lectura, bloque, sizeof bloque);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Final::completo;
    if (datos.size() + static_cast<std::size_t>(n) > LIMITE_BYTES_TABLA_XLS) return Final::tamano;
    datos.append(bloque, static_cast<std::size_t>(n));
  }
}

int esperar_hijo(pid_t hijo) {
  int estado = 0;
  while (::waitpid(hijo, &estado, 0) < 0 && errno == EINTR) {
  }
  return estado;
}

}  // namespace

HojaLeida leer_primera_hoja_xls_aislada(const std::filesystem::path& ruta) {
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) throw fallo(ruta, std::string("no se pudo crear la tubería: ") + std::strerror(errno));
  const pid_t hijo = ::fork();
  if (hijo < 0) {
    const int e = errno;
    ::close(tubo[0]);
    ::close(tubo[1]);
    throw fallo(ruta, std::string("no se pudo crear el proceso de lectura: ") + std::strerror(e));
  }
  if (hijo == 0) {
    ::close(tubo[0]);
    trabajar_en_el_hijo(ruta, tubo[1]);
  }
  ::close(tubo[1]);
  std::string datos;
  const Final final = recibir(tubo[0], datos);
  ::close(tubo[0]);
  if (final != Final::completo) ::kill(hijo, SIGKILL);
  const int estado = esperar_hijo(hijo);
  if (final == Final::plazo) throw fallo(ruta, "la lectura pasó del tiempo permitido");
  if (final == Final::tamano) throw fallo(ruta, "el contenido pasa del tamaño máximo permitido");
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
    throw fallo(ruta, "el archivo está dañado (el lector de .xls se detuvo)");
  return deserializar(datos, ruta);
}

}  // namespace kestrova::reportes
