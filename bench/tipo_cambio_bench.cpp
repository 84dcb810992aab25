// Mediciones del tipo de cambio: la conversión a quetzales de una exportación
// grande (frente a solo copiar los mismos registros, que es lo mínimo que hace),
// la lectura de una respuesta larga de TipoCambioRango (frente a solo analizar
// el XML) y el redondeo exacto a seis decimales.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "comun/campos.h"
#include "fel/xml_dte.h"
#include "revision/conversion_usd.h"
#include "tipo_cambio/redondeo.h"
#include "tipo_cambio/respuesta_soap.h"
#include "tipo_cambio/servicio_banguat.h"

namespace {

namespace c = kestrova::comun::campo;
using kestrova::comun::Registro;
using kestrova::revision::Registros;

constexpr int DOCUMENTOS = 5000;
constexpr int ITEMS_POR_DOCUMENTO = 3;

// La mitad en dólares, con 20 fechas de emisión distintas.
std::pair<Registros, Registros> exportacion() {
  Registros docs, items;
  for (int i = 0; i < DOCUMENTOS; ++i) {
    Registro d = Registro::documento();
    d.poner(c::FECHA_EMISION, "2025-01-" + std::to_string(1 + i % 20) + "T10:00:00-06:00");
    d.poner(c::NUMERO_CERTIFICACION, "CERT-" + std::to_string(i));
    d.poner(c::NUMERO, std::to_string(i));
    d.poner(c::TIPO_FACTURA, std::string(i % 7 == 0 ? "FESP" : "FACT"));
    d.poner(c::REGIMEN, std::string("Sujeto a Retención Definitiva ISR"));
    d.poner(c::MONEDA, std::string(i % 2 ? "USD" : "GTQ"));
    d.poner(c::TOTAL, 1120.0 + i);
    d.poner(c::IVA, 120.0 + i * 0.12);
    for (int k = 0; k < ITEMS_POR_DOCUMENTO; ++k) {
      Registro it = Registro::item();
      for (std::size_t j = 0; j < c::CAMPOS_COMUNES_ITEM; ++j) it.valor(j) = d.valor(j);
      it.poner(c::MONEDA, d[c::MONEDA]);
      it.poner(c::PRECIO_UNITARIO, 100.0 + k);
      it.poner(c::TOTAL, 373.33);
      items.push_back(std::move(it));
    }
    docs.push_back(std::move(d));
  }
  return {std::move(docs), std::move(items)};
}

void BM_SoloCopiar(benchmark::State& state) {
  const auto [docs, items] = exportacion();
  for (auto _ : state) {
    std::pair<Registros, Registros> copia{docs, items};
    benchmark::DoNotOptimize(copia);
  }
  state.SetItemsProcessed(state.iterations() * DOCUMENTOS);
}
BENCHMARK(BM_SoloCopiar)->Unit(benchmark::kMillisecond);

void BM_ConvertirUsdAGtq(benchmark::State& state) {
  const auto [docs, items] = exportacion();
  const kestrova::revision::BuscarTasa tasa_fija = [](const std::string&) { return 7.81234; };
  for (auto _ : state) {
    auto convertidos = kestrova::revision::convertir_con_tasas(docs, items, tasa_fija);
    benchmark::DoNotOptimize(convertidos);
  }
  state.SetItemsProcessed(state.iterations() * DOCUMENTOS);
}
BENCHMARK(BM_ConvertirUsdAGtq)->Unit(benchmark::kMillisecond);

// Una respuesta con el historial de unos 20 años (como la del servicio sin rango).
std::string respuesta_larga() {
  std::string r =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
      "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><TipoCambioRangoResponse "
      "xmlns=\"http://www.banguat.gob.gt/variables/ws/\"><TipoCambioRangoResult><Vars>";
  for (int i = 0; i < 7300; ++i)
    r += "<Var><moneda>2</moneda><fecha>01/01/2006</fecha><venta>7.61933</venta><compra>7.61933</compra></Var>";
  // La venta que se busca está en el último Var: el recorrido entero.
  r += "</Vars><Otra><Var><venta>1</venta></Var></Otra></TipoCambioRangoResult></TipoCambioRangoResponse>"
       "</soap:Body></soap:Envelope>";
  return r;
}

void BM_SoloAnalizarRespuesta(benchmark::State& state) {
  const std::string r = respuesta_larga();
  for (auto _ : state) benchmark::DoNotOptimize(kestrova::fel::analizar_xml(r).raiz());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(r.size()));
}
BENCHMARK(BM_SoloAnalizarRespuesta)->Unit(benchmark::kMillisecond);

void BM_LeerVentaDeRespuesta(benchmark::State& state) {
  const std::string r = respuesta_larga();
  for (auto _ : state) {
    const auto doc = kestrova::fel::analizar_xml(r);
    benchmark::DoNotOptimize(kestrova::tipo_cambio::texto_en_ruta(
        doc.raiz(), {"TipoCambioRangoResult", "Vars", "Var", "venta"}, kestrova::tipo_cambio::ESPACIO_BANGUAT));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(r.size()));
}
BENCHMARK(BM_LeerVentaDeRespuesta)->Unit(benchmark::kMillisecond);

void BM_Redondear6(benchmark::State& state) {
  double x = 83.53800000000001;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kestrova::tipo_cambio::redondear_6(x));
    x += 0.000123;
  }
}
BENCHMARK(BM_Redondear6);

}  // namespace

BENCHMARK_MAIN();
