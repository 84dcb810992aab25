// Costo de leer la lista de clientes del archivo en cada consulta (no hay caché):
// lectura limpia de la lista y búsqueda por etiqueta, frente a solo leer y
// analizar el mismo JSON. La razón entre ambas es lo que cuesta la limpieza.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clientes/registro_clientes.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrova::clientes;

// Guarda `n` clientes en la carpeta de la medición; devuelve la etiqueta del último.
std::string preparar(int n) {
  std::vector<ClienteForm> lista;
  for (int i = 0; i < n; ++i)
    lista.push_back({"Distribuidora Núñez " + std::to_string(i), "Comercial Peña", std::to_string(1000000 + i) + "-k",
                     i % 2 ? "1234 5678 0101" : "", "Pequeño Contribuyente"});
  if (!save_clientes_form(lista, {})) std::abort();
  return _label_cliente_procesar(lista.back());
}

void BM_SoloAnalizarJson(benchmark::State& estado) {
  preparar(static_cast<int>(estado.range(0)));
  for (auto _ : estado) {
    std::ifstream f(ruta_configuracion(), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    benchmark::DoNotOptimize(nlohmann::ordered_json::parse(s.str()));
  }
}

void BM_LoadClientesForm(benchmark::State& estado) {
  preparar(static_cast<int>(estado.range(0)));
  for (auto _ : estado) benchmark::DoNotOptimize(load_clientes_form());
}

void BM_BuscarPorEtiqueta(benchmark::State& estado) {
  std::string label = preparar(static_cast<int>(estado.range(0)));
  for (auto _ : estado) benchmark::DoNotOptimize(_obtener_cliente_procesar_por_label(label));
}

BENCHMARK(BM_SoloAnalizarJson)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadClientesForm)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuscarPorEtiqueta)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::string carpeta = (fs::temp_directory_path() / "kestrova-bench-clientes-XXXXXX").string();
  if (mkdtemp(carpeta.data()) == nullptr) return 1;
  setenv("APPDATA", carpeta.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(carpeta, ec);
  return 0;
}
