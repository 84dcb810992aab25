// Medición de los libros de cálculo: el libro de resumen en sus dos modos y los
// libros de compras y de ventas para 10,000 documentos (unas 70,000 filas de ítem,
// generadas en memoria con semilla fija; --documentos N, como primera opción, pide
// otra cantidad). El piso, medido en la misma corrida, es
// libxlsxwriter escribiendo los mismos valores de celda sin ningún formato, en su
// modo de siempre y en el de memoria constante que usa nuestro escritor; la meta es
// quedar dentro de 1.5 veces el piso. El pico de memoria de cada libro se mide en
// un proceso hijo que lo genera una vez (máximo residente del hijo).

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "comun/campos.h"
#include "comun/registro.h"
#include "reportes/resumen_excel.h"
#include "reportes/escritor_xlsx.h"
#include "reportes/filas_libro.h"
#include "reportes/libros_excel.h"
#include "reportes/resumen_clasico.h"

namespace {

namespace campo = kestrova::comun::campo;
namespace fs = std::filesystem;
using kestrova::comun::Registro;
using std::string;

// Documentos generados: 10,000, u otra cantidad con --documentos N como primera opción.
int& documentos() {
  static int n = 10000;
  return n;
}

struct Entrada {
  std::vector<Registro> datos;
  std::vector<Registro> items;
};

string palabra(std::mt19937& azar, int largo) {
  static const char letras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ     ";
  std::uniform_int_distribution<int> d(0, sizeof letras - 2);
  string s;
  for (int i = 0; i < largo; ++i) s += letras[d(azar)];
  return s;
}

Entrada generar() {
  std::mt19937 azar(20250101);
  std::uniform_int_distribution<int> items_por_doc(1, 13), tipo(0, 19), centavos(100, 500000);
  const char* tipos[] = {"FACT", "FACT", "FACT", "FACT", "FACT", "FACT", "FACT", "FACT", "FACT", "FACT",
                         "FACT", "FACT", "FACT", "FCAM", "NCRE", "NABN", "FPEQ", "FESP", "NDEB", "RECI"};
  Entrada e;
  e.datos.reserve(static_cast<std::size_t>(documentos()));
  e.items.reserve(static_cast<std::size_t>(documentos()) * 7);
  for (int d = 0; d < documentos(); ++d) {
    Registro doc = Registro::documento();
    doc.poner(campo::FECHA_EMISION, string("2025-01-").append(std::to_string(1 + d % 28)).append("T10:20:30-06:00"));
    doc.poner(campo::NUMERO_CERTIFICACION,
              string("A1B2C3D4-").append(std::to_string(100000 + d)).append("-4F5A-9C3E-1234567890AB"));
    doc.poner(campo::TIPO_FACTURA, string(tipos[tipo(azar)]));
    doc.poner(campo::SERIE, string("S").append(std::to_string(d % 97)));
    doc.poner(campo::NUMERO, std::to_string(1000000 + d * 7));
    doc.poner(campo::EXPORTACION, string(d % 50 == 0 ? "Si" : "No"));
    doc.poner(campo::NIT_EMISOR, std::to_string(100000 + d % 800).append("K"));
    doc.poner(campo::NOMBRE_EMISOR, palabra(azar, 28));
    doc.poner(campo::DIRECCION_EMISOR, palabra(azar, 40));
    doc.poner(campo::CODIGO_ESTABLECIMIENTO, string("1"));
    doc.poner(campo::NOMBRE_COMERCIAL, palabra(azar, 20));
    doc.poner(campo::REGIMEN, string("Trimestral"));
    doc.poner(campo::REFERENCIAS_NCRE, string("-"));
    doc.poner(campo::NIT_RECEPTOR, string("1234567K"));
    doc.poner(campo::NOMBRE_RECEPTOR, string("DISTRIBUIDORA EL QUETZAL SA"));
    doc.poner(campo::MONEDA, string("GTQ"));
    doc.poner(campo::ESTADO, string("Vigente"));
    int n = items_por_doc(azar);
    double total = 0.0, iva = 0.0, cantidad = 0.0;
    for (int i = 0; i < n; ++i) {
      Registro it = Registro::item();
      for (std::size_t k = 0; k < campo::CAMPOS_COMUNES_ITEM; ++k) it.valor(k) = doc.valor(k);
      double monto = centavos(azar) / 100.0;
      it.poner(campo::CANTIDAD_PREVIEW, string("2"));
      it.poner(campo::CANTIDAD, 2.0);
      it.poner(campo::DESCRIPCION, palabra(azar, 36));
      it.poner(campo::MONEDA, string("GTQ"));
      it.poner(campo::TIPO, string(i % 3 == 0 ? "Servicio" : "Bien"));
      it.poner(campo::ESTADO, string("Vigente"));
      it.poner(campo::PRECIO_UNITARIO, monto / 2);
      it.poner(campo::DESCUENTOS, 0.0);
      it.poner(campo::TOTAL, monto);
      it.poner(campo::IVA, monto / 1.12 * 0.12);
      for (kestrova::comun::Campo otro : campo::OTROS_IMPUESTOS) it.poner(otro, 0.0);
      total += monto;
      iva += monto / 1.12 * 0.12;
      cantidad += 2.0;
      e.items.push_back(std::move(it));
    }
    doc.poner(campo::CANTIDAD, cantidad);
    doc.poner(campo::DESCRIPCION, palabra(azar, 60));
    doc.poner(campo::TIPO, string("Bien"));
    doc.poner(campo::DESCUENTOS, 0.0);
    doc.poner(campo::TOTAL, total);
    doc.poner(campo::IVA, iva);
    doc.poner(campo::RET_IVA, 0.0);
    doc.poner(campo::RET_ISR, 0.0);
    for (kestrova::comun::Campo otro : campo::OTROS_IMPUESTOS) doc.poner(otro, 0.0);
    e.datos.push_back(std::move(doc));
  }
  return e;
}

const Entrada& entrada() {
  static const Entrada e = generar();
  return e;
}

fs::path carpeta() {
  static const fs::path c = [] {
    string plantilla = (fs::temp_directory_path() / "reportes-bench-XXXXXX").string();
    if (!mkdtemp(plantilla.data())) std::abort();
    return fs::path(plantilla);
  }();
  return c;
}

const kestrova::comun::ClienteForm CLIENTE{"DISTRIBUIDORA EL QUETZAL, S.A.", "EL QUETZAL", "1234567K", "",
                                           "Pequeño Contribuyente"};

enum class Libro { clasico, detalle, compras, ventas };

kestrova::reportes::Hoja hoja_de(Libro libro) {
  using namespace kestrova::reportes;
  const Entrada& e = entrada();
  switch (libro) {
    case Libro::clasico: return hoja_libro_resumen(e.datos, {}, e.items, kestrova::comun::ModoSalida::clasico);
    case Libro::detalle: return hoja_libro_resumen(e.datos, {}, e.items, kestrova::comun::ModoSalida::con_detalle);
    case Libro::compras:
      return hoja_libro(kestrova::comun::Operacion::compras, CLIENTE, "Enero", "2025", 1, e.datos, e.items);
    case Libro::ventas: break;
  }
  return hoja_libro(kestrova::comun::Operacion::ventas, CLIENTE, "Enero", "2025", 1, e.datos, e.items);
}

// El libro completo como lo pide la ventana: hoja, formatos, escritura atómica.
kestrova::comun::Resultado escribir(Libro libro, const fs::path& ruta) {
  using namespace kestrova::reportes;
  const Entrada& e = entrada();
  auto fija = kestrova::comun::ruta_fija(ruta);
  switch (libro) {
    case Libro::clasico:
      return guardar_excel(e.datos, {}, e.items, kestrova::comun::ModoSalida::clasico,
                           kestrova::comun::Operacion::compras, fija);
    case Libro::detalle:
      return guardar_excel(e.datos, {}, e.items, kestrova::comun::ModoSalida::con_detalle,
                           kestrova::comun::Operacion::compras, fija);
    case Libro::compras: return generar_libro_compras_excel(CLIENTE, "Enero", "2025", 1, e.datos, e.items, fija);
    case Libro::ventas: break;
  }
  return generar_libro_ventas_excel(CLIENTE, "Enero", "2025", 1, e.datos, e.items, fija);
}

// Piso: los mismos valores (textos, números y fórmulas) sin formatos ni
// combinaciones, en el modo de libxlsxwriter que se pida: el de siempre (cada
// celda en memoria y textos compartidos) o el de memoria constante, que usa el
// escritor (cada fila al disco en cuanto empieza la siguiente, textos en línea).
void escribir_piso(const kestrova::reportes::Hoja& hoja, const fs::path& ruta, bool memoria_constante) {
  lxw_workbook_options opciones{};
  opciones.constant_memory = memoria_constante ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* libro = workbook_new_opt(ruta.c_str(), &opciones);
  lxw_worksheet* ws = workbook_add_worksheet(libro, hoja.nombre.c_str());
  kestrova::reportes::recorrer_filas(hoja, [&](int f, const std::vector<kestrova::reportes::Celda>& celdas) {
    const auto fila = static_cast<lxw_row_t>(f - 1);
    for (std::size_t c = 0; c < celdas.size(); ++c) {
      const auto& contenido = celdas[c].contenido;
      const auto col = static_cast<lxw_col_t>(c);
      if (const auto* t = std::get_if<string>(&contenido)) worksheet_write_string(ws, fila, col, t->c_str(), nullptr);
      else if (const auto* x = std::get_if<double>(&contenido)) worksheet_write_number(ws, fila, col, *x, nullptr);
      else if (const auto* fo = std::get_if<kestrova::reportes::Formula>(&contenido))
        worksheet_write_formula_num(ws, fila, col, fo->texto.c_str(), nullptr, fo->resultado);
    }
  });
  if (workbook_close(libro) != LXW_NO_ERROR) std::abort();
}

// Un valor "VmRSS"/"VmHWM" de /proc/self/status, en KiB.
long estado_kib(const char* clave) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char linea[256];
  long kib = 0;
  const std::size_t largo = std::strlen(clave);
  while (std::fgets(linea, sizeof linea, f))
    if (std::strncmp(linea, clave, largo) == 0) kib = std::atol(linea + largo + 1);
  std::fclose(f);
  return kib;
}

