// Medición del lector de documentos FEL frente a un piso: libxml2 analizando los
// mismos archivos y armando su árbol, sin hacer nada más (lo que hace xmllint). El
// lector no arma ese árbol sino uno mínimo propio (comun/xml.h), así que puede
// quedar por debajo del piso. Genera (con semilla fija) una carpeta de
// documentos típicos de 5 a 10 KB, de 3 a 12 ítems y con bloque de firma, y
// al final informa documentos por segundo de ambos, su razón y la memoria pico
// por cada mil documentos (medida en un proceso aparte para cada uno). El lector se
// mide con un hilo; al final, también con los hilos que elige en esta máquina.
//
// Una segunda carpeta trae los mismos documentos con uno de cada diez dentro de
// archivos .zip (de 50 documentos cada uno), como llegan por correo: el lector debe
// seguir dentro de su meta frente al mismo piso.

#include <benchmark/benchmark.h>
#include <zip.h>
#include <libxml/parser.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fel/lector.h"
#include "generador_fel.h"

namespace {

namespace fs = std::filesystem;

constexpr int DOCUMENTOS = 5000;
constexpr std::uint32_t SEMILLA = 20250131;
const std::vector<std::string> CLIENTE = {"1234567K"};

using kestrova::bench::Azar;
using kestrova::bench::documento;
// Carpeta generada una sola vez por proceso; se borra al terminar.
struct CarpetaGenerada {
  fs::path ruta;
  std::uintmax_t bytes = 0;
  std::size_t minimo = SIZE_MAX, maximo = 0;
  CarpetaGenerada() {
    std::string plantilla = (fs::temp_directory_path() / "kestrova-bench-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp falló");
    ruta = plantilla;
    Azar a(SEMILLA);
    for (int i = 0; i < DOCUMENTOS; ++i) {
      std::string x = documento(a);
      bytes += x.size();
      minimo = std::min(minimo, x.size());
      maximo = std::max(maximo, x.size());
      char nombre[32];
      std::snprintf(nombre, sizeof nombre, "dte-%05d.xml", i);
      std::ofstream(ruta / nombre, std::ios::binary) << x;
    }
  }
  ~CarpetaGenerada() {
    std::error_code ec;
    fs::remove_all(ruta, ec);
  }
};

const CarpetaGenerada& carpeta() {
  static const CarpetaGenerada c;
  return c;
}

// Los mismos documentos, uno de cada diez dentro de archivos .zip de 50 documentos.
constexpr int POR_ZIP = 50;

struct CarpetaConZips {
  fs::path ruta;
  CarpetaConZips() {
    std::string plantilla = (fs::temp_directory_path() / "kestrova-bench-zip-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp falló");
    ruta = plantilla;
    Azar a(SEMILLA);
    zip_t* z = nullptr;
    int en_zip = 0, zips = 0;
    for (int i = 0; i < DOCUMENTOS; ++i) {
      std::string x = documento(a);
      char nombre[32];
      std::snprintf(nombre, sizeof nombre, "dte-%05d.xml", i);
      if (i % 10 != 0) {
        std::ofstream(ruta / nombre, std::ios::binary) << x;
        continue;
      }
      if (z == nullptr) {
        char archivo[32];
        std::snprintf(archivo, sizeof archivo, "correo-%03d.zip", zips++);
        int error = 0;
        z = zip_open((ruta / archivo).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (z == nullptr) throw std::runtime_error("zip_open falló");
      }
      void* copia = std::malloc(x.size());
      std::memcpy(copia, x.data(), x.size());
      zip_source_t* fuente = zip_source_buffer(z, copia, x.size(), 1);
      if (fuente == nullptr || zip_file_add(z, nombre, fuente, ZIP_FL_ENC_UTF_8) < 0)
        throw std::runtime_error("zip_file_add falló");
      if (++en_zip == POR_ZIP) {
        if (zip_close(z) != 0) throw std::runtime_error("zip_close falló");
        z = nullptr;
        en_zip = 0;
      }
    }
    if (z != nullptr && zip_close(z) != 0) throw std::runtime_error("zip_close falló");
  }
  ~CarpetaConZips() {
    std::error_code ec;
    fs::remove_all(ruta, ec);
  }
};

const CarpetaConZips& carpeta_con_zips() {
  static const CarpetaConZips c;
  return c;
}

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// El piso: recorrer la carpeta, leer cada archivo y analizarlo con libxml2 en su árbol, nada más.
std::size_t solo_analisis(const fs::path& ruta) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(ruta)) {
    std::string bytes = leer(e.path());
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc != nullptr) ++n;
    xmlFreeDoc(doc);
  }
  return n;
}

