/*
 * Checks what is worked out from an invoice: the goods or service label and joined description of
 * its items, the regime label deduced from its phrases, and the VAT and income tax withholdings.
 * Item and phrase cases start as XML fragments, which the helpers wrap in a root element, parse
 * and search before calling the function under test; withholding cases pass labels and numbers
 * directly. Most tests are a table walked by one loop, and the failing row is named by its input
 * or title. No state passes from one test to another, so rows can be added in any order.
 */
#include "fel/clasificacion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "fel/xml_dte.h"

using namespace kestrova::fel;

namespace {

// Documento mínimo con el espacio de nombres del DTE alrededor de `cuerpo`.
DocumentoXml documento(const std::string& cuerpo) {
  // The fragment is pasted in unescaped, so it must be well formed and character references in it
  // reach the parser. The prefix otro is bound to a different namespace, which lets a case write
  // elements with the same local name as the DTE ones.
  return analizar_xml(
      "<dte:GTDocumento xmlns:dte=\"http://www.sat.gob.gt/dte/fel/0.2.0\" "
      "xmlns:otro=\"http://www.sat.gob.gt/dte/fel/0.1.0\">" +
      cuerpo + "</dte:GTDocumento>");
}

// The parsed document stays in a local variable so that it outlives the list of nodes taken from
// its root while they are being classified.
Clasificacion clasificar(const std::string& cuerpo) {
  DocumentoXml doc = documento(cuerpo);
  return clasificar_items(descendientes(doc.raiz(), "Item"));
}

// Same path as clasificar, but for Frase nodes. Exceptions from deducir_regimen pass straight
// through, and CodigoQueNoEsEnteroFalla depends on that.
std::string regimen(const std::string& cuerpo) {
  DocumentoXml doc = documento(cuerpo);
  return deducir_regimen(descendientes(doc.raiz(), "Frase"));
}

// Frases "TipoFrase/CodigoEscenario" separadas por blancos, como en la tabla de regímenes.
std::string frases(const std::string& pares) {
  // Expects one blank between pairs. With "1/1 2/1" the first pass takes positions 0 to 2 and
  // moves i to 4; the second finds no blank, uses the end of the text and moves i to 8, which ends
  // the loop. Empty input yields no phrases.
  std::string out;
  std::size_t i = 0;
  while (i < pares.size()) {
    std::size_t fin = pares.find(' ', i);
    if (fin == std::string::npos) fin = pares.size();
    std::string par = pares.substr(i, fin - i);
    // Each pair needs its slash: without one, barra is npos, barra + 1 wraps round to 0 and both
    // attributes receive the whole text.
    std::size_t barra = par.find('/');
    out += "<dte:Frase TipoFrase=\"" + par.substr(0, barra) + "\" CodigoEscenario=\"" + par.substr(barra + 1) + "\"/>";
    i = fin + 1;
  }
  return out;
}

}  // namespace