// Memoria (MiB) que añade generar un libro una vez, medida en un proceso nuevo
// (este mismo programa con --pico), donde nada quedó de las mediciones anteriores:
// su máximo residente menos lo residente tras generar los datos de entrada.
double pico_en_proceso_nuevo(Libro libro) {
  string orden = fs::read_symlink("/proc/self/exe").string() + " --documentos " + std::to_string(documentos()) +
                 " --pico " + std::to_string(static_cast<int>(libro));
  FILE* tubo = popen(orden.c_str(), "r");
  if (!tubo) return -1;
  double mib = -1;
  if (std::fscanf(tubo, "%lf", &mib) != 1) mib = -1;
  pclose(tubo);
  return mib;
}

void contadores(benchmark::State& estado) {
  estado.counters["documentos"] = documentos();
  estado.counters["filas_item"] = static_cast<double>(entrada().items.size());
}

void BM_libro(benchmark::State& estado, Libro libro) {
  const fs::path ruta = carpeta() / ("libro-" + std::to_string(static_cast<int>(libro)) + ".xlsx");
  entrada();
  const double pico = pico_en_proceso_nuevo(libro);
  for (auto _ : estado) {
    kestrova::comun::Resultado r = escribir(libro, ruta);
    if (!r.ok) estado.SkipWithError(r.mensaje.c_str());
  }
  contadores(estado);
  estado.counters["MiB_pico_extra"] = pico;
}

