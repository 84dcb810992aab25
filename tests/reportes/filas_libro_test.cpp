/*
 * Checks how invoices and their items become rows of the purchase and sales books. Items are
 * matched to their document by an exact four-text key, added up as goods or services, and those
 * sums decide how the taxable base is shared between columns; document type and export mark change
 * that path. Small factories build records with fixed names, dates and NITs, so each test varies
 * just the fields it is about. The text and date helpers the rows depend on are tested first.
 */
#include "reportes/filas_libro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "comun/campos.h"
#include "fabrica.h"
#include "comun/clave_documento.h"
#include "reportes/comparacion_tipos.h"

namespace kestrova::reportes {
namespace {

namespace campo = comun::campo;
using prueba::documento;
using std::string;

// Comparing with 0.0 is true for both zeros, so only the sign bit tells -0.0 from 0.0.
bool cero_negativo(double x) { return x == 0.0 && std::signbit(x); }

// The issuer and receiver differ on purpose: they show which of the two a book puts in its name
// and NIT columns.
comun::Registro factura(string numero, string tipo, double total, double iva) {
  return documento({{campo::NUMERO_CERTIFICACION, string("CERT-") + numero},
                    {campo::SERIE, string("A")},
                    {campo::NUMERO, numero},
                    {campo::TIPO_FACTURA, tipo},
                    {campo::FECHA_EMISION, string("2024-05-03T10:20:30-06:00")},
                    {campo::NIT_EMISOR, string("000123")},
                    {campo::NOMBRE_EMISOR, string("PROVEEDOR SA")},
                    {campo::NIT_RECEPTOR, string("99887")},
                    {campo::NOMBRE_RECEPTOR, string("CLIENTE SA")},
                    {campo::TOTAL, total},
                    {campo::IVA, iva}});
}

// The total is taken as a Valor so that a test can pass either a number or text such as "1,000".
// The item shares the document's key fields, which is what makes it group with that document.
comun::Registro item_de(const comun::Registro& doc, string tipo, comun::Valor total) {
  return prueba::item_de(doc, {{campo::TIPO, tipo}, {campo::TOTAL, total}});
}

// Text with exactly three parts separated by hyphens is reversed, after trimming and dropping the
// time. Nothing checks that the parts are digits or pads them, so "2024-5-3" gives "3/5/2024" and
// "a-b-c" gives "c/b/a". With two or four parts the text comes back in its own order, merely
// trimmed.
TEST(FechaLibro, FormasDeLaFecha) {
  struct Caso {
    const char* entrada;
    const char* esperado;
  };
  for (const Caso& c : {Caso{"2024-05-03T10:20:30-06:00", "03/05/2024"}, Caso{"2024-05-03", "03/05/2024"},
                        Caso{"  2024-05-03  ", "03/05/2024"}, Caso{"03/05/2024", "03/05/2024"},
                        Caso{"2024-05", "2024-05"}, Caso{" 2024-05 ", "2024-05"}, Caso{"", ""},
                        Caso{"2024-5-3", "3/5/2024"}, Caso{"a-b-c", "c/b/a"}, Caso{"2024-05-03-01", "2024-05-03-01"}})
    EXPECT_EQ(_formatear_fecha_libro(c.entrada), c.esperado) << c.entrada;
}

// The whole text must match once trimmed, put in capitals and stripped of its accent: "SI NO" and
// "S" are not a yes.
TEST(TextoSimple, ExportacionSi) {
  for (const char* si : {"Si", "SÍ", "  sí  ", "YES", "true", "1", "si"}) EXPECT_TRUE(_es_exportacion_si(si)) << si;
  for (const char* no : {"No", "S", "", "0", "SI NO"}) EXPECT_FALSE(_es_exportacion_si(no)) << no;
  EXPECT_EQ(_normalizar_texto_simple(" sí "), "SI");
}

// Each text is compared twice, as it is and trimmed. A no-break space counts as a blank to trim
// but the control byte 0x1C does not, and an accent still makes a difference. The dotless i takes
// two bytes where "I" takes one, so equal byte lengths cannot be demanded before comparing.
TEST(TextoSimple, ComparacionConCodigosComoMayusculasDeUnicode) {
  struct Caso {
    const char* texto;
    bool igual, igual_recortado;
  };
  // "bıen" (i sin punto) en mayúsculas es "BIEN", como lo da ICU.
  for (const Caso& c :
       {Caso{"bien", true, true}, Caso{"BIEN", true, true}, Caso{" Bien ", false, true}, Caso{"bıen", true, true},
        Caso{"\u00a0bien", false, true}, Caso{" \u00a0bien\t", false, true}, Caso{"\x1c bien", false, false},
        Caso{"bienes", false, false}, Caso{"", false, false}, Caso{"bién", false, false}}) {
    EXPECT_EQ(igual_en_mayusculas(c.texto, "BIEN"), c.igual) << c.texto;
    EXPECT_EQ(igual_recortado_en_mayusculas(c.texto, "BIEN"), c.igual_recortado) << c.texto;
  }
  const comun::Valor numero = 1.0;
  // A number is compared through its text form, "1.0" and not "1". An absent value behaves as
  // empty text.
  EXPECT_TRUE(valor_igual_en_mayusculas(&numero, "1.0"));
  EXPECT_FALSE(valor_igual_en_mayusculas(nullptr, "BIEN"));
  EXPECT_TRUE(valor_igual_en_mayusculas(nullptr, ""));
}

TEST(ClaveDocumento, AgrupaPorLosCuatroTextosSinRecortar) {
  comun::Registro doc = factura("1", "FACT", 0, 0);
  std::vector<comun::Registro> items = {item_de(doc, "Bien", 1.0), item_de(doc, "Bien", 2.0)};
  items.push_back(items[0]);
  items[2].poner(campo::SERIE, string("A "));  // un blanco de más ya es otra clave
  comun::GruposItems grupos = comun::_agrupar_items_por_factura(items);
  // A group holds positions in the item list, in input order, rather than copies of the items. A
  // key with no group gives an empty list.
  EXPECT_EQ(comun::items_de(grupos, comun::_clave_doc(doc)), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(grupos.size(), 2u);
  EXPECT_TRUE(comun::items_de(grupos, comun::ClaveDocumento{"otro", "", "", ""}).empty());
  EXPECT_TRUE(comun::_agrupar_items_por_factura({}).empty());
}

// Of the four items only two count: " bien " adds 10 to goods and "SERVICIO" adds 1000 to
// services, its comma read as a thousands separator. The 50 and the 7 go into neither sum.
TEST(SumasItems, SoloBienYServicioRecortadosCuentan) {
  comun::Registro doc = factura("1", "FACT", 0, 0);
  std::vector<comun::Registro> items = {item_de(doc, " bien ", 10.0), item_de(doc, "SERVICIO", string("1,000")),
                                        item_de(doc, "Mixto", 50.0), item_de(doc, "", 7.0)};
  std::vector<const comun::Registro*> p;
  // These pointers refer to elements of items, so that vector must not grow while p is in use.
  for (auto& i : items) p.push_back(&i);
  auto [bienes, servicios] = _sumar_bienes_servicios_items(p);
  EXPECT_DOUBLE_EQ(bienes, 10.0);
  EXPECT_DOUBLE_EQ(servicios, 1000.0);
}

// One purchase: the document's type and amounts, the item totals by kind, and the goods and
// services the row should show.
struct CasoCompra {
  const char* nombre;
  const char* tipo;
  double total, iva;
  double bienes_items, servicios_items;
  double bienes, servicios;
};

TEST(FilasCompras, RepartoDeLaBase) {
  // Items give only the proportion. With IVA of 120 the base is 1000, so items of 800 and 320
  // leave 1000 * 800 / 1120 = 714.29 in goods and 285.71 in services, and a single goods item of
  // 55 takes all 1000. With no IVA, or when the items add up to zero or less, both columns are 0.
  // FPEQ is the exception: its item amounts pass through gross, 500 and 200.
  for (const CasoCompra& c : {
           CasoCompra{"solo bienes", "FACT", 1120, 120, 55, 0, 1000, 0},
           CasoCompra{"mixta", "FACT", 1120, 120, 800, 320, 1000.0 * (800.0 / 1120.0), 1000.0 * (320.0 / 1120.0)},
           CasoCompra{"solo servicios", "FCAM", 1120, 120, 0, 3, 0, 1000},
           CasoCompra{"exenta", "FACT", 500, 0, 500, 0, 0, 0},
           CasoCompra{"suma no positiva", "FACT", 1120, 120, 100, -100, 0, 0},
           CasoCompra{"suma negativa", "FACT", 1120, 120, -300, 100, 0, 0},
           CasoCompra{"fpeq brutos", "FPEQ", 700, 0, 500, 200, 500, 200},
           CasoCompra{"fpeq en minúsculas", " fpeq ", 700, 0, 500, 200, 500, 200},
       }) {
    comun::Registro doc = factura("7", c.tipo, c.total, c.iva);
    std::vector<comun::Registro> items;
    // A zero in the table means that the document has no item of that kind, not an item worth
    // zero.
    if (c.bienes_items != 0) items.push_back(item_de(doc, "Bien", c.bienes_items));
    if (c.servicios_items != 0) items.push_back(item_de(doc, "Servicio", c.servicios_items));
    auto filas = _construir_filas_libro_compras({doc}, items);
    ASSERT_EQ(filas.size(), 1u) << c.nombre;
    EXPECT_DOUBLE_EQ(filas[0].bienes_locales, c.bienes) << c.nombre;
    EXPECT_DOUBLE_EQ(filas[0].servicios_locales, c.servicios) << c.nombre;
    EXPECT_EQ(filas[0].bienes_exterior, 0.0);
    EXPECT_EQ(filas[0].servicios_exterior, 0.0);
    EXPECT_DOUBLE_EQ(filas[0].iva, c.iva);
    EXPECT_DOUBLE_EQ(filas[0].total, c.total);
  }
}

TEST(FilasCompras, ProporcionExactaDelEjemplo) {
  comun::Registro doc = factura("1", "FACT", 1120, 120);
  auto filas = _construir_filas_libro_compras({doc}, {item_de(doc, "Bien", 800.0), item_de(doc, "Servicio", 320.0)});
  // Written as literals, unlike the table above, where the expected value repeats the arithmetic.
  // The two parts add up to the base of 1000.
  EXPECT_NEAR(filas[0].bienes_locales, 714.2857142857, 1e-9);
  EXPECT_NEAR(filas[0].servicios_locales, 285.7142857142, 1e-9);
}

TEST(FilasCompras, TextosYExento) {
  comun::Registro doc = factura("000123", "FACT", 1150, 120);
  doc.poner(campo::TIMBRE_PRENSA, 20.0);
  // One exempt amount is a number and the other is text; both must be read for the column to reach
  // 20 + 10 = 30.
  doc.poner(campo::PETROLEO, string("10"));
  doc.poner(campo::EXPORTACION, string("Si"));  // en compras no se mira
  auto filas = _construir_filas_libro_compras({doc}, {item_de(doc, "Bien", 1000.0)});
  const FilaLibro& f = filas[0];
  EXPECT_EQ(f.fecha, "03/05/2024");
  EXPECT_EQ(f.tipo, "FACT");
  EXPECT_EQ(f.numero, "000123");
  EXPECT_EQ(f.serie, "A");
  EXPECT_EQ(f.nit, "000123");
  EXPECT_EQ(f.nombre, "PROVEEDOR SA");
  EXPECT_DOUBLE_EQ(f.exento, 30.0);
  EXPECT_DOUBLE_EQ(f.bienes_locales, 1000.0);
  EXPECT_EQ(f.bienes_exterior, 0.0);
}

TEST(FilasCompras, NotaDeCreditoEnNegativoConCerosNegativos) {
  comun::Registro doc = factura("5", "NCRE", 112, 12);
  // The single item is goods, so the base of 100 goes there as -100 and the services share is
  // zero. Negating that zero gives -0.0, which compares equal to 0.0 and needs the sign check.
  auto filas = _construir_filas_libro_compras({doc}, {item_de(doc, "Bien", 112.0)});
  const FilaLibro& f = filas[0];
  EXPECT_DOUBLE_EQ(f.bienes_locales, -100.0);
  EXPECT_TRUE(cero_negativo(f.servicios_locales));
  EXPECT_TRUE(cero_negativo(f.exento));
  EXPECT_DOUBLE_EQ(f.iva, -12.0);
  EXPECT_DOUBLE_EQ(f.total, -112.0);
  EXPECT_FALSE(std::signbit(f.bienes_exterior));  // las importaciones quedan en 0.0
  EXPECT_FALSE(std::signbit(f.servicios_exterior));
  // Un valor ya negativo sigue negativo; NABN igual.
  comun::Registro abono = factura("6", "nabn", -50, 0);
  // The sign is set, not flipped: -50 stays -50 where a plain negation would give 50. The type is
  // recognised in lower case.
  EXPECT_DOUBLE_EQ(_construir_filas_libro_compras({abono}, {})[0].total, -50.0);
}

TEST(FilasCompras, SinItemsDeLaMismaClaveNoHayBase) {
  comun::Registro doc = factura("1", "FACT", 1120, 120);
  comun::Registro ajeno = doc;
  // The trailing blank makes a different key, so the item is not found and there is no proportion
  // to share the base by, although the document has IVA.
  ajeno.poner(campo::NUMERO, string("1 "));
  auto filas = _construir_filas_libro_compras({doc}, {item_de(ajeno, "Bien", 1000.0)});
  EXPECT_EQ(filas[0].bienes_locales, 0.0);
  EXPECT_EQ(filas[0].servicios_locales, 0.0);
}

// Exported documents put their item amounts in the exterior columns as they are, whatever the
// type, and leave the local ones at zero. Local ones follow the purchases rule: 1120 with 120 of
// IVA gives 1000, and FPEQ stays gross.
TEST(FilasVentas, ExportacionLocalYNotas) {
  comun::Registro exportada = factura("1", "FACT", 300, 0);
  exportada.poner(campo::EXPORTACION, string("Si"));
  comun::Registro fpeq_exportada = factura("2", "FPEQ", 700, 0);
  fpeq_exportada.poner(campo::EXPORTACION, string(" sí "));
  comun::Registro local = factura("3", "FACT", 1120, 120);
  comun::Registro fpeq = factura("4", "FPEQ", 700, 0);
  comun::Registro nota = factura("5", "NCRE", 112, 12);
  std::vector<comun::Registro> docs = {exportada, fpeq_exportada, local, fpeq, nota};
  // clang-format off
  std::vector<comun::Registro> items = {
      item_de(exportada, "Bien", 300.0),      item_de(fpeq_exportada, "Bien", 500.0),
      item_de(fpeq_exportada, "Servicio", 200.0), item_de(local, "Servicio", 1120.0),
      item_de(fpeq, "Bien", 500.0),           item_de(fpeq, "Servicio", 200.0),
      item_de(nota, "Bien", 112.0)};
  // clang-format on
  auto filas = _construir_filas_libro_ventas(docs, items);
  ASSERT_EQ(filas.size(), 5u);
  // A sale shows the receiver, where a purchase shows the issuer.
  EXPECT_EQ(filas[0].nit, "99887");
  EXPECT_EQ(filas[0].nombre, "CLIENTE SA");
  EXPECT_DOUBLE_EQ(filas[0].bienes_exterior, 300.0);
  EXPECT_EQ(filas[0].bienes_locales, 0.0);
  EXPECT_EQ(filas[0].servicios_locales, 0.0);
  EXPECT_DOUBLE_EQ(filas[1].bienes_exterior, 500.0);
  EXPECT_DOUBLE_EQ(filas[1].servicios_exterior, 200.0);
  EXPECT_EQ(filas[1].bienes_locales, 0.0);
  EXPECT_DOUBLE_EQ(filas[2].servicios_locales, 1000.0);
  EXPECT_DOUBLE_EQ(filas[3].bienes_locales, 500.0);
  EXPECT_DOUBLE_EQ(filas[3].servicios_locales, 200.0);
  EXPECT_DOUBLE_EQ(filas[4].bienes_locales, -100.0);
  // Here the exterior columns of a credit note are negated too, so their zeros carry the minus
  // sign that purchases leave out.
  EXPECT_TRUE(cero_negativo(filas[4].bienes_exterior));
  EXPECT_TRUE(cero_negativo(filas[4].servicios_exterior));
  EXPECT_DOUBLE_EQ(filas[4].total, -112.0);
}

// Rows are neither sorted by number nor merged: 9, 1, 9 comes out as 9, 1, 9, even though two
// documents share a key.
TEST(FilasVentas, ConservanElOrdenYLosDuplicados) {
  comun::Registro a = factura("9", "FACT", 1, 0), b = factura("1", "FACT", 2, 0);
  auto filas = _construir_filas_libro_ventas({a, b, a}, {});
  ASSERT_EQ(filas.size(), 3u);
  EXPECT_EQ(filas[0].numero, "9");
  EXPECT_EQ(filas[1].numero, "1");
  EXPECT_EQ(filas[2].numero, "9");
}

}  // namespace
}  // namespace kestrova::reportes
