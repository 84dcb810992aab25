// La ventana de revisión con decenas y cientos de miles de documentos (plataforma
// offscreen): abrirla, ordenar por una columna desde su operación (reinicio del modelo
// y repintado de la lista) y "Marcar Todo". La referencia del mismo proceso es pintar
// la lista sin cambiar nada. Las cifras de 200 000 documentos reales, con la memoria,
// las da escala_ventana_bench.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>

#include <cstdlib>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "ui/dialogos_grabados.h"
#include "ui/ventana_documentos.h"

namespace {

namespace campo = kestrova::comun::campo;
using kestrova::comun::Registro;

std::vector<Registro> documentos(int n) {
  std::vector<Registro> datos;
  for (int i = 0; i < n; ++i) {
    auto d = Registro::documento();
    // The day runs from 10 to 27, so it has two digits without padding.
    d.poner(campo::FECHA_EMISION, "2025-01-" + std::to_string(10 + i % 18) + "T10:30:00-06:00");
    d.poner(campo::NUMERO_CERTIFICACION, "CERT-" + std::to_string(i));
    // The multiplier shares no factor with the modulus, so numbers do not repeat below 999983
    // documents and come out shuffled: i = 9 gives 942561, i = 10 gives 47307. LL keeps the
    // product from overflowing an int.
    d.poner(campo::NUMERO, std::to_string((i * 104729LL) % 999983));
    d.poner(campo::NOMBRE_EMISOR, i % 2 ? "FERRETERIA LA ESCUADRA, S.A." : "élite comercial");
    d.poner(campo::TIPO_FACTURA, i % 10 == 0 ? "NCRE" : "FACT");
    d.poner(campo::MONEDA, "GTQ");
    d.poner(campo::TOTAL, 10.0 + (i * 37) % 5000);
    datos.push_back(std::move(d));
  }
  return datos;
}

// Built on first use and kept until the process ends, so it outlasts the windows that receive its
// costura().
kestrova::ui::DialogosGrabados& dialogos() {
  static kestrova::ui::DialogosGrabados d;
  return d;
}

// The window gets no parent (nullptr), so the caller must delete it.
kestrova::ui::VentanaDocumentos* abrir(int n) {
  return kestrova::ui::abrir_ventana_documentos_exportacion(documentos(n), {}, {}, {}, "COMPRAS", dialogos().costura(),
                                                            nullptr);
}

// repaint() draws at once, where update() would only queue the work and let it escape the timed
// pass.
void pintar(kestrova::ui::VentanaDocumentos* v) {
  v->lista->viewport()->repaint();
  QCoreApplication::processEvents();
}

// Each pass also times building the documents, which abrir does; only deleting the window is left
// out.
void BM_AbrirVentana(benchmark::State& estado) {
  for (auto _ : estado) {
    auto* v = abrir(static_cast<int>(estado.range(0)));
    pintar(v);
    estado.PauseTiming();
    delete v;
    estado.ResumeTiming();
  }
}
BENCHMARK(BM_AbrirVentana)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

void BM_PintarLista(benchmark::State& estado) {
  auto* v = abrir(static_cast<int>(estado.range(0)));
  for (auto _ : estado) pintar(v);
  delete v;
}
BENCHMARK(BM_PintarLista)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

// The window is reused, so each pass starts from the order the previous one left.
void BM_OrdenarDesdeLaVentana(benchmark::State& estado) {
  auto* v = abrir(static_cast<int>(estado.range(0)));
  for (auto _ : estado) {
    kestrova::ui::ordenar_tree(*v, kestrova::revision::Columna::nombre);
    pintar(v);
  }
  delete v;
}
BENCHMARK(BM_OrdenarDesdeLaVentana)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

void BM_MarcarTodoDesdeLaVentana(benchmark::State& estado) {
  auto* v = abrir(static_cast<int>(estado.range(0)));
  for (auto _ : estado) {
    kestrova::ui::marcar_todo_tree(*v);
    pintar(v);
  }
  delete v;
}
BENCHMARK(BM_MarcarTodoDesdeLaVentana)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt picks its platform here, so the variable must be set before; built ahead of Initialize, it
  // also takes its own options out of argv first.
  QApplication aplicacion(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