// A mixed label gives the number of services, the number of goods and the side with the larger
// sum: s, b or = when they tie. In the equal totals case goods add up to 50 + 50 and the service
// to 100, hence "Mixto 1s, 2b, =".
TEST(ClasificarItems, TiposYDescripciones) {
  struct Caso {
    const char* nombre;
    std::string items;
    const char* tipo;
    const char* descripcion;
  };
  // The rows fix the order in which an item's amount is looked for: PrecioTotal attribute,
  // PrecioTotal element, quantity times PrecioUnitario, then Precio. So 3 x 10 = 30 beats 29.99,
  // while the unreadable "abc" gives way to the element's 5, which loses to 6 even though 1 x 100
  // is also present. A difference of 0.0000005 still ties; 0.000002 does not. A lone description
  // is shown bare, but two or more carry their quantity in brackets, with 0 when it is missing or
  // unreadable.
  const Caso casos[] = {
      {"sin ítems", "", "sin clasificar", ""},
      {"totales iguales", R"(<dte:Item BienOServicio="B" PrecioTotal="50"/><dte:Item PrecioTotal="50"/>
         <dte:Item BienOServicio="S" PrecioTotal="100"/>)",
       "Mixto 1s, 2b, =", ""},
      {"servicio en minúscula y con blancos",
       R"(<dte:Item BienOServicio=" s "><dte:Descripcion>Asesoria</dte:Descripcion></dte:Item>)", "Servicio",
       "Asesoria"},
      {"sin atributo es bien", R"(<dte:Item><dte:Cantidad>5</dte:Cantidad>
         <dte:Descripcion>Cemento</dte:Descripcion></dte:Item>)",
       "Bien", "Cemento"},
      {"dos descripciones con cantidad", R"(<dte:Item><dte:Cantidad>5</dte:Cantidad>
         <dte:Descripcion>Cemento</dte:Descripcion></dte:Item>
         <dte:Item><dte:Cantidad>2</dte:Cantidad><dte:Descripcion>Arena</dte:Descripcion></dte:Item>)",
       "Bien", "[5] Cemento; [2] Arena"},
      {"cantidad decimal", R"(<dte:Item><dte:Cantidad>2.0</dte:Cantidad>
         <dte:Descripcion>Cemento gris</dte:Descripcion></dte:Item>
         <dte:Item BienOServicio="S"><dte:Cantidad> 1.5 </dte:Cantidad>
         <dte:Descripcion>Transporte</dte:Descripcion></dte:Item>)",
       "Mixto 1s, 1b, =", "[2] Cemento gris; [1.5] Transporte"},
      {"precio unitario por cantidad predomina", R"(<dte:Item><dte:Cantidad>3</dte:Cantidad>
         <dte:PrecioUnitario>10</dte:PrecioUnitario></dte:Item>
         <dte:Item BienOServicio="S"><dte:PrecioTotal>29.99</dte:PrecioTotal></dte:Item>)",
       "Mixto 1s, 1b, b", ""},
      {"precio unitario sin cantidad no cuenta: vale Precio", R"(<dte:Item><dte:PrecioUnitario>10</dte:PrecioUnitario>
         <dte:Precio>1</dte:Precio></dte:Item>
         <dte:Item BienOServicio="S"><dte:PrecioTotal>2</dte:PrecioTotal></dte:Item>)",
       "Mixto 1s, 1b, s", ""},
      {"cantidad negativa no multiplica", R"(<dte:Item><dte:Cantidad>-3</dte:Cantidad>
         <dte:PrecioUnitario>10</dte:PrecioUnitario></dte:Item>
         <dte:Item BienOServicio="S" PrecioTotal="0.5"/>)",
       "Mixto 1s, 1b, s", ""},
      {"el atributo PrecioTotal va primero", R"(<dte:Item PrecioTotal="1,000.00"><dte:PrecioTotal>1</dte:PrecioTotal>
         </dte:Item><dte:Item BienOServicio="S"><dte:PrecioTotal>999</dte:PrecioTotal></dte:Item>)",
       "Mixto 1s, 1b, b", ""},
      {"atributo cero o ilegible cede al elemento", R"(<dte:Item PrecioTotal="abc"><dte:PrecioTotal>5</dte:PrecioTotal>
         <dte:Cantidad>1</dte:Cantidad><dte:PrecioUnitario>100</dte:PrecioUnitario></dte:Item>
         <dte:Item BienOServicio="S" PrecioTotal="6"/>)",
       "Mixto 1s, 1b, s", ""},
      {"tolerancia de una millonésima", R"(<dte:Item PrecioTotal="100.0000005"/>
         <dte:Item BienOServicio="S" PrecioTotal="100"/>)",
       "Mixto 1s, 1b, =", ""},
      {"más de la tolerancia", R"(<dte:Item PrecioTotal="100.000002"/>
         <dte:Item BienOServicio="S" PrecioTotal="100"/>)",
       "Mixto 1s, 1b, b", ""},
      {"descripciones reparadas, vacías fuera", R"(<dte:Item><dte:Cantidad>1,000</dte:Cantidad>
         <dte:Descripcion> Trnsporte de ADMINISTRACI?N </dte:Descripcion></dte:Item>
         <dte:Item><dte:Descripcion>   </dte:Descripcion></dte:Item>
         <dte:Item><dte:Cantidad>dos</dte:Cantidad><dte:Descripcion>Arena</dte:Descripcion></dte:Item>
         <dte:Item><dte:Cantidad/><dte:Descripcion>Grava</dte:Descripcion></dte:Item>
         <dte:Item><dte:Descripcion>Cal</dte:Descripcion></dte:Item>)",
       "Bien", "[1000] Transporte de ADMINISTRACION; [0] Arena; [0] Grava; [0] Cal"},
      {"elementos de otro espacio no se ven", R"(<dte:Item><otro:Cantidad>4</otro:Cantidad>
         <otro:Descripcion>Nada</otro:Descripcion><dte:Descripcion>Clavos</dte:Descripcion></dte:Item>
         <dte:Item><dte:Cantidad>7</dte:Cantidad><dte:Descripcion>Tablas</dte:Descripcion></dte:Item>)",
       "Bien", "[0] Clavos; [7] Tablas"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
  for (const auto& c : casos) {
    Clasificacion r = clasificar(c.items);
    EXPECT_EQ(r.tipo, c.tipo) << c.nombre;
    EXPECT_EQ(r.descripcion, c.descripcion) << c.nombre;
  }
}

