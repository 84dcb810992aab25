// Conciliación con la lista de DTE de la SAT: las listas se escriben como .xlsx con los
// encabezados reales y se leen con el lector de verdad; los documentos de la carpeta son
// registros como los que da el lector FEL.

#include "revision/conciliacion.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <fstream>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "documentos_prueba.h"
#include "lista_sat_prueba.h"

namespace kestrova::revision {
namespace {

namespace campo = comun::campo;
using comun::EstadoConciliacion;
using comun::Registro;
using prueba::FilaSat;
using prueba::fila_sat;
using prueba::ListaPrueba;

// The client's own NIT, passed to leer_lista_sat. It equals the receiver that documento_xml
// writes, because in compras a row belongs to the client through «ID del receptor»; a row with
// another receiver is set aside as someone else's.
const std::vector<std::string> CLIENTE = {"1234567K"};

using ListaSatArchivo = prueba::CarpetaLista;

// The defaults agree with an unmodified fila_sat row, as the first case of the table shows, so a
// case states just what it wants to differ. Changing a default here without changing the row would
// turn matching cases into diferencias.
Registro documento_xml(const std::string& autorizacion, double total = 100.0, double iva = 10.71,
                       const std::string& tipo = "FACT", const std::string& estado = "Vigente",
                       const std::string& fecha = "2025-01-08T09:14:27-06:00") {
  return prueba::documento({{campo::FECHA_EMISION, fecha},
                            {campo::NUMERO_CERTIFICACION, autorizacion},
                            {campo::TIPO_FACTURA, tipo},
                            {campo::SERIE, std::string("470592F8")},
                            {campo::NUMERO, std::string("850478422")},
                            {campo::NIT_EMISOR, std::string("4455667")},
                            {campo::NOMBRE_EMISOR, std::string("FERRETERIA LA ESCUADRA, S.A.")},
                            {campo::NIT_RECEPTOR, std::string("1234567K")},
                            {campo::MONEDA, std::string("GTQ")},
                            {campo::ESTADO, estado},
                            {campo::TOTAL, total},
                            {campo::IVA, iva}});
}

// An item is tied to its document by the authorization number. It starts as Vigente even when the
// document is already anulada, which is why the checks in Conciliar expect Vigente for items that
// the list did not annul.
Registro item_de(const std::string& autorizacion) {
  return prueba::item({{campo::NUMERO_CERTIFICACION, autorizacion}, {campo::ESTADO, std::string("Vigente")}});
}

// The row is taken by value, so a shared base such as ANULADA_POR_ESTADO stays intact. A header
// that the row lacks is added instead of rejected, so a misspelt key leaves the original column
// with its old value and the case tests nothing.
FilaSat con(FilaSat fila, std::initializer_list<std::pair<const char*, reportes::Contenido>> cambios) {
  for (const auto& [encabezado, valor] : cambios) fila[encabezado] = valor;
  return fila;
}

// The detail is checked as a substring with find, and find of an empty string gives 0 rather than
// npos; that is how "" accepts whatever detail comes back.
struct Esperado {
  EstadoConciliacion estado;
  std::string autorizacion;
  std::string en_detalle;  // parte del detalle ("" : cualquiera)
};

// The name becomes part of the GoogleTest test name, so it has to be unique in the table and hold
// letters, digits and underscores. With two results, the earlier emission date goes first: in
// lista_de_otro_mes, D1 of 05/12/2024 comes before A1 of 08/01/2025.
struct CasoConciliacion {
  const char* nombre;
  std::vector<FilaSat> filas;
  std::vector<Registro> documentos;
  std::vector<Esperado> esperado;  // en el orden del resultado (por fecha, luego autorización)
};

// WithParamInterface adds the parameter without a second ::testing::Test base, since CarpetaLista
// is already a fixture and supplies the folder and escribir.
class Conciliar : public prueba::CarpetaLista, public ::testing::WithParamInterface<CasoConciliacion> {};

// Runs one row of the table through the whole path: the list is written as a workbook, read back,
// reconciled, and then the result, the changed records and the totals are checked against each
// other.
TEST_P(Conciliar, DaElEstadoDeCadaDocumento) {
  const CasoConciliacion& caso = GetParam();
  ListaPrueba lista;
  lista.filas = caso.filas;
  // conciliar changes the records in place, so it works on a copy and caso.documentos keeps the
  // state from before.
  std::vector<Registro> datos = caso.documentos;
  std::vector<Registro> items;
  // One item per document, in the same order, so that items[k] belongs to datos[k] in the check
  // further down.
  for (const Registro& d : datos) items.push_back(item_de(d.texto(campo::NUMERO_CERTIFICACION)));
  ConciliacionAplicada r = conciliar(datos, items, leer_lista_sat(escribir(lista), comun::Operacion::compras, CLIENTE), comun::Operacion::compras);
  const auto& docs = r.conciliacion.documentos;
  // ASSERT and not EXPECT: the loop indexes caso.esperado with positions of docs, and with
  // different sizes it would read past the end.
  ASSERT_EQ(docs.size(), caso.esperado.size());
  for (std::size_t i = 0; i < docs.size(); ++i) {
    SCOPED_TRACE(comun::linea_documento(docs[i]));
    EXPECT_EQ(docs[i].estado, caso.esperado[i].estado);
    EXPECT_EQ(docs[i].autorizacion, caso.esperado[i].autorizacion);
    EXPECT_NE(docs[i].detalle.find(caso.esperado[i].en_detalle), std::string::npos) << docs[i].detalle;
  }
  // Solo lo que la SAT anuló y en la carpeta estaba vigente cambia, con sus ítems.
  for (std::size_t k = 0; k < datos.size(); ++k) {
    // r.anulados holds positions in datos. If k is there, document and item must both read
    // anulada; if not, the document keeps what it had and its item stays Vigente. For a document
    // annulled in the folder beforehand, both branches expect anulada, so its item is what tells
    // them apart.
    const bool anulado_ahora = std::find(r.anulados.begin(), r.anulados.end(), k) != r.anulados.end();
    const std::string antes = caso.documentos[k].texto(campo::ESTADO);
    EXPECT_EQ(datos[k].texto(campo::ESTADO), anulado_ahora ? "anulada" : antes);
    EXPECT_EQ(items[k].texto(campo::ESTADO), anulado_ahora ? "anulada" : "Vigente");
  }
  // Recounts the documents by hand and compares with the stored totals, going through the states
  // with no documents too, where the count must be 0. Adding the comparison adds 1 when it is
  // true.
  for (EstadoConciliacion e : comun::ESTADOS_CONCILIACION) {
    std::size_t n = 0;
    for (const auto& d : docs) n += d.estado == e;
    EXPECT_EQ(r.conciliacion.cuenta(e).documentos, n) << comun::texto_estado(e);
  }
}

// Annulled through the Estado column and with a date, which the detail repeats as «la SAT lo anuló
// el 15/01/2025». The case with «Marca de anulado» covers the other way in, where there is no date
// to quote.
const FilaSat ANULADA_POR_ESTADO =
    con(fila_sat("A5"), {{"Estado", std::string("Anulado")}, {"Fecha de anulación", std::string("15/01/2025")}});

// Amounts tolerate half a cent: 100.004 against 100.00 and 10.715 against 10.71 match, while
// 100.006 exceeds it by a tenth of a cent and is printed rounded, as 100.01. A credit note matches
// with either sign in the list, -50 or 50, against 50 in the XML. An annulment by the SAT changes
// the folder's document, but one made just in the folder is reported as a difference. Details name
// the fields that differ and leave out the equal ones.
INSTANTIATE_TEST_SUITE_P(
    Casos, Conciliar,
    ::testing::Values(
        CasoConciliacion{"conciliado", {fila_sat("A1")}, {documento_xml("A1")}, {{EstadoConciliacion::conciliado, "A1", ""}}},
        CasoConciliacion{"autorizacion_sin_distinguir_mayusculas_ni_blancos",
                         {fila_sat(" a1 ")},
                         {documento_xml("A1")},
                         {{EstadoConciliacion::conciliado, "A1", ""}}},
        CasoConciliacion{"falta_el_xml", {fila_sat("A2")}, {}, {{EstadoConciliacion::falta_xml, "A2", ""}}},
        CasoConciliacion{"no_esta_en_la_lista_dentro_del_periodo",
                         {fila_sat("A1")},
                         {documento_xml("A1"), documento_xml("B9")},
                         {{EstadoConciliacion::conciliado, "A1", ""},
                          {EstadoConciliacion::no_en_lista, "B9", "dentro del período de la lista (08/01/2025 a 08/01/2025)"}}},
        CasoConciliacion{"lista_de_otro_mes",
                         {con(fila_sat("D1"), {{"Fecha de emisión", std::string("05/12/2024")}})},
                         {documento_xml("A1")},
                         {{EstadoConciliacion::falta_xml, "D1", ""},
                          {EstadoConciliacion::no_en_lista, "A1", "fuera del período de la lista (05/12/2024 a 05/12/2024)"}}},
        CasoConciliacion{"anulado_por_estado",
                         {ANULADA_POR_ESTADO},
                         {documento_xml("A5")},
                         {{EstadoConciliacion::anulado_sat, "A5", "la SAT lo anuló el 15/01/2025"}}},
        CasoConciliacion{"anulado_por_marca_en_cualquier_caja",
                         {con(fila_sat("A6"), {{"Marca de anulado", std::string("SÍ")}})},
                         {documento_xml("A6")},
                         {{EstadoConciliacion::anulado_sat, "A6", "la lista no dice cuándo"}}},
        CasoConciliacion{"anulado_en_la_sat_sin_xml_solo_informa",
                         {ANULADA_POR_ESTADO},
                         {},
                         {{EstadoConciliacion::anulado_sin_xml, "A5", "no hay XML en la carpeta"}}},
        CasoConciliacion{"anulado_en_las_dos",
                         {ANULADA_POR_ESTADO},
                         {documento_xml("A5", 100.0, 10.71, "FACT", "anulada")},
                         {{EstadoConciliacion::conciliado, "A5", "anulado en la carpeta y en la SAT"}}},
        CasoConciliacion{"anulado_en_la_carpeta_y_vigente_en_la_sat",
                         {fila_sat("A7")},
                         {documento_xml("A7", 100.0, 10.71, "FACT", "anulada")},
                         {{EstadoConciliacion::diferencias, "A7", "Estado: XML anulada, SAT Vigente"}}},
        CasoConciliacion{"gran_total_distinto",
                         {fila_sat("A8", 1210.0, 129.64)},
                         {documento_xml("A8", 1120.0, 120.0)},
                         {{EstadoConciliacion::diferencias, "A8",
                           "Gran Total: XML 1,120.00, SAT 1,210.00; IVA: XML 120.00, SAT 129.64"}}},
        CasoConciliacion{"medio_centavo_es_igual",
                         {fila_sat("A9", 100.004, 10.715)},
                         {documento_xml("A9", 100.0, 10.71)},
                         {{EstadoConciliacion::conciliado, "A9", ""}}},
        CasoConciliacion{"mas_de_medio_centavo_difiere",
                         {fila_sat("A9", 100.006)},
                         {documento_xml("A9", 100.0)},
                         {{EstadoConciliacion::diferencias, "A9", "Gran Total: XML 100.00, SAT 100.01"}}},
        CasoConciliacion{"nota_de_credito_negativa_en_la_lista",
                         {con(fila_sat("N1", -50.0, -5.36), {{"Tipo de DTE (nombre)", std::string("Nota de Crédito")}})},
                         {documento_xml("N1", 50.0, 5.36, "NCRE")},
                         {{EstadoConciliacion::conciliado, "N1", ""}}},
        CasoConciliacion{"nota_de_credito_positiva_en_la_lista",
                         {con(fila_sat("N2", 50.0, 5.36), {{"Tipo de DTE (nombre)", std::string("Nota de Crédito")}})},
                         {documento_xml("N2", 50.0, 5.36, "NCRE")},
                         {{EstadoConciliacion::conciliado, "N2", ""}}},
        CasoConciliacion{"tipo_serie_numero_y_moneda_distintos",
                         {con(fila_sat("T1"), {{"Tipo de DTE (nombre)", std::string("Factura Especial")},
                                               {"Serie", std::string("B")},
                                               {"Número del DTE", std::string("7")},
                                               {"Moneda", std::string("USD")}})},
                         {documento_xml("T1")},
                         {{EstadoConciliacion::diferencias, "T1",
                           "Moneda: XML GTQ, SAT USD; Tipo: XML FACT, SAT FESP; Serie: XML 470592F8, SAT B; "
                           "Número: XML 850478422, SAT 7"}}},
        CasoConciliacion{"filas_de_otros_contribuyentes_no_cuentan",
                         {con(fila_sat("O1"), {{"ID del receptor", std::string("99-1")}})},
                         {documento_xml("A1")},
                         {{EstadoConciliacion::no_en_lista, "A1", "la lista no tiene documentos de este contribuyente"}}}),
    [](const auto& info) { return std::string(info.param.nombre); });

// Rows of other taxpayers are counted but give no result and ask for no attention. The total is
// 200 - 50 = 150 on both sides, although the list writes the credit note as a positive 50: the
// sign comes from the document type.
TEST_F(ListaSatArchivo, CuentaLasFilasDeOtrosContribuyentesYSusTotales) {
  ListaPrueba lista;
  lista.filas = {con(fila_sat("O1"), {{"ID del receptor", std::string("99-1")}}),
                 con(fila_sat("O2"), {{"ID del receptor", std::string("88")}}), fila_sat("A1", 200.0),
                 con(fila_sat("N1", 50.0), {{"Tipo de DTE (nombre)", std::string("Nota de Crédito")}})};
  // The 10.71 repeats the default so that the type argument can be reached. Without NCRE the
  // document would be a FACT facing a «Nota de Crédito» row, and N1 would end in diferencias.
  std::vector<Registro> datos = {documento_xml("A1", 200.0), documento_xml("N1", 50.0, 10.71, "NCRE")}, items;
  auto r = conciliar(datos, items, leer_lista_sat(escribir(lista), comun::Operacion::compras, CLIENTE), comun::Operacion::compras);
  EXPECT_EQ(r.conciliacion.filas_otros_contribuyentes, 2u);
  // The wording changes with the number, verb included, so 1 and 2 are both checked.
  EXPECT_EQ(comun::texto_filas_otros(2), "2 filas de la lista son de otros contribuyentes");
  EXPECT_EQ(comun::texto_filas_otros(1), "1 fila de la lista es de otro contribuyente");
  const auto& conciliados = r.conciliacion.cuenta(EstadoConciliacion::conciliado);
  EXPECT_EQ(conciliados.documentos, 2u);
  EXPECT_DOUBLE_EQ(conciliados.por_moneda.at("GTQ").xml, 150.0);  // la nota de crédito resta
  EXPECT_DOUBLE_EQ(conciliados.por_moneda.at("GTQ").sat, 150.0);
  EXPECT_FALSE(r.conciliacion.pide_atencion());
}

// Two routes by which text from a cell reaches the output: X1 through the issuer's name in a
// result line, X2 through the warning that quotes the unreadable date.
TEST_F(ListaSatArchivo, LasLineasNoSePartenConLoQueTraeLaLista) {
  ListaPrueba lista;
  lista.filas = {con(fila_sat("X1"), {{"Nombre completo del emisor", std::string("FALSA\nFalta el XML: \x1b[2J")}}),
                 con(fila_sat("X2"), {{"Fecha de emisión", std::string("a\nb")}})};
  std::vector<Registro> datos, items;
  auto r = conciliar(datos, items, leer_lista_sat(escribir(lista), comun::Operacion::compras, CLIENTE), comun::Operacion::compras);
  // A line break kept from a cell would make its second half look like a separate result, here an
  // invented «Falta el XML», and the escape byte can control a terminal. Neither may survive in
  // the text that is shown.
  for (const std::string& linea : lineas_conciliacion(r.conciliacion)) {
    EXPECT_EQ(linea.find('\n'), std::string::npos) << linea;
    EXPECT_EQ(linea.find('\x1b'), std::string::npos) << linea;
  }
  EXPECT_EQ(lineas_conciliacion(r.conciliacion).size(), 3u);  // el aviso, la fila sin XML y las cuentas
}

// The undo has to restore the exact records, so whole vectors are compared and not just the state
// field.
TEST_F(ListaSatArchivo, DeshacerLasAnulacionesDeUnaListaDejaLoLeido) {
  ListaPrueba lista;
  lista.filas = {ANULADA_POR_ESTADO, fila_sat("A1")};
  // The items are in the opposite order to the documents on purpose: the annulment and its undo
  // must find them by authorization number, since matching by position would touch the wrong one.
  std::vector<Registro> datos = {documento_xml("A1"), documento_xml("A5")}, items = {item_de("A5"), item_de("A1")};
  const auto antes = datos;
  const auto items_antes = items;
  auto r = conciliar(datos, items, leer_lista_sat(escribir(lista), comun::Operacion::compras, CLIENTE), comun::Operacion::compras);
  // The number comes back in lower case although the document has A5, because it is the comparison
  // key. Whoever undoes the annulment must compare in that same form or nothing would be found.
  EXPECT_EQ(r.autorizaciones_anuladas, std::vector<std::string>{"a5"});
  EXPECT_EQ(items[0].texto(campo::ESTADO), "anulada");
  deshacer_anulaciones_de_lista(datos, items, r.autorizaciones_anuladas);
  EXPECT_EQ(datos, antes);
  EXPECT_EQ(items, items_antes);
}

// With ventas the roles turn round: a row is the client's when «NIT del emisor» matches, so V2,
// issued by 1, is counted as another taxpayer's, and the counterpart is taken from the receiver.
TEST_F(ListaSatArchivo, EnVentasElClienteEsElEmisorYLaContraparteElReceptor) {
  ListaPrueba lista;
  lista.filas = {fila_sat("V1"), con(fila_sat("V2"), {{"NIT del emisor", std::string("1")}})};
  // The item list may be empty; reconciling documents does not depend on their having items.
  std::vector<Registro> datos = {documento_xml("V1")}, items;
  auto r = conciliar(datos, items, leer_lista_sat(escribir(lista), comun::Operacion::ventas, {"4455667"}), comun::Operacion::ventas);
  ASSERT_EQ(r.conciliacion.documentos.size(), 1u);
  EXPECT_EQ(r.conciliacion.documentos[0].estado, EstadoConciliacion::conciliado);
  EXPECT_EQ(r.conciliacion.documentos[0].nit_contraparte, "1234567K");
  EXPECT_EQ(r.conciliacion.filas_otros_contribuyentes, 1u);
}

// The header row is found by its content and not by its position, and the columns by name and not
// by order.
TEST_F(ListaSatArchivo, EncabezadosMasAbajoEnOtroOrdenYSinLasColumnasOpcionales) {
  // Una exportación antigua (sin Clasificación emisor, Exportación ni Ubicación temporal),
  // con un título arriba, las columnas en otro orden y sin IVA ni Tipo: solo se compara lo
  // que trae, así que un IVA distinto en la carpeta no cuenta.
  ListaPrueba lista;
  // Three rows go above the table, the last one blank, so the search for the headers must also get
  // past an empty row.
  lista.arriba = {{"Consulta de DTE recibidos"}, {"Del 01/01/2025 al 31/01/2025"}, {}};
  // The spellings vary in case, accents and inner blanks, and must still match the usual names.
  // «Columna nueva» stands for an unknown column, which is ignored instead of causing a rejection.
  lista.encabezados = {"gran  total (moneda original)", "ID DEL RECEPTOR", "Numero de autorizacion", "Serie",
                       "NIT del emisor", "Fecha de emision", "Columna nueva"};
  // The bad date is stored directly under the unaccented header, the one this list writes; under
  // the usual header it would be overwritten or left out of the sheet.
  lista.filas = {fila_sat("A1"), con(fila_sat("A2"), {{"Fecha de emision", std::string("no es fecha")}})};
  // The rows are keyed by the exact header text, so the values must be copied under the altered
  // spellings or those columns would be written empty.
  for (auto& f : lista.filas) {
    f["gran  total (moneda original)"] = f["Gran Total (Moneda Original)"];
    f["ID DEL RECEPTOR"] = f["ID del receptor"];
    f["Numero de autorizacion"] = f["Número de Autorización"];
    // The contains check keeps the bad date already set for A2; copying without it would replace
    // that date with a valid one and the expected warning would disappear.
    if (!f.contains("Fecha de emision")) f["Fecha de emision"] = f["Fecha de emisión"];
  }
  std::vector<Registro> datos = {documento_xml("A1", 100.0, 99.0)}, items;
  auto r = conciliar(datos, items, leer_lista_sat(escribir(lista), comun::Operacion::compras, CLIENTE), comun::Operacion::compras);
  // A single document: the row with the unreadable date gives its warning and takes no further
  // part, so A2 does not appear as a missing XML.
  ASSERT_EQ(r.conciliacion.documentos.size(), 1u);
  EXPECT_EQ(r.conciliacion.documentos[0].estado, EstadoConciliacion::conciliado);
  // La fila 6 de la hoja: tres de título, los encabezados y A1 antes.
  EXPECT_EQ(r.conciliacion.avisos,
            std::vector<std::string>{"Fila 6 de la lista: la «Fecha de emisión» «no es fecha» no es una fecha."});
}

// Tells apart what discards a row from what discards a value. Without a usual total or
// authorization number the row is dropped; an unreadable IVA just leaves that field out of the
// comparison. Rows are numbered as in the sheet, so with the headers in row 1 the first data row
// is 2.
TEST_F(ListaSatArchivo, FilasIlegiblesSonAvisosYLaLecturaSigue) {
  ListaPrueba lista;
  lista.filas = {con(fila_sat("F1"), {{"Gran Total (Moneda Original)", std::string("mil")}}),
                 con(fila_sat(""), {{"Fecha de emisión", std::string("08/01/2025")}}),
                 fila_sat(std::string(2000, '9')),
                 con(fila_sat("F4"), {{"IVA (monto de este impuesto)", std::string("diez")}}),
                 con(fila_sat("F5"), {{"Gran Total (Moneda Original)", std::string("1,120.50")}}),
                 fila_sat("F5")};
  // F5 has 1120.5, the total of row 6. Its repetition in row 7 has the default total, so if the
  // later row won, F5 would come out in diferencias instead of conciliado.
  std::vector<Registro> datos = {documento_xml("F4"), documento_xml("F5", 1120.5)}, items;
  auto r = conciliar(datos, items, leer_lista_sat(escribir(lista), comun::Operacion::compras, CLIENTE), comun::Operacion::compras);
  EXPECT_EQ(r.conciliacion.avisos,
            (std::vector<std::string>{
                "Fila 2 de la lista: el «Gran Total (Moneda Original)» «mil» no es un número.",
                "Fila 3 de la lista: no tiene «Número de Autorización».",
                "Fila 4 de la lista: «Número de Autorización» es demasiado largo (2000 bytes).",
                "Fila 5 de la lista: el «IVA» «diez» no es un número; no se compara.",
                "Fila 7 de la lista: el Número de Autorización «F5» ya está en la fila 6; se toma el de esa fila."}));
  ASSERT_EQ(r.conciliacion.documentos.size(), 2u);
  EXPECT_EQ(r.conciliacion.documentos[0].estado, EstadoConciliacion::conciliado);  // F4, sin comparar el IVA
  EXPECT_EQ(r.conciliacion.documentos[1].estado, EstadoConciliacion::conciliado);  // F5, con comas de miles
}

// These five columns are required; others, such as IVA and the type, may be missing, as the test
// of the reordered headers shows.
TEST_F(ListaSatArchivo, SinUnaColumnaObligatoriaLaListaSeRechazaNombrandola) {
  for (const char* obligatoria : {"Fecha de emisión", "NIT del emisor", "ID del receptor",
                                  "Gran Total (Moneda Original)", "Número de Autorización"}) {
    SCOPED_TRACE(obligatoria);
    ListaPrueba lista;
    // Removing the header is enough to remove the column: the row still holds the value, but the
    // sheet is written from encabezados. The list is created anew for each name, so one column is
    // missing at a time.
    std::erase(lista.encabezados, obligatoria);
    lista.filas = {fila_sat("A1")};
    std::vector<Registro> datos = {documento_xml("A1")}, items;
    try {
      conciliar(datos, items, leer_lista_sat(escribir(lista), comun::Operacion::compras, CLIENTE), comun::Operacion::compras);
      // FAIL returns from the test, so the columns after the one that was accepted are not tried.
      FAIL() << "se esperaba un error";
    } catch (const std::runtime_error& e) {
      // The authorization number has its own message because it is looked for in the first 20 rows
      // to locate the table; without it there is no header row in which to miss another column.
      const std::string esperado = std::string(obligatoria) == "Número de Autorización"
                                       ? "La lista no tiene la columna «Número de Autorización» en sus primeras 20 filas"
                                       : std::string("La lista de la SAT no tiene la columna «") + obligatoria + "».";
      EXPECT_NE(std::string(e.what()).find(esperado), std::string::npos) << e.what();
    }
  }
}

struct CasoFecha {
  const char* texto;
  const char* fecha;  // "" : no es fecha
};

// The forms are ISO, day/month/year and the Excel day number. A time after the date is dropped, as
// is the fraction in 45665.3923. The number 61 gives 1 March 1900 because Excel counts a 29
// February 1900 that did not exist. Dates outside the calendar, such as 29/02/2025, two-digit
// years and trailing text give no date.
TEST(FechaDeLista, LasTresFormas) {
  for (const CasoFecha& c : {CasoFecha{"2025-01-08T09:14:27-06:00", "2025-01-08"}, {"2025-01-08", "2025-01-08"},
                             {"2025-01-08 09:14:27", "2025-01-08"}, {"08/01/2025", "2025-01-08"},
                             {" 8/1/2025 09:14 ", "2025-01-08"}, {"08/01/2025 09:14:27", "2025-01-08"},
                             {"45665", "2025-01-08"}, {"45665.3923", "2025-01-08"}, {"61", "1900-03-01"},
                             {"29/02/2024", "2024-02-29"}, {"29/02/2025", ""}, {"2025-13-01", ""},
                             {"08-01-2025", ""}, {"08/01/25", ""}, {"ayer", ""}, {"", ""}, {"-5", ""},
                             {"2025-01-08x", ""}}) {
    // value_or turns a missing date into "", which is how the table writes it.
    EXPECT_EQ(fecha_de_lista(c.texto).value_or(""), c.fecha) << c.texto;
  }
}

struct CasoMonto {
  const char* texto;
  std::optional<double> monto;  // nullopt: no es un importe
};

// Las comas solo valen como separador de miles; una coma decimal no se lee como otro número.
TEST(MontoDeLista, ComasSoloDeMiles) {
  // After the first comma the digits must come in groups of three and no comma may follow the
  // decimal point. Simply deleting commas would turn "1234,50" into 123450, a hundred times the
  // amount, so it is refused. Parentheses are not read as a negative sign either.
  for (const CasoMonto& c :
       {CasoMonto{"1,234.50", 1234.5}, {"1234.50", 1234.5}, {" 3,019.17 ", 3019.17}, {"-1,000", -1000.0},
        {"12,345,678.9", 12345678.9}, {"621", 621.0}, {"1.234,50", std::nullopt}, {"1,2,3", std::nullopt},
        {"1234,50", std::nullopt}, {",100", std::nullopt}, {"1,00", std::nullopt}, {"1.5,0", std::nullopt},
        {"(100.00)", std::nullopt}, {"", std::nullopt}}) {
    // Compares the optionals exactly, without tolerance: a nullopt equals just another nullopt, so
    // a rejected amount cannot pass for zero.
    EXPECT_EQ(monto_de_lista(c.texto), c.monto) << c.texto;
  }
}

// Tabs and non-breaking spaces count as blanks, and the ending about the tax amount is removed in
// any case, so the long and short names of a tax column become the same key.
TEST(EncabezadoDeLista, SeComparaSinTildesNiCajaNiBlancosNiSufijo) {
  EXPECT_EQ(normalizar_encabezado("  IVA   (monto de este impuesto) "), "iva");
  EXPECT_EQ(normalizar_encabezado("Número\u00a0de\tAutorización"), "numero de autorizacion");
  EXPECT_EQ(normalizar_encabezado("Bebidas no Alcohólicas (Monto de este Impuesto)"), "bebidas no alcoholicas");
  // The type is accepted as a name or as a code and comes out as the code. An unknown one gives
  // nullopt instead of a default type.
  EXPECT_EQ(codigo_tipo_dte("NOTA DE CREDITO"), "NCRE");
  EXPECT_EQ(codigo_tipo_dte("fesp"), "FESP");
  EXPECT_EQ(codigo_tipo_dte("Otra cosa"), std::nullopt);
}

// Listas hostiles: una frase clara y nada cambia en la carpeta.
class ListaHostil : public prueba::CarpetaLista {
 protected:
  // Requires three things of a rejection: a std::runtime_error with the expected phrase, a message
  // of one line, and documents and items left as they were. Another type of exception is not
  // caught here and makes the test fail.
  void esperar_rechazo(const std::filesystem::path& ruta, const std::string& frase) {
    std::vector<Registro> datos = {documento_xml("A1")}, items = {item_de("A1")};
    const auto antes = datos;
    const auto items_antes = items;
    try {
      conciliar(datos, items, leer_lista_sat(ruta, comun::Operacion::compras, CLIENTE), comun::Operacion::compras);
      // ADD_FAILURE goes on, unlike FAIL, so the comparison of the records after the catch is
      // still made when the list was accepted.
      ADD_FAILURE() << "se esperaba un error";
    } catch (const std::runtime_error& e) {
      const std::string texto = e.what();
      EXPECT_NE(texto.find(frase), std::string::npos) << texto;
      EXPECT_EQ(texto.find('\n'), std::string::npos) << texto;
    }
    EXPECT_EQ(datos, antes);
    EXPECT_EQ(items, items_antes);
  }
};

TEST_F(ListaHostil, FormulasEnLaLista) {
  ListaPrueba lista;
  lista.filas = {fila_sat("A1")};
  auto hoja = prueba::hoja_de_lista(lista);
  // Row 2, column 19 is S2, the cell named in the message. The formula carries a stored result of
  // 100, and is rejected all the same: a computed value is not taken as data.
  reportes::celda(hoja, 2, 19).contenido = reportes::Formula{"=100+0", 100.0};
  esperar_rechazo(escribir(hoja), "La lista tiene fórmulas (la primera en S2)");
}

TEST_F(ListaHostil, CeldasCombinadasEnLaTabla) {
  ListaPrueba lista;
  lista.filas = {fila_sat("A1"), fila_sat("A2")};
  auto hoja = prueba::hoja_de_lista(lista);
  // The arguments are first row, first column, last row and last column, so this is A2:A3, the two
  // data rows. A combined cell keeps its value in the first one and would leave the second row
  // without its own.
  reportes::combinar(hoja, 2, 1, 3, 1);
  esperar_rechazo(escribir(hoja), "La lista tiene celdas combinadas (A2:A3)");
}

TEST_F(ListaHostil, UnTituloCombinadoArribaNoEstorba) {
  ListaPrueba lista;
  lista.arriba = {{"Consulta de DTE"}};
  lista.filas = {fila_sat("A1")};
  auto hoja = prueba::hoja_de_lista(lista);
  // Columns 1 to 10 of row 1, above the headers in row 2. This marks the limit of the previous
  // rejection, which concerns combined cells inside the table.
  reportes::combinar(hoja, 1, 1, 1, 10);
  std::vector<Registro> datos = {documento_xml("A1")}, items;
  auto r = conciliar(datos, items, leer_lista_sat(escribir(hoja), comun::Operacion::compras, CLIENTE), comun::Operacion::compras);
  EXPECT_EQ(r.conciliacion.cuenta(EstadoConciliacion::conciliado).documentos, 1u);
}

// The hidden sheet has the full headers, so being hidden is the reason left to reject it. The
// reader must not go on to the visible sheet without saying so.
TEST_F(ListaHostil, PrimeraHojaOculta) {
  const auto ruta = carpeta_ / "oculta.xlsx";
  lxw_workbook* libro = workbook_new(ruta.c_str());
  lxw_worksheet* oculta = workbook_add_worksheet(libro, "Datos");
  lxw_worksheet* visible = workbook_add_worksheet(libro, "Otra");
  for (std::size_t j = 0; j < prueba::ENCABEZADOS_SAT.size(); ++j)
    worksheet_write_string(oculta, 0, static_cast<lxw_col_t>(j), prueba::ENCABEZADOS_SAT[j].c_str(), nullptr);
  // The first sheet is the active one by default and an active sheet cannot be hidden, so another
  // has to be activated before hiding it.
  worksheet_activate(visible);
  worksheet_hide(oculta);
  // Closing is what writes the file and frees the workbook; before this there is nothing on disk
  // to read.
  ASSERT_EQ(workbook_close(libro), LXW_NO_ERROR);
  esperar_rechazo(ruta, "La primera hoja de la lista está oculta");
}

TEST_F(ListaHostil, UnZipQueNoEsUnLibro) {
  // Un .zip de verdad (con una entrada) renombrado a .xlsx.
  const auto ruta = carpeta_ / "lista.xlsx";
  // The length, 108 by this sum, is passed because the data has zero bytes and a string built from
  // the pointer alone would end at the first. The literals are split before a.txt because its "a"
  // is a hexadecimal digit and would be absorbed by the escape in front of it.
  const std::string zip_vacio_con_entrada =
      std::string("PK\x03\x04\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                  "\x05\x00\x00\x00" "a.txt" "PK\x01\x02\x14\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                  "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                  "\x00\x00\x00" "a.txt" "PK\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x33\x00\x00\x00\x23\x00\x00\x00"
                  "\x00\x00",
                  22 + 5 + 8 + 46 + 5 + 22 + 8 - 8);
  std::ofstream(ruta, std::ios::binary) << zip_vacio_con_entrada;
  esperar_rechazo(ruta, "No se pudo leer la lista de la SAT: ");
}

TEST_F(ListaHostil, CsvConUnByteNulo) {
  const auto ruta = carpeta_ / "lista.csv";
  // The zero byte is appended as a char; inside the literal it would cut the text short and the
  // file would have nothing unusual in it.
  std::ofstream(ruta, std::ios::binary) << std::string("Número de Autorización,Fecha de emisión\nA1") + '\0' + ",x\n";
  esperar_rechazo(ruta, "No se pudo leer la lista de la SAT: El archivo CSV no es texto");
}

TEST_F(ListaHostil, UnMillonDeFilas) {
  const auto ruta = carpeta_ / "lista.csv";
  {
    // The inner block closes the stream, so the whole file is on disk before it is read. The
    // required columns are present and the rows are well formed, at 34 bytes each about 34 MB, so
    // the size is what gets it rejected.
    std::ofstream f(ruta, std::ios::binary);
    f << "Fecha de emisión;Número de Autorización;NIT del emisor;ID del receptor;Gran Total (Moneda Original);"
         "Estado\n";
    for (int i = 0; i < 1'000'000; ++i) f << "08/01/2025;X;1;1234567K;1;Vigente\n";
  }
  esperar_rechazo(ruta, "demasiado grande");
}

TEST_F(ListaHostil, OtroTipoDeArchivo) {
  const auto ruta = carpeta_ / "lista.pdf";
  // Name and content both belong to a PDF, so the test holds whichever of the two decides; the
  // message must list the accepted formats.
  std::ofstream(ruta, std::ios::binary) << "%PDF-1.4";
  esperar_rechazo(ruta, "debe ser un libro de Excel (.xlsx o .xls) o un archivo .csv");
}

TEST_F(ListaHostil, SinEncabezados) {
  ListaPrueba lista;
  // Neither header belongs to the SAT list, so the message speaks of the file as a whole instead
  // of naming one missing column.
  lista.encabezados = {"Cliente", "Monto"};
  esperar_rechazo(escribir(lista), "no parece una lista de DTE descargada de la SAT");
}

}  // namespace
}  // namespace kestrova::revision

