/*
 * Writes purchase and sales books from hand-made records and checks the cells, styles, formulas
 * and print setup that come back. The record builders feed the fixture, which picks a generator,
 * gives it a fixed path in the temporary directory and returns what openpyxl reads from the saved
 * workbook. The path is kept in the fixture so that a test can open the same file again with the
 * project's own reader and see the stored formula results. Other tests call the generators
 * directly to check cancellation, empty input and sums that overflow, where no file may be left
 * behind.
 */
#include "reportes/libros_excel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "comun/campos.h"
#include "dialogo_prueba.h"
#include "fabrica.h"
#include "libro_openpyxl.h"
#include "lectura_excel/lector_excel.h"
#include "reportes/resumen_excel.h"

namespace kestrova::reportes {
namespace {

namespace campo = comun::campo;
namespace fs = std::filesystem;
using nlohmann::json;
using prueba::documento;
using prueba::LibroLeido;
using std::string;

using prueba::FINO;
using prueba::MEDIO;

// total includes the tax: 1120 with an IVA of 120 leaves a base of 1000. The number and the NITs
// used in the tests have leading zeros, which would be lost if a cell were written as a number.
// The date is the same for each record, so a test about ordering has to change it.
comun::Registro factura(string numero, string tipo, double total, double iva) {
  return documento({{campo::FECHA_EMISION, string("2025-01-15T08:00:00-06:00")},
                    {campo::NUMERO_CERTIFICACION, "CERT-" + numero},
                    {campo::TIPO_FACTURA, tipo},
                    {campo::SERIE, string("0A1")},
                    {campo::NUMERO, numero},
                    {campo::NIT_EMISOR, string("000123")},
                    {campo::NOMBRE_EMISOR, string("PROVEEDOR SA")},
                    {campo::NIT_RECEPTOR, string("0099")},
                    {campo::NOMBRE_RECEPTOR, string("COMPRADOR SA")},
                    {campo::TOTAL, total},
                    {campo::IVA, iva}});
}

// Copies the shared fields of doc first, key included, so that the item can be matched to its
// document. The type and total are set afterwards and therefore replace whatever the copy brought.
comun::Registro item_de(const comun::Registro& doc, string tipo, double total) {
  return prueba::item_de(doc, {{campo::TIPO, tipo}, {campo::TOTAL, total}});
}

// The spaces around the name, the NIT and the regime are deliberate input: the books are expected
// to keep those of the name and trim the other two.
comun::ClienteForm cliente() {
  return {" Empresa Ejemplo, S.A. ", "EJEMPLO", " 1234567K ", "", "  Pequeño Contribuyente "};
}

// Joins a column and a one-based row as openpyxl names them: ref("H", 11) gives "H11".
string ref(const string& col, int fila) { return col + std::to_string(fila); }

class LibrosExcel : public prueba::ConCarpetaTemporal {
 protected:
  // Writes one book with folio 7 and reads it back. A second call in the same test writes to the
  // same path and replaces the first book. A failed write is reported with EXPECT because
  // GoogleTest's ASSERT macros need a function that returns void, so the read is still attempted.
  LibroLeido generar(comun::Operacion clase, const std::vector<comun::Registro>& datos,
                     const std::vector<comun::Registro>& items, comun::ClienteForm c = cliente()) {
    ruta_ = carpeta_ / "libro.xlsx";
    // Both generators must keep the same signature, since this expression needs one function
    // pointer type for its two branches.
    auto f = clase == comun::Operacion::compras ? generar_libro_compras_excel : generar_libro_ventas_excel;
    comun::Resultado r = f(c, "Enero", "2025", 7, datos, items, comun::ruta_fija(ruta_));
    EXPECT_TRUE(r.ok) << r.mensaje;
    return prueba::leer_con_openpyxl(ruta_);
  }

