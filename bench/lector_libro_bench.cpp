// Lector de libros: leer la primera hoja de un .xlsx grande (38 columnas, como las filas por
// ítem de un resumen) frente a un piso medido en la misma corrida: descomprimir las mismas
// partes y recorrer su XML con el lector en flujo de libxml2, sin armar ninguna tabla.

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "lectura_excel/lector_excel.h"

namespace {

namespace fs = std::filesystem;
constexpr int COLUMNAS = 38;

// Libros de la corrida; sus carpetas temporales se borran al terminar.
struct Libros {
  std::map<int, fs::path> por_filas;
  ~Libros() {
    for (const auto& [filas, ruta] : por_filas) fs::remove_all(ruta.parent_path());
  }
};

// Un libro por tamaño, escrito una vez en una carpeta temporal propia.
const fs::path& libro_de(int filas) {
  static Libros libros;
  auto& ruta = libros.por_filas[filas];
  if (!ruta.empty()) return ruta;
  std::string plantilla = (fs::temp_directory_path() / "lector_libro_bench_XXXXXX").string();
  if (mkdtemp(plantilla.data()) == nullptr) std::abort();
  ruta = fs::path(plantilla) / ("libro_" + std::to_string(filas) + ".xlsx");
  lxw_workbook* wb = workbook_new(ruta.c_str());
  lxw_worksheet* hoja = workbook_add_worksheet(wb, "Result. por Items");
  for (int f = 0; f < filas; ++f) {
    for (int c = 0; c < COLUMNAS; ++c) {
      if (c % 3 == 0) {
        std::string texto = "Texto " + std::to_string((f * 7 + c) % 5000);
        worksheet_write_string(hoja, f, c, texto.c_str(), nullptr);
      } else {
        worksheet_write_number(hoja, f, c, f * 1.25 + c, nullptr);
      }
    }
  }
  if (workbook_close(wb) != LXW_NO_ERROR) std::abort();
  return ruta;
}

// Piso: descomprimir una parte y recorrer todos sus nodos.
std::size_t recorrer_parte(zip_t* z, const char* nombre) {
  zip_file_t* f = zip_fopen(z, nombre, 0);
  if (f == nullptr) return 0;
  std::string datos;
  char bloque[64 * 1024];
  for (zip_int64_t n; (n = zip_fread(f, bloque, sizeof bloque)) > 0;) datos.append(bloque, static_cast<std::size_t>(n));
  zip_fclose(f);
  xmlTextReaderPtr r =
      xmlReaderForMemory(datos.data(), static_cast<int>(datos.size()), nombre, nullptr, XML_PARSE_NONET);
  std::size_t nodos = 0;
  while (xmlTextReaderRead(r) == 1) ++nodos;
  xmlFreeTextReader(r);
  return nodos;
}

void BM_piso_descomprimir_y_recorrer(benchmark::State& state) {
  const fs::path& ruta = libro_de(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int error = 0;
    zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY, &error);
    std::size_t nodos = recorrer_parte(z, "xl/sharedStrings.xml") + recorrer_parte(z, "xl/worksheets/sheet1.xml");
    zip_discard(z);
    benchmark::DoNotOptimize(nodos);
  }
  state.counters["celdas"] = static_cast<double>(state.range(0) * COLUMNAS);
}

void BM_leer_primera_hoja(benchmark::State& state) {
  const fs::path& ruta = libro_de(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto hoja = kestrova::lectura_excel::leer_primera_hoja(ruta);
    benchmark::DoNotOptimize(hoja);
  }
  state.counters["celdas"] = static_cast<double>(state.range(0) * COLUMNAS);
}

BENCHMARK(BM_piso_descomprimir_y_recorrer)->Arg(10'000)->Arg(70'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_leer_primera_hoja)->Arg(10'000)->Arg(70'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