TEST(ClasificarItems, DescripcionReparadaDeCadaItem) {
  Clasificacion r = clasificar(R"(<dte:Item><dte:Descripcion> Trnsporte </dte:Descripcion></dte:Item>
      <dte:Item/><dte:Item><dte:Descripcion>Compañía</dte:Descripcion></dte:Item>)");
  // The list keeps one entry per item, in order, so positions match the items: the item without a
  // description gives "" and outer blanks survive. The joined text trims and drops empty ones; two
  // remain here, so both get the [0] prefix.
  EXPECT_EQ(r.descripciones_items, (std::vector<std::string>{" Transporte ", "", "Compania"}));
  EXPECT_EQ(r.descripcion, "[0] Transporte; [0] Compania");
  EXPECT_TRUE(clasificar("").descripciones_items.empty());
}

// Whole quantities are written with all their digits, without point or exponent; the rest use a
// short decimal form that switches to an exponent for very small values: 0.0001 stays as it is,
// 0.00001 becomes 1e-05. Negative zero loses its sign, and 1e23 shows the exact value that the
// double holds.
TEST(ClasificarItems, TextoDeCantidad) {
  struct Caso {
    double cantidad;
    const char* texto;
  };
  const Caso casos[] = {
      {2.0, "2"},
      {-3.0, "-3"},
      {0.0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.00001, "1e-05"},
      {0.000025, "2.5e-05"},
      {0.0001, "0.0001"},
      {123456.789, "123456.789"},
      {1e20, "100000000000000000000"},
      {1e23, "99999999999999991611392"},
      {-1e16, "-10000000000000000"},
      {1e16 + 0.5, "10000000000000000"},  // ya es entero en doble precisión
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& c : casos) EXPECT_EQ(_fmt_cant(c.cantidad), c.texto) << c.texto;
  // The largest finite double is a whole number of 309 digits, so this checks that long output is
  // not cut without spelling it out.
  EXPECT_EQ(_fmt_cant(1.7976931348623157e308).size(), 309u);
}

