// Lector de .xls: leer la primera hoja de un libro BIFF8 grande (10 columnas: textos de la
// tabla de cadenas compartidas, enteros RK y decimales NUMBER) frente a un piso medido en la
// misma corrida: recorrer los mismos registros, con sus CONTINUE, sin armar ninguna tabla.
// Con archivo: lo mismo pasando por el contenedor OLE (libgsf) en ambos lados.

#include <benchmark/benchmark.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "lectura_excel/biff8.h"
#include "lectura_excel/lector_excel.h"
#include "lectura_excel/lector_xls.h"

namespace {

namespace fs = std::filesystem;
constexpr int COLUMNAS = 10;
constexpr std::size_t MAXIMO_REGISTRO = 8224;

// Little-endian, low 16 bits only: a larger value is cut silently, so row numbers passed here must
// stay below 65536.
std::string b16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string b32(std::uint32_t v) { return b16(v & 0xFFFF) + b16(v >> 16); }
// Writes the 4-byte header (type, then payload length) and the payload. The length field has 16
// bits and nothing is split here, so callers must keep datos within MAXIMO_REGISTRO.
void registro(std::string& flujo, unsigned tipo, const std::string& datos) {
  flujo += b16(tipo) + b16(datos.size()) + datos;
}

// SST partida en registros de 8224 bytes como la escribe Excel: el encabezado de una cadena
// no se parte; sus caracteres sí, y el CONTINUE que los sigue empieza con la marca.
void tabla_de_cadenas(std::string& flujo, int cuantas) {
  // Total and unique counts are equal because flujo_de refers to each string from exactly one
  // cell.
  std::string actual = b32(cuantas) + b32(cuantas);
  unsigned tipo = 0x00FC;
  // Emits the pending payload and starts the next one with siguiente. The first call writes the
  // SST record (0x00FC); later calls write CONTINUE (0x003C).
  auto cerrar = [&](std::string siguiente) {
    registro(flujo, tipo, actual);
    actual = std::move(siguiente);
    tipo = 0x003C;
  };
  for (int i = 0; i < cuantas; ++i) {
    const std::string texto = "Cliente número " + std::to_string(i) + " de la lista";
    // A string header takes 3 bytes: 2 of length and 1 of flags. With actual at 8222 bytes only 2
    // remain, so a new record starts with the header itself and no mark; at 8221 the header still
    // fits exactly.
    if (MAXIMO_REGISTRO - actual.size() < 3) cerrar("");
    actual += b16(texto.size()) + '\0';
    for (char c : texto) {
      // Checked before appending, so a string that ends exactly at 8224 bytes does not open a
      // CONTINUE with a mark and no characters after it.
      if (actual.size() == MAXIMO_REGISTRO) cerrar(std::string(1, '\0'));
      actual += c;
    }
  }
  cerrar("");
}

std::string flujo_de(int filas) {
  const int cadenas = filas * 4;
  std::string flujo;
  registro(flujo, 0x0809, b16(0x0600) + b16(0x0005) + std::string(12, '\0'));
  registro(flujo, 0x0042, b16(1200));
  registro(flujo, 0x00E0, std::string(20, '\0'));
  tabla_de_cadenas(flujo, cadenas);
  const std::string nombre = std::string("\x05\x00", 2) + "Lista";
  // Absolute offset of the sheet's BOF, computed before the records in between are written: 4 of
  // header, 6 of fixed fields, 7 of name and 4 for the empty EOF, 21 bytes past the current end.
  // Adding a record before that BOF requires changing this sum.
  const std::size_t inicio = flujo.size() + 4 + 6 + nombre.size() + 4;
  registro(flujo, 0x0085, b32(static_cast<std::uint32_t>(inicio)) + '\0' + '\0' + nombre);
  registro(flujo, 0x000A, "");
  registro(flujo, 0x0809, b16(0x0600) + b16(0x0010) + std::string(12, '\0'));
  registro(flujo, 0x0200, b32(0) + b32(filas) + b16(0) + b16(COLUMNAS) + b16(0));
  for (int f = 0; f < filas; ++f) {
    for (int c = 0; c < COLUMNAS; ++c) {
      // Row, column and format index; 0 points to the only XF record written above.
      const std::string pos = b16(f) + b16(c) + b16(0);
      if (c < 4) {
        registro(flujo, 0x00FD, pos + b32((f * 4 + c) % cadenas));
      } else if (c < 7) {
        // In an RK value, bit 1 marks an integer and the number sits in the upper 30 bits: row 2,
        // column 5 gives 25, stored as 25 * 4 + 2 = 102.
        registro(flujo, 0x027E, pos + b32((static_cast<std::uint32_t>(f * 10 + c) << 2) | 2));
      } else {
        double x = f * 1.25 + c / 8.0;
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &x, 8);
        registro(flujo, 0x0203, pos + bytes);
      }
    }
  }
  registro(flujo, 0x000A, "");
  return flujo;
}

