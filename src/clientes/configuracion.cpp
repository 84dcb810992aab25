#include "clientes/configuracion.h"

#include <new>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "comun/archivo_atomico.h"
#include "comun/error_sistema.h"
#include "comun/numeros.h"
#include "comun/plataforma.h"
#include "comun/texto.h"

namespace kestrova::clientes {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

constexpr const char* NOMBRE_CARPETA_APP = "Kestrova";
constexpr const char* NOMBRE_CONFIGURACION = "config.json";
// El archivo del cerrojo de los cambios de la configuración, al lado de ella.
constexpr const char* NOMBRE_CERROJO = "config.json.lock";
constexpr const char* NOMBRE_ICONO = "icono_kestrova.ico";
constexpr const char* SUFIJO_DANADO = ".danado-";
// Ninguna configuración de verdad anida tanto. Un archivo que sí (escrito a mano o
// dañado) cuenta como inservible: nlohmann lo leería, pero copiarlo o escribirlo de
// vuelta al guardar es recursivo y agotaría la pila.
constexpr int PROFUNDIDAD_MAXIMA = 256;

std::string variable_entorno(const char* nombre) {
  const char* v = std::getenv(nombre);
  return v == nullptr ? std::string() : std::string(v);
}

fs::path carpeta_personal() {
  std::string home = variable_entorno("HOME");
  if (!home.empty()) return home;
  return comun::carpeta_personal_cuenta();
}

// El archivo no se pudo leer: la causa en castellano, sin la ruta. `normal`: es
// un archivo o una carpeta (lo que un usuario puede tener ahí); falso para una
// tubería con nombre o un dispositivo, que no guardan ninguna lista.
struct NoSeLee {
  std::string causa;
  bool normal = true;
};

// Lee todos los bytes del archivo; lanza NoSeLee si no puede. Solo un archivo
// regular: una tubería con nombre o un dispositivo no se leen (esperarían para
// siempre o no terminarían nunca).
std::string leer_bytes(const fs::path& ruta) {
  try {
    comun::ArchivoLectura archivo(ruta);
    if (archivo.tipo() == comun::TipoArchivo::carpeta) throw NoSeLee{comun::causa_error_sistema(EISDIR)};
    if (archivo.tipo() != comun::TipoArchivo::regular) throw NoSeLee{"no es un archivo normal", false};
    std::string bytes;
    char bloque[16384];
    while (std::size_t n = archivo.leer(bloque, sizeof bloque)) bytes.append(bloque, n);
    return bytes;
  } catch (const std::system_error& e) {
    throw NoSeLee{comun::causa_error_sistema(e.code().value())};
  }
}

// ausente: no hay nada que proteger. danado: se leyó pero no es un objeto JSON, o
// es una tubería o un dispositivo (se guardan sus bytes, o la entrada misma, antes
// de reemplazarlo). ilegible: está pero no se pudo leer (sin permiso, una carpeta,
// un error del disco): no se sabe qué tiene, así que nada lo reemplaza.
enum class EstadoArchivo { ausente, valido, danado, ilegible };

struct LecturaConfiguracion {
  EstadoArchivo estado = EstadoArchivo::ausente;
  ordered_json objeto = ordered_json::object();
  std::string causa;  // con ilegible
};

LecturaConfiguracion leer_configuracion(const fs::path& ruta) {
  std::error_code ec;
  // Sin seguir enlaces: un enlace roto en su lugar no es un archivo que falta.
  if (fs::symlink_status(ruta, ec).type() == fs::file_type::not_found) return {};
  LecturaConfiguracion lectura;
  std::string bytes;
  try {
    bytes = leer_bytes(ruta);
  } catch (const NoSeLee& e) {
    lectura.estado = e.normal ? EstadoArchivo::ilegible : EstadoArchivo::danado;
    lectura.causa = e.causa;
    return lectura;
  }
  lectura.estado = EstadoArchivo::danado;
  if (comun::profundidad_json(bytes) > PROFUNDIDAD_MAXIMA) return lectura;
  ordered_json j = ordered_json::parse(bytes, nullptr, false);
  if (j.is_object()) {
    lectura.estado = EstadoArchivo::valido;
    lectura.objeto = std::move(j);
  }
  return lectura;
}

std::string texto_ilegible(const fs::path& ruta, const std::string& causa) {
  return "No se pudo leer la configuración '" + ruta.string() + "': " + causa + ".";
}

std::string marca_hora_local() {
  std::time_t ahora = std::time(nullptr);
  std::tm local = comun::hora_local(ahora);
  char texto[32];
  std::strftime(texto, sizeof texto, "%Y%m%d-%H%M%S", &local);
  return texto;
}

// Nombre del respaldo; si en el mismo segundo ya hay uno, se numera.
fs::path nombre_respaldo(const fs::path& ruta, int intento) {
  std::string nombre = ruta.filename().string() + SUFIJO_DANADO + marca_hora_local();
  if (intento > 1) {
    nombre += '-';
    nombre += std::to_string(intento);
  }
  return ruta.parent_path() / nombre;
}

// Deja los bytes del archivo dañado a su lado. Primero un enlace duro (no hace
// falta poder leerlo); si el sistema de archivos no lo permite, una copia.
void respaldar_danado(const fs::path& ruta) {
  constexpr int MAX_INTENTOS = 100;
  for (int intento = 1; intento <= MAX_INTENTOS; ++intento) {
    fs::path destino = nombre_respaldo(ruta, intento);
    try {
      if (comun::crear_enlace_duro(ruta, destino)) return;
      continue;  // ya existe uno con ese nombre
    } catch (const std::system_error&) {
      // Sin enlaces duros aquí: se copia.
    }
    std::error_code ec;
    if (fs::exists(destino, ec)) continue;
    std::string bytes;
    try {
      bytes = leer_bytes(ruta);
    } catch (const NoSeLee& e) {
      throw std::runtime_error("no se pudo copiar el archivo dañado '" + ruta.string() + "': " + e.causa);
    }
    comun::escribir_archivo_atomico(destino, bytes);
    return;
  }
  throw std::runtime_error(std::string("no se pudo crear la copia del archivo dañado: '") + ruta.string() + "'");
}

// Forma escrita: sangría de dos espacios; ensure_ascii=false deja acentos y ñ
// tal cual; un texto con UTF-8 inválido lanza (y el guardado falla con aviso).
std::string texto_configuracion(const ordered_json& cfg) {
  return cfg.dump(2, ' ', false, ordered_json::error_handler_t::strict);
}

}  // namespace

