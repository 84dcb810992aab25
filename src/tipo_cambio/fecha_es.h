#pragma once
// Fechas del servicio de tipo de cambio: la fecha larga en castellano que muestra
// la ventana principal ("Miércoles 15 de enero de 2025"), la lectura de las formas
// día/mes/año que usan el servicio y los documentos, y la forma DD/MM/AAAA que se
// le envía. Funciones puras: no guardan estado; solo hoy_local() y hoy_guatemala()
// miran el reloj.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::tipo_cambio {

using Fecha = std::chrono::year_month_day;

// Nombre del día de la semana, dos espacios de día con cero a la izquierda, el mes
// en minúsculas y el año sin ceros: "Viernes 05 de julio de 2024".
// La fecha debe ser válida (ok()).
std::string formatear_fecha_es(Fecha fecha_dt);

// Orden de las partes y separador de una forma de fecha. Día y mes llevan una o
// dos cifras ASCII; el año, exactamente cuatro.
enum class FormaFecha {
  dia_mes_anio_barra,  // 15/01/2025
  anio_mes_dia_guion,  // 2025-01-15
  dia_mes_anio_guion,  // 15-01-2025
};

// Lee el texto entero con la forma dada; nullopt si no calza o si las partes no
// forman una fecha del calendario (13 como mes, 31/02, año 0000).
std::optional<Fecha> leer_fecha(std::string_view texto, FormaFecha forma);

// DD/MM/AAAA con ceros a la izquierda: la forma que espera TipoCambioRango.
std::string fecha_ddmmaaaa(Fecha fecha);

// La fecha de hoy según el reloj y la zona horaria locales.
Fecha hoy_local();

// La fecha de hoy en Guatemala (UTC-6 todo el año: no hay horario de verano), sea
// cual sea la zona horaria del equipo. Es la que decide qué tasa ya está publicada
// para siempre y cuál puede cambiar todavía.
Fecha hoy_guatemala();

}  // namespace kestrova::tipo_cambio
