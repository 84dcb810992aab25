#include "tipo_cambio/tipo_cambio.h"

#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

#include "comun/numeros.h"
#include "comun/texto.h"
#include "comun/xml.h"
#include "tipo_cambio/fecha_es.h"
#include "tipo_cambio/redondeo.h"
#include "tipo_cambio/respuesta_soap.h"

namespace kestrova::tipo_cambio {

namespace {

constexpr int DIAS_HACIA_ATRAS = 7;

// Tasa escrita por el servicio: se quitan las comas y se lee el decimal. Un valor
// que no es finito (un exponente desbordado) no es una tasa.
std::optional<double> leer_tasa(std::string_view texto) {
  if (texto.empty()) return std::nullopt;
  std::string sin_comas;
  for (char c : texto)
    if (c != ',') sin_comas += c;
  auto tasa = comun::leer_decimal(sin_comas);
  if (!tasa || !std::isfinite(*tasa)) return std::nullopt;
  return tasa;
}

// Fecha del servicio en la primera forma que calce con el texto entero.
std::optional<Fecha> leer_fecha_servicio(std::string_view texto) {
  for (FormaFecha forma : {FormaFecha::dia_mes_anio_barra, FormaFecha::anio_mes_dia_guion,
                           FormaFecha::dia_mes_anio_guion})
    if (auto fecha = leer_fecha(texto, forma)) return fecha;
  return std::nullopt;
}

// Valor y fecha de la respuesta de TipoCambioDia; lanza si no es XML bien formado.
struct LecturaDia {
  std::string valor;
  std::string fecha;
};

LecturaDia leer_valor_y_fecha(std::string_view cuerpo, std::string_view espacio) {
  const comun::DocumentoXml doc = comun::analizar_xml(cuerpo);
  return {texto_en_ruta(doc.raiz(), {"CambioDolar", "VarDolar", "referencia"}, espacio),
          texto_en_ruta(doc.raiz(), {"CambioDolar", "VarDolar", "fecha"}, espacio)};
}

// Tasa de un solo día con TipoCambioRango; nullopt por cualquier motivo.
std::optional<double> tasa_de_un_dia(const ServicioBanguat& servicio, Fecha dia) {
  std::string cuerpo;
  try {
    const std::string fecha = fecha_ddmmaaaa(dia);
    const std::string contenido = "<fechainit>" + fecha + "</fechainit><fechafin>" + fecha + "</fechafin>";
    cuerpo = enviar_operacion(servicio, "TipoCambioRango", contenido, servicio.espera_rango);
  } catch (const std::exception&) {
    // Un día sin respuesta útil no es un fallo: se prueba el día anterior.
    return std::nullopt;
  }
  return leer_respuesta_rango(cuerpo, servicio.espacio);
}

}  // namespace

TipoCambioDia leer_respuesta_dia(std::string_view cuerpo, std::string_view espacio, const std::string& hoy) {
  TipoCambioDia sin_tasa{hoy, std::string(TEXTO_SIN_TASA), "USD"};
  LecturaDia lectura;
  try {
    lectura = leer_valor_y_fecha(cuerpo, espacio);
  } catch (const std::exception&) {
    return sin_tasa;
  }
  std::string fecha_mostrable = hoy;
  if (!lectura.fecha.empty())
    if (auto fecha = leer_fecha_servicio(lectura.fecha)) fecha_mostrable = formatear_fecha_es(*fecha);
  auto tasa = leer_tasa(lectura.valor);
  if (!tasa) return sin_tasa;
  return {fecha_mostrable, texto_fijo(*tasa, 5), "USD"};
}

std::optional<double> leer_respuesta_rango(std::string_view cuerpo, std::string_view espacio) {
  try {
    const comun::DocumentoXml doc = comun::analizar_xml(cuerpo);
    return leer_tasa(texto_en_ruta(doc.raiz(), {"TipoCambioRangoResult", "Vars", "Var", "venta"}, espacio));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

TipoCambioDia obtener_tipo_cambio_banguat(const ServicioBanguat& servicio) {
  const std::string hoy = formatear_fecha_es(hoy_local());
  std::string cuerpo;
  try {
    cuerpo = enviar_operacion(servicio, "TipoCambioDia", "", servicio.espera_dia);
  } catch (const std::exception&) {
    // La ventana principal muestra "Actualiza": la tasa del día es solo informativa.
    return {hoy, std::string(TEXTO_SIN_TASA), "USD"};
  }
  return leer_respuesta_dia(cuerpo, servicio.espacio, hoy);
}

std::string _fecha_doc_a_ddmmaaaa(std::string_view fecha_emision) {
  const std::string fecha = comun::recortar(fecha_emision);
  if (fecha.empty()) throw std::runtime_error("Fecha de emisión vacía.");
  const std::string_view parte_fecha = std::string_view(fecha).substr(0, fecha.find('T'));
  std::vector<std::string_view> piezas;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t guion = parte_fecha.find('-', inicio);
    piezas.push_back(parte_fecha.substr(inicio, guion == std::string_view::npos ? guion : guion - inicio));
    if (guion == std::string_view::npos) break;
    inicio = guion + 1;
  }
  if (piezas.size() != 3) throw std::runtime_error("Fecha de emisión inválida: " + std::string(fecha_emision));
  return std::string(piezas[2]) + "/" + std::string(piezas[1]) + "/" + std::string(piezas[0]);
}

double _obtener_tipo_cambio_banguat_fecha(std::string_view fecha_emision, const ServicioBanguat& servicio) {
  const std::string ddmmaaaa = _fecha_doc_a_ddmmaaaa(fecha_emision);
  const auto base = leer_fecha(ddmmaaaa, FormaFecha::dia_mes_anio_barra);
  if (!base)
    throw std::runtime_error("Fecha de emisión inválida: " + std::string(fecha_emision) + " (" + ddmmaaaa +
                             " no es una fecha día/mes/año válida).");
  const std::chrono::sys_days dia_base{*base};
  for (int k = 0; k <= DIAS_HACIA_ATRAS; ++k) {
    const Fecha dia{dia_base - std::chrono::days{k}};
    if (static_cast<int>(dia.year()) < 1) break;
    if (auto tasa = tasa_de_un_dia(servicio, dia)) return *tasa;
  }
  throw std::runtime_error("No se pudo obtener tipo de cambio BANGUAT para la fecha " + std::string(fecha_emision) +
                           " ni para los 7 días hábiles anteriores.");
}

}  // namespace kestrova::tipo_cambio