AvisoError aviso_salida_error() {
  return [](const std::string&, const std::string& texto) {
    std::fprintf(stderr, "%s\n", texto.c_str());
    std::fflush(stderr);
  };
}

fs::path get_app_dir() {
  std::string appdata = variable_entorno("APPDATA");
  fs::path base = appdata.empty() ? carpeta_personal() : fs::path(appdata);
  fs::path carpeta = base / NOMBRE_CARPETA_APP;
  std::error_code ec;
  fs::create_directories(carpeta, ec);
  return carpeta;
}

fs::path ruta_configuracion() { return get_app_dir() / NOMBRE_CONFIGURACION; }

fs::path ruta_cerrojo_configuracion() { return get_app_dir() / NOMBRE_CERROJO; }

fs::path get_asset_path(std::string_view filename) {
  std::error_code ec;
  fs::path ejecutable = comun::ruta_ejecutable();
  fs::path carpeta = ejecutable.empty() ? fs::current_path(ec) : ejecutable.parent_path();
  fs::path al_lado = carpeta / fs::path(filename);
  // Instalado, el ejecutable está en bin/ y sus recursos en share/kestrova/.
  if (!ejecutable.empty() && !fs::exists(al_lado, ec)) {
    fs::path instalado = carpeta.parent_path() / "share" / "kestrova" / fs::path(filename);
    if (fs::exists(instalado, ec)) return instalado;
  }
  return al_lado;
}

