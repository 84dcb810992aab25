/*
 * Checks the in-memory sheet that the reports fill before it is written to disk. Model rows are
 * stored cell by cell, while one block of generated rows is known only through its callbacks until
 * the sheet is walked, so sums, styles and row counts must take both kinds into account. The other
 * tests cover column letters, the text limit of a cell, the totals row, the summary block and the
 * row limit enforced by the writer.
 */
#include "reportes/hoja.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "libro_openpyxl.h"
#include "reportes/escritor_xlsx.h"
#include "reportes/hoja_resumen.h"
#include "reportes/resumen_excel.h"

namespace kestrova::reportes {
namespace {

using std::string;

// Letters count in base 26 without a zero, which is why the values sit around each change of
// length: 26 is "Z" and 27 is "AA"; 702, or 26 * 26 + 26, is "ZZ" and 703 is "AAA".
TEST(Hoja, LetrasDeColumna) {
  struct Caso {
    int col;
    const char* letras;
  };
  for (const Caso& c :
       {Caso{1, "A"}, Caso{22, "V"}, Caso{26, "Z"}, Caso{27, "AA"}, Caso{36, "AJ"}, Caso{702, "ZZ"}, Caso{703, "AAA"}})
    EXPECT_EQ(letra_columna(c.col), c.letras) << c.col;
}

// The limit counts UTF-16 units, not bytes or characters. An emoji takes two units, so with only
// one left it is dropped whole instead of being split, and with two left it stays. The "ñ" and the
// "€" take one unit each despite their two and three bytes.
TEST(Hoja, CorteEnElLimiteDeUnaCelda) {
  const string a(MAX_CARACTERES_CELDA, 'a');
  const string emoji = "\xF0\x9F\x98\x80", enie = "\xC3\xB1", euro = "\xE2\x82\xAC";
  struct Caso {
    const char* nombre;
    string entrada, esperado;
  };
  for (const Caso& c : {
           Caso{"justo en el límite", a, a},
           Caso{"uno de más", a + "b", a},
           Caso{"par sustituto que no cabe", a.substr(1) + emoji, a.substr(1)},
           Caso{"par sustituto que cabe", a.substr(2) + emoji + "x", a.substr(2) + emoji},
           Caso{"dos bytes por carácter", a.substr(1) + enie + enie, a.substr(1) + enie},
           Caso{"tres bytes por carácter", a.substr(1) + euro + "z", a.substr(1) + euro},
       })
    EXPECT_EQ(texto_para_celda(c.entrada), c.esperado) << c.nombre;
}

TEST(Hoja, TotalesSinColumnasSumadasOSinFilas) {
  Hoja ws;
  // The last data row, 1, comes before the first, 2, so no row is added and the last row is
  // returned unchanged.
  EXPECT_EQ(_append_totals_row(ws, {{"Total", 5}}, 2, 1), 1);  // sin filas de datos
  EXPECT_TRUE(ws.filas.empty());
  // With rows but no column to add up, the number of the total row is still returned, though no
  // cell is created in it.
  EXPECT_EQ(_append_totals_row(ws, {{"Serie", 1}, {"Número", 2}}, 2, 4), 5);
  EXPECT_EQ(ver_celda(ws, 5, 1), nullptr);
  poner_numero(ws, 2, 3, 1.5);
  poner_texto(ws, 3, 3, "texto");
  poner_numero(ws, 4, 3, -0.5);
  // Column C holds 1.5, a text and -0.5. The text is passed over and the stored result is 1.0.
  EXPECT_EQ(_append_totals_row(ws, {{"IVA", 3}, {"Tarifa Portuaria", 6}}, 2, 4), 5);
  const Formula& f = std::get<Formula>(ver_celda(ws, 5, 3)->contenido);
  EXPECT_EQ(f.texto, "=SUM(C2:C4)");
  EXPECT_EQ(f.resultado, 1.0);  // el valor guardado con la fórmula
  // Las columnas entre la primera y la última sumada llevan el borde, sin fórmula.
  const Celda* entre = ver_celda(ws, 5, 4);
  ASSERT_NE(entre, nullptr);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(entre->contenido));
  EXPECT_EQ(entre->estilo.arriba, Borde::fino);
  EXPECT_EQ(entre->estilo.izquierda, Borde::ninguno);
  EXPECT_FALSE(entre->estilo.negrita);
}

TEST(Hoja, ElBloqueResumenSobrescribeYOcupaTreintaYUnaFilas) {
  Hoja ws;
  poner_texto(ws, 12, 4, "viejo");
  // The old colour must go along with the old text: the block replaces the whole cell, not just
  // its content.
  celda(ws, 12, 4).estilo.rojo = true;
  poner_texto(ws, 12, 7, "al lado");
  _write_resumen_clasico(ws, {}, {}, 10);
  const Celda* c = ver_celda(ws, 12, 4);
  EXPECT_EQ(std::get<string>(c->contenido), "Documentos");
  EXPECT_FALSE(c->estilo.rojo);
  EXPECT_EQ(std::get<string>(ver_celda(ws, 12, 7)->contenido), "al lado");
  // The block takes 31 rows starting at row 10, and the list also counts the nine rows above it.
  EXPECT_EQ(ws.filas.size(), 40u);  // filas 10 a 40
  EXPECT_EQ(std::get<string>(ver_celda(ws, 40, 3)->contenido), "TOTALES");
  EXPECT_EQ(ws.combinados.size(), 1u);
}

// Un bloque de tres filas generadas (filas 3 a 5) entre filas del modelo: la fila 6
// del modelo va justo después, las sumas cuentan las generadas y el estilo que se
// da al bloque entero llega a cada una de sus filas.
TEST(Hoja, FilasGeneradasEntreFilasDelModelo) {
  Hoja ws;
  poner_texto(ws, 1, 1, "encabezado");
  int llamadas = 0;
  poner_filas_generadas(ws, {3,
                             3,
                             [&](std::size_t i, std::vector<Celda>& celdas) {
                               ++llamadas;
                               // The cells may arrive already carrying the style of their column,
                               // so the list is only ever enlarged. Replacing it would lose the
                               // amount format checked further down.
                               celdas.resize(std::max<std::size_t>(celdas.size(), 2));
                               celdas[0].contenido = "fila " + std::to_string(i);
                               celdas[1].contenido = static_cast<double>(i + 1);
                               celdas[1].estilo.rojo = i == 1;
                             },
                             [](int col, std::size_t desde, std::size_t hasta) {
                               // The sum callback gets positions within the block, counted from 0
                               // and with both ends included. Rows 4 to 5 are positions 1 to 2,
                               // which add 2 + 3 = 5.
                               double suma = 0;
                               for (std::size_t i = desde; i <= hasta; ++i) suma += col == 2 ? i + 1.0 : 0.0;
                               return suma;
                             },
                             {}});
  EXPECT_TRUE(es_fila_generada(ws, 4));
  EXPECT_FALSE(es_fila_generada(ws, 2));
  EXPECT_FALSE(es_fila_generada(ws, 6));
  EXPECT_EQ(ver_celda(ws, 4, 1), nullptr);
  EXPECT_THROW(celda(ws, 5, 1), std::logic_error);
  // A style may cover the block entirely or not touch it, but it cannot start or end inside: rows
  // 4 to 9 and rows 1 to 4 are both refused. The check comes before any change, so row 1 is left
  // as it was.
  EXPECT_THROW(estilizar(ws, 4, 1, 9, 2, [](Estilo& e) { e.negrita = true; }), std::logic_error);
  EXPECT_THROW(estilizar(ws, 1, 1, 4, 2, [](Estilo& e) { e.negrita = true; }), std::logic_error);
  EXPECT_EQ(ver_celda(ws, 1, 2), nullptr) << "un estilo rechazado no cambia nada";
  estilizar(ws, 2, 2, 6, 2, [](Estilo& e) { e.formato_monto = true; });
  poner_numero(ws, 6, 2, 10.0);
  // Column B adds up an empty row 2, the generated 1 + 2 + 3 and the 10 in row 6, which makes 16.
  // The callback supplies the middle part without generating any row.
  poner_suma(ws, 7, 2, 2, 6);
  poner_suma(ws, 8, 2, 4, 5);
  EXPECT_EQ(numero_filas(ws), 8u);
  // Rows 1, 2, 6, 7 and 8 are the stored ones, so an index into filas stops matching the row
  // number below the block.
  EXPECT_EQ(ws.filas.size(), 5u);  // las generadas no ocupan lugar en el modelo
  EXPECT_EQ(std::get<Formula>(ver_celda(ws, 7, 2)->contenido).resultado, 16.0);
  EXPECT_EQ(std::get<Formula>(ver_celda(ws, 8, 2)->contenido).texto, "=SUM(B4:B5)");
  EXPECT_EQ(std::get<Formula>(ver_celda(ws, 8, 2)->contenido).resultado, 5.0);
  EXPECT_TRUE(ver_celda(ws, 2, 2)->estilo.formato_monto);
  EXPECT_TRUE(ver_celda(ws, 6, 2)->estilo.formato_monto);
  EXPECT_EQ(llamadas, 0);  // nada se genera antes de recorrer

  std::vector<string> vistas;
  // Each row is flattened into a short text with "$" for the amount format and "r" for red.
  // Comparing the list checks order, content and style at once, including that red stays on row 4
  // alone.
  recorrer_filas(ws, [&](int fila, const std::vector<Celda>& celdas) {
    string v = std::to_string(fila) + ":";
    for (const Celda& c : celdas) {
      if (const auto* t = std::get_if<string>(&c.contenido)) v += *t;
      if (const auto* x = std::get_if<double>(&c.contenido)) v += std::to_string(static_cast<int>(*x));
      if (const auto* f = std::get_if<Formula>(&c.contenido)) v += "=" + std::to_string(static_cast<int>(f->resultado));
      v += c.estilo.formato_monto ? "$" : "";
      v += c.estilo.rojo ? "r" : "";
      v += ",";
    }
    vistas.push_back(v);
  });
  EXPECT_EQ(vistas, (std::vector<string>{"1:encabezado,", "2:,$,", "3:fila 0,1$,", "4:fila 1,2$r,", "5:fila 2,3$,",
                                         "6:,10$,", "7:,=16,", "8:,=5,"}));
  // The walk generates each row exactly once.
  EXPECT_EQ(llamadas, 3);
  EXPECT_THROW(poner_filas_generadas(ws, {20, 1, nullptr, nullptr, {}}), std::logic_error);  // ya hay bloque
}

TEST(Hoja, MasFilasDeLasQueAdmiteUnaHojaEsUnFalloClaro) {
  Hoja ws;
  ws.nombre = "Result. por Items";
  // One row over the limit of 1048576. The rows are left empty, as their number is enough to
  // trigger the failure.
  ws.filas.resize(1048577);
  const std::filesystem::path carpeta = prueba::carpeta_temporal();
  try {
    escribir_xlsx(ws, carpeta / "x.xlsx");
    // Records the failure without leaving the test, so the folder is still removed at the end.
    ADD_FAILURE() << "debió fallar";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(string(e.what()),
              "La hoja tendría 1048577 filas y una hoja de cálculo admite como máximo 1048576: exporte menos "
              "documentos a la vez.");
  }
  // A refused sheet must leave neither a partial book nor a temporary file behind.
  EXPECT_TRUE(std::filesystem::is_empty(carpeta));
  std::filesystem::remove_all(carpeta);
}

}  // namespace
}  // namespace kestrova::reportes
