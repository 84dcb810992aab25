#include "tipo_cambio/tipo_cambio.h"

#include <new>
#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "comun/numeros.h"
#include "comun/texto.h"
#include "comun/xml.h"
#include "tipo_cambio/banda_tasas.h"
#include "tipo_cambio/busqueda_tasas.h"
#include "tipo_cambio/fecha_es.h"
#include "tipo_cambio/redondeo.h"
#include "tipo_cambio/respuesta_soap.h"

namespace kestrova::tipo_cambio {

namespace {

// Número escrito por el servicio: se quitan las comas y se lee el decimal ("7,8"
// da 78, que luego la banda descarta). Nada si no es un número finito (un
// exponente desbordado no es un número que se pueda decir).
std::optional<double> leer_numero_servicio(std::string_view texto) {
  if (texto.empty()) return std::nullopt;
  std::string sin_comas;
  for (char c : texto)
    if (c != ',') sin_comas += c;
  auto numero = comun::leer_decimal(sin_comas);
  if (!numero || !std::isfinite(*numero)) return std::nullopt;
  return numero;
}

// Fecha del servicio en la primera forma que calce con el texto entero.
std::optional<Fecha> leer_fecha_servicio(std::string_view texto) {
  // Order decides when a text could fit more than one form: the first one that reads it wins and
  // the rest are not tried.
  for (FormaFecha forma :
       {FormaFecha::dia_mes_anio_barra, FormaFecha::anio_mes_dia_guion, FormaFecha::dia_mes_anio_guion})
    if (auto fecha = leer_fecha(texto, forma)) return fecha;
  return std::nullopt;
}

// Reads n without checking it, so callers must pass a real node; a node with no namespace never
// matches.
bool es_elemento(const NodoXml* n, std::string_view nombre, std::string_view espacio) {
  return n->espacio != nullptr && espacio == n->espacio && nombre == n->nombre;
}

// Texto recortado del primer hijo `nombre` (del espacio del servicio) de `padre`.
std::string hijo_directo(const NodoXml* padre, std::string_view nombre, std::string_view espacio) {
  // Looks only at direct children, so a deeper element of the same name is not picked up. The
  // first match ends the search even when it has no text, and the result is then empty, just as
  // for a missing child.
  for (const NodoXml* n = padre->hijos; n != nullptr; n = n->siguiente)
    if (es_elemento(n, nombre, espacio)) {
      auto texto = comun::texto(n);
      return texto ? comun::recortar(*texto) : std::string{};
    }
  return {};
}

// Valor y fecha de la respuesta de TipoCambioDia; lanza si no es XML bien formado.
struct LecturaDia {
  std::string valor;
  std::string fecha;
};

LecturaDia leer_valor_y_fecha(std::string_view cuerpo, std::string_view espacio) {
  // The tree belongs to doc and dies with it; both texts are returned as separate strings, so
  // nothing points into it afterwards.
  const comun::DocumentoXml doc = comun::analizar_xml(cuerpo);
  return {texto_en_ruta(doc.raiz(), {"CambioDolar", "VarDolar", "referencia"}, espacio),
          texto_en_ruta(doc.raiz(), {"CambioDolar", "VarDolar", "fecha"}, espacio)};
}

}  // namespace

TipoCambioDia leer_respuesta_dia(std::string_view cuerpo, std::string_view espacio, const std::string& hoy) {
  TipoCambioDia sin_tasa{hoy, std::string(TEXTO_SIN_TASA), "USD", FalloTipoCambio::sin_tasa};
  LecturaDia lectura;
  try {
    lectura = leer_valor_y_fecha(cuerpo, espacio);
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception&) {
    sin_tasa.fallo = FalloTipoCambio::respuesta_ilegible;
    return sin_tasa;
  }
  std::string fecha_mostrable = hoy;
  if (!lectura.fecha.empty())
    if (auto fecha = leer_fecha_servicio(lectura.fecha)) fecha_mostrable = formatear_fecha_es(*fecha);
  auto tasa = leer_numero_servicio(lectura.valor);
  if (!tasa) return sin_tasa;
  if (!tasa_verosimil(*tasa)) {
    sin_tasa.fallo = FalloTipoCambio::tasa_inverosimil;
    return sin_tasa;
  }
  return {fecha_mostrable, texto_fijo(*tasa, 5), "USD"};
}

TipoCambioDia obtener_tipo_cambio_banguat(const ServicioBanguat& servicio) {
  const std::string hoy = formatear_fecha_es(hoy_local());
  std::string cuerpo;
  try {
    cuerpo = enviar_operacion(servicio, "TipoCambioDia", "", servicio.espera_dia);
  } catch (const TasaNoObtenida& e) {
    // La ventana principal muestra "Actualiza": la tasa del día es solo informativa.
    return {hoy, std::string(TEXTO_SIN_TASA), "USD", e.fallo()};
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception&) {
    return {hoy, std::string(TEXTO_SIN_TASA), "USD", FalloTipoCambio::comunicacion};
  }
  return leer_respuesta_dia(cuerpo, servicio.espacio, hoy);
}

std::string _fecha_doc_a_ddmmaaaa(std::string_view fecha_emision) {
  const std::string fecha = comun::recortar(fecha_emision);
  if (fecha.empty()) throw std::runtime_error("Fecha de emisión vacía.");
  // Cutting at the T first keeps the dashes of a time zone offset such as -06:00 out of the split.
  // Without a T, find gives npos and the whole text is kept.
  const std::string_view parte_fecha = std::string_view(fecha).substr(0, fecha.find('T'));
  std::vector<std::string_view> piezas;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t guion = parte_fecha.find('-', inicio);
    // For the last piece npos serves as the length and takes the rest. Empty pieces are kept:
    // "2025--15" still gives three and becomes "15//2025", since only the count is checked here.
    piezas.push_back(parte_fecha.substr(inicio, guion == std::string_view::npos ? guion : guion - inicio));
    if (guion == std::string_view::npos) break;
    inicio = guion + 1;
  }
  if (piezas.size() != 3) throw std::runtime_error("Fecha de emisión inválida: " + std::string(fecha_emision));
  return std::string(piezas[2]) + "/" + std::string(piezas[1]) + "/" + std::string(piezas[0]);
}