void piso(benchmark::State& estado, Libro libro, bool memoria_constante) {
  const fs::path ruta = carpeta() / ("piso-" + std::to_string(static_cast<int>(libro)) + ".xlsx");
  const kestrova::reportes::Hoja hoja = hoja_de(libro);
  for (auto _ : estado) escribir_piso(hoja, ruta, memoria_constante);
  contadores(estado);
}

void BM_piso(benchmark::State& estado, Libro libro) { piso(estado, libro, false); }
void BM_piso_constante(benchmark::State& estado, Libro libro) { piso(estado, libro, true); }

// Solo armar la hoja (filas de los libros, resumen, estilos), sin escribir. Las
// celdas de las filas de datos no están aquí: se generan al escribirlas.
void BM_modelo(benchmark::State& estado, Libro libro) {
  entrada();
  for (auto _ : estado) benchmark::DoNotOptimize(hoja_de(libro));
}

// Las dos cuentas que recorren los ítems, por separado (las usan también los PDF).
void BM_filas_libro_compras(benchmark::State& estado) {
  const Entrada& e = entrada();
  for (auto _ : estado) benchmark::DoNotOptimize(kestrova::reportes::_construir_filas_libro_compras(e.datos, e.items));
}

void BM_datos_resumen_clasico(benchmark::State& estado) {
  const Entrada& e = entrada();
  for (auto _ : estado) benchmark::DoNotOptimize(kestrova::reportes::_build_resumen_clasico_data(e.datos, e.items));
}

