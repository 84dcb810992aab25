// Los cuatro libros a partir de documentos FEL reales (../shared/fel-reales), cuando
// esa carpeta existe: nombres con comas y tildes, fechas sin zona horaria, una
// nota de crédito con referencia, un recibo exento. Se leen de vuelta con openpyxl.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "comun/campos.h"
#include "comun/nit.h"
#include "fel/lector.h"
#include "libro_openpyxl.h"
#include "reportes/resumen_excel.h"
#include "reportes/libros_excel.h"
#include "reportes/orden_libro.h"

namespace kestrova::reportes {
namespace {

namespace campo = comun::campo;
namespace fs = std::filesystem;
using prueba::LibroLeido;
using std::string;

// The path is joined from a build-time macro and nothing is checked here. SetUp decides whether
// the directory exists, so nits_emisores must not run before that check: directory_iterator throws
// on a missing directory.
const fs::path REALES = fs::path(KESTROVA_DIR_COMPARTIDO) / "fel-reales";

// Los NIT de todos los emisores de la carpeta: así cada documento es una venta "del cliente".
std::vector<string> nits_emisores() {
  // The set drops repeats, so an issuer with several documents is listed once, and it hands back
  // the NITs in sorted order.
  std::set<string> nits;
  // The files are searched as plain text, not parsed as XML. The group captures what lies between
  // double quotes, so an attribute written with single quotes would not be found.
  const std::regex nit("NITEmisor=\"([^\"]*)\"");
  for (const auto& e : fs::directory_iterator(REALES)) {
    std::ifstream f(e.path());
    std::stringstream s;
    s << f.rdbuf();
    // The text needs a named variable: sregex_iterator keeps iterators into the string, and a
    // temporary would leave them dangling.
    const string texto = s.str();
    for (std::sregex_iterator it(texto.begin(), texto.end(), nit), fin; it != fin; ++it)
      nits.insert(comun::normalizar_nit((*it)[1].str()));
  }
  return {nits.begin(), nits.end()};
}

class DocumentosReales : public prueba::ConCarpetaTemporal {
 protected:
  void SetUp() override {
    // The skip comes before the base SetUp, so carpeta_ stays empty and TearDown has nothing to
    // remove. GTEST_SKIP returns from SetUp and the test body does not run.
    if (!fs::is_directory(REALES)) GTEST_SKIP() << "sin la carpeta de documentos reales";
    ConCarpetaTemporal::SetUp();
    leidos_ = fel::procesar_carpeta_xml(REALES, "VENTAS", nits_emisores(), [](std::string_view) {});
    // A minimum of five documents keeps the row loops below from passing with nothing to compare.
    // A fatal failure in SetUp also stops the test body.
    ASSERT_GE(leidos_.datos.size(), 5u);
  }
  LibroLeido leer(const string& nombre) { return prueba::leer_con_openpyxl(carpeta_ / nombre); }