  // Path of the last book written by generar, for tests that open it again with leer_primera_hoja.
  fs::path ruta_;
};

// Fixes the whole layout of the purchase book with one document: header in rows 2 to 6, table
// headings in 8 and 9, data in 10, totals in 11, signatures in 15 and summary from 18 to 48. A
// change in the number of header rows shifts almost every reference here.
TEST_F(LibrosExcel, ComprasConUnDocumento) {
  comun::Registro doc = factura("000123", "FACT", 1120, 120);
  LibroLeido l = generar(comun::Operacion::compras, {doc}, {item_de(doc, "Bien", 800), item_de(doc, "Servicio", 320)});
  EXPECT_EQ(l.datos["hojas"], json::array({"Libro Compras"}));
  // Encabezado del libro.
  EXPECT_EQ(l.valor("B2"), "Nombre o Razón Social:");
  EXPECT_TRUE(l.celda("B2")["b"]);
  // The name keeps its surrounding spaces, while the regime in H2 and the NIT in N2 come out
  // trimmed.
  EXPECT_EQ(l.valor("D2"), " Empresa Ejemplo, S.A. ");
  EXPECT_FALSE(l.celda("D2")["b"]);
  EXPECT_TRUE(l.combinado("H2:L2"));
  EXPECT_EQ(l.valor("H2"), "Pequeño Contribuyente");
  EXPECT_TRUE(l.celda("H2")["b"]);
  EXPECT_EQ(l.celda("H2")["h"], "right");
  EXPECT_EQ(l.celda("H2")["va"], "center");
  EXPECT_EQ(l.valor("M2"), "NIT:");
  EXPECT_EQ(l.celda("M2")["h"], "right");
  EXPECT_EQ(l.valor("N2"), "1234567K");
  EXPECT_EQ(l.celda("N2")["h"], "left");
  EXPECT_EQ(l.celda("N2")["va"], "center");
  EXPECT_TRUE(l.combinado("E4:J4"));
  EXPECT_EQ(l.valor("E4"), "LIBRO DE COMPRAS Y SERVICIOS");
  EXPECT_EQ(l.celda("E4")["sz"], 14);
  EXPECT_TRUE(l.celda("E4")["b"]);
  EXPECT_EQ(l.celda("E4")["h"], "center");
  EXPECT_EQ(l.valor("B6"), "Mes:");
  EXPECT_EQ(l.valor("C6"), "Enero");
  EXPECT_EQ(l.valor("E6"), "Año:");
  EXPECT_EQ(l.valor("F6"), "2025");
  // The year is stored as text, unlike the folio in N6, which is a number.
  EXPECT_EQ(l.celda("F6")["t"], "s");
  EXPECT_EQ(l.valor("M6"), "FOLIO");
  EXPECT_TRUE(l.celda("M6")["b"]);
  EXPECT_EQ(l.valor("N6"), 7);
  EXPECT_EQ(l.celda("N6")["h"], "center");
  // Encabezado de la tabla.
  struct Texto {
    const char* celda;
    const char* texto;
  };
  // Headings that span both rows, such as B8, and group titles, such as C8, sit in the first cell
  // of their merged range. The group's subheadings go in row 9.
  for (const Texto& t :
       {Texto{"B8", "Fecha"}, Texto{"C8", "DOCUMENTOS"}, Texto{"C9", "Tipo de FEL"}, Texto{"D9", "Número"},
        Texto{"E9", "Serie"}, Texto{"F8", "PROVEEDORES"}, Texto{"F9", "Nit"}, Texto{"G9", "Nombre"},
        Texto{"H8", "Compras Exentas"}, Texto{"I8", "COMPRAS LOCALES"}, Texto{"I9", "Bienes"}, Texto{"J9", "Servicios"},
        Texto{"K8", "IMPORTACIONES"}, Texto{"K9", "Bienes"}, Texto{"L9", "Servicios"},
        Texto{"M8", "IVA CREDITO\nFISCAL"}, Texto{"N8", "TOTALES"}}) {
    json c = l.celda(t.celda);
    EXPECT_EQ(c["v"], t.texto) << t.celda;
    EXPECT_TRUE(c["b"]) << t.celda;
    EXPECT_TRUE(c["wrap"]) << t.celda;
    EXPECT_EQ(c["h"], "center") << t.celda;
    EXPECT_EQ(c["va"], "center") << t.celda;
  }
  for (const char* r : {"B8:B9", "C8:E8", "F8:G8", "H8:H9", "I8:J8", "K8:L8", "M8:M9", "N8:N9"})
    EXPECT_TRUE(l.combinado(r)) << r;
  // (openpyxl no conserva el estilo de las celdas cubiertas por una combinación: se miran las demás)
  for (const char* c : {"B8", "E9", "N8", "I8", "L9"}) {
    EXPECT_EQ(l.celda(c)["top"], MEDIO) << c;
    EXPECT_EQ(l.celda(c)["bottom"], MEDIO) << c;
    EXPECT_EQ(l.celda(c)["left"], FINO) << c;
    EXPECT_EQ(l.celda(c)["right"], FINO) << c;
  }
  // Fila 10: los 13 campos.
  EXPECT_EQ(l.valor("B10"), "15/01/2025");
  EXPECT_EQ(l.valor("C10"), "FACT");
  EXPECT_EQ(l.valor("D10"), "000123");
  // The document number must be a text cell: as a number, 000123 would turn into 123.
  EXPECT_EQ(l.celda("D10")["t"], "s");
  EXPECT_EQ(l.valor("E10"), "0A1");
  EXPECT_EQ(l.valor("F10"), "000123");
  EXPECT_EQ(l.valor("G10"), "PROVEEDOR SA");
  EXPECT_EQ(l.valor("H10"), 0);
  // The two items add up to the document total, and the base of 1000 is split between them: 800 /
  // 1.12 = 714.2857 for goods and 320 / 1.12 = 285.7143 for services. With the 120 of tax, the row
  // adds up to 1120.
  EXPECT_NEAR(l.valor("I10").get<double>(), 714.2857142857143, 1e-9);
  EXPECT_NEAR(l.valor("J10").get<double>(), 285.7142857142857, 1e-9);
  EXPECT_EQ(l.valor("K10"), 0);
  EXPECT_EQ(l.valor("L10"), 0);
  EXPECT_EQ(l.valor("M10"), 120);
  EXPECT_EQ(l.valor("N10"), 1120);
  EXPECT_EQ(l.celda("B10")["h"], "center");
  EXPECT_EQ(l.celda("B10")["va"], "center");
  EXPECT_EQ(l.celda("G10")["h"], "left");
  EXPECT_EQ(l.celda("G10")["va"], "center");
  EXPECT_EQ(l.celda("B10")["fmt"], "General");
  EXPECT_EQ(l.celda("H10")["fmt"], "#,##0.00");
  EXPECT_FALSE(l.celda("H10")["b"]);
  for (const char* c : {"B10", "N10", "B11", "G11", "N11"})
    for (const char* lado : {"top", "bottom", "left", "right"}) EXPECT_EQ(l.celda(c)[lado], FINO) << c << lado;
  // Totales en la fila 11.
  EXPECT_EQ(l.valor("C11"), 1);
  EXPECT_TRUE(l.celda("C11")["b"]);
  EXPECT_EQ(l.celda("C11")["h"], "center");
  for (const char* col : {"H", "I", "J", "K", "L", "M", "N"}) {
    // With a single document the range starts and ends in row 10. The formula is still written as
    // a range, so its form does not depend on the number of rows.
    EXPECT_EQ(l.valor(ref(col, 11)), "=SUM(" + string(col) + "10:" + col + "10)");
    EXPECT_TRUE(l.celda(ref(col, 11))["b"]);
    EXPECT_EQ(l.celda(ref(col, 11))["fmt"], "#,##0.00");
    EXPECT_EQ(l.celda(ref(col, 11))["h"], nullptr);
  }
  EXPECT_EQ(l.celda("G11")["h"], nullptr);
  // Firmas en la fila 15 y resumen de la 18 a la 48.
  EXPECT_TRUE(l.combinado("C15:E15"));
  EXPECT_TRUE(l.combinado("K15:M15"));
  EXPECT_EQ(l.valor("C15"), "Firma y Sello");
  EXPECT_EQ(l.valor("K15"), "Firma y Sello");
  EXPECT_TRUE(l.celda("K15")["b"]);
  EXPECT_EQ(l.celda("K15")["h"], "center");
  EXPECT_EQ(l.celda("C15")["top"], nullptr);
  EXPECT_EQ(l.valor("C18"), "RESUMEN");
  EXPECT_TRUE(l.combinado("C18:F18"));
  EXPECT_EQ(l.valor("C30"), "Suma de Bienes");
  EXPECT_EQ(l.valor("C48"), "TOTALES");
  EXPECT_EQ(l.valor("D48"), 1);
  // Nothing, not even a styled cell, may appear below the last line of the summary.
  EXPECT_EQ(l.datos["max_fila"], 48);
  // Anchos: B-F 14, G 24, H 16, I-N 14 (libxlsxwriter guarda el ancho con su relleno).
  const json& anchos = l.datos["anchos"];
  // Returns 0 for a column with no stored width, so the comparison fails with a readable message
  // instead of indexing a key that a const json does not have.
  auto ancho = [&](const char* col) { return anchos.contains(col) ? anchos[col].get<double>() : 0.0; };
  for (const char* col : {"B", "C", "F", "I", "N"}) EXPECT_NEAR(ancho(col), 14.71, 0.01) << col;
  EXPECT_NEAR(ancho("G"), 24.71, 0.01);
  EXPECT_NEAR(ancho("H"), 16.71, 0.01);
  EXPECT_FALSE(anchos.contains("A"));
  EXPECT_FALSE(anchos.contains("O"));

  // Nuestro lector ve los mismos valores y el resultado guardado de las fórmulas.
  lectura_excel::HojaLeida propia = lectura_excel::leer_primera_hoja(ruta_);
  EXPECT_EQ(propia.nombre, "Libro Compras");
  // filas counts rows and columns from zero, so filas[9][3] is cell D10 and filas[10][13] is N11.
  // The latter shows the stored result of the formula, not its text.
  EXPECT_EQ(propia.filas[9][3], "000123");
  EXPECT_EQ(propia.filas[10][13], "1120");
  EXPECT_EQ(lectura_excel::formula_en(propia, 10, 7), "=SUM(H10:H10)");
}

TEST_F(LibrosExcel, VentasConUnDocumento) {
  // The total of 1135 is 1000 of base, 120 of IVA and 15 of press stamp. The book shows 1000 in
  // I10 and 120 in L10, so the visible parts add up to 15 less than M10.
  comun::Registro doc = factura("5", "FACT", 1135, 120);
  doc.poner(campo::TIMBRE_PRENSA, 15.0);  // no tiene columna: solo está en el total
  LibroLeido l = generar(comun::Operacion::ventas, {doc}, {item_de(doc, "Servicio", 1120)});
  EXPECT_EQ(l.datos["hojas"], json::array({"Libro Ventas"}));
  EXPECT_TRUE(l.combinado("H2:K2"));
  EXPECT_EQ(l.valor("L2"), "NIT:");
  EXPECT_EQ(l.valor("M2"), "1234567K");
  EXPECT_EQ(l.valor("E4"), "LIBRO DE VENTAS Y SERVICIOS");
  EXPECT_EQ(l.valor("L6"), "FOLIO");
  EXPECT_EQ(l.valor("M6"), 7);
  // The sales table has no column for exempt amounts: local sales start at H, exports take J and
  // K, and the table ends at M, one column before the purchase one. The right-hand signature moves
  // with it, from K15 to J15.
  for (const char* r : {"B8:B9", "C8:E8", "F8:G8", "H8:I8", "J8:K8", "L8:L9", "M8:M9"})
    EXPECT_TRUE(l.combinado(r)) << r;
  EXPECT_EQ(l.valor("F8"), "CLIENTES");
  EXPECT_EQ(l.valor("H8"), "VENTAS LOCALES");
  EXPECT_EQ(l.valor("J8"), "EXPORTACION");
  EXPECT_EQ(l.valor("L8"), "IVA DEBITO\nFISCAL");
  EXPECT_EQ(l.valor("M8"), "TOTALES");
  // Column N must have neither text nor border, which would show up if the purchase layout were
  // reused for sales.
  EXPECT_FALSE(l.tiene_valor("N8"));
  EXPECT_EQ(l.celda("N8")["top"], nullptr);
  EXPECT_EQ(l.valor("F10"), "0099");
  EXPECT_EQ(l.valor("G10"), "COMPRADOR SA");
  EXPECT_EQ(l.valor("H10"), 0);
  EXPECT_EQ(l.valor("I10"), 1000);
  EXPECT_EQ(l.valor("L10"), 120);
  EXPECT_EQ(l.valor("M10"), 1135);
  EXPECT_FALSE(l.tiene_valor("N10"));
  EXPECT_EQ(l.valor("M11"), "=SUM(M10:M10)");
  EXPECT_FALSE(l.tiene_valor("N11"));
  EXPECT_TRUE(l.combinado("C15:E15"));
  EXPECT_TRUE(l.combinado("J15:L15"));
  EXPECT_EQ(l.valor("C18"), "RESUMEN");
  EXPECT_EQ(l.valor("C48"), "TOTALES");
  const json& anchos = l.datos["anchos"];
  EXPECT_NEAR(anchos["H"].get<double>(), 14.71, 0.01);
  EXPECT_NEAR(anchos["M"].get<double>(), 14.71, 0.01);
  EXPECT_FALSE(anchos.contains("N"));
}

TEST_F(LibrosExcel, VentasEncabezadoYTablaConSusFormatos) {
  comun::Registro doc = factura("5", "FACT", 1120, 120);
  LibroLeido l = generar(comun::Operacion::ventas, {doc}, {item_de(doc, "Bien", 1120)});
  // A null h or va means that openpyxl reports no alignment for that cell, which is not the same
  // as an explicit left or bottom alignment.
  struct Formato {
    const char* celda;
    bool negrita;
    const char* h;
    const char* va;
  };
  for (const Formato& f : {Formato{"B2", true, nullptr, nullptr}, Formato{"D2", false, nullptr, nullptr},
                           Formato{"H2", true, "right", "center"}, Formato{"L2", true, "right", "center"},
                           Formato{"M2", false, "left", "center"}, Formato{"E4", true, "center", nullptr},
                           Formato{"B6", true, nullptr, nullptr}, Formato{"C6", false, nullptr, nullptr},
                           Formato{"E6", true, nullptr, nullptr}, Formato{"F6", false, nullptr, nullptr},
                           Formato{"L6", true, "right", "center"}, Formato{"M6", false, "center", "center"},
                           Formato{"C11", true, "center", nullptr}, Formato{"M11", true, nullptr, nullptr},
                           Formato{"J15", true, "center", nullptr}}) {
    json c = l.celda(f.celda);
    EXPECT_EQ(c["b"], f.negrita) << f.celda;
    // The null pointer is turned into a json null before comparing; building json from a null
    // const char* would not give that value.
    EXPECT_EQ(c["h"], f.h ? json(f.h) : json(nullptr)) << f.celda;
    EXPECT_EQ(c["va"], f.va ? json(f.va) : json(nullptr)) << f.celda;
  }
  EXPECT_EQ(l.celda("E4")["sz"], 14);
  EXPECT_EQ(l.valor("M6"), 7);
  // Encabezado de la tabla (B8 a M9): negrita, centrado y ajustado, bordes medios arriba y abajo.
  for (const char* c :
       {"B8", "C8", "F8", "H8", "J8", "L8", "M8", "C9", "D9", "E9", "F9", "G9", "H9", "I9", "J9", "K9"}) {
    json e = l.celda(c);
    EXPECT_TRUE(e["b"]) << c;
    EXPECT_TRUE(e["wrap"]) << c;
    EXPECT_EQ(e["h"], "center") << c;
    EXPECT_EQ(e["va"], "center") << c;
    EXPECT_EQ(e["top"], MEDIO) << c;
    EXPECT_EQ(e["bottom"], MEDIO) << c;
    EXPECT_EQ(e["left"], FINO) << c;
    EXPECT_EQ(e["right"], FINO) << c;
  }
  // Datos y totales: bordes finos de B a M, importes con formato de H a M, G a la izquierda.
  for (const char* c : {"B10", "G10", "H10", "M10", "B11", "H11", "M11"})
    for (const char* lado : {"top", "bottom", "left", "right"}) EXPECT_EQ(l.celda(c)[lado], FINO) << c << lado;
  for (const char* c : {"H10", "L10", "M10", "H11", "M11"}) EXPECT_EQ(l.celda(c)["fmt"], "#,##0.00") << c;
  for (const char* c : {"B10", "F10", "G10", "C11"}) EXPECT_EQ(l.celda(c)["fmt"], "General") << c;
  EXPECT_EQ(l.celda("G10")["h"], "left");
  EXPECT_EQ(l.celda("F10")["h"], "center");
  EXPECT_EQ(l.celda("N10")["left"], nullptr);
}

TEST_F(LibrosExcel, VariosDocumentosNotasYExportaciones) {
  comun::Registro a = factura("000123", "FACT", 1120, 120);
  // The earlier date puts this invoice in row 10. The other two share a date and keep the order in
  // which they were passed: the credit note in row 11 and the export in row 12.
  a.poner(campo::FECHA_EMISION, string("2025-01-14T08:00:00-06:00"));  // el libro va en orden de fecha
  comun::Registro nota = factura("2", "NCRE", 112, 12);
  // With no IVA the whole 300 is base, so the export column is expected to show the full amount.
  comun::Registro exportada = factura("3", "FACT", 300, 0);
  exportada.poner(campo::EXPORTACION, string("Si"));
  std::vector<comun::Registro> items = {item_de(a, "Bien", 1120), item_de(nota, "Bien", 112),
                                        item_de(exportada, "Bien", 300)};
  LibroLeido v = generar(comun::Operacion::ventas, {a, nota, exportada}, items);
  EXPECT_EQ(v.valor("D10"), "000123");
  // The note's figures are positive in its record and negative in the book: 112 - 12 = 100 of
  // base, written as -100, with -12 of IVA and -112 of total.
  EXPECT_EQ(v.valor("H11"), -100);
  EXPECT_EQ(v.valor("L11"), -12);
  EXPECT_EQ(v.valor("M11"), -112);
  // The export leaves local goods at zero and appears under J instead, so the amount is not
  // counted twice.
  EXPECT_EQ(v.valor("H12"), 0);
  EXPECT_EQ(v.valor("J12"), 300);
  EXPECT_EQ(v.valor("H13"), "=SUM(H10:H12)");
  // With three documents the total row is 13. Signatures stay four rows below it and the summary
  // title seven rows below, the same distances as with one document.
  EXPECT_EQ(v.valor("C13"), 3);
  EXPECT_EQ(v.valor("C17"), "Firma y Sello");
  EXPECT_EQ(v.valor("C20"), "RESUMEN");
  EXPECT_EQ(v.valor("E23"), -112);  // el resumen niega la nota por su cuenta

  LibroLeido c = generar(comun::Operacion::compras, {a, nota, exportada}, items);
  // H holds exempt purchases in this book, so the credit note shows up in I, the column for local
  // goods.
  EXPECT_EQ(c.valor("H11"), 0);
  EXPECT_EQ(c.valor("I11"), -100);
  EXPECT_EQ(c.valor("K11"), 0);
  EXPECT_EQ(c.valor("K12"), 0);  // en compras la exportación no se mira
  EXPECT_EQ(c.valor("N13"), "=SUM(N10:N12)");
  EXPECT_EQ(c.valor("K13"), "=SUM(K10:K12)");
  // ruta_ now points to the purchase book, because the second call to generar replaced the sales
  // one.
  lectura_excel::HojaLeida propia = lectura_excel::leer_primera_hoja(ruta_);
  EXPECT_EQ(propia.filas[12][13], "1308");  // resultado guardado: 1120 - 112 + 300
}

// Un total finito pero absurdo (1e308) queda como el número que es en su celda
// numérica: el libro es válido y la hoja de cálculo lo muestra a su modo. Dos que
// juntos pasan del mayor número representable no tienen suma que guardar: error
// que nombra la columna, y no se escribe nada.
TEST_F(LibrosExcel, UnImporteAbsurdoSeGuardaYUnaSumaQueDesbordaEsUnError) {
  // The largest double is about 1.8e308, so a single 1e308 fits, but two of them would add up to
  // 2e308 and become infinity.
  LibroLeido l = generar(comun::Operacion::compras, {factura("1", "FACT", 1e308, 0)}, {});
  EXPECT_EQ(l.valor("N10"), 1e308);
  EXPECT_EQ(l.celda("N10")["fmt"], "#,##0.00");
  EXPECT_EQ(l.valor("N11"), "=SUM(N10:N10)");

  for (auto f : {generar_libro_compras_excel, generar_libro_ventas_excel}) {
    const fs::path ruta = carpeta_ / "desborda.xlsx";
    const comun::Resultado r =
        f(cliente(), "Enero", "2025", 1, {factura("1", "FACT", 1e308, 0), factura("2", "FACT", 1e308, 0)}, {},
          comun::ruta_fija(ruta));
    EXPECT_FALSE(r.ok);
    // Two fragments are checked instead of the full message, since the column name between them is
    // left out of the comparison.
    EXPECT_NE(r.mensaje.find("La suma de «"), string::npos) << r.mensaje;
    EXPECT_NE(r.mensaje.find("pasa del mayor número que se puede representar"), string::npos) << r.mensaje;
    // The failure must leave no file at the chosen path, not even a partial one.
    EXPECT_FALSE(fs::exists(ruta));
  }
}

TEST_F(LibrosExcel, ClienteSinRegimen) {
  comun::ClienteForm c = cliente();
  c.regimen = "";
  LibroLeido l = generar(comun::Operacion::compras, {factura("1", "FACT", 1, 0)}, {}, c);
  // The merged range stays even with an empty regime, so the header keeps its shape and the NIT
  // keeps its cell.
  EXPECT_TRUE(l.combinado("H2:L2"));
  EXPECT_FALSE(l.tiene_valor("H2"));
  EXPECT_EQ(l.valor("N2"), "1234567K");
}

TEST_F(LibrosExcel, SinDocumentosNoHayDialogo) {
  bool preguntado = false;
  // Answers with a usable path, so if the check for an empty list came after the dialog, the flag
  // would be set and a file could appear in the directory.
  auto pedir = [&](const comun::PeticionGuardar&) {
    preguntado = true;
    return std::optional<fs::path>(carpeta_ / "x.xlsx");
  };
  for (auto f : {generar_libro_compras_excel, generar_libro_ventas_excel}) {
    comun::Resultado r = f(cliente(), "Enero", "2025", 1, {}, {}, pedir);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.mensaje, "No hay facturas seleccionadas para generar el libro.");
  }
  EXPECT_FALSE(preguntado);
  EXPECT_TRUE(fs::is_empty(carpeta_));
}

TEST_F(LibrosExcel, DialogoYCancelacion) {
  struct Caso {
    // One pointer type serves both cases because the two generators share a signature.
    decltype(&generar_libro_compras_excel) funcion;
    const char* titulo;
    const char* nombre;
  };
  for (const Caso& c :
       {Caso{generar_libro_compras_excel, "Guardar Libro de Compras como...", "Libro de Compras Marzo 2024.xlsx"},
        Caso{generar_libro_ventas_excel, "Guardar Libro de Ventas como...", "Libro de Ventas Marzo 2024.xlsx"}}) {
    // A new dialog per case keeps the request recorded by the previous one from satisfying the
    // check. It must outlive the call, as the function returned by costura writes to it through
    // this.
    prueba::DialogoCancelado dialogo;
    comun::Resultado r = c.funcion(cliente(), "Marzo", "2024", 0, {factura("1", "FACT", 1, 0)}, {}, dialogo.costura());
    prueba::esperar_cancelado_xlsx(dialogo, r, c.titulo, c.nombre);
  }
  EXPECT_TRUE(fs::is_empty(carpeta_));
}

TEST_F(LibrosExcel, ReemplazaUnLibroAnterior) {
  generar(comun::Operacion::compras, {factura("1", "FACT", 1, 0)}, {});
  LibroLeido l = generar(comun::Operacion::compras, {factura("1", "FACT", 1, 0), factura("2", "FACT", 2, 0)}, {});
  // The count of 2 in row 12 shows that the second book replaced the first; the old one had its
  // totals in row 11.
  EXPECT_EQ(l.valor("C12"), 2);
  // One entry in the directory means that the replacement left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kestrova::reportes

namespace kestrova::reportes {
namespace {

// Una nota de crédito con importes en cero (exento, servicios, descuentos,
// retenciones) los niega: ningún libro guarda por eso un cero negativo.
TEST_F(LibrosExcel, NingunaCeldaGuardaUnCeroNegativo) {
  // Negating 0.0 gives -0.0 in floating point, and a spreadsheet can store that sign. The credit
  // note type triggers the negation, and the zeros set below give it amounts on which it would
  // show.
  comun::Registro nota = factura("5", "NCRE", 112, 12);
  for (comun::Campo c : {campo::DESCUENTOS, campo::RET_IVA, campo::RET_ISR, campo::CANTIDAD}) nota.poner(c, 0.0);
  for (comun::Campo otro : campo::OTROS_IMPUESTOS) nota.poner(otro, 0.0);
  // A second document with zero totals covers the sums and shares computed from a base of zero.
  comun::Registro vacia = factura("6", "NABN", 0, 0);
  std::vector<comun::Registro> items = {item_de(nota, "Bien", 112), item_de(vacia, "Servicio", 0)};
  for (comun::Registro& i : items) i.poner(campo::DESCUENTOS, 0.0);
  const std::vector<comun::Registro> datos = {nota, vacia};
  struct Caso {
    const char* que;
    // The lambdas hide the different parameters of the book and summary generators, leaving the
    // save path as the one argument. They capture local records by reference, so they are valid
    // only inside this test.
    std::function<comun::Resultado(const comun::PedirRutaGuardar&)> escribir;
  };
  const comun::ClienteForm c = cliente();
  const Caso casos[] = {
      {"libro de compras",
       [&](const auto& r) { return generar_libro_compras_excel(c, "Enero", "2025", 1, datos, items, r); }},
      {"libro de ventas",
       [&](const auto& r) { return generar_libro_ventas_excel(c, "Enero", "2025", 1, datos, items, r); }},
      {"resumen por facturas",
       [&](const auto& r) {
         return guardar_excel(datos, {}, items, comun::ModoSalida::clasico, comun::Operacion::compras, r);
       }},
      {"resumen por ítems",
       [&](const auto& r) {
         return guardar_excel(datos, {}, items, comun::ModoSalida::con_detalle, comun::Operacion::compras, r);
       }},
  };
  for (const Caso& caso : casos) {
    // The four cases write to the same path in turn, and each is read before the next replaces it.
    // The ASSERT stops the test on a failed write, so an earlier book is not checked in its place.
    const fs::path ruta = carpeta_ / "libro.xlsx";
    ASSERT_TRUE(caso.escribir(comun::ruta_fija(ruta)).ok) << caso.que;
    const LibroLeido l = prueba::leer_con_openpyxl(ruta);
    EXPECT_EQ(l.datos["ceros_negativos"], json::array()) << caso.que;
  }
}

// Los dos libros se imprimen como el PDF: oficio horizontal, todas las columnas en
// una página de ancho, centradas, con el encabezado de la tabla (filas 8 y 9) en
// cada página y márgenes de media pulgada a los lados y abajo.
TEST_F(LibrosExcel, SeImprimenEnOficioHorizontalAUnaPaginaDeAncho) {
  comun::Registro doc = factura("1", "FACT", 1120, 120);
  for (comun::Operacion clase : {comun::Operacion::compras, comun::Operacion::ventas}) {
    const LibroLeido l = generar(clase, {doc}, {item_de(doc, "Bien", 1120)});
    EXPECT_EQ(l.datos["orientacion"], "landscape");
    // Fit to page is on, one page wide; the zero leaves the number of pages in height open, so a
    // long book is not shrunk onto a single sheet.
    EXPECT_EQ(l.datos["ajuste"], json::array({true, 1, 0}));
    const json& i = l.datos["impresion"];
    EXPECT_EQ(i["papel"], 5);  // oficio
    EXPECT_EQ(i["filas_repetidas"], "$8:$9");
    // The top margin is the exception, at 0.75 inches.
    EXPECT_EQ(i["margenes"], json({{"izquierdo", 0.5}, {"derecho", 0.5}, {"superior", 0.75}, {"inferior", 0.5}}));
    EXPECT_TRUE(i["centrado_horizontal"]);
    // Unlike the month-end index, which freezes its headings, these books have no frozen panes,
    // and no filter either.
    EXPECT_EQ(i["filtro"], nullptr);
    EXPECT_EQ(l.datos["fijas"], nullptr);
  }
}

}  // namespace
}  // namespace kestrova::reportes