namespace kestrova::revision {
namespace {

// Las dos listas guardadas en datos/ dicen lo mismo: un .xls con un título arriba y solo
// algunas columnas, y un .csv con punto y coma en Windows-1252 con las 33 columnas.
class ListaGuardada : public ::testing::TestWithParam<const char*> {};

// The same expectations run on both files, so a difference in reading the format, the encoding or
// the position of the table shows up as a failure in one of them. The path starts from the source
// folder, so it does not depend on where the test is run.
TEST_P(ListaGuardada, ConciliaAnulaYCuentaOtros) {
  const auto ruta = std::filesystem::path(KESTROVA_DIR_FUENTES) / "tests/revision/datos" / GetParam();
  std::vector<Registro> datos = {documento_xml("1B2C3D4E-0001-4A5B-8C9D-000000000001"),
                                 documento_xml("1B2C3D4E-0002-4A5B-8C9D-000000000002", 250.0, 26.79)};
  // documento_xml gives both documents the same number and has no parameter for it, so the second
  // one is adjusted afterwards. Its date, a day later, also places it second in the results.
  datos[1].poner(campo::NUMERO, std::string("850478423"));
  datos[1].poner(campo::FECHA_EMISION, std::string("2025-01-09T11:00:00-06:00"));
  std::vector<Registro> items;
  auto r = conciliar(datos, items, leer_lista_sat(ruta, comun::Operacion::compras, CLIENTE), comun::Operacion::compras);
  ASSERT_EQ(r.conciliacion.documentos.size(), 2u);
  EXPECT_EQ(r.conciliacion.documentos[0].estado, EstadoConciliacion::conciliado) << r.conciliacion.documentos[0].detalle;
  EXPECT_EQ(r.conciliacion.documentos[1].estado, EstadoConciliacion::anulado_sat);
  // The whole detail is compared here, not a part, so any difference added to the annulment text
  // would make it fail.
  EXPECT_EQ(r.conciliacion.documentos[1].detalle, "la SAT lo anuló el 15/01/2025");
  EXPECT_EQ(r.conciliacion.documentos[0].contraparte, "FERRETERIA LA ESCUADRA, S.A.");
  EXPECT_EQ(r.conciliacion.filas_otros_contribuyentes, 1u);
  EXPECT_TRUE(r.conciliacion.avisos.empty());
  EXPECT_EQ(datos[1].texto(campo::ESTADO), "anulada");
  // Position 1 in datos, the same document whose state has just been checked.
  EXPECT_EQ(r.anulados, std::vector<std::size_t>{1});
}

INSTANTIATE_TEST_SUITE_P(Archivos, ListaGuardada,
                         ::testing::Values("lista_sat_recibidos.xls", "lista_sat_recibidos.csv"),
                         [](const auto& info) {
                           // GoogleTest does not allow dots in test names, so the file name cannot
                           // be used as it is and the extension takes its place. Another file with
                           // the same extension would repeat the name.
                           return std::string(info.param).ends_with(".xls") ? std::string("xls") : std::string("csv");
                         });

}  // namespace
}  // namespace kestrova::revision
