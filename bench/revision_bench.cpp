// Lista de revisión con decenas de miles de documentos: lo que cuesta cada orden por
// columna (claves, orden estable y reordenar documentos y marcas), recalcular los
// totales tras cambiar una marca, pintar una pantalla de filas y seleccionar para
// exportar. La referencia del mismo proceso es copiar la lista de documentos.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "comun/campos.h"
#include "revision/lista_documentos.h"
#include "revision/orden_documentos.h"
#include "revision/seleccion.h"

namespace {

namespace campo = kestrova::comun::campo;
using kestrova::comun::Registro;
using kestrova::revision::Columna;

constexpr int DOCUMENTOS = 50'000;

// Multipliers coprime with their moduli scatter the values, yet every run gets the same data. Days
// repeat every 28 documents and months every 12, so a date recurs every 84 and sorting by date
// meets many ties. Document 1 gets day 1 + 7919 % 28 = 24 and month 1 + 31 % 12 = 8, that is
// 2025-08-24.
std::vector<Registro> documentos() {
  std::vector<Registro> datos;
  datos.reserve(DOCUMENTOS);
  const char* nombres[] = {"FERRETERIA LA ESCUADRA, S.A.", "élite comercial", "Zapatería El Paso", "ESTACION DEL SUR"};
  for (int i = 0; i < DOCUMENTOS; ++i) {
    auto d = Registro::documento();
    int dia = 1 + (i * 7919) % 28, mes = 1 + (i * 31) % 12;
    d.poner(campo::FECHA_EMISION, "2025-" + std::string(mes < 10 ? "0" : "") + std::to_string(mes) + "-" +
                                      (dia < 10 ? "0" : "") + std::to_string(dia) + "T10:30:00-06:00");
    d.poner(campo::NUMERO_CERTIFICACION, "CERT-" + std::to_string(i));
    // The LL suffix is needed: 49,999 * 104,729 is over five thousand million, beyond a 32-bit
    // int. Numbers stay distinct because DOCUMENTOS is below the modulus, which shares no factor
    // with the multiplier.
    d.poner(campo::NUMERO, std::to_string((i * 104729LL) % 999983));
    d.poner(campo::TIPO_FACTURA, i % 10 == 0 ? "NCRE" : "FACT");
    d.poner(campo::NOMBRE_EMISOR, nombres[i % 4]);
    d.poner(campo::MONEDA, i % 20 == 0 ? "USD" : "GTQ");
    d.poner(campo::TOTAL, 10.0 + (i * 37) % 5000);
    d.poner(campo::IVA, 1.07 * ((i * 37) % 5000) / 10.0);
    datos.push_back(std::move(d));
  }
  return datos;
}

const std::vector<Registro>& datos_fijos() {
  // Built once, on the first call, and shared by the benchmarks; one that reorders documents has
  // to work on its own copy.
  static const std::vector<Registro> datos = documentos();
  return datos;
}

void BM_CopiarDocumentos(benchmark::State& estado) {
  for (auto _ : estado) {
    // The copy is destroyed at the end of each pass, so the time covers freeing it as well as
    // allocating and filling it.
    std::vector<Registro> copia = datos_fijos();
    benchmark::DoNotOptimize(copia.data());
  }
}
BENCHMARK(BM_CopiarDocumentos)->Unit(benchmark::kMillisecond);

void BM_OrdenarPorColumna(benchmark::State& estado) {
  auto columna = static_cast<Columna>(estado.range(0));
  estado.SetLabel(std::string(kestrova::revision::CLAVES_COLUMNAS[estado.range(0)]));
  // Sorting happens in place and nothing restores the list between passes, so after the first one
  // each sort starts from the previous result, ordered in the opposite direction.
  std::vector<Registro> datos = datos_fijos();
  std::vector<char> marcas(DOCUMENTOS, 1);
  bool descendente = false;
  for (auto _ : estado) {
    // Como en la ventana: cada clic ordena la lista actual y cambia el sentido.
    auto orden =
        kestrova::revision::orden_por_columna(datos, columna, descendente, kestrova::comun::Operacion::compras);
    kestrova::revision::reordenar_en_su_lugar(datos, orden);
    // The marks take the same permutation as the documents; otherwise marcas[i] would no longer
    // belong to datos[i].
    kestrova::revision::reordenar_en_su_lugar(marcas, orden);
    descendente = !descendente;
    benchmark::DoNotOptimize(datos.data());
  }
}
// DenseRange includes both ends: seven runs, for columns 1 to 7, leaving out column 0.
BENCHMARK(BM_OrdenarPorColumna)->DenseRange(1, 7)->Unit(benchmark::kMillisecond);

void BM_TotalesTrasUnaMarca(benchmark::State& estado) {
  std::vector<char> marcas(DOCUMENTOS, 1);
  for (auto _ : estado) {
    // Flips between 0 and 1, so passes alternate between 49,999 and 50,000 marked documents.
    marcas[17] = !marcas[17];
    benchmark::DoNotOptimize(kestrova::revision::sumar_marcados(datos_fijos(), marcas));
  }
}
BENCHMARK(BM_TotalesTrasUnaMarca)->Unit(benchmark::kMillisecond);

// Una pantalla de la lista: 30 filas por 8 columnas de texto.
void BM_TextosDeUnaPantalla(benchmark::State& estado) {
  for (auto _ : estado)
    for (int f = 0; f < 30; ++f)
      for (int c = 0; c < kestrova::revision::NUM_COLUMNAS; ++c)
        benchmark::DoNotOptimize(kestrova::revision::texto_celda(datos_fijos()[f], static_cast<Columna>(c), true,
                                                                 kestrova::comun::Operacion::compras));
}
BENCHMARK(BM_TextosDeUnaPantalla)->Unit(benchmark::kMicrosecond);

void BM_FiltrarSeleccionados(benchmark::State& estado) {
  std::vector<Registro> filas;
  for (const auto& d : datos_fijos())
    for (int k = 0; k < 3; ++k) {
      auto f = Registro::item();
      for (auto nombre : {campo::NUMERO_CERTIFICACION, campo::NUMERO, campo::TIPO_FACTURA}) f.poner(nombre, d[nombre]);
      filas.push_back(std::move(f));
    }
  std::vector<std::size_t> indices;
  // Every other document is selected: indices 0, 2, up to 49,998, which makes 25,000 against
  // 150,000 item rows.
  for (std::size_t i = 0; i < datos_fijos().size(); i += 2) indices.push_back(i);
  for (auto _ : estado)
    benchmark::DoNotOptimize(kestrova::revision::_filtrar_seleccionados(datos_fijos(), filas, indices));
}
BENCHMARK(BM_FiltrarSeleccionados)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