// La razón frente al piso se mide con un solo hilo: es el costo propio del lector.
std::size_t lector_completo(const fs::path& ruta) {
  auto r = kestrova::fel::procesar_carpeta_xml(ruta, "COMPRAS", CLIENTE, nullptr, 1);
  return r.datos.size() + r.errores.size();
}

// Lo que ve el usuario: los hilos que elige el lector según los núcleos.
std::size_t lector_con_hilos(const fs::path& ruta) {
  auto r = kestrova::fel::procesar_carpeta_xml(ruta, "COMPRAS", CLIENTE, nullptr);
  return r.datos.size() + r.errores.size();
}

// Menor tiempo de reloj de varias pasadas.
double segundos_reloj_menor(std::size_t (*pasada)(const fs::path&), const fs::path& ruta, int veces) {
  double menor = 1e300;
  for (int i = 0; i < veces; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pasada(ruta));
    menor = std::min(menor, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return menor;
}

void BM_solo_analisis_libxml2(benchmark::State& estado) {
  const auto& c = carpeta();
  for (auto _ : estado) benchmark::DoNotOptimize(solo_analisis(c.ruta));
  estado.SetItemsProcessed(estado.iterations() * DOCUMENTOS);
}

void BM_lector_completo(benchmark::State& estado) {
  const auto& c = carpeta();
  for (auto _ : estado) benchmark::DoNotOptimize(lector_completo(c.ruta));
  estado.SetItemsProcessed(estado.iterations() * DOCUMENTOS);
}

void BM_lector_con_zips(benchmark::State& estado) {
  const auto& c = carpeta_con_zips();
  for (auto _ : estado) benchmark::DoNotOptimize(lector_completo(c.ruta));
  estado.SetItemsProcessed(estado.iterations() * DOCUMENTOS);
}

// Varias repeticiones alternadas; para la razón vale la más rápida de cada una, que
// es la menos afectada por otros procesos de la máquina.
BENCHMARK(BM_solo_analisis_libxml2)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9);
BENCHMARK(BM_lector_completo)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9);
BENCHMARK(BM_lector_con_zips)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9);

// Guarda el menor tiempo de CPU por iteración de cada medición para calcular la razón
// al final (el tiempo de CPU sufre menos que el de reloj cuando la máquina está cargada).
class Recolector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> segundos;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        double s = r.cpu_accumulated_time / static_cast<double>(r.iterations);
        auto [it, nuevo] = segundos.emplace(r.run_name.function_name, s);
        if (!nuevo && s < it->second) it->second = s;
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Memoria pico (KiB) añadida por una pasada completa, medida en un proceso hijo para
// que la otra medición no la contamine.
long memoria_pico_kib(std::size_t (*pasada)(const fs::path&), const fs::path& ruta) {
  int tubo[2];
  if (::pipe(tubo) != 0) return -1;
  pid_t hijo = ::fork();
  if (hijo == 0) {
    ::close(tubo[0]);
    rusage antes{}, despues{};
    ::getrusage(RUSAGE_SELF, &antes);
    benchmark::DoNotOptimize(pasada(ruta));
    ::getrusage(RUSAGE_SELF, &despues);
    long delta = despues.ru_maxrss - antes.ru_maxrss;
    ssize_t escrito = ::write(tubo[1], &delta, sizeof delta);
    ::_exit(escrito == sizeof delta ? 0 : 1);
  }
  ::close(tubo[1]);
  long delta = -1;
  if (::read(tubo[0], &delta, sizeof delta) != sizeof delta) delta = -1;
  ::close(tubo[0]);
  ::waitpid(hijo, nullptr, 0);
  return delta;
}

