/*
 * Exports documents, errors and items to a real .xlsx through guardar_excel, reads it back with
 * openpyxl and checks values, styles and layout cell by cell. Most tests build records with
 * factura and item_de and pass them to LibroResumen::exportar, which writes into the fixture's
 * temporary folder; those about failures or the save dialog call guardar_excel directly. The
 * expected rows follow from the amount of data: headers in row 1, data from row 2, then a totals
 * row if there is data, and the RESUMEN block three rows below.
 */
#include "reportes/resumen_excel.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <limits>
#include <string>

#include "comun/campos.h"
#include "comun/numeros.h"
#include "comun/texto.h"
#include "dialogo_prueba.h"
#include "fabrica.h"
#include "libro_openpyxl.h"

namespace kestrova::reportes {
namespace {

namespace campo = comun::campo;
namespace fs = std::filesystem;
using nlohmann::json;
using prueba::documento;
using prueba::item;
using prueba::LibroLeido;
using std::string;
using std::string_view;

using prueba::FINO;
using prueba::MEDIO;

// The number makes both the certification and the document number unique: 3 gives "CERT-3" and
// "0003", while 14 gives "00014", since the zeros are a fixed prefix and not padding. Those zeros
// and the ones in the NIT let the tests see whether text was turned into a number.
comun::Registro factura(int numero, string tipo, double total, double iva) {
  return documento({{campo::FECHA_EMISION, string("2025-01-15T08:00:00-06:00")},
                    {campo::NUMERO_CERTIFICACION, "CERT-" + std::to_string(numero)},
                    {campo::TIPO_FACTURA, tipo},
                    {campo::SERIE, string("SERIE1")},
                    {campo::NUMERO, string("000") + std::to_string(numero)},
                    {campo::EXPORTACION, string("No")},
                    {campo::NIT_EMISOR, string("0001234")},
                    {campo::NOMBRE_EMISOR, string("PROVEEDOR SA")},
                    {campo::CANTIDAD, 2.0},
                    {campo::DESCRIPCION, string("Papel")},
                    {campo::MONEDA, string("GTQ")},
                    {campo::TIPO, string("Bien")},
                    {campo::ESTADO, string("Vigente")},
                    {campo::DESCUENTOS, 0.0},
                    {campo::TOTAL, total},
                    {campo::IVA, iva},
                    {campo::RET_IVA, 0.0},
                    {campo::RET_ISR, 0.0}});
}

// The quantity is 1, so the unit price equals the total. The other taxes are set to 0.0 one by one
// so that their cells hold numbers instead of staying empty.
comun::Registro item_de(const comun::Registro& doc, double total, double iva) {
  comun::Registro r = prueba::item_de(doc, {{campo::CANTIDAD_PREVIEW, string("1")},
                                            {campo::CANTIDAD, 1.0},
                                            {campo::DESCRIPCION, string("Papel")},
                                            {campo::TIPO, string("Bien")},
                                            {campo::PRECIO_UNITARIO, total},
                                            {campo::TOTAL, total},
                                            {campo::IVA, iva}});
  for (comun::Campo otro : campo::OTROS_IMPUESTOS) r.poner(otro, 0.0);
  return r;
}

class LibroResumen : public prueba::ConCarpetaTemporal {
 protected:
  // The path is fixed, so a second export within one test replaces the first workbook; the
  // LibroLeido already returned is what the test goes on checking. A successful save must also
  // leave the message empty. These are EXPECT checks, so after a failed save the read is still
  // attempted.
  LibroLeido exportar(const std::vector<comun::Registro>& datos, const std::vector<string>& errores,
                      const std::vector<comun::Registro>& items, comun::ModoSalida modo = comun::ModoSalida::clasico) {
    fs::path ruta = carpeta_ / "resumen.xlsx";
    comun::Resultado r = guardar_excel(datos, errores, items, modo, comun::Operacion::ventas, comun::ruta_fija(ruta));
    EXPECT_TRUE(r.ok) << r.mensaje;
    EXPECT_EQ(r.mensaje, "");
    return prueba::leer_con_openpyxl(ruta);
  }
};

TEST_F(LibroResumen, CatorceDocumentosClasico) {
  std::vector<comun::Registro> datos;
  // Document i lands in row i + 1. The last one, 14, is in row 15 with 112 * 14 = 1568, the totals
  // go in row 16, RESUMEN in 16 + 3 = 19 and its last row in 19 + 30 = 49.
  for (int i = 1; i <= 14; ++i) datos.push_back(factura(i, "FACT", 112.0 * i, 12.0 * i));
  LibroLeido l = exportar(datos, {}, {});
  EXPECT_EQ(l.datos["hojas"], json::array({"Result. por Facturas"}));
  // 36 columnas: sin "Precio Unitario".
  EXPECT_EQ(l.valor("A1"), "Fecha y hora de Emisión");
  EXPECT_EQ(l.valor("T1"), "Estado");
  EXPECT_EQ(l.valor("U1"), "Descuentos");
  EXPECT_EQ(l.valor("V1"), "Total");
  EXPECT_EQ(l.valor("X1"), "Ret. IVA");
  EXPECT_EQ(l.valor("AJ1"), "Tarifa Portuaria");
  EXPECT_FALSE(l.tiene_valor("AK1"));
  const json& encabezado = l.celda("H1");
  EXPECT_TRUE(encabezado["b"]);
  EXPECT_EQ(encabezado["h"], "center");
  EXPECT_EQ(encabezado["va"], "top");
  for (const char* lado : {"top", "bottom", "left", "right"}) EXPECT_EQ(encabezado[lado], json({"thin", "FF000000"}));
  // Datos: textos como texto (ceros a la izquierda), números como números, vacíos vacíos.
  EXPECT_EQ(l.valor("E2"), "0001");
  EXPECT_EQ(l.celda("E2")["t"], "s");
  EXPECT_EQ(l.valor("G2"), "0001234");
  EXPECT_EQ(l.valor("V15"), 1568);
  EXPECT_EQ(l.celda("V15")["t"], "n");
  EXPECT_FALSE(l.tiene_valor("I2"));  // dirección vacía
  EXPECT_FALSE(l.celda("V2")["b"]);
  EXPECT_EQ(l.celda("V2")["fmt"], "General");
  EXPECT_EQ(l.celda("V2")["color"], nullptr);
  // Totales en la fila 16.
  EXPECT_EQ(l.valor("V16"), "=SUM(V2:V15)");
  EXPECT_EQ(l.valor("W16"), "=SUM(W2:W15)");
  EXPECT_EQ(l.valor("AJ16"), "=SUM(AJ2:AJ15)");
  // Discounts are not added up, so U16 has neither a formula nor the borders of the totals row,
  // although V16 right beside it has both.
  EXPECT_FALSE(l.tiene_valor("U16"));
  EXPECT_FALSE(l.tiene_valor("AK16"));
  const json& total = l.celda("Z16");
  EXPECT_TRUE(total["b"]);
  EXPECT_EQ(total["fmt"], "#,##0.00");
  EXPECT_EQ(total["top"], json({"thin", "FF000000"}));
  EXPECT_EQ(total["bottom"], json({"thin", "FF000000"}));
  // Totals have lines only above and below; null means that the side has no border.
  EXPECT_EQ(total["left"], nullptr);
  EXPECT_EQ(total["right"], nullptr);
  EXPECT_EQ(l.celda("U16")["top"], nullptr);
  // Resumen tres filas debajo de los totales.
  EXPECT_EQ(l.valor("C19"), "RESUMEN");
  EXPECT_TRUE(l.combinado("C19:F19"));
  EXPECT_EQ(l.valor("C49"), "TOTALES");
  EXPECT_EQ(l.valor("D49"), 14);
}

TEST_F(LibroResumen, TresDocumentosConDosErrores) {
  std::vector<comun::Registro> datos = {factura(1, "FACT", 10, 1), factura(2, "FACT", 20, 2),
                                        factura(3, "FACT", 30, 3)};
  // Data fills rows 2 to 4 and totals row 5. The two errors take rows 6 and 7, exactly the gap
  // before RESUMEN, which stays at 5 + 3 = 8 as it would without errors.
  LibroLeido l = exportar(datos, {"Error en a.xml: dañado", "Error en b.xml: vacío"}, {});
  EXPECT_EQ(l.valor("E4"), "0003");
  EXPECT_EQ(l.valor("V5"), "=SUM(V2:V4)");
  EXPECT_EQ(l.valor("Q6"), "Error en a.xml: dañado");
  EXPECT_EQ(l.valor("Q7"), "Error en b.xml: vacío");
  EXPECT_FALSE(l.tiene_valor("P6"));
  EXPECT_FALSE(l.celda("Q6")["b"]);
  EXPECT_EQ(l.valor("C8"), "RESUMEN");
  EXPECT_EQ(l.valor("C38"), "TOTALES");
}

TEST_F(LibroResumen, SinDocumentosElResumenEmpiezaEnLaFilaCuatro) {
  LibroLeido l = exportar({}, {}, {});
  EXPECT_EQ(l.valor("A1"), "Fecha y hora de Emisión");
  EXPECT_FALSE(l.tiene_valor("V2"));
  EXPECT_EQ(l.celda("V2")["top"], nullptr);  // no hay fila de totales
  // With no data there is no totals row, so the three rows are counted from the headers: 1 + 3 =
  // 4, and TOTALES falls in 4 + 30 = 34, the last row of the sheet.
  EXPECT_EQ(l.valor("C4"), "RESUMEN");
  EXPECT_EQ(l.valor("C34"), "TOTALES");
  EXPECT_EQ(l.valor("D34"), 0);
  EXPECT_EQ(l.datos["max_fila"], 34);
}

TEST_F(LibroResumen, NotasDeCreditoNegativasYEnRojo) {
  // The type is in lower case on purpose: it must still be taken as a credit note.
  comun::Registro nota = factura(1, "ncre", 112, 12);
  nota.poner(campo::RET_IVA, string(" 5 "));  // texto numérico: se vuelve número
  nota.poner(campo::DESCUENTOS, -3.0);  // ya negativo: sigue negativo
  nota.poner(campo::CANTIDAD, string("no aplica"));  // texto no numérico: igual
  comun::Registro normal = factura(2, "FACT", 1120, 120);
  LibroLeido l = exportar({nota, normal}, {}, {item_de(nota, 112, 12), item_de(normal, 1120, 120)});
  EXPECT_EQ(l.valor("V2"), -112);
  EXPECT_EQ(l.valor("W2"), -12);
  EXPECT_EQ(l.valor("X2"), -5);
  EXPECT_EQ(l.celda("X2")["t"], "n");
  EXPECT_EQ(l.valor("U2"), -3);
  EXPECT_EQ(l.valor("P2"), "no aplica");
  EXPECT_EQ(l.valor("D2"), "SERIE1");
  // The whole row turns red, even text cells and I2, which is empty. The colour stops at AJ, the
  // last column, so AK2 must not exist at all.
  for (const char* ref : {"A2", "D2", "I2", "V2", "AJ2"}) {
    EXPECT_EQ(l.celda(ref)["color"], "FFFF0000") << ref;
    EXPECT_FALSE(l.celda(ref)["b"]) << ref;
  }
  EXPECT_FALSE(l.datos["celdas"].contains("AK2"));
  EXPECT_EQ(l.celda("A3")["color"], nullptr);
  EXPECT_EQ(l.valor("V3"), 1120);
  // Los totales netean las notas; el resumen parte de los montos positivos.
  EXPECT_EQ(l.valor("V4"), "=SUM(V2:V3)");
  EXPECT_EQ(l.valor("C7"), "RESUMEN");
  EXPECT_EQ(l.valor("C10"), "Notas de Créditos");
  EXPECT_EQ(l.valor("D10"), 1);
  EXPECT_EQ(l.valor("E10"), -112);
  EXPECT_EQ(l.valor("F10"), -12);
  EXPECT_EQ(l.valor("C19"), "Suma de Bienes");
  // Only the invoice's item counts as goods. The note's item of 112 is left out here because the
  // note is already subtracted on its own line, row 10.
  EXPECT_EQ(l.valor("E19"), 1120);
  EXPECT_EQ(l.valor("D37"), 2);
  // The total is 1120 - 112 = 1008 plus the withholding of 5, which the block takes as positive
  // although cell X2 shows -5. The IVA column is 120 - 12 = 108.
  EXPECT_EQ(l.valor("E37"), 1008 + 5);  // la retención de la nota también suma
  EXPECT_EQ(l.valor("F37"), 108);
}

TEST_F(LibroResumen, UnTipoConBlancosNoEsNotaDeCredito) {
  // El tipo se compara en mayúsculas sin recortar: " NCRE" no es nota de crédito.
  LibroLeido l = exportar({factura(1, " NCRE", 112, 12), factura(2, "nabn ", 50, 6)}, {}, {});
  for (const char* ref : {"V2", "V3"}) EXPECT_GT(l.valor(ref).get<double>(), 0) << ref;
  for (const char* ref : {"A2", "V3"}) EXPECT_EQ(l.celda(ref)["color"], nullptr) << ref;
}

TEST_F(LibroResumen, ConDetalleUnaFilaPorItem) {
  comun::Registro doc = factura(1, "FACT", 300, 36);
  doc.poner(campo::RET_IVA, 4.0);
  comun::Registro nota = factura(2, "NABN", 50, 6);
  // The item is made from the note, and its row comes out negative and red in this mode too, where
  // each row is an item and not a document.
  comun::Registro item_nota = item_de(nota, 50, 6);
  item_nota.poner(campo::CANTIDAD, string());
  item_nota.poner(campo::PRECIO_UNITARIO, string());
  // Three items give rows 2 to 4, so totals are in row 5 and RESUMEN in row 8, even though there
  // are only two documents.
  std::vector<comun::Registro> items = {item_de(doc, 100, 12), item_de(doc, 200, 24), item_nota};
  LibroLeido l = exportar({doc, nota}, {}, items, comun::ModoSalida::con_detalle);
  EXPECT_EQ(l.datos["hojas"], json::array({"Result. por Items"}));
  EXPECT_EQ(l.valor("P1"), "Cantidad");
  EXPECT_EQ(l.valor("U1"), "Precio Unitario");
  EXPECT_EQ(l.valor("W1"), "Total");
  EXPECT_EQ(l.valor("Y1"), "Petroleo");
  // This mode has 35 columns, one fewer than the classic one: it adds the unit price but drops the
  // two withholdings. That is why the document's withholding of 4 can be seen only in the block
  // below.
  EXPECT_EQ(l.valor("AI1"), "Tarifa Portuaria");
  EXPECT_FALSE(l.tiene_valor("AJ1"));
  EXPECT_EQ(l.valor("W2"), 100);
  EXPECT_EQ(l.valor("W3"), 200);
  EXPECT_EQ(l.valor("U3"), 200);
  EXPECT_EQ(l.valor("W4"), -50);
  EXPECT_FALSE(l.tiene_valor("P4"));  // vacío sigue vacío
  EXPECT_FALSE(l.tiene_valor("U4"));
  EXPECT_EQ(l.celda("P4")["color"], "FFFF0000");
  EXPECT_EQ(l.valor("W5"), "=SUM(W2:W4)");
  EXPECT_EQ(l.valor("X5"), "=SUM(X2:X4)");
  EXPECT_FALSE(l.tiene_valor("V5"));
  // El resumen sale de los documentos: la retención del documento aparece.
  EXPECT_EQ(l.valor("C8"), "RESUMEN");
  EXPECT_EQ(l.valor("C25"), "Retenciones IVA");
  EXPECT_EQ(l.valor("E25"), 4);
  EXPECT_EQ(l.valor("D12"), 1);  // una nota de abono
}

// Una nota de crédito con cada importe distinto y positivo, en los dos modos: cada
// columna se niega o no según su modo, y la fila de totales suma justo las suyas.
TEST_F(LibroResumen, ColumnasNegadasYSumadasDeCadaModo) {
  // clang-format off
  const std::vector<comun::Campo> importes = {
      campo::CANTIDAD, campo::PRECIO_UNITARIO, campo::DESCUENTOS, campo::TOTAL, campo::IVA, campo::RET_IVA,
      campo::RET_ISR, campo::PETROLEO, campo::TURISMO_HOSPEDAJE, campo::TURISMO_PASAJE, campo::TIMBRE_PRENSA,
      campo::BOMBEROS, campo::TASA_MUNICIPAL, campo::BEBIDAS_ALCOHOLICAS, campo::TABACO, campo::CEMENTO,
      campo::BEBIDAS_NO_ALCOHOLICAS, campo::TARIFA_PORTUARIA};
  // clang-format on
  const std::vector<comun::Campo> sumados(importes.begin() + 3, importes.end());
  comun::Registro nota = factura(1, "NCRE", 0, 0);
  nota.poner(campo::CODIGO_ESTABLECIMIENTO, string("5"));  // texto de dígitos que no se niega
  comun::Registro item_nota = item_de(nota, 0, 0);
  item_nota.poner(campo::CODIGO_ESTABLECIMIENTO, string("5"));
  // Each amount is 10 plus its position in importes: quantity 10, total 13, port fee 27. With no
  // value repeated, a column that took its amount from another field would fail the check.
  for (std::size_t i = 0; i < importes.size(); ++i) {
    nota.poner(importes[i], 10.0 + static_cast<double>(i));
    item_nota.poner(importes[i], 10.0 + static_cast<double>(i));
  }
  for (comun::ModoSalida modo : {comun::ModoSalida::clasico, comun::ModoSalida::con_detalle}) {
    SCOPED_TRACE(comun::texto_modo_salida(modo));
    const bool detalle = modo == comun::ModoSalida::con_detalle;
    LibroLeido l = exportar({nota}, {}, {item_nota}, modo);
    int vistos = 0;
    // The loop covers the wider mode. With detail there are 35 columns, so the last one has no
    // header and is skipped.
    for (int col = 1; col <= 36; ++col) {
      const string letra = letra_columna(col);
      if (!l.tiene_valor(letra + "1")) continue;
      const string encabezado = l.valor(letra + "1");
      auto es_encabezado = [&](comun::Campo c) { return c.nombre() == encabezado; };
      const auto it = std::find_if(importes.begin(), importes.end(), es_encabezado);
      const bool sumado = std::find_if(sumados.begin(), sumados.end(), es_encabezado) != sumados.end();
      // With a single data row the totals are in row 3 and the formula covers only row 2, such as
      // "=SUM(V2:V2)". Headers outside sumados must have nothing there; this is checked before the
      // text columns are skipped.
      EXPECT_EQ(l.valor(letra + "3"), sumado ? json("=SUM(" + letra + "2:" + letra + "2)") : json(nullptr))
          << encabezado;
      if (it == importes.end()) continue;
      ++vistos;
      // The position of the header in importes gives back the value that was stored, so the
      // expected cell needs no second table: for the total it is -(10 + 3) = -13.
      EXPECT_EQ(l.valor(letra + "2"), -(10.0 + static_cast<double>(it - importes.begin()))) << encabezado;
    }
    // Clásico deja fuera "Precio Unitario"; con detalle, las dos retenciones.
    EXPECT_EQ(vistos, detalle ? 16 : 17);
    EXPECT_EQ(l.valor("J2"), "5");
  }
}

TEST_F(LibroResumen, FormatoDelBloqueResumen) {
  LibroLeido l = exportar({factura(1, "FACT", 1120, 120)}, {}, {});
  // One document in row 2 puts the totals in row 3 and the block in 3 + 3 = 6. Within the block, s
  // + 2 holds the column headers, s + 2 + n is concept line n and s + 30 is TOTALES.
  const int s = 6;
  auto ref = [](const char* col, int fila) { return string(col) + std::to_string(fila); };
  const json& titulo = l.celda(ref("C", s));
  EXPECT_TRUE(titulo["b"]);
  EXPECT_EQ(titulo["h"], "center");
  EXPECT_EQ(titulo["va"], "center");
  EXPECT_EQ(titulo["top"], json({"medium", "FF000000"}));
  EXPECT_EQ(titulo["bottom"], json({"thin", "FF000000"}));
  EXPECT_EQ(l.valor(ref("E", s + 2)), "Totales \ncon IVA");
  EXPECT_FALSE(l.celda(ref("E", s + 2))["wrap"]);
  EXPECT_EQ(l.valor(ref("D", s + 2)), "Documentos");
  EXPECT_TRUE(l.celda(ref("F", s + 2))["b"]);
  // Línea 1: cuenta 0 en formato general; montos con formato de importe.
  EXPECT_EQ(l.valor(ref("D", s + 3)), 0);
  EXPECT_EQ(l.celda(ref("D", s + 3))["fmt"], "General");
  EXPECT_EQ(l.celda(ref("E", s + 3))["fmt"], "#,##0.00");
  EXPECT_FALSE(l.celda(ref("C", s + 3))["b"]);
  // Línea 9 vacía: bordes finos y sin formato numérico.
  EXPECT_FALSE(l.tiene_valor(ref("C", s + 11)));
  EXPECT_EQ(l.celda(ref("E", s + 11))["fmt"], "General");
  EXPECT_EQ(l.celda(ref("E", s + 11))["left"], json({"thin", "FF000000"}));
  // Línea 14 (IDP) sin IVA: celda vacía sin formato.
  EXPECT_EQ(l.valor(ref("C", s + 16)), "IDP Combustibles");
  EXPECT_EQ(l.celda(ref("F", s + 16))["fmt"], "General");
  EXPECT_EQ(l.celda(ref("E", s + 29))["top"], json({"thin", "FF000000"}));
  const json& totales = l.celda(ref("C", s + 30));
  EXPECT_EQ(totales["v"], "TOTALES");
  EXPECT_TRUE(totales["b"]);
  EXPECT_EQ(totales["h"], "center");
  EXPECT_EQ(totales["top"], json({"medium", "FF000000"}));
  EXPECT_EQ(totales["bottom"], json({"medium", "FF000000"}));
  EXPECT_EQ(totales["left"], json({"thin", "FF000000"}));
  EXPECT_TRUE(l.celda(ref("D", s + 30))["b"]);
  EXPECT_EQ(l.celda(ref("D", s + 30))["fmt"], "General");
  EXPECT_EQ(l.celda(ref("E", s + 30))["fmt"], "#,##0.00");
  // The amount is 0 although the invoice is for 1120: no items were passed, and the amounts for
  // goods come from the items.
  EXPECT_EQ(l.valor(ref("E", s + 30)), 0);
  EXPECT_FALSE(l.datos["celdas"].contains(ref("G", s + 30)));
}

// Cada celda de las 31 filas del bloque, columna por columna: bordes, negrita,
// alineación, formato numérico y qué celdas quedan vacías.
TEST_F(LibroResumen, CadaCeldaDelBloqueResumenConSuEstilo) {
  comun::Registro doc = factura(1, "FACT", 1120, 120);
  LibroLeido l = exportar({doc}, {}, {item_de(doc, 1120, 120)});
  const int s = 6;
  const char* columnas[] = {"C", "D", "E", "F"};
  for (int fila = s; fila <= s + 30; ++fila) {
    const int linea = fila - s - 2;  // 1 a 26 en las filas de concepto
    const bool es_linea = linea >= 1 && linea <= 26;
    const bool separadora = linea == 9 || linea == 12;
    for (int c = 0; c < 4; ++c) {
      const string r = columnas[c] + std::to_string(fila);
      if (fila == s && c > 0) continue;  // celdas cubiertas por "RESUMEN": openpyxl no guarda su estilo
      const json& celda = l.celda(r);
      // The medium line is only on the outer top and bottom edges of the block; its sides stay
      // thin.
      EXPECT_EQ(celda["top"], fila == s || fila == s + 30 ? MEDIO : FINO) << r;
      EXPECT_EQ(celda["bottom"], fila == s + 30 ? MEDIO : FINO) << r;
      EXPECT_EQ(celda["left"], FINO) << r;
      EXPECT_EQ(celda["right"], FINO) << r;
      const bool negrita = fila == s || fila == s + 2 || fila == s + 30;
      EXPECT_EQ(celda["b"], negrita) << r;
      // In the TOTALES row only the label in C is centred; the figures next to it keep the default
      // alignment.
      const bool centrada = fila == s || fila == s + 2 || (fila == s + 30 && c == 0);
      EXPECT_EQ(celda["h"], centrada ? json("center") : json(nullptr)) << r;
      EXPECT_EQ(celda["va"], fila == s || fila == s + 2 ? json("center") : json(nullptr)) << r;
      // Outside the concept lines, the headers and TOTALES fill all four columns, while the title
      // has a value only in C, the first cell of its merged range.
      bool con_valor = fila == s + 30 || fila == s + 2 || (fila == s && c == 0);
      if (es_linea) {
        const bool con_documentos = linea <= 8, con_iva = linea <= 8 || linea == 10 || linea == 11 || linea == 13;
        con_valor = c == 0 ? !separadora : c == 1 ? con_documentos : c == 2 ? !separadora : con_iva;
      }
      EXPECT_EQ(l.tiene_valor(r), con_valor) << r;
      // The amount format goes only to cells of E and F that hold a figure. The headers of row s +
      // 2 are text, the counts in D are plain numbers, and an empty cell such as F22 keeps
      // "General".
      const bool monto = c >= 2 && con_valor && (es_linea || fila == s + 30);
      EXPECT_EQ(celda["fmt"], monto ? "#,##0.00" : "General") << r;
    }
  }
  // Nada fuera de las columnas C a F.
  for (int fila = s; fila <= s + 30; ++fila)
    for (const char* col : {"B", "G"})
      EXPECT_FALSE(l.datos["celdas"].contains(col + std::to_string(fila))) << col << fila;
}

TEST_F(LibroResumen, TextosLargosSeCortanAlLimiteDeUnaCelda) {
  string largo;
  for (int i = 0; i < 40000; ++i) largo += "ñ";
  string emojis;
  for (int i = 0; i < 20000; ++i) emojis += "\xF0\x9F\x98\x80";  // fuera del plano básico: 2 unidades
  comun::Registro a = factura(1, "FACT", 1, 0), b = factura(2, "FACT", 1, 0);
  a.poner(campo::DESCRIPCION, largo);
  // The limit is counted in UTF-16 units, where an emoji takes two. The leading "x" lets whole
  // emojis fill it exactly: 1 + 2 * 16383 = 32767. Counted in characters, this text of 20001 would
  // fit and would not be cut.
  b.poner(campo::DESCRIPCION, "x" + emojis);
  LibroLeido l = exportar({a, b}, {}, {});
  string leido = l.valor("Q2");
  // Each "ñ" is one unit but two bytes in UTF-8, so the text that is kept measures twice the limit
  // in bytes.
  EXPECT_EQ(leido, largo.substr(0, 2 * MAX_CARACTERES_CELDA));
  string leido_emojis = l.valor("Q3");
  EXPECT_EQ(leido_emojis.size(), 1 + 4 * 16383u);  // 1 + 2*16383 = 32767 unidades
  EXPECT_EQ(texto_para_celda("corto"), "corto");
}

TEST_F(LibroResumen, NumerosNoFinitosVanComoTexto) {
  // Un "GranTotal" de 1e999 se lee como infinito; la hoja no puede guardarlo como número.
  comun::Registro a = factura(1, "FACT", std::numeric_limits<double>::infinity(), 0);
  a.poner(campo::IVA, std::numeric_limits<double>::quiet_NaN());
  comun::Registro b = factura(2, "FACT", 10, 1);
  LibroLeido l = exportar({a, b}, {}, {});
  EXPECT_EQ(l.valor("V2"), "inf");
  EXPECT_EQ(l.valor("W2"), "nan");
  EXPECT_EQ(l.valor("V3"), 10);
  // The row keeps its formula and the book is saved: a value that was not finite from the start
  // goes in as text and does not set off the overflow error of the next test.
  EXPECT_EQ(l.valor("V4"), "=SUM(V2:V3)");
}

// Un importe finito pero absurdo se guarda como el número que es; una suma que ya
// no es un número finito no tiene resultado que guardar (la hoja mostraría 0 o un
// error): el libro no se genera, con un mensaje que nombra la columna.
TEST_F(LibroResumen, UnImporteAbsurdoSeGuardaYUnaSumaQueDesbordaEsUnError) {
  LibroLeido l = exportar({factura(1, "FACT", 1e308, 0), factura(2, "FACT", 10, 1)}, {}, {});
  EXPECT_EQ(l.valor("V2"), 1e308);
  EXPECT_EQ(l.valor("V4"), "=SUM(V2:V3)");

  const fs::path ruta = carpeta_ / "desborda.xlsx";
  const comun::Resultado r =
      guardar_excel({factura(1, "FACT", 1e308, 0), factura(2, "FACT", 1e308, 0)}, {}, {}, comun::ModoSalida::clasico,
                    comun::Operacion::ventas, comun::ruta_fija(ruta));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.mensaje.find("La suma de «"), string::npos) << r.mensaje;
  EXPECT_NE(r.mensaje.find("pasa del mayor número que se puede representar"), string::npos) << r.mensaje;
  // The error must leave nothing at the destination, not even an empty file.
  EXPECT_FALSE(fs::exists(ruta));
}

TEST_F(LibroResumen, BytesQueNoSonUtf8NoDanUnLibroIlegible) {
  comun::Registro a = factura(1, "FACT", 1, 0);
  a.poner(campo::NOMBRE_EMISOR, string("Jos\xE9 P\xE9rez"));  // Latin-1, no UTF-8
  // The literal is split in two because a hexadecimal escape takes every hex digit that follows:
  // written together, the "f" of "fin" would become part of the escape.
  a.poner(campo::DESCRIPCION, string("control\x01"
                                     "fin"));
  LibroLeido l = exportar({a}, {}, {});
  // Each invalid byte is replaced by one U+FFFD and the valid text around it is kept.
  EXPECT_EQ(l.valor("H2"), "Jos\uFFFD P\uFFFDrez");
  // libxlsxwriter guarda los caracteres de control escapados (_x0001_), que el libro admite.
  string descripcion = l.valor("Q2");
  EXPECT_EQ(descripcion.rfind("control", 0), 0u);
  // Only the two ends are compared, so the test does not depend on how the control character in
  // the middle is read back.
  EXPECT_EQ(descripcion.substr(descripcion.size() - 3), "fin");
}

TEST_F(LibroResumen, PeticionDelDialogoYNombresSugeridos) {
  using comun::ModoSalida;
  using comun::Operacion;
  // An absent operation leaves the suggested name without its "-Compras" or "-Ventas" suffix; the
  // mode decides between "facturas" and "items".
  struct Caso {
    ModoSalida modo;
    std::optional<Operacion> operacion;
    const char* nombre;
  };
  for (const Caso& c : {Caso{ModoSalida::clasico, Operacion::compras, "Resultado por facturas-Compras.xlsx"},
                        Caso{ModoSalida::clasico, Operacion::ventas, "Resultado por facturas-Ventas.xlsx"},
                        Caso{ModoSalida::clasico, std::nullopt, "Resultado por facturas.xlsx"},
                        Caso{ModoSalida::con_detalle, Operacion::ventas, "Resultado por items-Ventas.xlsx"},
                        Caso{ModoSalida::con_detalle, std::nullopt, "Resultado por items.xlsx"}}) {
    // Each case uses a new dialog, so what it recorded belongs to that call alone. Cancelling must
    // not write anything, which the empty folder confirms at the end.
    prueba::DialogoCancelado dialogo;
    comun::Resultado r = guardar_excel({factura(1, "FACT", 1, 0)}, {}, {}, c.modo, c.operacion, dialogo.costura());
    prueba::esperar_cancelado_xlsx(dialogo, r, "Guardar como...", c.nombre);
  }
  EXPECT_TRUE(fs::is_empty(carpeta_));
}

TEST_F(LibroResumen, UnFalloNoDejaArchivoANiNadaAMedias) {
  // Carpeta de destino inexistente.
  comun::Resultado r =
      guardar_excel({}, {}, {}, comun::ModoSalida::clasico, std::nullopt, comun::ruta_fija(carpeta_ / "no" / "x.xlsx"));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.mensaje.find("x.xlsx"), string::npos) << r.mensaje;
  // El destino es una carpeta con contenido: no se puede reemplazar y queda intacta.
  fs::create_directory(carpeta_ / "ocupado.xlsx");
  std::ofstream(carpeta_ / "ocupado.xlsx" / "dentro") << "x";
  r = guardar_excel({}, {}, {}, comun::ModoSalida::clasico, std::nullopt, comun::ruta_fija(carpeta_ / "ocupado.xlsx"));
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.mensaje.empty());
  EXPECT_TRUE(fs::exists(carpeta_ / "ocupado.xlsx" / "dentro"));
  // The listing does not go into subfolders, so the single entry is "ocupado.xlsx". It also proves
  // that the first attempt did not create the folder "no" and that no temporary file was left
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta_), fs::directory_iterator()), 1);
}

