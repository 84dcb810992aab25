#include "tipo_cambio/historial_tasas.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "comun/archivo_atomico.h"

namespace kestrova::tipo_cambio {

namespace fs = std::filesystem;

namespace {

// Descriptor que se cierra solo.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

// Bytes del archivo si es un archivo regular de a lo sumo TAMANO_MAXIMO_HISTORIAL;
// vacío en cualquier otro caso. O_NONBLOCK: abrir una FIFO que alguien dejó con
// este nombre no debe colgar el programa.
std::string leer_bytes_acotados(const fs::path& archivo) {
  Descriptor d(open(archivo.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (d.fd < 0) return {};
  struct stat st {};
  if (fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  if (static_cast<std::size_t>(st.st_size) > TAMANO_MAXIMO_HISTORIAL) return {};
  std::string bytes;
  char bloque[16384];
  for (;;) {
    const ssize_t n = read(d.fd, bloque, sizeof bloque);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    bytes.append(bloque, static_cast<std::size_t>(n));
    // El archivo pudo crecer después de fstat.
    if (bytes.size() > TAMANO_MAXIMO_HISTORIAL) return {};
  }
  return bytes;
}

// Una clave vale solo en la forma exacta que escribimos: "05/01/2025".
std::optional<Fecha> leer_clave(const std::string& clave) {
  auto fecha = leer_fecha(clave, FormaFecha::dia_mes_anio_barra);
  if (!fecha || fecha_ddmmaaaa(*fecha) != clave) return std::nullopt;
  return fecha;
}

bool tasa_valida(double tasa) { return std::isfinite(tasa) && tasa > 0.0; }

// Candado exclusivo sobre el archivo "{archivo}.lock" mientras vive el objeto.
// flock se suelta solo si el proceso muere, así que un cierre a la fuerza nunca
// deja el historial bloqueado.
class Candado {
 public:
  explicit Candado(const fs::path& archivo)
      : d_(open((archivo.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644)) {
    if (d_.fd < 0) throw std::runtime_error("no se pudo abrir el candado del historial");
    while (flock(d_.fd, LOCK_EX) != 0)
      if (errno != EINTR) throw std::runtime_error("no se pudo tomar el candado del historial");
  }
  ~Candado() { flock(d_.fd, LOCK_UN); }
  Candado(const Candado&) = delete;
  Candado& operator=(const Candado&) = delete;

 private:
  Descriptor d_;
};

}  // namespace

TasasPorDia leer_historial(const fs::path& archivo) {
  TasasPorDia tasas;
  if (archivo.empty()) return tasas;
  const std::string bytes = leer_bytes_acotados(archivo);
  if (bytes.empty()) return tasas;
  // Un historial es un objeto plano: más anidamiento no es nuestro, y nlohmann lo
  // leería con recursión. Se rechaza antes de analizar.
  int profundidad = 0;
  bool en_texto = false, escape = false;
  for (char c : bytes) {
    if (en_texto) {
      if (escape) escape = false;
      else if (c == '\\') escape = true;
      else if (c == '"') en_texto = false;
    } else if (c == '"') {
      en_texto = true;
    } else if ((c == '{' || c == '[') && ++profundidad > 2) {
      return tasas;
    } else if (c == '}' || c == ']') {
      --profundidad;
    }
  }
  const nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
  if (!j.is_object()) return tasas;
  const Fecha hoy = hoy_guatemala();
  for (const auto& [clave, valor] : j.items()) {
    if (!valor.is_number()) continue;
    const auto fecha = leer_clave(clave);
    const double tasa = valor.get<double>();
    if (!fecha || !(*fecha < hoy) || !tasa_valida(tasa)) continue;
    tasas.emplace(*fecha, tasa);
  }
  return tasas;
}

std::string texto_historial(const TasasPorDia& tasas) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [fecha, tasa] : tasas) j[fecha_ddmmaaaa(fecha)] = tasa;
  return j.dump(2) + "\n";
}

bool agregar_al_historial(const fs::path& archivo, const TasasPorDia& nuevas) {
  if (archivo.empty()) return false;
  const Fecha hoy = hoy_guatemala();
  try {
    // Sin nada pasado que añadir ni se toma el candado.
    bool alguna = false;
    for (const auto& [fecha, tasa] : nuevas) alguna = alguna || (fecha < hoy && tasa_valida(tasa));
    if (!alguna) return true;
    Candado candado(archivo);
    TasasPorDia todas = leer_historial(archivo);
    const std::size_t antes = todas.size();
    for (const auto& [fecha, tasa] : nuevas)
      if (fecha < hoy && tasa_valida(tasa)) todas.emplace(fecha, tasa);
    if (todas.size() == antes) return true;
    comun::escribir_archivo_atomico(archivo, texto_historial(todas));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kestrova::tipo_cambio