BENCHMARK(BM_filas_libro_compras)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_datos_resumen_clasico)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_modelo, resumen_clasico, Libro::clasico)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_modelo, resumen_con_detalle, Libro::detalle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_modelo, libro_compras, Libro::compras)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_modelo, libro_ventas, Libro::ventas)->Unit(benchmark::kMillisecond);
// La misma hoja ya armada, escrita con sus formatos y de forma atómica: separa lo
// que cuestan los formatos en libxlsxwriter (y el fsync) de lo que cuesta armarla.
void BM_escritura(benchmark::State& estado, Libro libro) {
  const fs::path ruta = carpeta() / ("escritura-" + std::to_string(static_cast<int>(libro)) + ".xlsx");
  const kestrova::reportes::Hoja hoja = hoja_de(libro);
  for (auto _ : estado) kestrova::reportes::escribir_xlsx(hoja, ruta);
  contadores(estado);
}

BENCHMARK_CAPTURE(BM_escritura, libro_compras, Libro::compras)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_escritura, libro_ventas, Libro::ventas)->Unit(benchmark::kMillisecond)->MinTime(2);
// Cada libro junto a sus dos pisos, uno tras otro, para que la carga de la máquina
// pese parecido en los tres.
#define KESTROVA_LIBRO_Y_PISOS(nombre, libro)                                                     \
  BENCHMARK_CAPTURE(BM_piso, nombre, libro)->Unit(benchmark::kMillisecond)->MinTime(2);           \
  BENCHMARK_CAPTURE(BM_piso_constante, nombre, libro)->Unit(benchmark::kMillisecond)->MinTime(2); \
  BENCHMARK_CAPTURE(BM_libro, nombre, libro)->Unit(benchmark::kMillisecond)->MinTime(2)
KESTROVA_LIBRO_Y_PISOS(resumen_clasico, Libro::clasico);
KESTROVA_LIBRO_Y_PISOS(resumen_con_detalle, Libro::detalle);
KESTROVA_LIBRO_Y_PISOS(libro_compras, Libro::compras);
KESTROVA_LIBRO_Y_PISOS(libro_ventas, Libro::ventas);

}  // namespace

// Modo --pico N: genera el libro N una vez y escribe los MiB añadidos.
int medir_pico(Libro libro) {
  entrada();
  const long antes = estado_kib("VmRSS");
  escribir(libro, carpeta() / "pico.xlsx");
  std::printf("%.1f\n", static_cast<double>(estado_kib("VmHWM") - antes) / 1024.0);
  std::error_code ignorado;
  fs::remove_all(carpeta(), ignorado);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--documentos") == 0) {
    documentos() = std::max(1, std::atoi(argv[2]));
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  if (argc == 3 && std::strcmp(argv[1], "--pico") == 0) return medir_pico(static_cast<Libro>(std::atoi(argv[2])));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignorado;
  fs::remove_all(carpeta(), ignorado);
  return 0;
}