// A label is chosen only when the set of distinct pairs equals the row's set. "1/1 1/1" collapses
// to 1/1 and gives Trimestral, but "1/1 2/1 9/18" lacks 9/19 and stays unclassified.
TEST(DeducirRegimen, TablaDeFrases) {
  struct Caso {
    const char* pares;
    const char* etiqueta;
  };
  // Negative or enormous numbers are still integers, so they end as unclassified instead of
  // raising the error tested in CodigoQueNoEsEnteroFalla.
  const Caso casos[] = {
      {"1/1 2/1 4/21", "Trimestral/Ret. IVA(Otros)"},
      {"1/1 2/1 4/9", "Trimestral/Ret.IVA/Medicamentos Ex.IVA"},
      {"1/1 9/18 9/19", "Trimestral(Combustibles)"},
      {"1/1 2/1 9/18 9/19", "Trimestral/Ret.IVA(Combustibles)"},
      {"1/1 2/1 4/3", "Trimestral/Ret.IVA/Ex. IVA"},
      {"3/1 7/1", "Pequeño Contribuyente Electronico"},
      {"3/1 9/18 9/19", "Pequeño Contribuyente(Combustibles)"},
      {"1/1 2/1", "Trimestral/Ret. IVA"},
      {"1/1", "Trimestral"},
      {"1/3 2/1", "Mensual ISR Pago Directo/Ret. IVA"},
      {"1/3", "Mensual ISR Pago Directo"},
      {"3/1", "Pequeño Contribuyente"},
      {"1/2", "Retención Definitiva ISR"},
      {"4/4", "Entidad Exenta del IVA"},
      {"4/5 8/4", "Entidad Exenta del IVA, ISR"},
      {"1/2 2/1", "ISR Mensual/Ret. IVA"},
      {"9/9 9/10", "Otras entidades excentas"},
      {"1/1 4/9", "Trimestral(Medicamentos Ex.IVA)"},
      {"1/1 4/22", "Trimestral(Fact. Origen no incluye IVA)"},
      {"1/1 2/1 4/2", "Trimestral/Ret.IVA(Electricidad)"},
      // El orden no importa y los repetidos cuentan una vez.
      {"4/21 2/1 1/1", "Trimestral/Ret. IVA(Otros)"},
      {"1/1 1/1", "Trimestral"},
      {"2/1 1/1 2/1", "Trimestral/Ret. IVA"},
      // Un par de más o de menos no iguala la fila.
      {"1/1 2/1 4/5", "Régimen no clasificada"},
      {"2/1", "Régimen no clasificada"},
      {"1/1 2/1 9/18", "Régimen no clasificada"},
      {"1/1 2/1 4/21 4/22", "Régimen no clasificada"},
      {"1/1 9/19 9/18", "Trimestral(Combustibles)"},
      // El par va TipoFrase/CodigoEscenario: invertido es otra cosa.
      {"1/3 1/2", "Régimen no clasificada"},
      {"2/1 3/1", "Régimen no clasificada"},
      // Enteros escritos de otra forma.
      {"01/+1 2/01", "Trimestral/Ret. IVA"},
      {"-1/1", "Régimen no clasificada"},
      {"1/99999999999999999999999999", "Régimen no clasificada"},
  };
  for (const auto& c : casos) EXPECT_EQ(regimen(frases(c.pares)), c.etiqueta) << c.pares;
  // An invoice with no phrases gets the unclassified label too, not an empty one or an exception.
  EXPECT_EQ(regimen(""), "Régimen no clasificada");
  // Blancos Unicode alrededor también valen.
  EXPECT_EQ(regimen("<dte:Frase TipoFrase=\"\u00A01\t\" CodigoEscenario=\"\n1\u2003\"/>"), "Trimestral");
}

