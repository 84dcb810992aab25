// Partes sin Qt de la ventana de revisión: textos de la lista, orden, marcas,
// selección, formatos de la vista previa y parámetros de los libros.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comun/campos.h"
#include "documentos_prueba.h"
#include "revision/formatos_vista.h"
#include "revision/lista_documentos.h"
#include "revision/orden_documentos.h"
#include "revision/parametros_libro.h"
#include "revision/seleccion.h"

namespace kestrova::revision {
namespace {

namespace campo = comun::campo;
using prueba::documento;
using prueba::item;

// A date that splits into exactly three parts by dashes is turned round and its year cut to the
// last two digits. Other shapes come back as they were, so the list still shows something for a
// date it cannot read.
TEST(FechaCorta, FormasDeLaFecha) {
  struct Caso {
    std::string entrada, esperado;
  };
  // "5-1-2" becomes "2/1/5": the parts are neither padded with zeros nor given a minimum length,
  // so a one-digit year must not break the cut to two digits.
  for (const auto& c : std::vector<Caso>{{"2025-01-15T10:30:00-06:00", "15/01/25"},
                                         {"  2025-01-15  ", "15/01/25"},
                                         {"", ""},
                                         {"   ", ""},
                                         {"1999-12-31", "31/12/99"},
                                         {"5-1-2", "2/1/5"},
                                         {"15/01/2025", "15/01/2025"},
                                         {"2025-01", "2025-01"},
                                         {"2025-01-15-03", "2025-01-15-03"}})
    EXPECT_EQ(_formatear_fecha_corta(c.entrada), c.esperado) << c.entrada;
}

// The operation is compared without outer blanks or case. Sales show the receiver and purchases
// the issuer; an unknown text such as "otra" falls back to the issuer.
TEST(ListaDocumentos, NombreVisibleSegunOperacion) {
  auto doc = documento({{campo::NOMBRE_EMISOR, "PROVEEDOR"}, {campo::NOMBRE_RECEPTOR, "CLIENTE"}});
  EXPECT_EQ(_obtener_nombre_visible_documento(doc, " ventas "), "CLIENTE");
  EXPECT_EQ(_obtener_nombre_visible_documento(doc, "COMPRAS"), "PROVEEDOR");
  EXPECT_EQ(_obtener_nombre_visible_documento(doc, "otra"), "PROVEEDOR");
}

TEST(ListaDocumentos, NotasDeCreditoSeMuestranNegativas) {
  auto ncre = documento({{campo::TIPO_FACTURA, " ncre "}, {campo::TOTAL, 100.0}, {campo::IVA, "10.71"}});
  EXPECT_EQ(texto_celda(ncre, Columna::total, true, comun::Operacion::compras), "-100.00");
  EXPECT_EQ(texto_celda(ncre, Columna::iva, true, comun::Operacion::compras), "-10.71");
  auto nabn = documento({{campo::TIPO_FACTURA, "NABN"}, {campo::TOTAL, -25.0}});
  EXPECT_EQ(texto_celda(nabn, Columna::total, true, comun::Operacion::compras), "-25.00");
  // A zero credit note must not show "-0.00", which plain negation of a floating-point zero could
  // produce.
  auto cero = documento({{campo::TIPO_FACTURA, "NCRE"}, {campo::TOTAL, 0.0}});
  EXPECT_EQ(texto_celda(cero, Columna::total, true, comun::Operacion::compras), "0.00");
  // An amount held as text is read past its thousands comma and written again with two decimals:
  // "1,234.5" gives "1,234.50".
  auto fact = documento({{campo::TIPO_FACTURA, "FACT"}, {campo::TOTAL, "1,234.5"}});
  EXPECT_EQ(texto_celda(fact, Columna::total, true, comun::Operacion::compras), "1,234.50");
  // This cell depends on the mark passed in, not on anything in the record.
  EXPECT_EQ(texto_celda(fact, Columna::marcar, true, comun::Operacion::compras), "☑");
  EXPECT_EQ(texto_celda(fact, Columna::marcar, false, comun::Operacion::compras), "☐");
}

// Keys match exactly, and an unknown one gives no value instead of a default column.
TEST(ListaDocumentos, ClavesDeColumna) {
  EXPECT_EQ(columna_por_clave("total"), Columna::total);
  EXPECT_EQ(columna_por_clave("numero"), Columna::numero);
  EXPECT_FALSE(columna_por_clave("Total").has_value());
}

// Números de documento en el orden resultante.
std::vector<std::string> numeros(const std::vector<comun::Registro>& datos) {
  std::vector<std::string> n;
  for (const auto& d : datos) n.push_back(d.texto(campo::NUMERO));
  return n;
}

// The list is taken by value, so each call sorts its own copy from the order the test wrote. The
// checks on ties depend on this: sorting an already sorted list would hide whether equal rows kept
// their first order.
std::vector<std::string> ordenados(std::vector<comun::Registro> datos, Columna c, bool desc,
                                   comun::Operacion op = comun::Operacion::compras) {
  ordenar_documentos(datos, c, desc, op);
  return numeros(datos);
}

// The key is (year, month, day), so comparing tuples gives date order. It reads the short
// day/month/year form: a two-digit year gets 2000 added, so 99 becomes 2099, and a four-digit year
// stays as it is. Text that does not fit gives (0, 0, 0), which sorts before the real dates.
TEST(Orden, ClaveDeFecha) {
  using T = std::tuple<long long, long long, long long>;
  EXPECT_EQ(clave_fecha("15/01/25"), T(2025, 1, 15));
  EXPECT_EQ(clave_fecha("31/12/99"), T(2099, 12, 31));
  EXPECT_EQ(clave_fecha("01/02/2024"), T(2024, 2, 1));
  EXPECT_EQ(clave_fecha(""), T(0, 0, 0));
  EXPECT_EQ(clave_fecha("2025-01"), T(0, 0, 0));
  EXPECT_EQ(clave_fecha("a/b/c"), T(0, 0, 0));
}

TEST(Orden, FechaEstableEnAmbosSentidosYVaciaPrimero) {
  // Rows a and c share a day but c has the earlier hour. Because the key stops at the day they
  // tie, and a stays ahead of c only through a stable sort.
  std::vector<comun::Registro> datos = {
      documento({{campo::NUMERO, "a"}, {campo::FECHA_EMISION, "2025-01-15T10:00:00"}}),
      documento({{campo::NUMERO, "b"}, {campo::FECHA_EMISION, "2025-01-10T09:00:00"}}),
      documento({{campo::NUMERO, "c"}, {campo::FECHA_EMISION, "2025-01-15T08:00:00"}}),
      documento({{campo::NUMERO, "d"}, {campo::FECHA_EMISION, ""}}),
      documento({{campo::NUMERO, "e"}, {campo::FECHA_EMISION, "1999-06-01"}}),
  };
  // 1999 se lee como 2099: va al final al ascender.
  EXPECT_EQ(ordenados(datos, Columna::fecha, false), (std::vector<std::string>{"d", "b", "a", "c", "e"}));
  // Al descender, los del mismo día conservan su orden (a antes que c).
  EXPECT_EQ(ordenados(datos, Columna::fecha, true), (std::vector<std::string>{"e", "a", "c", "b", "d"}));
}

// Los importes se ordenan por el valor que la lista muestra, con el signo de las notas
// de crédito, y no como textos: -314.00, 0, 62.50, 400, 621.00.
TEST(Orden, TotalEIvaPorElImporteConSigno) {
  // The row "vacio" has an empty total and no IVA field; both count as zero, which puts it between
  // the credit note and 62.50. Amounts are mixed as numbers and texts so that both forms must land
  // on the same scale.
  std::vector<comun::Registro> datos = {
      documento({{campo::NUMERO, "ncre"}, {campo::TIPO_FACTURA, "NCRE"}, {campo::TOTAL, 314.0}, {campo::IVA, 33.64}}),
      documento({{campo::NUMERO, "fact"}, {campo::TIPO_FACTURA, "FACT"}, {campo::TOTAL, "400"}, {campo::IVA, "42.86"}}),
      documento({{campo::NUMERO, "vacio"}, {campo::TOTAL, ""}}),
      documento({{campo::NUMERO, "621"}, {campo::TOTAL, "621.00"}, {campo::IVA, 66.54}}),
      documento({{campo::NUMERO, "62"}, {campo::TOTAL, 62.5}, {campo::IVA, "6.70"}}),
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(ordenados(datos, Columna::total, false), (V{"ncre", "vacio", "62", "fact", "621"}));
  EXPECT_EQ(ordenados(datos, Columna::total, true), (V{"621", "fact", "62", "vacio", "ncre"}));
  // The signed values here are -33.64, 0, 6.70, 42.86 and 66.54, so the credit note comes first
  // again.
  EXPECT_EQ(ordenados(datos, Columna::iva, false), (V{"ncre", "vacio", "62", "fact", "621"}));
}

TEST(Orden, NombreEnMayusculasPorPuntoDeCodigo) {
  // Names are compared trimmed and without regard to case, so "  Alfa" and "ALFA" tie and keep
  // their order, 3 before 4. The accented first letter of "élite" has a code point above Z, so it
  // goes after "zeta" and not next to the names with E, as a language-aware order would place it.
  std::vector<comun::Registro> datos = {
      documento({{campo::NUMERO, "1"}, {campo::NOMBRE_EMISOR, "élite"}}),
      documento({{campo::NUMERO, "2"}, {campo::NOMBRE_EMISOR, "zeta"}}),
      documento({{campo::NUMERO, "3"}, {campo::NOMBRE_EMISOR, "  Alfa"}}),
      documento({{campo::NUMERO, "4"}, {campo::NOMBRE_EMISOR, "ALFA"}}),
  };
  EXPECT_EQ(ordenados(datos, Columna::nombre, false), (std::vector<std::string>{"3", "4", "2", "1"}));
  // En VENTAS el nombre es el del receptor, aquí vacío en todos: queda el orden actual.
  EXPECT_EQ(ordenados(datos, Columna::nombre, true, comun::Operacion::ventas),
            (std::vector<std::string>{"1", "2", "3", "4"}));
}

// Numbers made only of digits go before the rest and compare by value. The 30-digit one does not
// fit in a 64-bit integer, so converting to such a type would overflow or lose the order.
TEST(Orden, NumeroPorValorSiSonDigitosYLuegoTexto) {
  std::vector<comun::Registro> datos;
  for (const char* n : {"10", "9", "A1", "007", "7", "2", "1a", "123456789012345678901234567890"})
    datos.push_back(documento({{campo::NUMERO, n}}));
  // "007" and "7" have the same value and keep the order they came in. "1a" is not all digits, so
  // it is compared as text, where the character 1 goes before A.
  EXPECT_EQ(ordenados(datos, Columna::numero, false),
            (std::vector<std::string>{"2", "007", "7", "9", "10", "123456789012345678901234567890", "1a", "A1"}));
  // The groups turn round, but "007" still precedes "7": descending is not the ascending result
  // read backwards, which would swap the ties.
  EXPECT_EQ(ordenados(datos, Columna::numero, true),
            (std::vector<std::string>{"A1", "1a", "123456789012345678901234567890", "10", "9", "007", "7", "2"}));
}

TEST(Orden, TipoMonedaEIvaYColumnaSinOrden) {
  // The second row is in lower case on purpose. By raw code points "fact" would follow "FPEQ" and
  // "gtq" would follow "USD"; ignoring case, both go first.
  std::vector<comun::Registro> datos = {
      documento({{campo::NUMERO, "1"}, {campo::TIPO_FACTURA, "FPEQ"}, {campo::MONEDA, "USD"}, {campo::IVA, 3.0}}),
      documento({{campo::NUMERO, "2"}, {campo::TIPO_FACTURA, "fact"}, {campo::MONEDA, "gtq"}, {campo::IVA, 1.0}}),
  };
  EXPECT_EQ(ordenados(datos, Columna::tipo, false), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(ordenados(datos, Columna::moneda, false), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(ordenados(datos, Columna::iva, false), (std::vector<std::string>{"2", "1"}));
  // The mark column has no order of its own, so asking to sort by it must leave the list
  // untouched.
  EXPECT_EQ(ordenados(datos, Columna::marcar, false), (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(es_columna_ordenable(Columna::marcar));
}

TEST(VistaPrevia, FormatoDeImporte) {
  struct Caso {
    comun::Valor valor;
    std::string esperado;
  };
  // Whole amounts lose their decimals and carry no thousands comma, even when the text had one:
  // "1,500" gives "1500". Amounts with a fraction get two decimals and the comma, as in
  // "1,000.25". Text that is not a number passes through. 0.125 is exact in binary, so it is a
  // true tie and shows that halves round away from zero; rounding to even would give "0.12".
  for (const auto& c : std::vector<Caso>{{750.0, "750"},
                                         {-20.0, "-20"},
                                         {1500.0, "1500"},
                                         {"1,500", "1500"},
                                         {750.5, "750.50"},
                                         {1000.25, "1,000.25"},
                                         {"  ", ""},
                                         {"", ""},
                                         {"abc", "abc"},
                                         {0.125, "0.13"},
                                         {-0.0, "0"},
                                         {1e16, "10000000000000000"}})
    EXPECT_EQ(_fmt_preview_num(&c.valor), c.esperado) << comun::como_texto(c.valor);
  // A null pointer reads the same as an empty text.
  EXPECT_EQ(_fmt_preview_num(nullptr), "");
}

TEST(VistaPrevia, FormatoDeCantidad) {
  struct Caso {
    comun::Valor valor;
    std::string esperado;
  };
  // A numeric zero is shown blank, but the text "0" stays, because text is only trimmed and keeps
  // its decimals, as in "1.000000". Numbers are written out in full without an exponent, so 1e-7
  // gives "0.0000001".
  for (const auto& c : std::vector<Caso>{{3.0, "3"},
                                         {2.5, "2.5"},
                                         {1e-7, "0.0000001"},
                                         {0.0, ""},
                                         {-0.0, ""},
                                         {"", ""},
                                         {" 1.000000 ", "1.000000"},
                                         {"0", "0"},
                                         {1e20, "100000000000000000000"},
                                         {-4.25, "-4.25"}})
    EXPECT_EQ(_fmt_preview_cantidad(&c.valor), c.esperado) << comun::como_texto(c.valor);
  EXPECT_EQ(_fmt_preview_cantidad(nullptr), "");
}

TEST(VistaPrevia, LineasDeItemYDeDocumento) {
  // The item has both CANTIDAD_PREVIEW and CANTIDAD to show which wins: the line has "1.000000"
  // and not the "1" that the number would give. The zero discount appears as "0" because amounts,
  // unlike quantities, do not blank a zero.
  auto fila = item({{campo::CANTIDAD_PREVIEW, "1.000000"},
                    {campo::CANTIDAD, 1.0},
                    {campo::DESCRIPCION, "Servicio"},
                    {campo::PRECIO_UNITARIO, 750.0},
                    {campo::DESCUENTOS, 0.0},
                    {campo::TOTAL, 750.5},
                    {campo::IVA, 80.41}});
  EXPECT_EQ(linea_vista_previa(fila), (LineaVistaPrevia{"1.000000", "Servicio", "750", "0", "750.50", "80.41"}));
  // Un documento sin ítems: su cantidad sumada, descripción, P.U vacío y sus importes.
  auto doc = documento({{campo::CANTIDAD, 0.0},
                        {campo::DESCRIPCION, "Varios"},
                        {campo::DESCUENTOS, 5.0},
                        {campo::TOTAL, 1000.25},
                        {campo::IVA, 107.17},
                        {campo::TIPO_FACTURA, "NCRE"}});
  // The quantity 0.0 comes out blank and so does the missing unit price. The total stays positive
  // although the type is NCRE: the preview shows the stored amount, while the list cells add the
  // sign.
  EXPECT_EQ(linea_vista_previa(doc), (LineaVistaPrevia{"", "Varios", "", "5", "1,000.25", "107.17"}));
}

TEST(Seleccion, DocumentosEnOrdenDadoEItemsEnOrdenGuardado) {
  // Items are tied to documents by certification number and number together, compared without
  // trimming. That is why the item with "1 " is left out although it looks the same on screen.
  std::vector<comun::Registro> datos = {
      documento({{campo::NUMERO_CERTIFICACION, "A"}, {campo::NUMERO, "1"}}),
      documento({{campo::NUMERO_CERTIFICACION, "B"}, {campo::NUMERO, "2"}}),
      documento({{campo::NUMERO_CERTIFICACION, "A"}, {campo::NUMERO, "1"}}),  // mismo documento, otro archivo
  };
  std::vector<comun::Registro> filas = {
      item({{campo::NUMERO_CERTIFICACION, "B"}, {campo::NUMERO, "2"}, {campo::DESCRIPCION, "b1"}}),
      item({{campo::NUMERO_CERTIFICACION, "A"}, {campo::NUMERO, "1"}, {campo::DESCRIPCION, "a1"}}),
      item({{campo::NUMERO_CERTIFICACION, "C"}, {campo::NUMERO, "3"}, {campo::DESCRIPCION, "c1"}}),
      item({{campo::NUMERO_CERTIFICACION, "A"}, {campo::NUMERO, "1 "}, {campo::DESCRIPCION, "sin recortar"}}),
      item({{campo::NUMERO_CERTIFICACION, "A"}, {campo::NUMERO, "1"}, {campo::DESCRIPCION, "a2"}}),
  };
  // Position 7 is beyond the three documents and is skipped. The documents follow the positions
  // given, 2 and then 0, while the items follow their stored order. Both chosen documents have the
  // key A and 1, yet a1 and a2 appear once each and not once per document.
  auto [docs, items] = _filtrar_seleccionados(datos, filas, {2, 7, 0});
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0], datos[2]);
  EXPECT_EQ(docs[1], datos[0]);
  std::vector<std::string> desc;
  for (const auto& f : items) desc.push_back(f.texto(campo::DESCRIPCION));
  EXPECT_EQ(desc, (std::vector<std::string>{"a1", "a2"}));
  // Positions 1 and 0 bring both keys in, so b1, a1 and a2 make three; c1 belongs to no chosen
  // document.
  auto [todos, todos_items] = _filtrar_seleccionados(datos, filas, {1, 0});
  EXPECT_EQ(todos_items.size(), 3u);
  EXPECT_TRUE(_filtrar_seleccionados(datos, filas, {}).first.empty());
}

// Tomar los elegidos de la lectura da lo mismo que copiarlos (también con
// posiciones repetidas, desordenadas o de fuera) y deja vacías las listas de origen.
TEST(Seleccion, TomarLosElegidosDaLoMismoQueCopiarlosYVaciaLaLectura) {
  const std::vector<comun::Registro> datos = {
      documento({{campo::NUMERO_CERTIFICACION, "A"}, {campo::NUMERO, "1"}}),
      documento({{campo::NUMERO_CERTIFICACION, "B"}, {campo::NUMERO, "2"}}),
      documento({{campo::NUMERO_CERTIFICACION, "C"}, {campo::NUMERO, "3"}}),
  };
  const std::vector<comun::Registro> filas = {
      item({{campo::NUMERO_CERTIFICACION, "B"}, {campo::NUMERO, "2"}, {campo::DESCRIPCION, "b1"}}),
      item({{campo::NUMERO_CERTIFICACION, "A"}, {campo::NUMERO, "1"}, {campo::DESCRIPCION, "a1"}}),
      item({{campo::NUMERO_CERTIFICACION, "C"}, {campo::NUMERO, "3"}, {campo::DESCRIPCION, "c1"}}),
      item({{campo::NUMERO_CERTIFICACION, "A"}, {campo::NUMERO, "1"}, {campo::DESCRIPCION, "a2"}}),
  };
  // Repeated positions are the delicate cases: a record moved out at its first use would come back
  // empty at the second, so {1, 9, 1} and {2, 2, 0, 2} fail if the records are simply moved one
  // after another.
  const std::vector<std::vector<std::size_t>> casos = {{}, {0, 1, 2}, {2, 0}, {1, 9, 1}, {2, 2, 0, 2}};
  for (const auto& indices : casos) {
    SCOPED_TRACE(::testing::PrintToString(indices));
    // Fresh copies for each case, since the call below consumes them; datos and filas stay whole
    // for the comparison.
    std::vector<comun::Registro> origen = datos, origen_filas = filas;
    EXPECT_EQ(tomar_seleccionados(std::move(origen), std::move(origen_filas), indices),
              _filtrar_seleccionados(datos, filas, indices));
    // Both lists are read after the move on purpose. They must end empty in every case, including
    // the one with no positions, where there is nothing to take.
    EXPECT_TRUE(origen.empty());
    EXPECT_TRUE(origen_filas.empty());
  }
}

TEST(Seleccion, MarcasYTotales) {
  std::vector<comun::Registro> datos = {
      documento({{campo::MONEDA, "GTQ"}, {campo::TOTAL, 1000.0}, {campo::IVA, 107.14}}),
      documento({{campo::MONEDA, "USD"}, {campo::TOTAL, "200"}, {campo::IVA, 21.43}}),
      documento({{campo::TIPO_FACTURA, "NCRE"}, {campo::TOTAL, 100.0}, {campo::IVA, 10.71}}),
  };
  // One mark per document, in the same order as the list; a nonzero value means marked.
  std::vector<char> marcas = {1, 0, 1};
  EXPECT_EQ(obtener_indices_marcados(marcas), (std::vector<std::size_t>{0, 2}));
  // The credit note is subtracted although it is stored as positive: 1000.00 - 100.00 = 900.00. It
  // still adds one to the count of documents.
  auto t = sumar_marcados(datos, marcas);
  EXPECT_EQ(t.cantidad, 2u);
  EXPECT_DOUBLE_EQ(t.total, 900.0);
  EXPECT_DOUBLE_EQ(t.iva, 107.14 - 10.71);
  // Monedas mezcladas: se suman tal como están.
  t = sumar_marcados(datos, {1, 1, 0});
  EXPECT_DOUBLE_EQ(t.total, 1200.0);
}

TEST(ParametrosLibro, MesesYAnios) {
  auto meses = _lista_meses();
  ASSERT_EQ(meses.size(), 12u);
  EXPECT_EQ(meses.front(), "Enero");
  // The list starts at position 0, so the month's number is its position plus one: Septiembre is
  // at 8.
  EXPECT_EQ(meses[8], "Septiembre");
  // The range is centred on the year given, with five years on each side: 2025 gives 2020 to 2030,
  // eleven in all.
  auto anios = _lista_anios(2025);
  ASSERT_EQ(anios.size(), 11u);
  EXPECT_EQ(anios.front(), "2020");
  EXPECT_EQ(anios.back(), "2030");
}

TEST(ParametrosLibro, Folio) {
  struct Caso {
    std::string texto;
    std::optional<long long> esperado;  // nada: no es un folio válido
  };
  // Blanks around the number and a leading plus are accepted, and "-0" counts as zero, but
  // decimals, inner blanks and a lone sign are not. The twenty-digit text exceeds 64 bits and must
  // give no value instead of wrapping round to some other folio.
  for (const auto& c : std::vector<Caso>{{"0", 0},
                                         {"+7", 7},
                                         {" 7 ", 7},
                                         {"12", 12},
                                         {"-0", 0},
                                         {"7.0", std::nullopt},
                                         {"siete", std::nullopt},
                                         {"-1", std::nullopt},
                                         {"+", std::nullopt},
                                         {"", std::nullopt},
                                         {"1 2", std::nullopt},
                                         {"99999999999999999999", std::nullopt},
                                         // Hasta el tope: un folio mayor dejaría sin folio las páginas
                                         // siguientes o saldría redondeado en el libro de Excel.
                                         {"999999999999999", 999999999999999},
                                         {"1000000000000000", std::nullopt},
                                         {"9223372036854775806", std::nullopt},
                                         {"9223372036854775807", std::nullopt}})
    EXPECT_EQ(leer_folio(c.texto), c.esperado) << c.texto;
}

TEST(ParametrosLibro, AvisosEnOrden) {
  // The result holds either a warning or the accepted choice. This turns it into one text, with
  // "ok" for the choice, so each line below can compare a single value.
  auto aviso = [](bool hay, const char* cli, const char* mes, const char* anio, const char* folio) {
    auto r = revisar_eleccion_libro(hay, cli, mes, anio, folio);
    return std::holds_alternative<AvisoLibro>(r) ? std::string(texto_aviso_libro(std::get<AvisoLibro>(r))) : "ok";
  };
  // The checks run in the order list of clients, client, month, year, folio, and the first that
  // fails decides the warning. Every argument here is empty, yet only the missing clients are
  // reported; further down, the folio "x" stays unmentioned while the year is empty.
  EXPECT_EQ(aviso(false, "", "", "", ""), "No hay clientes guardados.");
  EXPECT_EQ(aviso(true, "  ", "", "", ""), "Seleccione un cliente.");
  EXPECT_EQ(aviso(true, "Cli", " ", "", ""), "Seleccione un mes.");
  EXPECT_EQ(aviso(true, "Cli", "Enero", "", "x"), "Seleccione un año.");
  // A blank folio asks for one, while a folio that is present but negative or above the limit gets
  // the warning about a valid number.
  EXPECT_EQ(aviso(true, "Cli", "Enero", "2025", "  "), "Ingrese el folio inicial.");
  EXPECT_EQ(aviso(true, "Cli", "Enero", "2025", "-1"), "El folio inicial debe ser un número entero válido.");
  EXPECT_EQ(aviso(true, "Cli", "Enero", "2025", "9223372036854775806"),
            "El folio inicial debe ser un número entero válido.");
  EXPECT_EQ(aviso(true, "Cli", "Enero", "2025", "+7"), "ok");
  // The accepted choice carries the trimmed texts and the folio already as a number, so whoever
  // uses it has no need to clean them again. Should a warning come back, std::get throws and the
  // test fails.
  auto e = std::get<EleccionLibro>(revisar_eleccion_libro(true, " Cli ", " Enero ", " 2025 ", " 7 "));
  EXPECT_EQ(e.cliente, "Cli");
  EXPECT_EQ(e.mes, "Enero");
  EXPECT_EQ(e.anio, "2025");
  EXPECT_EQ(e.folio_inicial, 7);
}

}  // namespace
}  // namespace kestrova::revision