double segundos_cpu() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Razón lector / piso medida en pares seguidos (una pasada de cada uno, una tras
// otra): la carga de la máquina cambia poco dentro de un par, y la mediana de los
// pares descarta los que cayeron en un mal momento.
double razon_por_pares(const fs::path& ruta, int pares) {
  std::vector<double> razones;
  for (int i = 0; i < pares; ++i) {
    double t0 = segundos_cpu();
    benchmark::DoNotOptimize(solo_analisis(ruta));
    double t1 = segundos_cpu();
    benchmark::DoNotOptimize(lector_completo(ruta));
    double t2 = segundos_cpu();
    razones.push_back((t2 - t1) / (t1 - t0));
  }
  std::sort(razones.begin(), razones.end());
  return razones[razones.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  xmlInitParser();
  // --generar CARPETA: solo escribe los documentos en CARPETA (para mirarlos o
  // medir con otras herramientas) y termina.
  if (argc == 3 && std::string(argv[1]) == "--generar") {
    fs::create_directories(argv[2]);
    for (const auto& e : fs::directory_iterator(carpeta().ruta))
      fs::copy_file(e.path(), fs::path(argv[2]) / e.path().filename());
    return 0;
  }
  // Repeticiones alternadas al azar entre las dos mediciones, para que la carga de la
  // máquina en un momento dado no caiga sobre una sola.
  std::vector<char*> args(argv, argv + argc);
  std::string alternar = "--benchmark_enable_random_interleaving=true";
  args.push_back(alternar.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  const auto& c = carpeta();
  const auto& con_zips = carpeta_con_zips();
  std::printf("Carpeta: %d documentos, %.1f KB en promedio (de %.1f a %.1f KB)\n", DOCUMENTOS,
              static_cast<double>(c.bytes) / DOCUMENTOS / 1024.0, c.minimo / 1024.0, c.maximo / 1024.0);
  // Los hijos de la medición de memoria arrancan con la carpeta ya generada.
  long kib_piso = memoria_pico_kib(solo_analisis, c.ruta);
  long kib_lector = memoria_pico_kib(lector_completo, c.ruta);

  Recolector recolector;
  benchmark::RunSpecifiedBenchmarks(&recolector);
  benchmark::Shutdown();

  double piso = recolector.segundos["BM_solo_analisis_libxml2"];
  double lector = recolector.segundos["BM_lector_completo"];
  if (piso > 0 && lector > 0) {
    std::printf("\nSolo análisis (libxml2): %.0f documentos/s\n", DOCUMENTOS / piso);
    std::printf("Lector completo:         %.0f documentos/s\n", DOCUMENTOS / lector);
    std::printf("Razón lector / piso:     %.2fx con los mejores tiempos (meta: 1.5x o menos)\n", lector / piso);
    const double zips = recolector.segundos["BM_lector_con_zips"];
    if (zips > 0) {
      std::printf("Lector, 1 de cada 10 en .zip: %.0f documentos/s\n", DOCUMENTOS / zips);
      std::printf("Razón con .zip / piso:   %.2fx con los mejores tiempos (meta: 1.5x o menos)\n", zips / piso);
    }
  }
  (void)con_zips;
  std::printf("Razón en pares seguidos: %.2fx (mediana de 9 pares)\n", razon_por_pares(c.ruta, 9));
  std::printf("Memoria pico por cada mil documentos: piso %.0f KiB, lector %.0f KiB\n", kib_piso * 1000.0 / DOCUMENTOS,
              kib_lector * 1000.0 / DOCUMENTOS);
  const double uno = segundos_reloj_menor(lector_completo, c.ruta, 5);
  const double varios = segundos_reloj_menor(lector_con_hilos, c.ruta, 5);
  std::printf(
      "Reloj (menor de 5): un hilo %.0f documentos/s; con los hilos de la máquina (%u núcleos) %.0f "
      "documentos/s, %.2fx más rápido\n",
      DOCUMENTOS / uno, std::thread::hardware_concurrency(), DOCUMENTOS / varios, uno / varios);
  return 0;
}
