#include "tipo_cambio/historial_tasas.h"

#include <new>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "comun/archivo_atomico.h"
#include "comun/lectura_acotada.h"
#include "comun/plataforma.h"
#include "comun/texto.h"
#include "tipo_cambio/banda_tasas.h"

namespace kestrova::tipo_cambio {

namespace fs = std::filesystem;

namespace {

// Una clave vale solo en la forma exacta que escribimos: "05/01/2025".
std::optional<Fecha> leer_clave(const std::string& clave) {
  auto fecha = leer_fecha(clave, FormaFecha::dia_mes_anio_barra);
  if (!fecha || fecha_ddmmaaaa(*fecha) != clave) return std::nullopt;
  return fecha;
}

}  // namespace

TasasPorDia leer_historial(const fs::path& archivo) {
  TasasPorDia tasas;
  if (archivo.empty()) return tasas;
  const std::string bytes = comun::leer_archivo_acotado(archivo, TAMANO_MAXIMO_HISTORIAL);
  if (bytes.empty()) return tasas;
  // Un historial es un objeto plano: más anidamiento no es nuestro, y nlohmann lo
  // leería con recursión. Se rechaza antes de analizar.
  if (comun::profundidad_json(bytes) > 2) return tasas;
  const nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
  if (!j.is_object()) return tasas;
  const Fecha hoy = hoy_guatemala();
  for (const auto& [clave, valor] : j.items()) {
    if (!valor.is_number()) continue;
    const auto fecha = leer_clave(clave);
    const double tasa = valor.get<double>();
    if (!fecha || !(*fecha < hoy) || !tasa_verosimil(tasa)) continue;
    tasas.emplace(*fecha, tasa);
  }
  return tasas;
}

std::string texto_historial(const TasasPorDia& tasas) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [fecha, tasa] : tasas) j[fecha_ddmmaaaa(fecha)] = tasa;
  return j.dump(2) + "\n";
}

bool agregar_al_historial(const fs::path& archivo, const TasasPorDia& nuevas, const fs::path& cerrojo,
                          std::chrono::milliseconds espera) {
  if (archivo.empty()) return false;
  const Fecha hoy = hoy_guatemala();
  try {
    // Sin nada pasado que añadir ni se toma el candado.
    bool alguna = false;
    for (const auto& [fecha, tasa] : nuevas) alguna = alguna || (fecha < hoy && tasa_verosimil(tasa));
    if (!alguna) return true;
    // El cerrojo se suelta solo si el proceso muere: un cierre a la fuerza nunca
    // deja el historial bloqueado.
    comun::Cerrojo candado(cerrojo.empty() ? fs::path(archivo.string() + ".lock") : cerrojo, espera);
    TasasPorDia todas = leer_historial(archivo);
    const std::size_t antes = todas.size();
    for (const auto& [fecha, tasa] : nuevas)
      if (fecha < hoy && tasa_verosimil(tasa)) todas.emplace(fecha, tasa);
    if (todas.size() == antes) return true;
    comun::escribir_archivo_atomico(archivo, texto_historial(todas));
    return true;
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kestrova::tipo_cambio
