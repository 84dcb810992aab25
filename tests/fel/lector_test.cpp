// Pruebas del lector sobre documentos pequeños escritos aquí mismo: el filtro del
// cliente, los importes del documento y de sus ítems, los estados y referencias,
// y los contadores.

#include "fel/lector.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "comun/campos.h"
#include "documento_prueba.h"

namespace kestrova::fel {
namespace {

namespace campo = comun::campo;
using prueba::Documento;
using prueba::impuesto;
using prueba::item;
using prueba::total_impuesto;

// The client ids are written without hyphens, blanks or lower-case letters. The filter cases below
// write the same id as "1234567-K" or "  1234567-k " on the document's side, and those must still
// match this form.
const std::vector<std::string> CLIENTE = {"1234567K"};

// Each call starts from an empty result, so counts and rows belong to this one document. Tests
// about accumulation or failures call procesar_bytes_fel themselves with a result they keep.
// Nothing is caught here: a document that throws fails the calling test.
ResultadoLectura leer(const Documento& d, bool ventas = false, const std::vector<std::string>& ids = CLIENTE) {
  ResultadoLectura r;
  procesar_bytes_fel(d.xml(), ventas, ids, r);
  return r;
}

// El único documento leído (falla la prueba si no hay exactamente uno).
comun::Registro unico(const Documento& d, bool ventas = false) {
  ResultadoLectura r = leer(d, ventas);
  if (r.datos.size() != 1) {
    // ASSERT_EQ cannot be used in a function that returns a value, so the failure is recorded
    // without stopping. The blank record returned next keeps the caller from indexing an empty
    // vector.
    ADD_FAILURE() << "se esperaba un documento y hay " << r.datos.size();
    return comun::Registro::documento();
  }
  return r.datos[0];
}

// Checks the type before taking the value, so a text where a number is due becomes a failure that
// names the field instead of a thrown std::bad_variant_access. The difference matters in these
// records: an absent amount can be the empty text, while an unreadable one is the number 0.0.
double num(const comun::Registro& r, comun::Campo nombre) {
  const comun::Valor& v = r[nombre];
  if (!std::holds_alternative<double>(v)) {
    ADD_FAILURE() << nombre << " no es un número";
    // None of the results expected in these tests is this number, so the caller's own comparison
    // fails as well.
    return -12345.0;
  }
  return std::get<double>(v);
}

// Counterpart of num for texts. Comparing its result with "" proves that a field is blank and not
// zero.
std::string txt(const comun::Registro& r, comun::Campo nombre) {
  const comun::Valor& v = r[nombre];
  if (!std::holds_alternative<std::string>(v)) {
    ADD_FAILURE() << nombre << " no es un texto";
    return "?";
  }
  return std::get<std::string>(v);
}

// Cada campo con su valor esperado, texto o número (el tipo también cuenta).
struct CampoEsperado {
  comun::Campo campo;
  comun::Valor valor;
};
// EXPECT_EQ does not stop at the first difference, so one run reports every field that is wrong.
// The comparison is between variants: the text "2" and the number 2.0 are different values.
void esperar_campos(const comun::Registro& r, std::initializer_list<CampoEsperado> esperados) {
  for (const auto& [campo, valor] : esperados) EXPECT_EQ(r[campo], valor) << campo;
}

// Both arguments go into the XML unchanged and unescaped. impuestos must already be XML elements,
// as total_impuesto builds them, and gran_total may be blank or malformed on purpose.
std::string totales(std::string_view impuestos, std::string_view gran_total) {
  return "<dte:Totales><dte:TotalImpuestos>" + std::string(impuestos) + "</dte:TotalImpuestos><dte:GranTotal>" +
         std::string(gran_total) + "</dte:GranTotal></dte:Totales>";
}

// ---------------------------------------------------------------- filtro del cliente

struct CasoFiltro {
  // Also used as the name of the test case, so it must be unique in the list and made of
  // characters that GoogleTest accepts in a name, without blanks or hyphens.
  const char* nombre;
  // Chooses the side that is compared with the client: the issuer when true, the receiver when
  // false.
  bool ventas;
  const char* nit_emisor;
  const char* id_receptor;
  std::vector<std::string> clientes;
  bool conservado;
};

class FiltroCliente : public ::testing::TestWithParam<CasoFiltro> {};

TEST_P(FiltroCliente, ConservaSoloLosDocumentosDelCliente) {
  const CasoFiltro& c = GetParam();
  Documento d;
  d.emisor = std::string("<dte:Emisor NITEmisor=\"") + c.nit_emisor + "\" NombreEmisor=\"EMISOR\"/>";
  d.receptor = std::string("<dte:Receptor IDReceptor=\"") + c.id_receptor + "\" NombreReceptor=\"RECEPTOR\"/>";
  // A document that belongs to someone else is not an error: it leaves no record, no row, no count
  // and no message. The checks below look at all of these together, so a filter applied to only
  // some of the outputs would fail.
  ResultadoLectura r = leer(d, c.ventas, c.clientes);
  EXPECT_TRUE(r.errores.empty());
  // Fatal because the checks at the end read datos[0].
  ASSERT_EQ(r.datos.size(), c.conservado ? 1u : 0u);
  EXPECT_EQ(r.resumen.q_count, c.conservado ? 1 : 0);
  // One row is expected because the sample document, whose items are not changed here, has a
  // single item.
  EXPECT_EQ(r.filas_itemizadas.size(), c.conservado ? 1u : 0u);
  if (c.conservado) {
    // El registro guarda los identificadores tal como los escribe el documento.
    EXPECT_EQ(txt(r.datos[0], campo::NIT_EMISOR), c.nit_emisor);
    EXPECT_EQ(txt(r.datos[0], campo::NIT_RECEPTOR), c.id_receptor);
  }
}

// Each direction has a case with the client on the wrong side, which would pass the filter if both
// sides were searched. "ALT-99" matches the second id of its list, so the whole list counts and
// not just the first entry. An empty receiver id matches nobody.
INSTANTIATE_TEST_SUITE_P(
    Casos, FiltroCliente,
    ::testing::Values(CasoFiltro{"VentasEmisorConGuion", true, "1234567-K", "CF", {"1234567K"}, true},
                      CasoFiltro{"VentasEmisorConBlanco", true, "1234567 K", "CF", {"1234567K"}, true},
                      CasoFiltro{"VentasEmisorMinusculaYEspacios", true, "  1234567-k ", "CF", {"1234567K"}, true},
                      CasoFiltro{"VentasSoloReceptorEsElCliente", true, "4455667", "1234567K", {"1234567K"}, false},
                      CasoFiltro{"ComprasReceptor", false, "4455667", "1234567-K", {"1234567K"}, true},
                      CasoFiltro{"ComprasSoloEmisorEsElCliente", false, "1234567K", "4455667", {"1234567K"}, false},
                      CasoFiltro{"OtroCliente", false, "4455667", "7654321", {"1234567K"}, false},
                      CasoFiltro{"IdAlterno", false, "4455667", "ALT-99", {"1234567K", "ALT99"}, true},
                      CasoFiltro{"ReceptorVacioNuncaCoincide", false, "4455667", "", {"1234567K"}, false}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(Lector, OperacionSeRecortaYPasaAMayusculas) {
  prueba::CarpetaTemporal carpeta;
  Documento d;
  d.emisor = R"(<dte:Emisor NITEmisor="1234567K" NombreEmisor="CLIENTE"/>)";
  d.receptor = R"(<dte:Receptor IDReceptor="5001234" NombreReceptor="OTRO"/>)";
  carpeta.escribir("venta.xml", d.xml());
  // The same file is read twice with the client as issuer. " ventas " must be trimmed and
  // upper-cased to select the issuer's side; otherwise it would fall back to purchases and give 0
  // documents, as the next call does.
  EXPECT_EQ(procesar_carpeta_xml(carpeta.ruta(), " ventas ", CLIENTE, nullptr).datos.size(), 1u);
  // Cualquier otra operación actúa como COMPRAS: aquí el receptor no es el cliente.
  EXPECT_EQ(procesar_carpeta_xml(carpeta.ruta(), "OTRA", CLIENTE, nullptr).datos.size(), 0u);
}

TEST(Lector, OtraVersionDelEsquemaNoSeVe) {
  Documento d;
  // Elements are recognised by their namespace URI and not by the dte prefix, which stays the same
  // here. With another URI the document yields nothing, and that is not reported as an error.
  d.ns_dte = "http://www.sat.gob.gt/dte/fel/0.1.0";
  ResultadoLectura r = leer(d);
  EXPECT_TRUE(r.datos.empty());
  EXPECT_TRUE(r.errores.empty());
}

// ---------------------------------------------------------------- campos del documento

TEST(Lector, CamposDelDocumentoYDeSuFila) {
  Documento d;
  d.items =
      item("2", "Cemento gris", "50.00", "100.00", impuesto("IVA", "10.71"), R"(BienOServicio="B" NumeroLinea="1")");
  comun::Registro r = unico(d);
  using V = comun::Valor;
  // The document record has no unit price of its own, so that field is empty text, while discounts
  // and retentions are numbers. RET_IVA is 0.0 although the regime is Trimestral, because the
  // total of 100 is below the 2500 used in the retention test further down.
  esperar_campos(r, {{campo::FECHA_EMISION, V{"2025-01-08T09:14:27-06:00"}},
                     {campo::NUMERO_CERTIFICACION, V{"470592F8-C435-1604-566D-DA7A5799B3DA"}},
                     {campo::TIPO_FACTURA, V{"FACT"}},
                     {campo::SERIE, V{"470592F8"}},
                     {campo::NUMERO, V{"850478422"}},
                     {campo::EXPORTACION, V{"No"}},
                     {campo::NOMBRE_EMISOR, V{"FERRETERIA LA ESCUADRA, S.A."}},
                     {campo::DIRECCION_EMISOR, V{"6A AVENIDA 12-40 ZONA 1, MIXCO, GUATEMALA"}},
                     {campo::CODIGO_ESTABLECIMIENTO, V{"2"}},
                     {campo::NOMBRE_COMERCIAL, V{"LA ESCUADRA"}},
                     {campo::REGIMEN, V{"Trimestral"}},
                     {campo::REFERENCIAS_NCRE, V{"-"}},
                     {campo::NOMBRE_RECEPTOR, V{"DISTRIBUIDORA EL QUETZAL"}},
                     {campo::CANTIDAD, V{2.0}},
                     {campo::DESCRIPCION, V{"Cemento gris"}},
                     {campo::TIPO, V{"Bien"}},
                     {campo::ESTADO, V{"Vigente"}},
                     {campo::PRECIO_UNITARIO, V{""}},
                     {campo::DESCUENTOS, V{0.0}},
                     {campo::TOTAL, V{100.0}},
                     {campo::IVA, V{10.71}},
                     {campo::RET_IVA, V{0.0}},
                     {campo::RET_ISR, V{0.0}}});
  // A tax that the document does not carry is the number 0.0, not an empty text.
  for (auto otro : campo::OTROS_IMPUESTOS) EXPECT_EQ(num(r, otro), 0.0) << otro;

  ResultadoLectura todo = leer(d);
  ASSERT_EQ(todo.filas_itemizadas.size(), 1u);
  const comun::Registro& f = todo.filas_itemizadas[0];
  // Compares by position: the first CAMPOS_COMUNES_ITEM fields must hold the same data in the same
  // order in both kinds of record. Inserting or moving a field in only one of the two layouts
  // breaks this loop.
  for (std::size_t i = 0; i < campo::CAMPOS_COMUNES_ITEM; ++i) EXPECT_EQ(f.valor(i), r.valor(i)) << f.nombre(i);
  // The row holds the quantity twice, as the text "2" and as the number 2.0. Unlike in the
  // document record, the unit price is filled in and the two retentions are empty texts.
  esperar_campos(f, {{campo::CANTIDAD_PREVIEW, V{"2"}},
                     {campo::CANTIDAD, V{2.0}},
                     {campo::DESCRIPCION, V{"Cemento gris"}},
                     {campo::MONEDA, V{"GTQ"}},
                     {campo::TIPO, V{"Bien"}},
                     {campo::ESTADO, V{"Vigente"}},
                     {campo::PRECIO_UNITARIO, V{50.0}},
                     {campo::DESCUENTOS, V{0.0}},
                     {campo::TOTAL, V{100.0}},
                     {campo::IVA, V{10.71}},
                     {campo::RET_IVA, V{""}},
                     {campo::RET_ISR, V{""}}});
  for (auto otro : campo::OTROS_IMPUESTOS) EXPECT_EQ(num(f, otro), 0.0) << otro;
}

TEST(Lector, ElementosAusentesDanTextosVacios) {
  Documento d;
  // The issuer keeps only its NIT. The receiver is left as it is, because without the client's id
  // the filter would drop the document and there would be no record to look at.
  d.emisor = R"(<dte:Emisor NITEmisor="4455667"/>)";
  d.certificacion = "";
  d.frases = "";
  d.items = "";
  d.totales = "";
  comun::Registro r = unico(d);
  for (auto c : {campo::NUMERO_CERTIFICACION, campo::SERIE, campo::NUMERO, campo::NOMBRE_EMISOR,
                 campo::DIRECCION_EMISOR, campo::CODIGO_ESTABLECIMIENTO, campo::NOMBRE_COMERCIAL, campo::DESCRIPCION})
    EXPECT_EQ(txt(r, c), "") << c;
  // The two classified fields get a fixed text instead of an empty one: the regime when there are
  // no phrases, the type when there are no items.
  EXPECT_EQ(txt(r, campo::REGIMEN), "Régimen no clasificada");
  EXPECT_EQ(txt(r, campo::TIPO), "sin clasificar");
  EXPECT_EQ(num(r, campo::TOTAL), 0.0);
  EXPECT_EQ(num(r, campo::CANTIDAD), 0.0);
  // Without items there are no rows, yet the document itself still gives its record.
  EXPECT_TRUE(leer(d).filas_itemizadas.empty());
}

TEST(Lector, DireccionUneLasPartesNoVaciasYLasRepara) {
  Documento d;
  d.emisor =
      "<dte:Emisor NITEmisor=\"4455667\"><dte:DireccionEmisor><dte:Direccion>  Km 14 Carretera a "
      "Ces\xC3\xA1rea </dte:Direccion><dte:Municipio/><dte:Departamento>SOLOL\xC3\x81</dte:Departamento>"
      "</dte:DireccionEmisor></dte:Emisor>";
  // Each part is trimmed, the empty Municipio is skipped so that no double comma appears, and the
  // two that remain are joined with ", ". Accented letters lose their accent in either case: á
  // becomes a, Á becomes A.
  EXPECT_EQ(txt(unico(d), campo::DIRECCION_EMISOR), "Km 14 Carretera a Cesarea, SOLOLA");
}

struct CasoExportacion {
  const char* atributo;
  const char* esperado;
};

TEST(Lector, Exportacion) {
  // An attribute that is present but empty gives an empty text, while a missing one gives "No".
  // Other values keep only the first letter in upper case: "SI" becomes "Si" and "no" becomes
  // "No".
  for (const auto& c : {CasoExportacion{" Exp=\"SI\"", "Si"}, CasoExportacion{"", "No"},
                        CasoExportacion{" Exp=\"no\"", "No"}, CasoExportacion{" Exp=\"\"", ""}}) {
    Documento d;
    d.datos_generales = std::string("<dte:DatosGenerales CodigoMoneda=\"GTQ\" Tipo=\"FACT\"") + c.atributo + "/>";
    EXPECT_EQ(txt(unico(d), campo::EXPORTACION), c.esperado) << c.atributo;
  }
}

TEST(Lector, NombresSeReparan) {
  Documento d;
  // The literals are cut after \xAD because a hexadecimal escape takes in every hex digit that
  // follows. Joined to the next "a" or "c" it would be read as one longer, out-of-range escape.
  d.emisor =
      "<dte:Emisor NITEmisor=\"4455667\" NombreEmisor=\"Compa\xC3\xB1\xC3\xAD"
      "a Agr\xC3\xAD"
      "cola\" "
      "NombreComercial=\"ADMINISTRACI?N\"/>";
  d.receptor = R"(<dte:Receptor IDReceptor="1234567K" NombreReceptor="JOS? L?PEZ"/>)";
  comun::Registro r = unico(d);
  EXPECT_EQ(txt(r, campo::NOMBRE_EMISOR), "Compania Agricola");
  // A question mark in the place of a letter is replaced according to the word: O in
  // ADMINISTRACI?N and L?PEZ, E in JOS?. A single fixed substitute could not satisfy both this
  // check and the next.
  EXPECT_EQ(txt(r, campo::NOMBRE_COMERCIAL), "ADMINISTRACION");
  EXPECT_EQ(txt(r, campo::NOMBRE_RECEPTOR), "JOSE LOPEZ");
}

// ---------------------------------------------------------------- impuestos

TEST(Lector, ImpuestosDelDocumentoSeSumanYLosDelItemGanaElUltimo) {
  Documento d;
  // The two spellings of the press stamp fall in the same column, and in an item the later amount
  // replaces the earlier: 0.30, then 0.50, leaves 0.50. The tax OTRO has no column and is ignored.
  d.items = item("1", "Periodico", "10.00", "10.00",
                 impuesto("TIMBRE PRENSA", "0.30") + impuesto(" timbre de prensa ", "0.50") + impuesto("IVA", "1.07") +
                     impuesto("IVA", "9.99") + impuesto("OTRO", "7"));
  // At document level, repeated taxes are added. Names are trimmed and upper-cased, so " iva "
  // counts as IVA, and the thousands comma is dropped: 1250.00 + 0.50 = 1250.5. An empty or
  // unreadable amount adds 0 without failing, and a name with no column is left out.
  d.totales =
      totales(total_impuesto("TIMBRE PRENSA", "0.30") + total_impuesto("TIMBRE DE PRENSA", "0.50") +
                  total_impuesto(" iva ", "1,250.00") + total_impuesto("IVA", "0.50") + total_impuesto("PETROLEO", "") +
                  total_impuesto("CUERPO DE BOMBEROS", "abc") + total_impuesto("DESCONOCIDO", "99"),
              "10.00");
  ResultadoLectura r = leer(d);
  ASSERT_EQ(r.datos.size(), 1u);
  // The expected value is written as a sum and compared with a small tolerance, because 0.30 and
  // 0.50 are added in binary floating point.
  EXPECT_DOUBLE_EQ(num(r.datos[0], campo::TIMBRE_PRENSA), 0.30 + 0.50);
  EXPECT_EQ(num(r.datos[0], campo::IVA), 1250.5);
  EXPECT_EQ(num(r.datos[0], campo::PETROLEO), 0.0);
  EXPECT_EQ(num(r.datos[0], campo::BOMBEROS), 0.0);
  const comun::Registro& f = r.filas_itemizadas[0];
  EXPECT_EQ(num(f, campo::TIMBRE_PRENSA), 0.50);
  EXPECT_EQ(num(f, campo::IVA), 1.07);  // el primer IVA del ítem; los siguientes no se miran
}

TEST(Lector, MapaDeOtrosImpuestos) {
  struct Caso {
    const char* nombre;
    std::string_view campo;
  };
  const Caso casos[] = {
      {"PETROLEO", campo::PETROLEO},
      {"TURISMO HOSPEDAJE", campo::TURISMO_HOSPEDAJE},
      {"TURISMO PASAJE", campo::TURISMO_PASAJE},
      {"TURISMO PASAJES", campo::TURISMO_PASAJE},  // así lo escribe el catálogo de la SAT
      {"TIMBRE DE PRENSA", campo::TIMBRE_PRENSA},
      {"TIMBRE PRENSA", campo::TIMBRE_PRENSA},
      {"BOMBEROS", campo::BOMBEROS},
      {"CUERPO DE BOMBEROS", campo::BOMBEROS},
      {"TASA MUNICIPAL", campo::TASA_MUNICIPAL},
      {"TASAMUNICIPAL", campo::TASA_MUNICIPAL},
      {"BEBIDAS ALCOHOLICAS", campo::BEBIDAS_ALCOHOLICAS},
      {"BEBIDAS NO ALCOHOLICAS", campo::BEBIDAS_NO_ALCOHOLICAS},
      {"TABACO", campo::TABACO},
      {"CEMENTO", campo::CEMENTO},
      {"TARIFA PORTUARIA", campo::TARIFA_PORTUARIA},
  };
  for (const auto& c : casos) {
    Documento d;
    // The item and the totals carry different amounts, 1234.5 and 2.5, so a value taken from the
    // wrong place shows up.
    d.items = item("1", "Producto", "10", "10", impuesto(c.nombre, "1,234.5"));
    d.totales = totales(total_impuesto(c.nombre, "2.5"), "10");
    ResultadoLectura r = leer(d);
    ASSERT_EQ(r.datos.size(), 1u);
    // Goes through all the columns and not just the expected one: a name that also reached a
    // second column would leave something other than 0.0 there.
    for (auto otro : campo::OTROS_IMPUESTOS) {
      EXPECT_EQ(num(r.datos[0], otro), otro == c.campo ? 2.5 : 0.0) << c.nombre << " -> " << otro;
      EXPECT_EQ(num(r.filas_itemizadas[0], otro), otro == c.campo ? 1234.5 : 0.0) << c.nombre << " -> " << otro;
    }
  }
}

TEST(Lector, NombreCortoConservaLosAcentos) {
  Documento d;
  // "petroleo" and "PETRÓLEO" stay different names, and only the first has a column. If accents
  // were removed, the document would add up to 13.70 and the item would end with 9.
  d.items = item("1", "Gasolina", "30", "30", impuesto(" petroleo ", "4.70") + impuesto("PETRÓLEO", "9"));
  d.totales = totales(total_impuesto("petroleo", "4.70") + total_impuesto("PETRÓLEO", "9"), "30");
  ResultadoLectura r = leer(d);
  ASSERT_EQ(r.datos.size(), 1u);
  EXPECT_EQ(num(r.datos[0], campo::PETROLEO), 4.70);
  EXPECT_EQ(num(r.filas_itemizadas[0], campo::PETROLEO), 4.70);
  // Upper-casing covers letters outside ASCII, ó to Ó, and trimming covers tabs as well as spaces.
  EXPECT_EQ(_norma("  petróleo\t"), "PETRÓLEO");
}

TEST(Lector, TasaPorAlumbradoPublico) {
  Documento d;
  // Four descriptions try the match. The second has an accent and outer blanks, the third neither,
  // and both count; the fourth is in capitals and does not. The third has no total, so its
  // 1,000.50 can only come from the unit price.
  d.items = item("1", "Consumo de energia", "300.00", "300.00", impuesto("IVA", "32.14")) +
            item("1",
                 " Tasa por Alumbrado P\xC3\xBA"
                 "blico (Cobro Municipal) ",
                 "25.00", "25.00", impuesto("TASA MUNICIPAL", "3.00")) +
            item("1", "Tasa por Alumbrado Publico (Cobro Municipal)", "1,000.50", "", "") +
            item("1", "TASA POR ALUMBRADO PUBLICO (COBRO MUNICIPAL)", "7.00", "7.00");
  d.totales = totales(total_impuesto("IVA", "32.14") + total_impuesto("TASA MUNICIPAL", "5.00"), "1332.50");
  ResultadoLectura r = leer(d);
  ASSERT_EQ(r.datos.size(), 1u);
  // The declared tax of 5.00 plus the unit prices of the two matching items: 5 + 25 + 1000.5 =
  // 1030.5. The 7.00 of the item in capitals is not added.
  EXPECT_DOUBLE_EQ(num(r.datos[0], campo::TASA_MUNICIPAL), 5.0 + 25.0 + 1000.5);
  ASSERT_EQ(r.filas_itemizadas.size(), 4u);
  EXPECT_EQ(num(r.filas_itemizadas[0], campo::TASA_MUNICIPAL), 0.0);
  EXPECT_EQ(num(r.filas_itemizadas[1], campo::TASA_MUNICIPAL), 25.0);  // el precio reemplaza al impuesto
  EXPECT_EQ(num(r.filas_itemizadas[2], campo::TASA_MUNICIPAL), 1000.5);
  EXPECT_EQ(num(r.filas_itemizadas[3], campo::TASA_MUNICIPAL), 0.0);  // otra escritura, otro texto
}

// ---------------------------------------------------------------- cantidades y totales

TEST(Lector, ComasEnCantidadYGranTotal) {
  Documento d;
  d.items = item("1,000", "Tornillo", "0.50", "500.00") + item(" 2.5 ", "Arena", "10", "25") +
            "<dte:Item BienOServicio=\"S\"><dte:Descripcion>Flete</dte:Descripcion>"
            "<dte:Total>75</dte:Total></dte:Item>";
  // Blanks around the grand total are accepted. A comma inside it is not: the last test of this
  // group of files' results, UnFalloNoTocaElResultado, expects an exception for that.
  d.totales = totales("", " 600.00 ");
  ResultadoLectura r = leer(d);
  ASSERT_EQ(r.datos.size(), 1u);
  EXPECT_EQ(num(r.datos[0], campo::CANTIDAD), 2.5);  // "1,000" suma 0 al documento
  EXPECT_EQ(num(r.datos[0], campo::TOTAL), 600.0);
  ASSERT_EQ(r.filas_itemizadas.size(), 3u);
  // The preview is the text of the document, trimmed but with its comma, while CANTIDAD holds the
  // number read from it.
  EXPECT_EQ(txt(r.filas_itemizadas[0], campo::CANTIDAD_PREVIEW), "1,000");
  EXPECT_EQ(num(r.filas_itemizadas[0], campo::CANTIDAD), 1000.0);
  EXPECT_EQ(txt(r.filas_itemizadas[1], campo::CANTIDAD_PREVIEW), "2.5");
  EXPECT_EQ(txt(r.filas_itemizadas[2], campo::CANTIDAD_PREVIEW), "");
  // The third item has no quantity, price or discount element. Each gives an empty text and not
  // 0.0, so a missing figure can be told from a zero.
  EXPECT_EQ(txt(r.filas_itemizadas[2], campo::CANTIDAD), "");
  EXPECT_EQ(txt(r.filas_itemizadas[2], campo::PRECIO_UNITARIO), "");
  EXPECT_EQ(txt(r.filas_itemizadas[2], campo::DESCUENTOS), "");
  EXPECT_EQ(txt(r.filas_itemizadas[2], campo::TIPO), "Servicio");
}

TEST(Lector, SeTomanElPrimerEmisorYReceptorYElPrimerDatosGenerales) {
  Documento d;
  d.emisor += R"(<dte:Emisor NITEmisor="999" NombreEmisor="SEGUNDO"/>)";
  d.receptor += R"(<dte:Receptor IDReceptor="7654321" NombreReceptor="SEGUNDO"/>)";
  d.datos_generales += R"(<dte:DatosGenerales CodigoMoneda="USD" Tipo="NCRE"/>)";
  // unico also shows that the filter looks at the first receiver: the second one, 7654321, is not
  // the client, and the document is still kept.
  comun::Registro r = unico(d);
  EXPECT_EQ(txt(r, campo::NIT_EMISOR), "4455667");
  EXPECT_EQ(txt(r, campo::NOMBRE_RECEPTOR), "DISTRIBUIDORA EL QUETZAL");
  EXPECT_EQ(txt(r, campo::MONEDA), "GTQ");
}

TEST(Lector, CantidadDelItemQueNoSeLee) {
  Documento d;
  d.items = item("abc", "Arena", "1", "1") + item("", "Grava", "1", "1");
  ResultadoLectura r = leer(d);
  ASSERT_EQ(r.filas_itemizadas.size(), 2u);
  EXPECT_EQ(num(r.filas_itemizadas[0], campo::CANTIDAD), 0.0);  // escrita pero ilegible: 0.0
  EXPECT_EQ(txt(r.filas_itemizadas[0], campo::CANTIDAD_PREVIEW), "abc");
  EXPECT_EQ(txt(r.filas_itemizadas[1], campo::CANTIDAD), "");  // vacía: vacío
  // Neither the unreadable quantity nor the empty one adds anything to the document's sum, and
  // neither makes the reading fail.
  EXPECT_EQ(num(r.datos[0], campo::CANTIDAD), 0.0);
}

TEST(Lector, GranTotal) {
  struct Caso {
    std::string totales;
    double esperado;
  };
  const Caso casos[] = {
      {totales("", "1250.5"), 1250.5},
      {"<dte:Totales><dte:GranTotal/></dte:Totales>", 0.0},
      {"", 0.0},
      // Solo cuenta el GranTotal que es hijo de un Totales.
      {"<dte:Otro><dte:GranTotal>9</dte:GranTotal></dte:Otro>" + totales("", "7"), 7.0},
  };
  for (const auto& c : casos) {
    Documento d;
    d.totales = c.totales;
    // A grand total that is empty or missing is the number 0.0, and the document is still kept. In
    // the last case the 9 comes first in the file, so taking the first GranTotal found at any
    // depth would give 9 instead of 7.
    EXPECT_EQ(num(unico(d), campo::TOTAL), c.esperado) << c.totales;
  }
}

TEST(Lector, DescuentosDelDocumento) {
  Documento d;
  d.items =
      "<dte:Item><dte:Descuento>1,000.25</dte:Descuento></dte:Item>"
      "<dte:Item><dte:Descuento>x</dte:Descuento></dte:Item>"
      "<dte:Item><dte:Descuento> </dte:Descuento></dte:Item>"
      "<dte:Item><dte:Descuento>0.75</dte:Descuento></dte:Item>";
  ResultadoLectura r = leer(d);
  ASSERT_EQ(r.datos.size(), 1u);
  // The unreadable and the blank discount add nothing: 1000.25 + 0 + 0 + 0.75 = 1001.0. These
  // amounts are exact in binary, so no tolerance is needed.
  EXPECT_EQ(num(r.datos[0], campo::DESCUENTOS), 1001.0);
  EXPECT_EQ(num(r.filas_itemizadas[0], campo::DESCUENTOS), 1000.25);
  EXPECT_EQ(num(r.filas_itemizadas[1], campo::DESCUENTOS), 0.0);  // no se lee: 0.0
  EXPECT_EQ(txt(r.filas_itemizadas[2], campo::DESCUENTOS), "");  // en blanco: vacío
}

TEST(Lector, TotalDelItem) {
  struct Caso {
    const char* item;
    double esperado;
  };
  // The cases fix the order of the sources: the PrecioTotal attribute, then the Total element,
  // then the PrecioTotal element, passing over those that are blank or empty. A comma is dropped
  // and not read as a decimal point, so "1,5" is 15. With no source at all the total is the number
  // 0.0, not an empty text.
  const Caso casos[] = {
      {R"(<dte:Item PrecioTotal="1,5"><dte:Total>2</dte:Total></dte:Item>)", 15.0},
      {R"(<dte:Item PrecioTotal=" "><dte:Total>2</dte:Total><dte:PrecioTotal>3</dte:PrecioTotal></dte:Item>)", 2.0},
      {R"(<dte:Item><dte:Total/><dte:PrecioTotal>3</dte:PrecioTotal></dte:Item>)", 3.0},
      {R"(<dte:Item><dte:Total>abc</dte:Total></dte:Item>)", 0.0},
      {R"(<dte:Item/>)", 0.0},
  };
  for (const auto& c : casos) {
    Documento d;
    d.items = c.item;
    ResultadoLectura r = leer(d);
    ASSERT_EQ(r.filas_itemizadas.size(), 1u);
    EXPECT_EQ(num(r.filas_itemizadas[0], campo::TOTAL), c.esperado) << c.item;
  }
}

TEST(Lector, TipoDelItem) {
  Documento d;
  d.items = R"(<dte:Item BienOServicio=" s "/><dte:Item BienOServicio="B"/><dte:Item/>)";
  ResultadoLectura r = leer(d);
  ASSERT_EQ(r.filas_itemizadas.size(), 3u);
  EXPECT_EQ(txt(r.filas_itemizadas[0], campo::TIPO), "Servicio");
  EXPECT_EQ(txt(r.filas_itemizadas[1], campo::TIPO), "Bien");
  EXPECT_EQ(txt(r.filas_itemizadas[2], campo::TIPO), "Bien");
  // The document's text counts the rows by type: one service from " s ", which is trimmed and
  // upper-cased, and two goods, since the item without the attribute counts as a good.
  EXPECT_EQ(txt(r.datos[0], campo::TIPO), "Mixto 1s, 2b, =");
}

// ---------------------------------------------------------------- estado, referencias, retenciones

TEST(Lector, AnuladaPorLosBytesDelArchivo) {
  Documento d;
  EXPECT_EQ(txt(unico(d), campo::ESTADO), "Vigente");
  // The mark is looked for in the raw bytes and not in the parsed tree, so it counts even inside
  // an XML comment.
  d.despues = "<!-- MIIDYjCCAkqgAWIBAg -->";
  EXPECT_EQ(txt(unico(d), campo::ESTADO), "anulada");
  // Here the mark is only the beginning of a longer text, and it still counts.
  d.despues = "<ds:Signature><ds:X509Certificate>MIIDYjCCAkqgAWIBAgIQ</ds:X509Certificate></ds:Signature>";
  EXPECT_EQ(txt(unico(d), campo::ESTADO), "anulada");
  // Differs from the first mark only in the case of the last letter, which shows that the search
  // is case-sensitive.
  d.despues = "<!-- MIIDYjCCAkqgAWIBAG -->";
  EXPECT_EQ(txt(unico(d), campo::ESTADO), "Vigente");
}

struct CasoReferencia {
  const char* nombre;
  const char* tipo;
  std::string complementos;
  const char* esperado;
};

// prefijo decides the namespace of the ReferenciasNota element, so a case can keep the name and
// the position and change only the namespace.
std::string referencia(std::string_view atributos, std::string_view prefijo = "cno") {
  return "<dte:Complementos><dte:Complemento IDComplemento=\"1\"><" + std::string(prefijo) +
         ":ReferenciasNota Version=\"1\" " + std::string(atributos) + "/></dte:Complemento></dte:Complementos>";
}

class ReferenciaNcre : public ::testing::TestWithParam<CasoReferencia> {};

TEST_P(ReferenciaNcre, TextoDeLaReferencia) {
  const CasoReferencia& c = GetParam();
  Documento d;
  d.datos_generales = std::string("<dte:DatosGenerales CodigoMoneda=\"GTQ\" Tipo=\"") + c.tipo + "\"/>";
  d.complementos = c.complementos;
  EXPECT_EQ(txt(unico(d), campo::REFERENCIAS_NCRE), c.esperado);
}

// The blanks around the number must be gone from the expected text, while the asterisks of the
// series are kept as written.
const std::string REF_COMPLETA = R"(NumeroDocumentoOrigen=" 2432452595 " SerieDocumentoOrigen="**PRUEBAS**" )"
                                 R"(FechaEmisionDocumentoOrigen="2020-10-07" MotivoAjuste="Descuento")";

// One attribute with content is enough for the whole text, with the other parts left empty after
// their labels; when all are blank or absent the result is "-". The last three cases each break a
// single condition: the document type, the namespace of the element, and its place under
// Complementos.
INSTANTIATE_TEST_SUITE_P(
    Casos, ReferenciaNcre,
    ::testing::Values(CasoReferencia{"Completa", "NCRE", referencia(REF_COMPLETA),
                                     "No. Fact: 2432452595, Serie: **PRUEBAS**, Fecha: 2020-10-07, Motivo: Descuento"},
                      CasoReferencia{"TipoRecortadoYEnMayusculas", " ncre ", referencia(REF_COMPLETA),
                                     "No. Fact: 2432452595, Serie: **PRUEBAS**, Fecha: 2020-10-07, Motivo: Descuento"},
                      CasoReferencia{"SoloMotivo", "NCRE", referencia(R"(MotivoAjuste="Devolucion")"),
                                     "No. Fact: , Serie: , Fecha: , Motivo: Devolucion"},
                      CasoReferencia{"SinComplemento", "NCRE", "", "-"},
                      CasoReferencia{
                          "AtributosVacios", "NCRE",
                          referencia(R"(NumeroDocumentoOrigen=" " SerieDocumentoOrigen="" MotivoAjuste="  ")"), "-"},
                      CasoReferencia{"OtroTipo", "FACT", referencia(REF_COMPLETA), "-"},
                      CasoReferencia{"EnElEspacioDte", "NCRE", referencia(REF_COMPLETA, "dte"), "-"},
                      CasoReferencia{"FueraDeComplementos", "NCRE",
                                     "<dte:Adenda><cno:ReferenciasNota " + REF_COMPLETA + "/></dte:Adenda>", "-"}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(Lector, RetencionesYFacturaEspecial) {
  Documento d;
  // Without phrases no regime is recognised, so the retention checked next can only come from the
  // document type.
  d.frases = "";
  d.totales = totales(total_impuesto("IVA", "120"), "1120");
  d.datos_generales = R"(<dte:DatosGenerales CodigoMoneda="GTQ" Tipo="FESP"/>)";
  comun::Registro fesp = unico(d);
  EXPECT_EQ(txt(fesp, campo::REGIMEN), "Régimen no clasificada");
  // 50 is 5 % of 1000, the total of 1120 less its IVA of 120.
  EXPECT_DOUBLE_EQ(num(fesp, campo::RET_ISR), 50.0);
  EXPECT_EQ(num(fesp, campo::RET_IVA), 0.0);
  d.datos_generales = R"(<dte:DatosGenerales CodigoMoneda="GTQ" Tipo="fesp"/>)";
  // The type FESP is compared exactly as written, so "fesp" has no retention. The credit note
  // cases above do accept " ncre ".
  EXPECT_EQ(num(unico(d), campo::RET_ISR), 0.0);

  // Trimestral con total de al menos 2500: 15 % del IVA.
  d.datos_generales = R"(<dte:DatosGenerales CodigoMoneda="GTQ" Tipo="FACT"/>)";
  d.frases = R"(<dte:Frases><dte:Frase CodigoEscenario="1" TipoFrase="1"/></dte:Frases>)";
  // 2500 is the limit itself, so the comparison must include it. The expected retention is 0.15 *
  // 267.86 = 40.179.
  d.totales = totales(total_impuesto("IVA", "267.86"), "2500");
  EXPECT_DOUBLE_EQ(num(unico(d), campo::RET_IVA), 0.15 * 267.86);
}

// ---------------------------------------------------------------- monedas y contadores

TEST(Lector, MonedasYContadores) {
  struct Caso {
    const char* moneda;
    double total;
    double iva;
  };
  // Letter case does not matter for counting but blanks do: "usd" counts as dollars, while " GTQ"
  // is left out like EUR. That leaves 100 + 200.25 = 300.25 with IVA 10.5 + 20 = 30.5 in
  // quetzales, and 50 + 25 = 75 with IVA 5 + 2.5 = 7.5 in dollars.
  const Caso casos[] = {{"GTQ", 100, 10.5}, {"usd", 50, 5}, {"GTQ", 200.25, 20},
                        {" GTQ", 7, 1},     {"EUR", 9, 1},  {"USD", 25, 2.5}};
  // Declared outside the loop so that the six documents add to the same result, which is what the
  // counters are checked for.
  ResultadoLectura r;
  for (const auto& c : casos) {
    Documento d;
    d.datos_generales = std::string("<dte:DatosGenerales CodigoMoneda=\"") + c.moneda + "\" Tipo=\"FACT\"/>";
    // std::to_string writes six decimals and no thousands comma, for example 200.250000, a form
    // that the grand total accepts.
    d.totales = totales(total_impuesto("IVA", std::to_string(c.iva)), std::to_string(c.total));
    procesar_bytes_fel(d.xml(), false, CLIENTE, r);
  }
  ASSERT_EQ(r.datos.size(), 6u);  // las otras monedas se devuelven, pero no se cuentan
  EXPECT_EQ(txt(r.datos[1], campo::MONEDA), "usd");
  EXPECT_EQ(txt(r.datos[3], campo::MONEDA), " GTQ");
  // The row index equals the document index only because each of these documents has one item.
  EXPECT_EQ(txt(r.filas_itemizadas[1], campo::MONEDA), "usd");
  EXPECT_EQ(r.resumen.q_count, 2);
  EXPECT_DOUBLE_EQ(r.resumen.q_total, 300.25);
  EXPECT_DOUBLE_EQ(r.resumen.q_iva, 30.5);
  EXPECT_EQ(r.resumen.usd_count, 2);
  EXPECT_DOUBLE_EQ(r.resumen.usd_total, 75.0);
  EXPECT_DOUBLE_EQ(r.resumen.usd_iva, 7.5);
  EXPECT_EQ(r.resumen.errores, 0);
}

TEST(Lector, UnFalloNoTocaElResultado) {
  ResultadoLectura r;
  Documento bueno;
  procesar_bytes_fel(bueno.xml(), false, CLIENTE, r);
  Documento malo;
  // The comma is what makes this document fail: the same "1,250.00" is accepted as the amount of a
  // tax but not as the grand total.
  malo.totales = totales(total_impuesto("IVA", "1"), "1,250.00");
  EXPECT_THROW(procesar_bytes_fel(malo.xml(), false, CLIENTE, r), std::runtime_error);
  // After the exception the result must hold just what the good document left, in records, rows
  // and counters alike. A caller can therefore catch the failure and go on with the same result,
  // with no half-added document in it.
  EXPECT_EQ(r.datos.size(), 1u);
  EXPECT_EQ(r.filas_itemizadas.size(), 1u);
  EXPECT_EQ(r.resumen.q_count, 1);
  EXPECT_EQ(r.resumen.q_total, 100.0);
}

}  // namespace
}  // namespace kestrova::fel