TEST_F(LibroResumen, FalloAlEscribirConservaElLibroAnterior) {
  fs::path ruta = carpeta_ / "resumen.xlsx";
  std::ofstream(ruta) << "libro anterior";
  // Two hundred rows make the book too big for the 4096 byte limit set below; a small one might
  // fit and the save would not fail.
  std::vector<comun::Registro> datos(200, factura(1, "FACT", 1, 0));
  // En un proceso hijo con un tope de tamaño de archivo: libxlsxwriter falla al escribir.
  pid_t hijo = fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    // Going over the limit sends SIGXFSZ, which by default kills the process. When it is ignored,
    // the write returns an error instead, and guardar_excel gets the chance to report it.
    signal(SIGXFSZ, SIG_IGN);
    rlimit tope{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &tope);
    comun::Resultado r = guardar_excel(datos, {}, {}, comun::ModoSalida::clasico, std::nullopt, comun::ruta_fija(ruta));
    // The child reports through its exit code, 0 only if the save failed and all three texts are
    // in the message. _exit ends it at once, without destructors or exit handlers, so it does not
    // run the fixture's cleanup or the rest of the tests on the parent's behalf.
    _exit(!r.ok && r.mensaje.find("No se pudo guardar el libro") != string::npos &&
                  r.mensaje.find("resumen.xlsx") != string::npos &&
                  r.mensaje.find("el archivo excede el tamaño permitido") != string::npos
              ? 0
              : 1);
  }
  int estado = 0;
  waitpid(hijo, &estado, 0);
  // WIFEXITED is checked first because the exit code has meaning only if the child ended by itself
  // and was not killed by a signal.
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  std::ifstream leer(ruta);
  string contenido((std::istreambuf_iterator<char>(leer)), std::istreambuf_iterator<char>());
  EXPECT_EQ(contenido, "libro anterior");
  // One entry means that only the earlier book remains, with no partial file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta_), fs::directory_iterator()), 1);
}

