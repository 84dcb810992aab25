#pragma once
// Tipo de cambio de referencia del dólar en quetzales, del Banco de Guatemala.
//
// obtener_tipo_cambio_banguat da los tres textos del día para la ventana principal
// y nunca falla. _obtener_tipo_cambio_banguat_fecha da la tasa de la fecha de
// emisión de un documento, retrocediendo día a día hasta siete días, o lanza
// std::runtime_error con el texto que se muestra al usuario. Nada se recuerda entre
// llamadas: cada una consulta el servicio de nuevo.

#include <optional>
#include <string>
#include <string_view>

#include "tipo_cambio/servicio_banguat.h"

namespace kestrova::tipo_cambio {

struct TipoCambioDia {
  std::string fecha_mostrable;  // "Miércoles 15 de enero de 2025"
  std::string valor_mostrable;  // "7.81234", o "Actualiza" si no se obtuvo
  std::string moneda;           // siempre "USD"
};

inline constexpr std::string_view TEXTO_SIN_TASA = "Actualiza";

// Tasa del día con TipoCambioDia (plazo del servicio: espera_dia). Ante cualquier
// fallo devuelve (fecha de hoy, "Actualiza", "USD").
TipoCambioDia obtener_tipo_cambio_banguat(const ServicioBanguat& servicio);

// Lectura del cuerpo de una respuesta, sin red. La terna del día de una respuesta de
// TipoCambioDia (`hoy`: el texto de la fecha de hoy); nunca falla: una respuesta mal
// formada o sin valor legible da (hoy, "Actualiza", "USD").
TipoCambioDia leer_respuesta_dia(std::string_view cuerpo, std::string_view espacio, const std::string& hoy);
// La venta de una respuesta de TipoCambioRango; nada si falta, no se lee o la
// respuesta no es XML bien formado.
std::optional<double> leer_respuesta_rango(std::string_view cuerpo, std::string_view espacio);

// Fecha de emisión ISO 8601 ("2025-01-15T10:30:00-06:00") a "15/01/2025": la parte
// anterior a la primera "T", partida en cada "-", día/mes/año tal como vienen.
// Lanza "Fecha de emisión vacía." o "Fecha de emisión inválida: {fecha_emision}".
std::string _fecha_doc_a_ddmmaaaa(std::string_view fecha_emision);

// Tasa (quetzales por dólar, sin redondear) de la fecha de emisión o, si el servicio
// no la tiene, de alguno de los siete días anteriores (días de calendario; gana el
// primero con tasa). Cada día es una llamada a TipoCambioRango (plazo: espera_rango).
// Lanza los fallos de _fecha_doc_a_ddmmaaaa, uno propio si las partes no forman una
// fecha, y "No se pudo obtener tipo de cambio BANGUAT para la fecha {fecha_emision}
// ni para los 7 días hábiles anteriores." cuando ninguno de los ocho días da tasa.
double _obtener_tipo_cambio_banguat_fecha(std::string_view fecha_emision, const ServicioBanguat& servicio);

}  // namespace kestrova::tipo_cambio
