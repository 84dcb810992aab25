#pragma once
// Tipo de cambio de referencia del dólar en quetzales, del Banco de Guatemala.
//
// obtener_tipo_cambio_banguat da los tres textos del día para la ventana principal
// y nunca falla. _obtener_tipo_cambio_banguat_fecha da la tasa de la fecha de
// emisión de un documento, retrocediendo día a día hasta siete días, o lanza
// std::runtime_error con el texto que se muestra al usuario. Entre llamadas solo
// se recuerda lo que guarda el historial del servicio, si lo tiene (días pasados).

#include <optional>
#include <string>
#include <string_view>

#include "comun/tipo_cambio_dia.h"
#include "tipo_cambio/fecha_es.h"
#include "tipo_cambio/historial_tasas.h"
#include "tipo_cambio/servicio_banguat.h"

namespace kestrova::tipo_cambio {

// Los tres textos del día son el tipo llano comun::TipoCambioDia.
using comun::TEXTO_SIN_TASA;
using comun::TipoCambioDia;

// Tasa del día con TipoCambioDia (plazo del servicio: espera_dia). Ante cualquier
// fallo devuelve (fecha de hoy, "Actualiza", "USD").
TipoCambioDia obtener_tipo_cambio_banguat(const ServicioBanguat& servicio);

// Lectura del cuerpo de una respuesta, sin red. La terna del día de una respuesta de
// TipoCambioDia (`hoy`: el texto de la fecha de hoy); nunca falla: una respuesta mal
// formada, sin valor legible o con un valor que no es mayor que cero da
// (hoy, "Actualiza", "USD").
TipoCambioDia leer_respuesta_dia(std::string_view cuerpo, std::string_view espacio, const std::string& hoy);
// La venta del primer Var de una respuesta de TipoCambioRango; nada si falta, no se
// lee, no es un número finito mayor que cero o la respuesta no es XML bien formado.
std::optional<double> leer_respuesta_rango(std::string_view cuerpo, std::string_view espacio);

// Fecha de emisión ISO 8601 ("2025-01-15T10:30:00-06:00") a "15/01/2025": la parte
// anterior a la primera "T", partida en cada "-", día/mes/año tal como vienen.
// Lanza "Fecha de emisión vacía." o "Fecha de emisión inválida: {fecha_emision}".
std::string _fecha_doc_a_ddmmaaaa(std::string_view fecha_emision);

// Tasa (quetzales por dólar, sin redondear) de la fecha de emisión o, si el servicio
// no la tiene, de alguno de los siete días anteriores (días de calendario; gana el
// primero con tasa). Cada día es una llamada a TipoCambioRango (plazo: espera_rango),
// salvo los días que ya están en el historial del servicio (servicio.historial), que
// se toman de ahí; lo que el servicio da para días pasados se añade al historial.
// Lanza los fallos de _fecha_doc_a_ddmmaaaa, uno propio si las partes no forman una
// fecha, y "No se pudo obtener tipo de cambio BANGUAT para la fecha {fecha_emision}
// ni para los 7 días hábiles anteriores." cuando ninguno de los ocho días da tasa.
double _obtener_tipo_cambio_banguat_fecha(std::string_view fecha_emision, const ServicioBanguat& servicio);

// ---- Piezas del procedimiento, para la búsqueda por rango (busqueda_tasas.h) ----

// Días hacia atrás que se prueban después de la fecha de emisión.
inline constexpr int DIAS_HACIA_ATRAS = 7;

// El día de una fecha de emisión; lanza los mismos fallos que
// _obtener_tipo_cambio_banguat_fecha antes de consultar nada.
Fecha dia_de_emision(std::string_view fecha_emision);

// "No se pudo obtener tipo de cambio BANGUAT para la fecha {fecha_emision} ni para
// los 7 días hábiles anteriores."
std::string texto_sin_tasa_fecha(std::string_view fecha_emision);

// Tasa de un solo día con TipoCambioRango (desde = hasta = ese día): la venta del
// primer Var. Nada por cualquier motivo, también si no hubo respuesta.
std::optional<double> tasa_de_un_dia(const ServicioBanguat& servicio, Fecha dia);

// Todas las ventas de una respuesta de TipoCambioRango, por día: cada Var con una
// fecha legible (las formas del servicio) y, de los Var de un mismo día, solo el
// primero; los que no tienen una venta utilizable (la misma regla de número que un
// día suelto) no dan día. Una respuesta que no es XML bien formado da nada.
TasasPorDia leer_tasas_rango(std::string_view cuerpo, std::string_view espacio);

// Una sola petición TipoCambioRango de `desde` a `hasta` y sus tasas de esos días.
// Lanza (el fallo de enviar_operacion) si no hubo respuesta: sin conexión, plazo
// vencido, estado HTTP de error. Una respuesta que llegó pero no se lee da nada.
TasasPorDia consultar_rango(const ServicioBanguat& servicio, Fecha desde, Fecha hasta);

}  // namespace kestrova::tipo_cambio
