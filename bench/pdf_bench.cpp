// Libro de compras en PDF de 5000 documentos (unas 170 páginas horizontales):
// maquetación y escritura completas, frente a solo armar las filas del libro y el
// resumen con los mismos datos. La diferencia es lo que cuesta el PDF. Se informan
// páginas por segundo y el pico de memoria que añade la generación.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "pdf/libro_pdf.h"
#include "reportes/filas_libro.h"
#include "reportes/resumen_clasico.h"

namespace {

namespace fs = std::filesystem;
namespace campo = kestrova::comun::campo;
using kestrova::comun::Registro;

struct Entrada {
  std::vector<Registro> datos, items;
};

const char* const NOMBRES[] = {
    "DISTRIBUIDORA EL SOL, S.A.",
    "FERRETERIA Y MATERIALES DE CONSTRUCCION LA ESPERANZA SOCIEDAD ANONIMA",
    "JUAN PEREZ",
    "SERVICIOS INTEGRALES DE TRANSPORTE Y LOGISTICA CENTROAMERICANA, SOCIEDAD ANONIMA",
    "GASOLINERA LA CEIBA",
};

Registro documento(int i) {
  Registro d = Registro::documento();
  d.poner(campo::NUMERO_CERTIFICACION, "CERT-" + std::to_string(i));
  d.poner(campo::SERIE, std::string("A1B2C3D4"));
  d.poner(campo::NUMERO, std::to_string(1000000000 + i));
  d.poner(campo::TIPO_FACTURA, std::string(i % 25 == 0 ? "NCRE" : "FACT"));
  d.poner(campo::FECHA_EMISION, std::string("2025-01-15T10:20:30-06:00"));
  d.poner(campo::NIT_EMISOR, std::to_string(1000000 + i * 7));
  d.poner(campo::NOMBRE_EMISOR, std::string(NOMBRES[i % 5]));
  d.poner(campo::TOTAL, 1120.0 + i);
  d.poner(campo::IVA, (1120.0 + i) / 1.12 * 0.12);
  d.poner(campo::BOMBEROS, i % 3 == 0 ? 1.5 : 0.0);
  return d;
}

Registro item_de(const Registro& d, const char* tipo, double total) {
  Registro it = Registro::item();
  for (auto c : {campo::NUMERO_CERTIFICACION, campo::SERIE, campo::NUMERO, campo::TIPO_FACTURA}) it.poner(c, d[c]);
  it.poner(campo::TIPO, std::string(tipo));
  it.poner(campo::TOTAL, total);
  it.poner(campo::IVA, total / 1.12 * 0.12);
  return it;
}

const Entrada& entrada() {
  static const Entrada e = [] {
    Entrada x;
    for (int i = 0; i < 5000; ++i) {
      x.datos.push_back(documento(i));
      x.items.push_back(item_de(x.datos.back(), "Bien", 800));
      x.items.push_back(item_de(x.datos.back(), "Servicio", 320.0 + i));
    }
    return x;
  }();
  return e;
}

long memoria_pico_kib() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return uso.ru_maxrss;
}

// Páginas del archivo: los objetos de página no van comprimidos.
int contar_paginas(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  const std::string bytes = s.str();
  int n = 0;
  for (std::size_t p = bytes.find("/Type /Page"); p != std::string::npos; p = bytes.find("/Type /Page", p + 1))
    n += bytes.compare(p, 12, "/Type /Pages") != 0;
  return n;
}

void BM_LibroComprasPdf(benchmark::State& estado) {
  const Entrada& e = entrada();
  const fs::path destino = fs::temp_directory_path() / ("kestrova-bench-libro-" + std::to_string(getpid()) + ".pdf");
  const kestrova::comun::ClienteForm cliente{"Comercial Ñandú, S.A.", "", "1234567-8", "", "Pequeño Contribuyente"};
  // El pico de antes de la primera corrida: Google Benchmark llama varias veces a
  // esta función y solo la primera parte de la memoria de los datos de entrada.
  static const long antes = memoria_pico_kib();
  for (auto _ : estado) {
    const auto r = kestrova::pdf::generar_libro_compras_pdf(cliente, "Enero", "2025", 1, e.datos, e.items,
                                                            kestrova::comun::ruta_fija(destino));
    if (!r.ok) estado.SkipWithError(r.mensaje.c_str());
  }
  const int paginas = contar_paginas(destino);
  estado.counters["paginas"] = paginas;
  estado.counters["paginas_por_s"] =
      benchmark::Counter(static_cast<double>(paginas) * estado.iterations(), benchmark::Counter::kIsRate);
  estado.counters["MiB_archivo"] = static_cast<double>(fs::file_size(destino)) / (1024 * 1024);
  estado.counters["MiB_pico_extra"] = static_cast<double>(memoria_pico_kib() - antes) / 1024;
  estado.counters["MiB_pico_proceso"] = static_cast<double>(memoria_pico_kib()) / 1024;
  fs::remove(destino);
}

void BM_SoloFilasYResumen(benchmark::State& estado) {
  const Entrada& e = entrada();
  for (auto _ : estado) {
    benchmark::DoNotOptimize(kestrova::reportes::_construir_filas_libro_compras(e.datos, e.items));
    benchmark::DoNotOptimize(kestrova::reportes::_build_resumen_clasico_data(e.datos, e.items));
  }
}

// La generación va primero: su pico de memoria se mide sobre el de los datos de entrada.
BENCHMARK(BM_LibroComprasPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloFilasYResumen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  entrada();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