struct Libro {
  std::string flujo;
  fs::path archivo;
};

// Libros de la corrida; sus carpetas temporales se borran al terminar.
struct Libros {
  std::map<int, Libro> por_filas;
  ~Libros() {
    for (const auto& [filas, libro] : por_filas) fs::remove_all(libro.archivo.parent_path());
  }
};

// Builds each size once and returns the cached one afterwards. References stay valid when another
// size is added, because std::map does not move its elements.
const Libro& libro_de(int filas) {
  static Libros libros;
  Libro& libro = libros.por_filas[filas];
  if (!libro.flujo.empty()) return libro;
  libro.flujo = flujo_de(filas);
  std::string plantilla = (fs::temp_directory_path() / "lector_xls_bench_XXXXXX").string();
  if (mkdtemp(plantilla.data()) == nullptr) std::abort();
  libro.archivo = fs::path(plantilla) / "LISTA DE CLIENTES.xls";
  gsf_init();
  GsfOutput* salida = gsf_output_stdio_new(libro.archivo.c_str(), nullptr);
  GsfOutfile* ole = gsf_outfile_msole_new(salida);
  GsfOutput* hijo = gsf_outfile_new_child(ole, "Workbook", FALSE);
  if (!gsf_output_write(hijo, libro.flujo.size(), reinterpret_cast<const guint8*>(libro.flujo.data()))) std::abort();
  // Closed from the inside out: the stream first, then the container, which completes the OLE
  // structure in salida when it closes.
  gsf_output_close(hijo);
  g_object_unref(hijo);
  gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  g_object_unref(salida);
  return libro;
}

// Adds only the first chunk of each record; the sum gives the loop a result that depends on every
// record visited.
std::size_t recorrer(std::string_view flujo) {
  std::size_t pos = 0, bytes = 0;
  kestrova::lectura_excel::RegistroBiff r;
  while (kestrova::lectura_excel::siguiente_registro(flujo, pos, r)) bytes += r.trozos.front().size();
  return bytes;
}

// Called after the timed loop, when libro_de only looks up the cached book. Bytes are those of the
// BIFF stream, also in the measurements that start from the OLE file.
void contar(benchmark::State& state) {
  state.counters["celdas"] = static_cast<double>(state.range(0) * COLUMNAS);
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * libro_de(static_cast<int>(state.range(0))).flujo.size()));
}

void BM_piso_recorrer_registros(benchmark::State& state) {
  const Libro& libro = libro_de(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(recorrer(libro.flujo));
  contar(state);
}

void BM_hoja_del_flujo(benchmark::State& state) {
  const Libro& libro = libro_de(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kestrova::lectura_excel::hoja_de_flujo_xls(libro.flujo));
  contar(state);
}

// The file is opened and its stream extracted in every iteration, so this is the floor for
// BM_leer_primera_hoja_xls, while BM_piso_recorrer_registros is the one for BM_hoja_del_flujo.
void BM_piso_archivo_ole_y_registros(benchmark::State& state) {
  const Libro& libro = libro_de(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(recorrer(kestrova::lectura_excel::leer_flujo_libro_ole(libro.archivo)));
  contar(state);
}

void BM_leer_primera_hoja_xls(benchmark::State& state) {
  const Libro& libro = libro_de(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kestrova::lectura_excel::leer_primera_hoja(libro.archivo));
  contar(state);
}

BENCHMARK(BM_piso_recorrer_registros)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hoja_del_flujo)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_piso_archivo_ole_y_registros)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_leer_primera_hoja_xls)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