// Adds the calendar check to the plain reordering: "2025-02-30" splits into three pieces without
// complaint, and it is leer_fecha that has to accept or refuse 30/02/2025.
Fecha dia_de_emision(std::string_view fecha_emision) {
  const std::string ddmmaaaa = _fecha_doc_a_ddmmaaaa(fecha_emision);
  const auto base = leer_fecha(ddmmaaaa, FormaFecha::dia_mes_anio_barra);
  if (!base)
    throw std::runtime_error("Fecha de emisión inválida: " + std::string(fecha_emision) + " (" + ddmmaaaa +
                             " no es una fecha día/mes/año válida).");
  return *base;
}

std::string texto_sin_tasa_fecha(std::string_view fecha_emision) {
  return "No se pudo obtener tipo de cambio BANGUAT para la fecha " + std::string(fecha_emision) +
         " ni para los 7 días hábiles anteriores.";
}

ConsultaDia tasa_de_un_dia(const ServicioBanguat& servicio, Fecha dia) {
  ConsultaDia consulta;
  TasasPorDia inverosimiles;
  try {
    const TasasPorDia tasas = consultar_rango(servicio, dia, dia, &inverosimiles);
    if (auto t = tasas.find(dia); t != tasas.end()) {
      consulta.tasa = t->second;
    } else if (auto i = inverosimiles.find(dia); i != inverosimiles.end()) {
      consulta.fallo = FalloTipoCambio::tasa_inverosimil;
      consulta.inverosimil = i->second;
    } else {
      consulta.fallo = FalloTipoCambio::sin_tasa;
    }
  } catch (const TasaNoObtenida& e) {
    // Un día sin respuesta útil no es un fallo: se prueba el día anterior.
    consulta.fallo = e.fallo();
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception&) {
    consulta.fallo = FalloTipoCambio::comunicacion;
  }
  return consulta;
}

TasasPorDia leer_tasas_rango(std::string_view cuerpo, std::string_view espacio, TasasPorDia* inverosimiles) {
  TasasPorDia tasas;
  try {
    const comun::DocumentoXml doc = comun::analizar_xml(cuerpo);
    const NodoXml* vars = buscar_ruta(doc.raiz(), {"TipoCambioRangoResult", "Vars"}, espacio);
    if (vars == nullptr) return tasas;
    std::set<Fecha> vistos;
    for (const NodoXml* var = vars->hijos; var != nullptr; var = var->siguiente) {
      if (!es_elemento(var, "Var", espacio)) continue;
      const auto fecha = leer_fecha_servicio(hijo_directo(var, "fecha", espacio));
      if (!fecha || !vistos.insert(*fecha).second) continue;
      const auto tasa = leer_numero_servicio(hijo_directo(var, "venta", espacio));
      if (!tasa) continue;
      if (tasa_verosimil(*tasa)) tasas.emplace(*fecha, *tasa);
      else if (inverosimiles != nullptr) inverosimiles->emplace(*fecha, *tasa);
    }
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception&) {
    tasas.clear();
    if (inverosimiles != nullptr) inverosimiles->clear();
  }
  return tasas;
}

TasasPorDia consultar_rango(const ServicioBanguat& servicio, Fecha desde, Fecha hasta, TasasPorDia* inverosimiles) {
  const std::string contenido =
      "<fechainit>" + fecha_ddmmaaaa(desde) + "</fechainit><fechafin>" + fecha_ddmmaaaa(hasta) + "</fechafin>";
  const std::string cuerpo = enviar_operacion(servicio, "TipoCambioRango", contenido, servicio.espera_rango);
  TasasPorDia descartadas;
  TasasPorDia tasas = leer_tasas_rango(cuerpo, servicio.espacio, &descartadas);
  // Lo que no se pidió no se toma: la respuesta solo responde por su periodo.
  const auto fuera = [&](const auto& par) { return par.first < desde || hasta < par.first; };
  std::erase_if(tasas, fuera);
  std::erase_if(descartadas, fuera);
  if (inverosimiles != nullptr) inverosimiles->merge(descartadas);
  return tasas;
}

std::string aviso_tasa_inverosimil(Fecha dia, double tasa) {
  return "El Banco de Guatemala dio para el " + fecha_ddmmaaaa(dia) + " un tipo de cambio de " +
         comun::texto_numero_corto(tasa) + " quetzales por dólar, fuera de lo creíble (de " +
         comun::texto_numero_corto(BANDA_TASAS.minima) + " a " + comun::texto_numero_corto(BANDA_TASAS.maxima) +
         "): ese día cuenta como sin tipo de cambio.";
}

double _obtener_tipo_cambio_banguat_fecha(std::string_view fecha_emision, const ServicioBanguat& servicio) {
  BuscadorTasas buscador(servicio);
  try {
    const double tasa = buscador.tasa(fecha_emision);
    buscador.guardar_historial();
    return tasa;
  } catch (...) {
    // Rates learnt before the failure are still handed over for saving, so a failed search need
    // not lose them; the bare throw then passes on the original exception unchanged.
    buscador.guardar_historial();
    throw;
  }
}

}  // namespace kestrova::tipo_cambio