TEST(SignoNotaCredito, ToNegative) {
  // A null pointer stands for a field that is absent and gives an empty optional, unlike a blank
  // text, which gives an empty string.
  EXPECT_FALSE(_to_negative(nullptr));
  struct Caso {
    comun::Valor entrada;
    comun::Valor esperado;
  };
  // Numeric text is trimmed and becomes a number, " 12.5 " giving -12.5. Values that are already
  // negative stay as they are, so applying it twice does not turn them positive. "1,000" is not
  // read as a number because of the comma and comes back unchanged.
  for (const Caso& c : {Caso{112.0, -112.0}, Caso{-5.0, -5.0}, Caso{string(" 12.5 "), -12.5},
                        Caso{string("1,000"), string("1,000")}, Caso{string("   "), string()},
                        Caso{string(""), string()}, Caso{string("abc"), string("abc")}, Caso{string("-7"), -7.0}}) {
    std::optional<comun::Valor> r = _to_negative(&c.entrada);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.esperado) << comun::como_texto(c.entrada);
  }
  const comun::Valor cero_positivo = 0.0;
  std::optional<comun::Valor> cero = _to_negative(&cero_positivo);
  // -0.0 and 0.0 compare equal, so EXPECT_EQ could not tell them apart; only the sign bit shows
  // that zero was negated.
  EXPECT_TRUE(std::signbit(std::get<double>(*cero)));
}

