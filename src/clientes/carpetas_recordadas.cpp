/*
 * Keeps the last used folders as text members of the configuration, one key per enum value.
 * Reading returns a folder only if it is still a directory; writing goes through
 * modificar_configuracion, with an empty notifier so failures stay silent.
 */
#include "clientes/carpetas_recordadas.h"

#include <string>
#include <system_error>

#include "clientes/configuracion.h"

namespace kestrova::clientes {

const char* clave_carpeta_recordada(CarpetaRecordada cual) {
  switch (cual) {
    case CarpetaRecordada::entrada: return "ultima_carpeta_entrada";
    case CarpetaRecordada::exportacion: return "ultima_carpeta_exportacion";
    case CarpetaRecordada::lista_sat: return "ultima_carpeta_lista_sat";
    case CarpetaRecordada::cierre_raiz: return "ultima_carpeta_cierre";
    case CarpetaRecordada::cierre_salida: return "ultima_carpeta_salida_cierre";
    case CarpetaRecordada::cierre_listas: return "ultima_carpeta_listas_cierre";
  }
  return "";
}

std::filesystem::path carpeta_recordada(CarpetaRecordada cual) {
  const nlohmann::ordered_json cfg = load_config();
  auto it = cfg.find(clave_carpeta_recordada(cual));
  // A member that is not text counts as no folder, since get would throw on it.
  if (it == cfg.end() || !it->is_string()) return {};
  std::filesystem::path carpeta = std::filesystem::path(it->get<std::string>());
  // With an error code, a path that cannot be queried gives false instead of an exception.
  std::error_code ec;
  if (carpeta.empty() || !std::filesystem::is_directory(carpeta, ec)) return {};
  return carpeta;
}

bool recordar_carpeta(CarpetaRecordada cual, const std::filesystem::path& carpeta) {
  if (carpeta.empty() || configuracion_danada()) return false;
  const std::string texto = carpeta.string();
  // Con el cerrojo de la configuración: se cambia solo este miembro del archivo
  // recién leído, así no se pisa lo que otra ventana u otro proceso guardó.
  return modificar_configuracion(
      [&](nlohmann::ordered_json& cfg) {
        if (!cfg.is_object()) return false;
        auto it = cfg.find(clave_carpeta_recordada(cual));
        // Returning false skips rewriting the file, yet modificar_configuracion still reports
        // true, so an unchanged folder counts as saved.
        if (it != cfg.end() && it->is_string() && it->get<std::string>() == texto) return false;
        cfg[clave_carpeta_recordada(cual)] = texto;
        return true;
      },
      {});
}

}  // namespace kestrova::clientes
