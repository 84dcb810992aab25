#include "tipo_cambio/busqueda_tasas.h"

#include <new>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

#include "tipo_cambio/tipo_cambio.h"

namespace kestrova::tipo_cambio {

namespace {

std::optional<Fecha> dia_o_nada(std::string_view fecha_emision) {
  try {
    return dia_de_emision(fecha_emision);
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// El primer día de la era común es el más antiguo que se puede pedir.
Fecha restar_dias(Fecha dia, int dias) {
  const Fecha primero{std::chrono::year{1}, std::chrono::January, std::chrono::day{1}};
  const std::chrono::sys_days resta = std::chrono::sys_days{dia} - std::chrono::days{dias};
  // Clamps instead of crossing into year 0: 04/01/0001 minus 7 days gives 01/01/0001.
  return resta < std::chrono::sys_days{primero} ? primero : Fecha{resta};
}

}  // namespace

BuscadorTasas::BuscadorTasas(const ServicioBanguat& servicio)
    : servicio_(servicio), historial_(leer_historial(servicio.historial)) {}

BuscadorTasas::BuscadorTasas(const ServicioBanguat& servicio, const std::vector<std::string>& fechas_emision)
    : BuscadorTasas(servicio) {
  pendientes_ = fechas_emision;
  // The delegated constructor leaves this flag true, which disables the range request; clearing it
  // here is what arms it.
  rango_hecho_ = false;
}

std::optional<double> BuscadorTasas::tasa_conocida(Fecha dia) const {
  if (auto h = historial_.find(dia); h != historial_.end()) return h->second;
  if (auto a = aprendidas_.find(dia); a != aprendidas_.end()) return a->second;
  return std::nullopt;
}

void BuscadorTasas::consultar_rango_si_falta() {
  if (rango_hecho_) return;
  rango_hecho_ = true;
  // Las fechas que el historial no tiene; el texto de la más antigua, el primero
  // en llegar, es el que nombra el fallo.
  std::optional<Fecha> desde, hasta;
  std::string texto_mas_antigua;
  for (const std::string& texto : pendientes_) {
    const auto dia = dia_o_nada(texto);
    if (!dia || historial_.count(*dia) > 0) continue;
    if (!desde || *dia < *desde) {
      desde = dia;
      texto_mas_antigua = texto;
    }
    if (!hasta || *hasta < *dia) hasta = dia;
  }
  if (!desde) return;
  ++peticiones_;
  TasasPorDia inverosimiles;
  try {
    for (const auto& [dia, tasa] :
         consultar_rango(servicio_, restar_dias(*desde, DIAS_HACIA_ATRAS), *hasta, &inverosimiles))
      aprendidas_.emplace(dia, tasa);
  } catch (const TasaNoObtenida& e) {
    throw TasaNoObtenida(e.fallo(), texto_sin_tasa_fecha(texto_mas_antigua));
  }
  rango_respondio_ = true;
  // Un día que el servicio respondió con una tasa increíble ya está respondido: no
  // se le vuelve a preguntar.
  for (const auto& [dia, tasa] : inverosimiles) {
    descartar(dia, tasa);
    sin_tasa_.emplace(dia, FalloTipoCambio::tasa_inverosimil);
  }
}

void BuscadorTasas::descartar(Fecha dia, double tasa) {
  if (!avisados_.insert(dia).second) return;
  if (servicio_.avisar) servicio_.avisar(aviso_tasa_inverosimil(dia, tasa));
}

double BuscadorTasas::tasa(std::string_view fecha_emision) {
  const Fecha base = dia_de_emision(fecha_emision);
  if (auto tasa = tasa_conocida(base)) return *tasa;
  consultar_rango_si_falta();
  const std::chrono::sys_days dia_base{base};
  // Si el servicio no respondió ninguna vez, el fallo lo dice (de conexión); si
  // respondió aunque sea una, es que no tiene tasa.
  bool respondio = rango_respondio_;
  std::optional<FalloTipoCambio> sin_conexion;
  for (int k = 0; k <= DIAS_HACIA_ATRAS; ++k) {
    const Fecha dia{dia_base - std::chrono::days{k}};
    if (static_cast<int>(dia.year()) < 1) break;
    if (auto tasa = tasa_conocida(dia)) return *tasa;
    FalloTipoCambio fallo;
    if (auto previo = sin_tasa_.find(dia); previo != sin_tasa_.end()) {
      fallo = previo->second;
    } else {
      ++peticiones_;
      const ConsultaDia consulta = tasa_de_un_dia(servicio_, dia);
      if (consulta.tasa) {
        aprendidas_.emplace(dia, *consulta.tasa);
        return *consulta.tasa;
      }
      if (consulta.inverosimil) descartar(dia, *consulta.inverosimil);
      fallo = consulta.fallo;
      sin_tasa_.emplace(dia, fallo);
    }
    if (!es_fallo_de_conexion(fallo)) respondio = true;
    else if (!sin_conexion) sin_conexion = fallo;
  }
  const bool por_conexion = !respondio && sin_conexion.has_value();
  throw TasaNoObtenida(por_conexion ? *sin_conexion : FalloTipoCambio::sin_tasa, texto_sin_tasa_fecha(fecha_emision));
}

void BuscadorTasas::guardar_historial() const {
  if (servicio_.historial.empty() || aprendidas_.empty()) return;
  agregar_al_historial(servicio_.historial, aprendidas_, servicio_.cerrojo_historial, servicio_.espera_cerrojo);
}

TasasPorDia tasas_del_periodo(const ServicioBanguat& servicio, Fecha desde, Fecha hasta) {
  const TasasPorDia historial = leer_historial(servicio.historial);
  TasasPorDia tasas;
  std::optional<Fecha> primero_que_falta, ultimo_que_falta;
  for (auto d = std::chrono::sys_days{desde}; d <= std::chrono::sys_days{hasta}; d += std::chrono::days{1}) {
    const Fecha f{d};
    if (auto h = historial.find(f); h != historial.end()) {
      tasas.insert(*h);
      continue;
    }
    if (!primero_que_falta) primero_que_falta = f;
    ultimo_que_falta = f;
  }
  if (!primero_que_falta) return tasas;
  TasasPorDia inverosimiles;
  const TasasPorDia nuevas = consultar_rango(servicio, *primero_que_falta, *ultimo_que_falta, &inverosimiles);
  if (servicio.avisar)
    for (const auto& [dia, tasa] : inverosimiles) servicio.avisar(aviso_tasa_inverosimil(dia, tasa));
  agregar_al_historial(servicio.historial, nuevas, servicio.cerrojo_historial, servicio.espera_cerrojo);
  // Lo que ya estaba en el historial no cambia (una tasa publicada es para siempre).
  for (const auto& par : nuevas) tasas.insert(par);
  return tasas;
}

}  // namespace kestrova::tipo_cambio