// Para leer y para imprimir: cada columna muestra sus encabezados, textos y
// totales enteros (con un tope para los textos largos), la fila de encabezados
// queda fija y con el filtro sobre los datos, y la hoja se imprime horizontal, a
// una página de ancho, con los encabezados en cada página.
TEST_F(LibroResumen, AnchosSegunElContenidoFilaFijaFiltroEImpresion) {
  comun::Registro grande = factura(1, "FACT", 123456789.5, 13227513.16);
  grande.poner(campo::DESCRIPCION, string(300, 'X'));  // un texto larguísimo no ensancha sin límite
  struct Caso {
    comun::ModoSalida modo;
    int filas;
    const char* filtro;
  };
  for (const Caso& c :
       {Caso{comun::ModoSalida::clasico, 2, "A1:AJ3"}, Caso{comun::ModoSalida::con_detalle, 1, "A1:AI2"}}) {
    SCOPED_TRACE(comun::texto_modo_salida(c.modo));
    const bool clasico = c.modo == comun::ModoSalida::clasico;
    const std::vector<comun::Registro> datos = {grande, factura(2, "NCRE", 112, 12)};
    LibroLeido l = exportar(datos, {}, {item_de(grande, 123456789.5, 13227513.16)}, c.modo);
    const json& anchos = l.datos["anchos"];
    // A column without a width of its own counts as 0, so it fails the minimum checks instead of
    // raising an error.
    auto ancho = [&](const string& col) { return anchos.contains(col) ? anchos[col].get<double>() : 0.0; };
    // Cada encabezado cabe en su columna, y ninguna pasa del tope.
    for (int col = 1; col <= (clasico ? 36 : 35); ++col) {
      const string letra = letra_columna(col);
      const string encabezado = l.valor(letra + "1").get<string>();
      // The length is taken in characters and not in UTF-8 bytes; otherwise an accented header
      // such as "Fecha y hora de Emisión" would demand more width than it needs.
      EXPECT_GE(ancho(letra), static_cast<double>(comun::a_utf32(encabezado).size())) << encabezado;
      EXPECT_LE(ancho(letra), 51) << encabezado;
    }
    EXPECT_GE(ancho(clasico ? "V" : "W"), comun::formato_monto(123456789.5).size());  // el total
    // Column E serves two tables: the document numbers above and the amounts of RESUMEN below. Its
    // width has to follow the larger content, here 123456789.5 - 112 once the credit note is
    // subtracted.
    EXPECT_GE(ancho("E"), comun::formato_monto(123456789.5 - 112).size() + 1);  // el total del RESUMEN, sin "###"
    if (clasico) {
      EXPECT_NEAR(ancho("Q"), 50.71, 0.01);  // la descripción de 300 letras, al tope
    }
    EXPECT_EQ(l.datos["fijas"], "A2");
    EXPECT_EQ(l.datos["impresion"]["filtro"], c.filtro);
    EXPECT_EQ(l.datos["orientacion"], "landscape");
    // The sheet is fitted to one page across; the 0 leaves the number of pages down open, so a
    // long list is not shrunk onto a single page.
    EXPECT_EQ(l.datos["ajuste"], json::array({true, 1, 0}));
    EXPECT_EQ(l.datos["impresion"]["filas_repetidas"], "$1:$1");
  }
}

}  // namespace
}  // namespace kestrova::reportes