TEST(DeducirRegimen, CodigoQueNoEsEnteroFalla) {
  struct Caso {
    const char* frase;
    const char* mensaje;
  };
  // An absent attribute and an empty one have different messages. Decimal points, exponents,
  // underscores and a lone sign are rejected, although "+1" is accepted elsewhere. The character
  // reference is decoded by the parser, so the message quotes the digit itself.
  const Caso casos[] = {
      {R"(<dte:Frase TipoFrase="1"/>)", "falta el atributo CodigoEscenario en una Frase"},
      {R"(<dte:Frase CodigoEscenario="1"/>)", "falta el atributo TipoFrase en una Frase"},
      {R"(<dte:Frase TipoFrase="1" CodigoEscenario="1.0"/>)",
       "el atributo CodigoEscenario de una Frase no es un número entero: \"1.0\""},
      {R"(<dte:Frase TipoFrase="" CodigoEscenario="1"/>)",
       "el atributo TipoFrase de una Frase no es un número entero: \"\""},
      {R"(<dte:Frase TipoFrase="uno" CodigoEscenario="1"/>)",
       "el atributo TipoFrase de una Frase no es un número entero: \"uno\""},
      {R"(<dte:Frase TipoFrase="1_0" CodigoEscenario="1"/>)",
       "el atributo TipoFrase de una Frase no es un número entero: \"1_0\""},
      {R"(<dte:Frase TipoFrase="1" CodigoEscenario="+"/>)",
       "el atributo CodigoEscenario de una Frase no es un número entero: \"+\""},
      {R"(<dte:Frase TipoFrase="1" CodigoEscenario="1e0"/>)",
       "el atributo CodigoEscenario de una Frase no es un número entero: \"1e0\""},
      {R"(<dte:Frase TipoFrase="1" CodigoEscenario="&#x661;"/>)",  // dígito arábigo
       "el atributo CodigoEscenario de una Frase no es un número entero: \"\u0661\""},
      // Una Frase mala después de otras buenas también hace fallar.
      {R"(<dte:Frase TipoFrase="1" CodigoEscenario="1"/><dte:Frase TipoFrase="2" CodigoEscenario="x"/>)",
       "el atributo CodigoEscenario de una Frase no es un número entero: \"x\""},
      // Los dos atributos malos: se informa CodigoEscenario.
      {R"(<dte:Frase TipoFrase="a" CodigoEscenario="b"/>)",
       "el atributo CodigoEscenario de una Frase no es un número entero: \"b\""},
  };
  for (const auto& c : casos) {
    // The whole message is compared, so rewording it means changing this table. An exception of an
    // unrelated type would leave the loop and end the test.
    try {
      regimen(c.frase);
      ADD_FAILURE() << "no falló: " << c.frase;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje) << c.frase;
    }
  }
}

