// El lector de la primera hoja de un libro, por el camino de la carga masiva: los
// bytes se escriben como "LISTA DE CLIENTES.xlsx" cuando empiezan como un ZIP ("PK")
// y como "LISTA DE CLIENTES.xls" en otro caso. Un libro dañado debe dar una tabla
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
#include <string_view>

#include "clientes/carga_masiva.h"
#include "reportes/contenedor_ole.h"
#include "reportes/lector_libro.h"

namespace {

using namespace kestrova;
namespace fs = std::filesystem;

fs::path g_carpeta;

// Una promesa rota es un hallazgo como una caída: se dice cuál y se aborta.
#define exigir(condicion) \
  ((condicion) ? (void)0 : (std::fprintf(stderr, "promesa rota: %s (%s:%d)\n", #condicion, __FILE__, __LINE__), std::abort()))

fs::path escribir(const std::uint8_t* datos, std::size_t tamano) {
  const bool zip = tamano >= 2 && datos[0] == 'P' && datos[1] == 'K';
  fs::path ruta = g_carpeta / (zip ? "LISTA DE CLIENTES.xlsx" : "LISTA DE CLIENTES.xls");
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  exigir(f != nullptr);
  if (tamano > 0) exigir(std::fwrite(datos, 1, tamano, f) == tamano);
  exigir(std::fclose(f) == 0);
  return ruta;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char plantilla[] = "/tmp/kestrova-fuzz-libro-XXXXXX";
  exigir(mkdtemp(plantilla) != nullptr);
  g_carpeta = plantilla;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
  const fs::path ruta = escribir(datos, tamano);
  if (ruta.extension() == ".xls") {
    try {
      reportes::revisar_contenedor_ole(std::string_view(reinterpret_cast<const char*>(datos), tamano), ruta);
    } catch (const std::exception& e) {
      exigir(std::string_view(e.what()).size() > 0);
    }
  }
  try {
    const reportes::HojaLeida hoja = reportes::leer_primera_hoja(ruta);
    for (const auto& fila : hoja.filas) exigir(fila.size() == hoja.filas.front().size());
  } catch (const std::exception& e) {
    exigir(std::string_view(e.what()).size() > 0);
  }
  const clientes::ResultadoCargaMasiva carga = clientes::preparar_carga_masiva(ruta, {});
  exigir(carga.cuadro.has_value() || carga.agregados + carga.actualizados > 0);
  fs::remove(ruta);
  return 0;
}
