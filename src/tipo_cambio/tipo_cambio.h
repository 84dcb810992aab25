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

#include "tipo_cambio/fallo_tipo_cambio.h"
#include "tipo_cambio/fecha_es.h"
#include "tipo_cambio/historial_tasas.h"
#include "tipo_cambio/servicio_banguat.h"

namespace kestrova::tipo_cambio {

struct TipoCambioDia {
  std::string fecha_mostrable;  // "Miércoles 15 de enero de 2025"
  std::string valor_mostrable;  // "7.81234", o "Actualiza" si no se obtuvo
  std::string moneda;  // siempre "USD"
  // Por qué dice "Actualiza" (ninguno cuando hay tasa): la ventana lo explica con
  // mensaje_fallo().
  FalloTipoCambio fallo = FalloTipoCambio::ninguno;
};

inline constexpr std::string_view TEXTO_SIN_TASA = "Actualiza";

// Tasa del día con TipoCambioDia (plazo del servicio: espera_dia). Ante cualquier
// fallo devuelve (fecha de hoy, "Actualiza", "USD").
TipoCambioDia obtener_tipo_cambio_banguat(const ServicioBanguat& servicio);

// Lectura del cuerpo de una respuesta, sin red. La terna del día de una respuesta de
// TipoCambioDia (`hoy`: el texto de la fecha de hoy); nunca falla: una respuesta mal
// formada (respuesta_ilegible), sin valor legible (sin_tasa) o con un valor fuera de
// BANDA_TASAS (tasa_inverosimil) da (hoy, "Actualiza", "USD") con esa clase de fallo.
TipoCambioDia leer_respuesta_dia(std::string_view cuerpo, std::string_view espacio, const std::string& hoy);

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
// ni para los 7 días hábiles anteriores." cuando ninguno de los ocho días da tasa
// (TasaNoObtenida: sin_tasa si el servicio respondió alguna vez; si nunca respondió,
// la clase del fallo de conexión). Una tasa fuera de BANDA_TASAS cuenta como día sin
// tasa y se avisa una vez (servicio.avisar).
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

// Lo que dio la petición de un solo día.
struct ConsultaDia {
  std::optional<double> tasa;  // la venta de ese día, si la hubo y es creíble
  FalloTipoCambio fallo = FalloTipoCambio::ninguno;  // sin tasa: por qué
  std::optional<double> inverosimil;  // con tasa_inverosimil: la venta descartada
};

// Tasa de un solo día con TipoCambioRango (desde = hasta = ese día): la venta del
// primer Var cuya fecha es ese día, como en una respuesta de rango. Un Var de otra
// fecha no responde por el día pedido. Nunca lanza: sin respuesta, la clase del fallo.
ConsultaDia tasa_de_un_dia(const ServicioBanguat& servicio, Fecha dia);

// Todas las ventas de una respuesta de TipoCambioRango, por día: cada Var con una
// fecha legible (las formas del servicio) y, de los Var de un mismo día, solo el
// primero; los que no tienen una venta utilizable (comas quitadas, un decimal) no
// dan día, y los que la tienen fuera de BANDA_TASAS tampoco: van a `inverosimiles`
// si se da. Una respuesta que no es XML bien formado da nada.
TasasPorDia leer_tasas_rango(std::string_view cuerpo, std::string_view espacio, TasasPorDia* inverosimiles = nullptr);

// Una sola petición TipoCambioRango de `desde` a `hasta` y sus tasas de esos días
// (las descartadas por increíbles, en `inverosimiles` si se da). Lanza
// TasaNoObtenida (el fallo de enviar_operacion) si no hubo respuesta: sin conexión,
// plazo vencido, estado HTTP de error. Una respuesta que llegó pero no se lee da nada.
TasasPorDia consultar_rango(const ServicioBanguat& servicio, Fecha desde, Fecha hasta,
                            TasasPorDia* inverosimiles = nullptr);

// El aviso de una tasa descartada: "El Banco de Guatemala dio para el 15/01/2025 un
// tipo de cambio de 780000 quetzales por dólar, fuera de lo creíble (de 1 a 50): ese
// día cuenta como sin tipo de cambio."
std::string aviso_tasa_inverosimil(Fecha dia, double tasa);

}  // namespace kestrova::tipo_cambio
