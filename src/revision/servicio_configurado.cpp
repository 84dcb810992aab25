#include "revision/servicio_configurado.h"

#include <nlohmann/json.hpp>

#include "clientes/configuracion.h"
#include "comun/consola.h"
#include "comun/texto.h"
#include "tipo_cambio/fecha_es.h"

namespace kestrova::revision {

namespace {

// Junto a config.json: es del mismo usuario y de la misma instalación.
constexpr const char* NOMBRE_HISTORIAL = "tipos_cambio.json";

}  // namespace

std::filesystem::path ruta_historial_tasas() { return clientes::get_app_dir() / NOMBRE_HISTORIAL; }

tipo_cambio::ServicioBanguat servicio_configurado() {
  tipo_cambio::ServicioBanguat servicio;
  servicio.historial = ruta_historial_tasas();
  servicio.cerrojo_historial = clientes::ruta_cerrojo_configuracion();
  // Una tasa increíble descartada se dice en la consola, como las líneas por archivo.
  servicio.avisar = [](const std::string& aviso) { comun::salida_error()(aviso); };
  const nlohmann::ordered_json cfg = clientes::load_config();
  auto url = cfg.find("tipo_cambio_url");
  if (url != cfg.end() && url->is_string()) {
    std::string texto = comun::recortar(url->get_ref<const std::string&>());
    if (!texto.empty()) servicio.url = std::move(texto);
  }
  return servicio;
}

tipo_cambio::TipoCambioDia obtener_tipo_cambio_banguat() {
  // Nunca falla: tampoco cuando no se puede leer la configuración.
  try {
    return tipo_cambio::obtener_tipo_cambio_banguat(servicio_configurado());
  } catch (const std::exception&) {
    return {tipo_cambio::formatear_fecha_es(tipo_cambio::hoy_local()), std::string(tipo_cambio::TEXTO_SIN_TASA), "USD",
            tipo_cambio::FalloTipoCambio::comunicacion};
  }
}

double _obtener_tipo_cambio_banguat_fecha(std::string_view fecha_emision) {
  return tipo_cambio::_obtener_tipo_cambio_banguat_fecha(fecha_emision, servicio_configurado());
}

tipo_cambio::DatosExportar _aplicar_conversion_usd_gtq(const tipo_cambio::Registros& datos_sel,
                                                       const tipo_cambio::Registros& filas_itemizadas_sel,
                                                       bool convertir_usd) {
  if (!convertir_usd) return {datos_sel, filas_itemizadas_sel};
  return tipo_cambio::_aplicar_conversion_usd_gtq(datos_sel, filas_itemizadas_sel, true, servicio_configurado());
}

}  // namespace kestrova::revision
