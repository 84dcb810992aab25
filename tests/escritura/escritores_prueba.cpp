/*
 * Builds the table of writers that the writing tests run through: two workbooks, a PDF and the
 * configuration. Each entry pairs a function that writes a chosen amount of sample data with a
 * check that the resulting bytes are a complete file. The three reports take their rows from the
 * example folders through a shared cache, while the configuration gets a generated client list.
 */
#include "escritores_prueba.h"

#include <zip.h>

#include <map>
#include <utility>

#include "clientes/configuracion.h"
#include "clientes/registro_clientes.h"
#include "comun/ruta_guardar.h"
#include "nlohmann/json.hpp"
#include "pdf/libro_pdf.h"
#include "reportes/libros_excel.h"
#include "reportes/resumen_excel.h"

namespace kestrova::prueba {

namespace fs = std::filesystem;
using std::string;

// Carries the same NIT that ejemplos passes when it reads the folders.
const comun::ClienteForm CLIENTE_LIBRO{"DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANONIMA", "EL QUETZAL", "1234567K", "",
                                       "General"};

// Reads the folder once per pair of operation and copies, and later calls return the stored
// result. References stay valid because std::map does not move its elements when others are added.
const fel::ResultadoLectura& ejemplos(const string& operacion, int copias) {
  static std::map<std::pair<string, int>, fel::ResultadoLectura> leidos;
  auto [it, nuevo] = leidos.try_emplace({operacion, copias});
  if (!nuevo) return it->second;
  const fs::path carpeta =
      fs::path(KESTROVA_DIR_FUENTES) / "ejemplos" / (operacion == "VENTAS" ? "ventas" : "compras");
  const fel::ResultadoLectura una = fel::procesar_carpeta_xml(carpeta, operacion, {"1234567K"}, nullptr);
  fel::ResultadoLectura& r = it->second;
  // Zero copies keeps the whole reading, errors included. A positive count repeats just the two
  // row lists, so 30 copies hold 30 times the rows and leave the other fields at their defaults.
  if (copias == 0) r = una;
  for (int i = 0; i < copias; ++i) {
    r.datos.insert(r.datos.end(), una.datos.begin(), una.datos.end());
    r.filas_itemizadas.insert(r.filas_itemizadas.end(), una.filas_itemizadas.begin(), una.filas_itemizadas.end());
  }
  return r;
}

bool xlsx_entero(const string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller, so bytes must outlive the archive.
  zip_source_t* fuente = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (fuente == nullptr) return false;
  // ZIP_CHECKCONS adds stricter consistency checks, so a damaged archive fails to open.
  zip_t* z = zip_open_from_source(fuente, ZIP_CHECKCONS | ZIP_RDONLY, &error);
  if (z == nullptr) {
    // A failed open leaves the source with the caller; after a successful one, zip_discard
    // releases it together with the archive.
    zip_source_free(fuente);
    return false;
  }
  const bool tiene_hoja = zip_name_locate(z, "xl/worksheets/sheet1.xml", 0) >= 0;
  zip_discard(z);
  return tiene_hoja;
}

bool pdf_entero(const string& bytes) {
  // The end marker counts only if it starts in the last 64 bytes: in a 1000-byte file the search
  // begins at 936, and in a shorter one than 64 at 0.
  return bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF", bytes.size() > 64 ? bytes.size() - 64 : 0) != string::npos;
}

std::vector<comun::ClienteForm> lista_clientes(int copias) {
  std::vector<comun::ClienteForm> lista;
  // Zero copies gives 3 clients and 30 copies give 603. The index goes into name and NIT, so no
  // two clients coincide.
  for (int i = 0; i < 3 + 20 * copias; ++i)
    lista.push_back({"CLIENTE NÚMERO " + std::to_string(i) + ", SOCIEDAD ANÓNIMA", "COMERCIAL " + std::to_string(i),
                     std::to_string(1000000 + i) + "K", i % 3 == 0 ? "ID" + std::to_string(i) : "", "General"});
  return lista;
}

namespace {

bool configuracion_entera(const string& bytes) {
  // With exceptions turned off, cut or invalid JSON comes back as a discarded value instead of
  // throwing.
  const auto j = nlohmann::ordered_json::parse(bytes, nullptr, false);
  return !j.is_discarded() && j.contains("clientes_form");
}

}  // namespace

const std::vector<Escritor>& escritores() {
  static const std::vector<Escritor> todos = {
      {"Resumen.xlsx",
       [](const fs::path& destino, int copias) {
         const fel::ResultadoLectura& r = ejemplos("COMPRAS", copias);
         return reportes::guardar_excel(r.datos, r.errores, r.filas_itemizadas, comun::ModoSalida::con_detalle,
                                        comun::Operacion::compras, comun::ruta_fija(destino));
       },
       xlsx_entero, false, {}},
      {"Libro de Ventas.xlsx",
       [](const fs::path& destino, int copias) {
         const fel::ResultadoLectura& r = ejemplos("VENTAS", copias);
         return reportes::generar_libro_ventas_excel(CLIENTE_LIBRO, "Enero", "2025", 1, r.datos, r.filas_itemizadas,
                                                     comun::ruta_fija(destino));
       },
       xlsx_entero, false, {}},
      {"Libro de Compras.pdf",
       [](const fs::path& destino, int copias) {
         const fel::ResultadoLectura& r = ejemplos("COMPRAS", copias);
         return pdf::generar_libro_compras_pdf(CLIENTE_LIBRO, "Enero", "2025", 1, r.datos, r.filas_itemizadas,
                                               comun::ruta_fija(destino));
       },
       pdf_entero, false, {}},
      {"config.json",
       [](const fs::path& destino, int copias) {
         comun::Resultado r{false, ""};
         // save_clientes_form takes no path, so a different destination is refused here instead of
         // being silently ignored.
         if (destino != clientes::ruta_configuracion()) {
           r.mensaje = "la configuración solo se guarda en " + clientes::ruta_configuracion().string();
           return r;
         }
         r.ok = clientes::save_clientes_form(lista_clientes(copias),
                                             [&](const string& titulo, const string& texto) {
                                               r.mensaje = titulo + "|" + texto;
                                             });
         return r;
       },
       configuracion_entera, true, {"config.json.lock"}},
  };
  return todos;
}

}  // namespace kestrova::prueba