// VAT withheld is 15% of the VAT once the total reaches 2500, or 5% of the total for small
// taxpayers, whose VAT figure is ignored: 3000 gives 150 even with a VAT of 999. Income tax works
// on iva / 0.12: 600 gives a base of 5000 and 5% of it, 250. Below a base of 2500 nothing is
// withheld, so 240 (base 2000) gives 0.
TEST(CalcularRetenciones, Cifras) {
  struct Caso {
    const char* regimen;
    double total;
    double iva;
    double ret_iva;
    double ret_isr;
  };
  // Above 30000 the rate is 7% on the excess: 1500 + 0.07 x 10000 = 2200. A VAT of 3600 lands
  // exactly on 30000 and gives 1500.
  const double base_grande = 4800.0 / 0.12;  // 40000
  // Labels are compared after normalising, which collapses runs of blanks but does not remove
  // them: "Trimestral (Combustibles)" differs from "Trimestral(Combustibles)" and withholds
  // nothing.
  const Caso casos[] = {
      {"Trimestral", 2500, 267.86, 0.15 * 267.86, 0.0},
      {"Trimestral", 2499.99, 267.86, 0.0, 0.0},
      {"Trimestral(Combustibles)", 10000, 1000, 150.0, 0.0},
      {"Pequeño Contribuyente Electronico", 3000, 999, 150.0, 0.0},
      {"Pequeño Contribuyente", 3000, 0, 150.0, 0.0},
      {"Pequeño Contribuyente(Combustibles)", 2499, 0, 0.0, 0.0},
      {"Retención Definitiva ISR", 5600, 600, 90.0, 250.0},
      {"Retención Definitiva ISR", 2800, 300, 45.0, 125.0},
      {"Retención Definitiva ISR", 2500, 240, 36.0, 0.0},
      {"Retención Definitiva ISR", 1000, 600, 0.0, 250.0},  // el ISR mira la base, no el total
      {"Retención Definitiva ISR", 50000, 4800, 720.0, 1500.0 + 0.07 * (base_grande - 30000.0)},
      {"Retención Definitiva ISR", 40000, 3600, 540.0, 1500.0},
      {"Mensual ISR Pago Directo", 2500, 100, 15.0, 0.0},
      {"Sujeto a Pago Directo ISR", 2500, 100, 15.0, 0.0},
      {"SUJETO PAGO DIRECTO ISR", 2500, 100, 15.0, 0.0},
      {"sujeto a retención definitiva isr", 2500, 600, 90.0, 250.0},
      // La clave: recorte, mayúsculas, sin marcas y un solo blanco entre palabras.
      {"  Retención   Definitiva\tISR \u00A0", 2500, 600, 90.0, 250.0},
      {"PEQUEÑO\u3000CONTRIBUYENTE", 2500, 0, 125.0, 0.0},
      {"pequeño contribuyente electrónico", 2500, 0, 125.0, 0.0},
      // Etiquetas con retención de IVA del propio emisor y lo desconocido: nada.
      {"Trimestral/Ret. IVA", 100000, 12000, 0.0, 0.0},
      {"Trimestral/Ret.IVA(Combustibles)", 100000, 12000, 0.0, 0.0},
      {"Mensual ISR Pago Directo/Ret. IVA", 100000, 12000, 0.0, 0.0},
      {"Régimen no clasificada", 100000, 12000, 0.0, 0.0},
      {"ISR Mensual/Ret. IVA", 100000, 12000, 0.0, 0.0},
      {"", 100000, 12000, 0.0, 0.0},
      {"Trimestral (Combustibles)", 100000, 12000, 0.0, 0.0},
  };
  for (const auto& c : casos) {
    Retenciones r = calcular_retenciones(c.regimen, c.total, c.iva);
    // Products such as 0.15 * 267.86 are rounded, so a few units in the last place are tolerated
    // here.
    EXPECT_DOUBLE_EQ(r.ret_iva, c.ret_iva) << c.regimen << " " << c.total;
    EXPECT_DOUBLE_EQ(r.ret_isr, c.ret_isr) << c.regimen << " " << c.total;
  }
  // Las cifras redondas del caso común salen exactas, no sólo cercanas.
  Retenciones r = calcular_retenciones("Retención Definitiva ISR", 5600, 600);
  EXPECT_EQ(r.ret_iva, 90.0);
  EXPECT_EQ(r.ret_isr, 250.0);
}

// Uses the same 5% and 7% brackets on iva / 0.12, but without the 2500 minimum: a VAT of 1.2 gives
// a base of 10 and a tax of 0.5. A VAT of 120 gives 1000 and 50.
TEST(CalcularRetenciones, IsrDeFacturaEspecial) {
  struct Caso {
    double iva;
    double isr;
  };
  const Caso casos[] = {
      {120, 50.0}, {3600, 1500.0}, {0, 0.0}, {4800, 1500.0 + 0.07 * (4800 / 0.12 - 30000)}, {1.2, 0.5},
  };
  for (const auto& c : casos) EXPECT_DOUBLE_EQ(calcular_isr_fesp(123.0, c.iva), c.isr) << c.iva;
  EXPECT_EQ(calcular_isr_fesp(0.0, 120), 50.0);
  EXPECT_EQ(calcular_isr_fesp(0.0, 3600), 1500.0);
  // El total no interviene.
  EXPECT_EQ(calcular_isr_fesp(1e9, 120), calcular_isr_fesp(-5, 120));
}