  fel::ResultadoLectura leidos_;
};

TEST_F(DocumentosReales, LibroDeResumenEnSusDosModos) {
  const auto& datos = leidos_.datos;
  const auto& items = leidos_.filas_itemizadas;
  ASSERT_TRUE(guardar_excel(datos, leidos_.errores, items, comun::ModoSalida::clasico, comun::Operacion::ventas,
                            comun::ruta_fija(carpeta_ / "clasico.xlsx"))
                  .ok);
  ASSERT_TRUE(guardar_excel(datos, {}, items, comun::ModoSalida::con_detalle, comun::Operacion::ventas,
                            comun::ruta_fija(carpeta_ / "detalle.xlsx"))
                  .ok);
  LibroLeido c = leer("clasico.xlsx");
  const int n = static_cast<int>(datos.size());
  for (int i = 0; i < n; ++i) {
    const comun::Registro& d = datos[static_cast<std::size_t>(i)];
    // Row 1 holds the headings, so document i sits in row i + 2, in the order in which it was
    // read.
    const string fila = std::to_string(i + 2);
    // An empty certification number must come back as a null cell, not as an empty string, hence
    // the explicit empty json.
    EXPECT_EQ(c.valor("B" + fila), d.texto(campo::NUMERO_CERTIFICACION).empty()
                                       ? nlohmann::json()
                                       : nlohmann::json(d.texto(campo::NUMERO_CERTIFICACION)));
    EXPECT_EQ(c.valor("H" + fila), d.texto(campo::NOMBRE_EMISOR));
    // A credit note keeps a positive total in its record. The workbook negates it and writes
    // column A in red; other rows have no font color.
    bool nota = d.texto(campo::TIPO_FACTURA) == "NCRE";
    EXPECT_DOUBLE_EQ(c.valor("V" + fila).get<double>(), nota ? -d.numero(campo::TOTAL) : d.numero(campo::TOTAL));
    EXPECT_EQ(c.celda("A" + fila)["color"], nota ? nlohmann::json("FFFF0000") : nlohmann::json());
  }
  // With n = 5 the data fills rows 2 to 6, V7 holds =SUM(V2:V6), the summary title is in C10 and
  // its document count in D40.
  EXPECT_EQ(c.valor("V" + std::to_string(n + 2)), "=SUM(V2:V" + std::to_string(n + 1) + ")");
  EXPECT_EQ(c.valor("C" + std::to_string(n + 5)), "RESUMEN");
  EXPECT_EQ(c.valor("D" + std::to_string(n + 35)), n);

  LibroLeido d = leer("detalle.xlsx");
  // The detailed workbook has a row per item instead of per document, so its total row depends on
  // items.size() and the total column is W.
  EXPECT_EQ(d.valor("W" + std::to_string(items.size() + 2)), "=SUM(W2:W" + std::to_string(items.size() + 1) + ")");
}

TEST_F(DocumentosReales, LibrosDeComprasYVentas) {
  const comun::ClienteForm cliente{"Cliente de Prueba, S.A.", "", "1234567K", "", "General"};
  ASSERT_TRUE(generar_libro_ventas_excel(cliente, "Enero", "2025", 1, leidos_.datos, leidos_.filas_itemizadas,
                                         comun::ruta_fija(carpeta_ / "ventas.xlsx"))
                  .ok);
  ASSERT_TRUE(generar_libro_compras_excel(cliente, "Enero", "2025", 1, leidos_.datos, leidos_.filas_itemizadas,
                                          comun::ruta_fija(carpeta_ / "compras.xlsx"))
                  .ok);
  LibroLeido v = leer("ventas.xlsx");
  const int n = static_cast<int>(leidos_.datos.size());
  // orden holds indexes into datos: orden[0] is the document expected in row 10. Reading datos
  // directly by i would compare the wrong rows unless the input were already in date order.
  const std::vector<std::size_t> orden = orden_de_libro(leidos_.datos);  // los libros van en orden de fecha
  for (int i = 0; i < n; ++i) {
    const comun::Registro& d = leidos_.datos[orden[static_cast<std::size_t>(i)]];
    const string fila = std::to_string(10 + i);
    string fecha = d.texto(campo::FECHA_EMISION).substr(0, 10);  // aaaa-mm-dd
    // For example, 2025-01-15 becomes 15/01/2025. A date shorter than eight characters would make
    // substr throw and fail the test.
    EXPECT_EQ(v.valor("B" + fila), fecha.substr(8, 2) + "/" + fecha.substr(5, 2) + "/" + fecha.substr(0, 4));
    // Los documentos sin certificar no traen número: celda vacía.
    const string numero = d.texto(campo::NUMERO);
    EXPECT_EQ(v.valor("D" + fila), numero.empty() ? nlohmann::json() : nlohmann::json(numero));
    if (!numero.empty()) {
      EXPECT_EQ(v.celda("D" + fila)["t"], "s");
    }
    EXPECT_DOUBLE_EQ(v.valor("M" + fila).get<double>(),
                     d.texto(campo::TIPO_FACTURA) == "NCRE" ? -d.numero(campo::TOTAL) : d.numero(campo::TOTAL));
  }
  // With n = 5 the data fills rows 10 to 14, the count is in C15, the summary title in C22 and the
  // TOTALES line of the purchase book in C52.
  EXPECT_EQ(v.valor("C" + std::to_string(10 + n)), n);
  EXPECT_EQ(v.valor("C" + std::to_string(17 + n)), "RESUMEN");
  LibroLeido c = leer("compras.xlsx");
  EXPECT_EQ(c.valor("N" + std::to_string(10 + n)), "=SUM(N10:N" + std::to_string(9 + n) + ")");
  EXPECT_EQ(c.valor("C" + std::to_string(47 + n)), "TOTALES");
}

}  // namespace
}  // namespace kestrova::reportes