fs::path get_icon_path() { return get_asset_path(NOMBRE_ICONO); }

ordered_json load_config() { return leer_configuracion(ruta_configuracion()).objeto; }

bool configuracion_danada() {
  const EstadoArchivo estado = leer_configuracion(ruta_configuracion()).estado;
  return estado == EstadoArchivo::danado || estado == EstadoArchivo::ilegible;
}

std::optional<std::string> configuracion_ilegible() {
  const fs::path ruta = ruta_configuracion();
  LecturaConfiguracion lectura = leer_configuracion(ruta);
  if (lectura.estado != EstadoArchivo::ilegible) return std::nullopt;
  return texto_ilegible(ruta, lectura.causa);
}

namespace {

// El cerrojo de la configuración, esperado a lo sumo `espera`.
comun::Cerrojo tomar_cerrojo(const fs::path& archivo, std::chrono::milliseconds espera) {
  try {
    return comun::Cerrojo(archivo, espera);
  } catch (const std::system_error& e) {
    if (e.code().value() != ETIMEDOUT) throw std::runtime_error(comun::texto_error_sistema(e.code().value(), archivo));
    const auto segundos = std::chrono::duration_cast<std::chrono::duration<double>>(espera).count();
    throw std::runtime_error("otro programa de Kestrova la está cambiando y no la soltó en " +
                             comun::texto_numero_corto(segundos) + (segundos == 1.0 ? " segundo" : " segundos") +
                             " ('" + archivo.string() + "' sigue tomado); no se guardó nada");
  }
}

// Un ciclo de cambio bajo el cerrojo: lee de nuevo, aplica, escribe. Un archivo
// que está pero no se pudo leer no se reemplaza: podría tener la lista entera.
bool cambiar_bajo_cerrojo(const std::function<bool(ordered_json&)>& cambio, const AvisoError& aviso,
                          std::chrono::milliseconds espera) {
  try {
    const fs::path carpeta = get_app_dir();
    const fs::path ruta = carpeta / NOMBRE_CONFIGURACION;
    comun::Cerrojo cerrojo = tomar_cerrojo(carpeta / NOMBRE_CERROJO, espera);
    LecturaConfiguracion lectura = leer_configuracion(ruta);
    if (lectura.estado == EstadoArchivo::ilegible)
      throw std::runtime_error(texto_ilegible(ruta, lectura.causa) + " No se guardó nada");
    if (!cambio(lectura.objeto)) return true;
    std::string texto = texto_configuracion(lectura.objeto);
    if (lectura.estado == EstadoArchivo::danado) respaldar_danado(ruta);
    comun::escribir_archivo_atomico(ruta, texto);
    return true;
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception& e) {
    if (aviso) aviso("Error", std::string("No se pudo guardar la configuración:\n") + e.what());
    return false;
  }
}

}  // namespace

bool modificar_configuracion(const std::function<bool(ordered_json&)>& cambio, const AvisoError& aviso,
                      std::chrono::milliseconds espera) {
  return cambiar_bajo_cerrojo(cambio, aviso, espera);
}

bool save_config(const ordered_json& cfg, const AvisoError& aviso, std::chrono::milliseconds espera) {
  // El texto se arma antes de tomar el cerrojo: un UTF-8 inválido falla sin esperar a nadie.
  std::string texto;
  try {
    texto = texto_configuracion(cfg);
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception& e) {
    if (aviso) aviso("Error", std::string("No se pudo guardar la configuración:\n") + e.what());
    return false;
  }
  return cambiar_bajo_cerrojo(
      [&](ordered_json& actual) {
        actual = cfg;
        return true;
      },
      aviso, espera);
}

}  // namespace kestrova::clientes
