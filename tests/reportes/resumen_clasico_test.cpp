/*
 * Checks the 26-line summary as plain data, with no workbook involved. Small documents and items
 * go into _build_resumen_clasico_data, and the tests look at its rows and totals. Documents feed
 * the lines for special types and retained taxes, while goods, services and fuel are summed from
 * items. The row index counts from zero, so rows[9] is the tenth line of the printed summary.
 */
#include "reportes/resumen_clasico.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "comun/campos.h"
#include "fabrica.h"

namespace kestrova::reportes {
namespace {

namespace campo = comun::campo;
using prueba::documento;
using prueba::item;
using std::string;

comun::Registro doc_tipo(string tipo, double total, double iva) {
  return documento({{campo::TIPO_FACTURA, tipo}, {campo::TOTAL, total}, {campo::IVA, iva}});
}

// The petroleum amount defaults to zero; a positive one turns the item into fuel whatever its type
// says.
comun::Registro item_tipo(string tipo_factura, string tipo, double total, double iva, double petroleo = 0.0) {
  return item({{campo::TIPO_FACTURA, tipo_factura},
               {campo::TIPO, tipo},
               {campo::TOTAL, total},
               {campo::IVA, iva},
               {campo::PETROLEO, petroleo}});
}

// The note's item does not enter the goods line, so that line stays at 1120 and the note is
// subtracted just once: 1120 - 112 = 1008, and for the IVA 120 - 12 = 108.
TEST(ResumenClasico, EjemploDeFacturaYNotaDeCredito) {
  ResumenClasico r =
      _build_resumen_clasico_data({doc_tipo("FACT", 1120, 120), doc_tipo("NCRE", 112, 12)},
                                  {item_tipo("FACT", "Bien", 1120, 120), item_tipo("NCRE", "Bien", 112, 12)});
  ASSERT_EQ(r.rows.size(), LINEAS_RESUMEN);
  EXPECT_EQ(r.rows[0].concepto, "Notas de Créditos");
  // These fields are optional, and comparing one with a value also fails when it is empty. A zero
  // here therefore means a present zero, not a blank cell.
  EXPECT_EQ(r.rows[0].documentos, 1);
  EXPECT_EQ(r.rows[0].monto, -112.0);
  EXPECT_EQ(r.rows[0].iva, -12.0);
  EXPECT_EQ(r.rows[9].concepto, "Suma de Bienes");
  EXPECT_EQ(r.rows[9].monto, 1120.0);
  EXPECT_EQ(r.rows[9].iva, 120.0);
  for (std::size_t i = 2; i < 8; ++i) {
    EXPECT_EQ(r.rows[i].documentos, 0) << i;
    EXPECT_EQ(r.rows[i].monto, 0.0) << i;
  }
  EXPECT_EQ(r.total_docs_exportados, 2);
  EXPECT_DOUBLE_EQ(r.total_monto_resumen, 1008.0);
  EXPECT_DOUBLE_EQ(r.total_iva_resumen, 108.0);
}

TEST(ResumenClasico, ConceptosYVaciosEnSuOrden) {
  ResumenClasico r = _build_resumen_clasico_data({}, {});
  // clang-format off
  const char* conceptos[] = {"Notas de Créditos", "Notas de Abonos", "Pequeños Contribuyentes",
                             "Facturas Especiales", "Notas de Débito", "Recibos de Donación", "Recibos",
                             "Constancia Excencion de IVA", "", "Suma de Bienes", "Suma de Servicios", "",
                             "Combustibles", "IDP Combustibles", "Retenciones IVA", "Retenciones ISR",
                             "Turismo Hospedaje", "Turismo Pasaje", "Timbre de Prensa", "Bomberos",
                             "Tasa Municipal", "Bebidas Alcoholicas", "Tabaco", "Cemento",
                             "Bebidas no Alcoholicas", "Tarifa Portuaria"};
  // clang-format on
  ASSERT_EQ(r.rows.size(), 26u);
  for (std::size_t i = 0; i < 26; ++i) {
    const LineaResumen& l = r.rows[i];
    EXPECT_EQ(l.concepto, conceptos[i]) << i;
    // Presence is part of the contract: the first eight lines carry a document count, the blank
    // separators at 8 and 11 have no amount, and IVA is given just where this condition holds. An
    // absent value must not become a zero.
    EXPECT_EQ(l.documentos.has_value(), i < 8) << i;
    EXPECT_EQ(l.monto.has_value(), i != 8 && i != 11) << i;
    bool con_iva = i < 8 || i == 9 || i == 10 || i == 12;
    EXPECT_EQ(l.iva.has_value(), con_iva) << i;
  }
  // Sin notas, las líneas 1 y 2 son ceros negativos.
  EXPECT_TRUE(std::signbit(*r.rows[0].monto));
  EXPECT_TRUE(std::signbit(*r.rows[1].iva));
  EXPECT_FALSE(std::signbit(*r.rows[2].monto));
  EXPECT_EQ(r.total_docs_exportados, 0);
}

TEST(ResumenClasico, ClasesDeItems) {
  // clang-format off
  std::vector<comun::Registro> items = {
      item_tipo("FACT", "Bien", 100, 12, 5),      // combustible aunque sea bien
      item_tipo("FACT", "SERVICIO", 50, 6),       // servicio
      item_tipo("fact", "bien", 10, 1),           // bien (mayúsculas sin recortar)
      item_tipo("FACT", " Bien", 999, 99),        // ningún tipo conocido
      item_tipo("FPEQ", "Bien", 700, 0),          // FPEQ: no elegible
      item_tipo("fesp", "Servicio", 300, 36, 3),  // FESP: no elegible
      item_tipo(" FACT", "Bien", 1, 0),           // con espacios: sí es elegible
  };
  // clang-format on
  ResumenClasico r = _build_resumen_clasico_data({doc_tipo("FPEQ", 700, 0), doc_tipo(" NCRE", 5, 0)}, items);
  // The goods line is 10 + 1 = 11, from the lowercase "bien" and from the " FACT" item. The "
  // Bien" item of 999 fits no class because types are compared without trimming.
  EXPECT_EQ(r.rows[9].monto, 11.0);
  EXPECT_EQ(r.rows[9].iva, 1.0);
  EXPECT_EQ(r.rows[10].monto, 50.0);
  EXPECT_EQ(r.rows[12].monto, 100.0);
  EXPECT_EQ(r.rows[12].iva, 12.0);
  // Just the 5 of the eligible fuel item counts; the 3 on the FESP item is left out together with
  // the item.
  EXPECT_EQ(r.rows[13].monto, 5.0);
  EXPECT_EQ(r.rows[2].documentos, 1);
  EXPECT_EQ(r.rows[2].monto, 700.0);
  EXPECT_EQ(r.rows[0].documentos, 0);  // " NCRE" no es nota de crédito
  // The document with the untrimmed type matches no line but still counts as exported.
  EXPECT_EQ(r.total_docs_exportados, 2);
}

TEST(ResumenClasico, LosItemsDeLosOchoCodigosNoEntranEnNingunaClase) {
  // The mixed case shows that the exclusion ignores it. The items cover goods, services and fuel,
  // so each of the three classes is tried with each code.
  for (string codigo : {"FPEQ", "ncre", "NABN", "fesp", "NDEB", "RDON", "reci", "CIVA"}) {
    ResumenClasico r = _build_resumen_clasico_data(
        {doc_tipo(codigo, 300, 36)}, {item_tipo(codigo, "Bien", 100, 12), item_tipo(codigo, "Servicio", 100, 12),
                                      item_tipo(codigo, "Bien", 100, 12, 5)});
    for (std::size_t linea : {9u, 10u, 12u, 13u}) EXPECT_EQ(r.rows[linea].monto, 0.0) << codigo << " " << linea + 1;
    EXPECT_EQ(r.rows[12].iva, 0.0) << codigo;
  }
}

TEST(ResumenClasico, RetencionesYOtrosImpuestosDeTodosLosDocumentos) {
  comun::Registro a = doc_tipo("FACT", 100, 12), b = doc_tipo("NCRE", 50, 6);
  a.poner(campo::RET_IVA, 3.0);
  // An amount stored as text is still added: 3.0 + "2" = 5. The retention of the credit note adds
  // to the line instead of being subtracted.
  b.poner(campo::RET_IVA, string("2"));
  a.poner(campo::RET_ISR, 1.5);
  b.poner(campo::TARIFA_PORTUARIA, 4.0);
  a.poner(campo::PETROLEO, 100.0);  // el petróleo del documento no se lee
  ResumenClasico r = _build_resumen_clasico_data({a, b}, {});
  EXPECT_EQ(r.rows[14].monto, 5.0);
  EXPECT_EQ(r.rows[15].monto, 1.5);
  EXPECT_EQ(r.rows[25].monto, 4.0);
  EXPECT_EQ(r.rows[13].monto, 0.0);
  // The invoice's 100 is absent because goods come from items and there are none here. What
  // remains is -50 + 5 + 1.5 + 4 = -39.5.
  EXPECT_DOUBLE_EQ(r.total_monto_resumen, -50.0 + 5.0 + 1.5 + 4.0);
  EXPECT_DOUBLE_EQ(r.total_iva_resumen, -6.0);
}

}  // namespace
}  // namespace kestrova::reportes
