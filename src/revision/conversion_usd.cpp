#include "revision/conversion_usd.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "comun/campos.h"
#include "comun/numeros.h"
#include "comun/texto.h"
#include "fel/clasificacion.h"
#include "comun/clave_documento.h"
#include "tipo_cambio/busqueda_tasas.h"
#include "tipo_cambio/redondeo.h"

namespace kestrova::revision {

using tipo_cambio::redondear_6;

namespace {

namespace c = comun::campo;

// Importes de un documento que se pasan a quetzales.
// clang-format off
constexpr std::array<comun::Campo, 16> CAMPOS_CONVERTIR_DOCUMENTO = {
    c::DESCUENTOS,    c::TOTAL,    c::IVA,       c::RET_IVA,           c::RET_ISR,
    c::PETROLEO,      c::TURISMO_HOSPEDAJE,      c::TURISMO_PASAJE,    c::TIMBRE_PRENSA,
    c::BOMBEROS,      c::TASA_MUNICIPAL,         c::BEBIDAS_ALCOHOLICAS, c::TABACO,
    c::CEMENTO,       c::BEBIDAS_NO_ALCOHOLICAS, c::TARIFA_PORTUARIA};
// clang-format on

// Importes de una fila de ítem: sin las retenciones (vacías en los ítems) y con el
// precio unitario. Las cantidades no son importes y no cambian.
// clang-format off
constexpr std::array<comun::Campo, 15> CAMPOS_CONVERTIR_ITEM = {
    c::PRECIO_UNITARIO, c::DESCUENTOS, c::TOTAL,          c::IVA,
    c::PETROLEO,        c::TURISMO_HOSPEDAJE,             c::TURISMO_PASAJE,
    c::TIMBRE_PRENSA,   c::BOMBEROS,   c::TASA_MUNICIPAL, c::BEBIDAS_ALCOHOLICAS,
    c::TABACO,          c::CEMENTO,    c::BEBIDAS_NO_ALCOHOLICAS, c::TARIFA_PORTUARIA};
// clang-format on

// "usd", " USD " y "USD" valen.
bool es_usd(const std::string& moneda) { return comun::mayusculas(comun::recortar(moneda)) == "USD"; }

// Memo de tasas de una sola conversión: texto de fecha de emisión -> tasa.
using MemoTasas = std::unordered_map<std::string, double>;

double tasa_con_memo(MemoTasas& memo, const BuscarTasa& buscar, const std::string& fecha_emision) {
  auto hallada = memo.find(fecha_emision);
  if (hallada != memo.end()) return hallada->second;
  const double tasa = buscar(fecha_emision);
  memo.emplace(fecha_emision, tasa);
  return tasa;
}

// Un importe convertido que no es un número finito, o que se redondea a cero
// desde uno que no lo era, no puede ir a un libro: "inf" rompe las sumas y Q0.00
// esconde un documento que sí tiene importe.
void exigir_convertible(const comun::Registro& registro, comun::Campo campo, double original, double tasa,
                        double convertido) {
  if (std::isfinite(convertido) && (convertido != 0.0 || original == 0.0)) return;
  throw ImporteNoConvertible(
      "No se puede convertir a quetzales " + comun::describir_documento(registro) + ": su «" + std::string(campo) +
      "» de " + comun::texto_numero_corto(original) + " dólares por la tasa " + comun::texto_numero_corto(tasa) +
      (std::isfinite(convertido) ? " se redondea a cero." : " no da un importe finito."));
}

template <std::size_t N>
void multiplicar(comun::Registro& registro, const std::array<comun::Campo, N>& campos, double tasa) {
  for (comun::Campo campo : campos)
    if (comun::Valor* v = registro.buscar(campo)) {
      const double original = comun::_safe_num(v);
      const double convertido = redondear_6(original * tasa);
      exigir_convertible(registro, campo, original, tasa, convertido);
      *v = convertido;
    }
}

// Primera pasada: el documento en quetzales, con sus retenciones calculadas de nuevo
// sobre los importes en quetzales (no las de dólares multiplicadas).
void convertir_documento(comun::Registro& doc, double tasa) {
  multiplicar(doc, CAMPOS_CONVERTIR_DOCUMENTO, tasa);
  const double total = doc.numero(c::TOTAL);
  const double iva = doc.numero(c::IVA);
  const fel::Retenciones ret = fel::calcular_retenciones(doc.texto(c::REGIMEN), total, iva);
  doc.poner(c::RET_IVA, redondear_6(ret.ret_iva));
  doc.poner(c::RET_ISR, redondear_6(ret.ret_isr));
  if (comun::mayusculas(comun::recortar(doc.texto(c::TIPO_FACTURA))) == "FESP")
    doc.poner(c::RET_ISR, redondear_6(fel::calcular_isr_fesp(total, iva)));
  doc.poner(c::MONEDA, std::string("GTQ"));
}

void convertir_item(comun::Registro& fila, double tasa) {
  multiplicar(fila, CAMPOS_CONVERTIR_ITEM, tasa);
  fila.poner(c::MONEDA, std::string("GTQ"));
}

using TasasPorClave = std::unordered_map<comun::ClaveDocumento, double, comun::HashClaveDocumento>;

}  // namespace

bool en_dolares(const comun::Registro& registro) { return es_usd(registro.texto(c::MONEDA)); }

DatosExportar convertir_con_tasas(DatosExportar&& seleccion, const BuscarTasa& buscar_tasa) {
  auto& [docs, filas] = seleccion;
  if (std::none_of(docs.begin(), docs.end(), en_dolares)) return std::move(seleccion);

  MemoTasas memo;
  TasasPorClave claves_tc;
  for (comun::Registro& doc : docs) {
    if (!en_dolares(doc)) continue;
    const double tasa = tasa_con_memo(memo, buscar_tasa, doc.texto(c::FECHA_EMISION));
    convertir_documento(doc, tasa);
    claves_tc.insert_or_assign(comun::_clave_doc(doc), tasa);
  }
  for (comun::Registro& fila : filas) {
    auto hallada = claves_tc.find(comun::_clave_doc(fila));
    if (hallada != claves_tc.end()) convertir_item(fila, hallada->second);
    else if (en_dolares(fila)) convertir_item(fila, tasa_con_memo(memo, buscar_tasa, fila.texto(c::FECHA_EMISION)));
  }
  return std::move(seleccion);
}

DatosExportar convertir_con_tasas(const Registros& datos, const Registros& filas_itemizadas,
                                  const BuscarTasa& buscar_tasa) {
  return convertir_con_tasas(DatosExportar{datos, filas_itemizadas}, buscar_tasa);
}

std::vector<std::string> fechas_a_buscar(const Registros& datos, const Registros& filas_itemizadas) {
  std::vector<std::string> fechas;
  std::unordered_set<comun::ClaveDocumento, comun::HashClaveDocumento> claves_usd;
  for (const comun::Registro& doc : datos) {
    if (!en_dolares(doc)) continue;
    fechas.push_back(doc.texto(c::FECHA_EMISION));
    claves_usd.insert(comun::_clave_doc(doc));
  }
  if (fechas.empty()) return fechas;
  for (const comun::Registro& fila : filas_itemizadas)
    if (en_dolares(fila) && claves_usd.count(comun::_clave_doc(fila)) == 0)
      fechas.push_back(fila.texto(c::FECHA_EMISION));
  return fechas;
}

DatosExportar convertir_usd_a_gtq(DatosExportar&& seleccion, const comun::ServicioBanguat& servicio) {
  const auto& [datos, filas_itemizadas] = seleccion;
  if (std::none_of(datos.begin(), datos.end(), en_dolares)) return std::move(seleccion);
  tipo_cambio::BuscadorTasas buscador(servicio, fechas_a_buscar(datos, filas_itemizadas));
  try {
    DatosExportar convertidos = convertir_con_tasas(
        std::move(seleccion), [&buscador](const std::string& fecha) { return buscador.tasa(fecha); });
    buscador.guardar_historial();
    return convertidos;
  } catch (...) {
    // Lo aprendido antes del fallo también está publicado: sirve para la próxima vez.
    buscador.guardar_historial();
    throw;
  }
}

DatosExportar convertir_usd_a_gtq(const Registros& datos, const Registros& filas_itemizadas,
                                  const comun::ServicioBanguat& servicio) {
  return convertir_usd_a_gtq(DatosExportar{datos, filas_itemizadas}, servicio);
}

DatosExportar _aplicar_conversion_usd_gtq(DatosExportar&& seleccion, bool convertir_usd,
                                          const comun::ServicioBanguat& servicio) {
  if (!convertir_usd) return std::move(seleccion);
  return convertir_usd_a_gtq(std::move(seleccion), servicio);
}

DatosExportar _aplicar_conversion_usd_gtq(const Registros& datos_sel, const Registros& filas_itemizadas_sel,
                                          bool convertir_usd, const comun::ServicioBanguat& servicio) {
  return _aplicar_conversion_usd_gtq(DatosExportar{datos_sel, filas_itemizadas_sel}, convertir_usd, servicio);
}

}  // namespace kestrova::revision
