// El lector de la primera hoja de un libro, por el camino de la carga masiva. Los
// primeros bytes deciden el archivo: un ZIP ("PK") se escribe tal cual como
// "LISTA DE CLIENTES.xlsx"; un contenedor OLE (D0 CF 11 E0) como "LISTA DE CLIENTES.xls";
// un BOF de BIFF (09 08) es el flujo del libro ya sacado de su contenedor y va directo al
// lector de .xls, para que el fuzzing llegue a los registros sin romper antes el OLE;
// cualquier otra cosa son las partes XML de un .xlsx separadas por SEPARADOR_PARTES
// (libro, relaciones, cadenas compartidas y hoja), que se empaquetan en un ZIP válido:
// así el fuzzing llega al XML sin tropezar en las sumas de control. Un libro dañado debe
// dar una tabla rectangular o un error claro, nunca romper el proceso.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <zip.h>

#include "comun_fuzz.h"
#include "clientes/carga_masiva.h"
#include "lectura_excel/lector_excel.h"
#include "lectura_excel/lector_xls.h"

namespace {

using namespace kestrova;
namespace fs = std::filesystem;

fs::path g_carpeta;

constexpr std::string_view SEPARADOR_PARTES = "\n--parte--\n";
constexpr const char* PARTES_XLSX[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                                       "xl/worksheets/sheet1.xml"};

void escribir_partes(const fs::path& ruta, std::string_view bytes) {
  int error = 0;
  zip_t* z = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  exigir(z != nullptr);
  for (const char* parte : PARTES_XLSX) {
    const std::size_t fin = bytes.find(SEPARADOR_PARTES);
    const std::string_view contenido = bytes.substr(0, fin);
    zip_source_t* fuente = zip_source_buffer(z, contenido.data(), contenido.size(), 0);
    exigir(fuente != nullptr && zip_file_add(z, parte, fuente, ZIP_FL_OVERWRITE) >= 0);
    if (fin == std::string_view::npos) break;
    bytes.remove_prefix(fin + SEPARADOR_PARTES.size());
  }
  exigir(zip_close(z) == 0);
}

fs::path escribir(std::string_view bytes) {
  const bool zip = bytes.starts_with("PK");
  const bool ole = bytes.starts_with("\xD0\xCF\x11\xE0");
  fs::path ruta = g_carpeta / (ole ? "LISTA DE CLIENTES.xls" : "LISTA DE CLIENTES.xlsx");
  if (zip || ole) fuzz::escribir_archivo(ruta, bytes);
  else escribir_partes(ruta, bytes);
  return ruta;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_carpeta = fuzz::carpeta_temporal("kestrova-fuzz-libro");
  return 0;
}

namespace {

// La tabla cumple su promesa (rectangular) y la mezcla con una lista vacía también.
void probar_tabla(const lectura_excel::HojaLeida& hoja) {
  for (const auto& fila : hoja.filas) exigir(fila.size() == hoja.filas.front().size());
  const clientes::ResultadoCargaMasiva mezcla = clientes::mezclar_lista_clientes({}, hoja.filas);
  if (!mezcla.cuadro) exigir(mezcla.clientes.size() == mezcla.agregados && mezcla.actualizados == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
  const std::string_view bytes(reinterpret_cast<const char*>(datos), tamano);
  if (bytes.starts_with("\x09\x08")) {
    try {
      probar_tabla(lectura_excel::hoja_de_flujo_xls(bytes));
    } catch (const std::exception& e) {
      exigir(std::string_view(e.what()).size() > 0);
    }
    return 0;
  }
  const fs::path ruta = escribir(bytes);
  try {
    probar_tabla(lectura_excel::leer_primera_hoja(ruta));
  } catch (const std::exception& e) {
    exigir(std::string_view(e.what()).size() > 0);
  }
  const clientes::LibroListaClientes libro = clientes::leer_libro_lista_clientes(ruta);
  const clientes::ResultadoCargaMasiva carga =
      libro.cuadro ? clientes::ResultadoCargaMasiva{} : clientes::mezclar_libro_lista_clientes(libro.filas, {});
  exigir(libro.cuadro.has_value() || carga.cuadro.has_value() || carga.agregados + carga.actualizados > 0);
  fs::remove(ruta);
  return 0;
}
