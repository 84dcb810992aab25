// El lector de la primera hoja de un libro, por el camino de la carga masiva. Los
// primeros bytes deciden el archivo: un ZIP ("PK") se escribe tal cual como
// "LISTA DE CLIENTES.xlsx"; un contenedor OLE (D0 CF 11 E0) como "LISTA DE CLIENTES.xls";
// cualquier otra cosa son las partes XML de un .xlsx separadas por SEPARADOR_PARTES
// (libro, relaciones, cadenas compartidas y hoja), que se empaquetan en un ZIP válido:
// así el fuzzing llega al XML sin tropezar en las sumas de control. Un libro dañado debe dar una tabla
// rectangular o un cuadro de error, nunca romper el proceso. Los .xls se leen en un
// proceso hijo, cuya cobertura no ve libFuzzer: la revisión previa del contenedor OLE
// se llama además aquí mismo.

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
#include "reportes/contenedor_ole.h"
#include "reportes/lector_libro.h"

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
  const std::string_view bytes(reinterpret_cast<const char*>(datos), tamano);
  const fs::path ruta = escribir(bytes);
  if (ruta.extension() == ".xls") {
    try {
      reportes::revisar_contenedor_ole(bytes, ruta);
    } catch (const std::exception& e) {
      exigir(std::string_view(e.what()).size() > 0);
    }
  }
  // Un .xls se lee en un proceso hijo: una sola lectura por entrada, y la mezcla
  // con la lista se prueba sobre esa tabla. Un .xlsx pasa además por la carga entera.
  try {
    const reportes::HojaLeida hoja = reportes::leer_primera_hoja(ruta);
    for (const auto& fila : hoja.filas) exigir(fila.size() == hoja.filas.front().size());
    const clientes::ResultadoCargaMasiva mezcla = clientes::mezclar_lista_clientes({}, hoja.filas);
    if (!mezcla.cuadro) exigir(mezcla.clientes.size() == mezcla.agregados && mezcla.actualizados == 0);
  } catch (const std::exception& e) {
    exigir(std::string_view(e.what()).size() > 0);
  }
  if (ruta.extension() == ".xlsx") {
    const clientes::ResultadoCargaMasiva carga = clientes::preparar_carga_masiva(ruta, {});
    exigir(carga.cuadro.has_value() || carga.agregados + carga.actualizados > 0);
  }
  fs::remove(ruta);
  return 0;
}
