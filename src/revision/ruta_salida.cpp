#include "revision/ruta_salida.h"

#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "clientes/configuracion.h"
#include "comun/error_sistema.h"
#include "fel/lector.h"
#include "revision/folios_libros.h"
#include "revision/servicio_configurado.h"

namespace kestrova::revision {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void rechazar(const fs::path& pedida, const std::string& motivo) {
  throw RutaSalidaRechazada("No se puede guardar en '" + pedida.string() + "': " + motivo + ".");
}

// Qué es lo que hay en una ruta que existe y no es un archivo normal.
std::optional<std::string> no_normal(fs::file_type tipo) {
  switch (tipo) {
    case fs::file_type::regular: return std::nullopt;
    case fs::file_type::directory: return comun::causa_error_sistema(EISDIR);
    case fs::file_type::block:
    case fs::file_type::character: return "es un dispositivo, no un archivo normal";
    case fs::file_type::fifo: return "es una tubería con nombre, no un archivo normal";
    case fs::file_type::socket: return "es un socket, no un archivo normal";
    default: return "no es un archivo normal";
  }
}

// ¿Es `destino` (que existe) el mismo archivo que `otro`, por el nombre que sea?
bool mismo_archivo(const fs::path& destino, const fs::path& otro) {
  std::error_code ec;
  return !otro.empty() && fs::equivalent(destino, otro, ec) && !ec;
}

struct ArchivoDelPrograma {
  fs::path ruta;
  const char* motivo;
};

std::vector<ArchivoDelPrograma> archivos_del_programa() {
  return {{clientes::ruta_configuracion(), "es el archivo de configuración de Kestrova, con la lista de clientes"},
          {clientes::ruta_cerrojo_configuracion(), "es el cerrojo de la configuración de Kestrova"},
          {ruta_historial_tasas(), "es el historial de tipos de cambio de Kestrova"},
          {ruta_folios_libros(), "es el registro de folios usados por los libros de Kestrova"}};
}

// Para una ruta que aún no existe: ¿nombra uno de los archivos del programa que
// tampoco existe todavía? Un libro escrito ahí se leería después como la lista de
// clientes o el historial de tasas, así que se compara por el nombre.
std::optional<std::string> nombra_archivo_del_programa(const fs::path& nueva) {
  std::error_code ec;
  const fs::path pedida = fs::weakly_canonical(fs::absolute(nueva, ec), ec);
  if (ec) return std::nullopt;
  for (const ArchivoDelPrograma& propio : archivos_del_programa()) {
    std::error_code ec_propio;
    if (!propio.ruta.empty() && fs::weakly_canonical(propio.ruta, ec_propio) == pedida && !ec_propio)
      return std::string(propio.motivo);
  }
  return std::nullopt;
}

// El motivo por el que `destino` (que existe y es un archivo normal) no se puede
// reemplazar, o nada.
std::optional<std::string> protegido(const fs::path& destino, const EntradasDeLaCorrida& entradas) {
  for (const ArchivoDelPrograma& propio : archivos_del_programa())
    if (mismo_archivo(destino, propio.ruta)) return std::string(propio.motivo);
  for (const fs::path& archivo : entradas.archivos)
    if (mismo_archivo(destino, archivo)) return "es uno de los archivos que se están leyendo ('" + archivo.string() + "')";
  if (entradas.carpeta.empty()) return std::nullopt;
  std::error_code ec;
  for (fs::directory_iterator it(entradas.carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    if (!fel::lo_toma_el_lector(it->path().filename().string())) continue;
    if (mismo_archivo(destino, it->path()))
      return "es uno de los documentos que se están leyendo ('" + it->path().string() + "')";
  }
  return std::nullopt;
}

}  // namespace

fs::path comprobar_ruta_salida(const fs::path& pedida, const EntradasDeLaCorrida& entradas) {
  if (pedida.empty()) rechazar(pedida, "falta el nombre del archivo");
  std::error_code ec;
  const fs::file_status propio = fs::symlink_status(pedida, ec);
  fs::path destino = pedida;
  if (propio.type() == fs::file_type::symlink) {
    // Se sigue el enlace hasta el final: lo que cuenta es a qué apunta.
    const fs::file_status apuntado = fs::status(pedida, ec);
    const std::string a = "es un enlace simbólico a '" + fs::read_symlink(pedida, ec).string() + "'";
    if (apuntado.type() == fs::file_type::not_found || apuntado.type() == fs::file_type::none)
      rechazar(pedida, a + ", que no existe");
    if (auto motivo = no_normal(apuntado.type())) rechazar(pedida, a + ", que " + *motivo);
    destino = fs::canonical(pedida, ec);
    if (ec) rechazar(pedida, a + ", que no se pudo seguir (" + comun::causa_error_sistema(ec.value()) + ")");
  } else if (propio.type() == fs::file_type::none) {
    // No se pudo mirar (sin permiso en la carpeta...): el escritor dirá la causa.
    return destino;
  } else if (propio.type() == fs::file_type::not_found) {
    // Una ruta nueva: solo hace falta que nombre un archivo.
    if (!pedida.has_filename()) rechazar(pedida, "falta el nombre del archivo");
    if (auto motivo = nombra_archivo_del_programa(pedida)) rechazar(pedida, *motivo);
    return destino;
  } else if (auto motivo = no_normal(propio.type())) {
    rechazar(pedida, *motivo);
  }
  if (auto motivo = protegido(destino, entradas)) rechazar(pedida, *motivo);
  return destino;
}

comun::PedirRutaGuardar con_ruta_comprobada(comun::PedirRutaGuardar pedir,
                                            std::function<EntradasDeLaCorrida()> entradas) {
  return [pedir = std::move(pedir),
          entradas = std::move(entradas)](const comun::PeticionGuardar& peticion) -> std::optional<fs::path> {
    if (!pedir) return std::nullopt;
    std::optional<fs::path> ruta = pedir(peticion);
    if (!ruta) return ruta;
    return comprobar_ruta_salida(*ruta, entradas ? entradas() : EntradasDeLaCorrida{});
  };
}

}  // namespace kestrova::revision
