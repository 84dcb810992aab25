/*
 * Builds the exchange-rate service from the configuration and turns what tipo_cambio returns or
 * throws into the values and texts shown to the user. The functions that receive a service pass it
 * straight down. The ones without that parameter call servicio_configurado() first, so they read
 * the configuration again on each call that needs a rate. Failures arrive as exceptions or as a
 * FalloTipoCambio, and their class decides which wording is used.
 */
#include "revision/servicio_configurado.h"

#include <new>
#include <regex>

#include <nlohmann/json.hpp>

#include "clientes/configuracion.h"
#include "comun/consola.h"
#include "comun/texto.h"
#include "tipo_cambio/fallo_tipo_cambio.h"
#include "tipo_cambio/fecha_es.h"
#include "tipo_cambio/tipo_cambio.h"

namespace kestrova::revision {

namespace {

// Junto a config.json: es del mismo usuario y de la misma instalación.
constexpr const char* NOMBRE_HISTORIAL = "tipos_cambio.json";

}  // namespace

std::filesystem::path ruta_historial_tasas() { return clientes::get_app_dir() / NOMBRE_HISTORIAL; }

comun::ServicioBanguat servicio_configurado() {
  comun::ServicioBanguat servicio;
  servicio.historial = ruta_historial_tasas();
  // The history shares the lock and the waiting time of the configuration file, so a writer of
  // either one holds up the other.
  servicio.cerrojo_historial = clientes::ruta_cerrojo_configuracion();
  servicio.espera_cerrojo = clientes::ESPERA_CERROJO_CONFIGURACION;
  // Una tasa increíble descartada se dice en la consola, como las líneas por archivo.
  servicio.avisar = [](const std::string& aviso) { comun::salida_error()(aviso); };
  const nlohmann::ordered_json cfg = clientes::load_config();
  auto url = cfg.find("tipo_cambio_url");
  // A member that is missing, is not text or is blank after trimming leaves the default address of
  // ServicioBanguat in place. The type check must come first, because get_ref throws on any other
  // JSON type.
  if (url != cfg.end() && url->is_string()) {
    std::string texto = comun::recortar(url->get_ref<const std::string&>());
    if (!texto.empty()) servicio.url = std::move(texto);
  }
  return servicio;
}

namespace {

TasaDelDia para_mostrar(tipo_cambio::TipoCambioDia dia) {
  return {std::move(dia.fecha_mostrable), std::move(dia.valor_mostrable), std::move(dia.moneda),
          tipo_cambio::mensaje_fallo(dia.fallo), tipo_cambio::es_fallo_de_conexion(dia.fallo)};
}

}  // namespace

TasaDelDia tipo_cambio_del_dia(const comun::ServicioBanguat& servicio) {
  return para_mostrar(tipo_cambio::obtener_tipo_cambio_banguat(servicio));
}

double tasa_de_emision(std::string_view fecha_emision, const comun::ServicioBanguat& servicio) {
  return tipo_cambio::_obtener_tipo_cambio_banguat_fecha(fecha_emision, servicio);
}

std::string texto_fallo_tasa(const std::exception& fallo) {
  if (const auto* sin_tasa = dynamic_cast<const tipo_cambio::TasaNoObtenida*>(&fallo))
    return tipo_cambio::texto_con_motivo(*sin_tasa);
  return fallo.what();
}

FalloConversion fallo_de_conversion(const std::exception& fallo) {
  // Only a connection failure takes this branch. A TasaNoObtenida of class sin_tasa goes on to the
  // date rewriting below, like any other exception.
  if (const auto* sin_tasa = dynamic_cast<const tipo_cambio::TasaNoObtenida*>(&fallo);
      sin_tasa != nullptr && tipo_cambio::es_fallo_de_conexion(sin_tasa->fallo()))
    return {tipo_cambio::mensaje_fallo(sin_tasa->fallo()), true};
  // Las fechas de emisión del texto (2025-01-15T10:30:00-06:00) como las lee el usuario.
  static const std::regex FECHA_ISO(R"((\d{4})-(\d{2})-(\d{2})(T[0-9:.+\-Z]*)?)");
  // The optional fourth group swallows the time and is not written back:
  // "2025-01-15T10:30:00-06:00" becomes "15/01/2025".
  return {std::regex_replace(std::string(fallo.what()), FECHA_ISO, "$3/$2/$1"), false};
}

TasaDelDia obtener_tipo_cambio_banguat() {
  // Nunca falla: tampoco cuando no se puede leer la configuración.
  try {
    // The service is built inside the try, so a failure while reading the configuration also ends
    // in the fallback below.
    return tipo_cambio_del_dia(servicio_configurado());
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception&) {
    // comunicacion counts as a connection failure, so para_mostrar fills in the reason and sets
    // sin_conexion.
    return para_mostrar({tipo_cambio::formatear_fecha_es(tipo_cambio::hoy_local()),
                         std::string(tipo_cambio::TEXTO_SIN_TASA), "USD", tipo_cambio::FalloTipoCambio::comunicacion});
  }
}

double _obtener_tipo_cambio_banguat_fecha(std::string_view fecha_emision) {
  return tasa_de_emision(fecha_emision, servicio_configurado());
}

DatosExportar _aplicar_conversion_usd_gtq(const Registros& datos_sel, const Registros& filas_itemizadas_sel,
                                          bool convertir_usd) {
  // Returns copies before the service is built: without conversion the configuration is not even
  // read.
  if (!convertir_usd) return {datos_sel, filas_itemizadas_sel};
  return _aplicar_conversion_usd_gtq(datos_sel, filas_itemizadas_sel, true, servicio_configurado());
}

}  // namespace kestrova::revision
