/*
 * Checks how text is prepared for a PDF page: conversion from UTF-8 to one-byte Windows-1252, then
 * division into lines by measured Helvetica widths. The fixture owns a document and borrows its
 * metrics, and its helper turns the byte ranges returned by the splitter back into strings so the
 * tests can compare whole lines. Fixed tables cover the edge cases, and a seeded random run checks
 * that lines fit and keep their characters.
 */
#include "pdf/texto_pdf.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kestrova::pdf {
namespace {

using std::string;

struct CasoWinansi {
  string utf8;
  string esperado;
};

TEST(TextoPdf, ConvierteAWindows1252YSustituyeLoQueNoSePuedeMostrar) {
  // Each unmappable character gives one question mark, however many UTF-8 bytes it has, and so do
  // NUL and the other control bytes here. Tab and carriage return become blanks, while a line feed
  // survives unless the second argument is true. The expected "Ñandú" is written in pieces because
  // a hex escape would otherwise swallow the "a" that follows it.
  const std::vector<CasoWinansi> casos = {
      {"Ñandú",
       "\xD1"
       "and\xFA"},
      {"€ – “x”", "\x80 \x96 \x93x\x94"},
      {"漢字 ok", "?? ok"},
      {"a\tb\rc", "a b c"},
      {string("a\0b", 3) + "\x01\x7F", "a?b??"},
      {"dos\nlíneas", "dos\nl\xEDneas"},
      {"\xC3", "?"},  // UTF-8 cortado
  };
  for (const auto& c : casos) EXPECT_EQ(a_winansi(c.utf8), c.esperado) << c.utf8;
  EXPECT_EQ(a_winansi("dos\nlíneas", true), "dos l\xEDneas");
}

class Renglones : public ::testing::Test {
 protected:
  DocumentoHpdf doc;
  // Refers to metrics obtained from doc, so doc must stay declared first: members are initialised
  // in declaration order.
  const Metricas& m = doc.metricas();
  double ancho(const string& s, double tamano = 10) const { return m.ancho(Fuente::normal, s, tamano); }
  std::vector<string> partir(const string& s, double ancho_max, double tamano = 10) const {
    std::vector<Renglon> r;
    partir_renglones(s, {Fuente::normal}, tamano, ancho_max, m, r);
    std::vector<string> lineas;
    for (const auto& x : r) {
      lineas.push_back(s.substr(x.inicio, x.fin - x.inicio));
      EXPECT_NEAR(x.ancho, ancho(lineas.back(), tamano), 1e-3);
    }
    return lineas;
  }
};

TEST_F(Renglones, LasMetricasSonLasDeHelvetica) {
  // Anchos de la tabla AFM de Helvetica: espacio 278, "W" 944; en negrita "W" 944 y "a" 556.
  EXPECT_FLOAT_EQ(m.ancho_byte(Fuente::normal, ' '), 278);
  EXPECT_FLOAT_EQ(m.ancho_byte(Fuente::normal, 'W'), 944);
  EXPECT_FLOAT_EQ(m.ancho_byte(Fuente::negrita, 'a'), 556);
  EXPECT_NEAR(ancho("WW", 10), 18.88, 1e-9);
}

TEST_F(Renglones, CortaEnUnBlancoCuandoPuedeYDentroDeLaPalabraCuandoDebe) {
  struct Caso {
    string texto;
    double ancho;
    std::vector<string> lineas;
  };
  // Taking 0.01 off the width of "UNO DOS" is enough to push DOS to the next line. Blanks at a cut
  // or at either end belong to no line, so blank-only text gives none.
  const std::vector<Caso> casos = {
      {"UNO DOS TRES", ancho("UNO DOS"), {"UNO DOS", "TRES"}},
      {"UNO DOS TRES", ancho("UNO DOS") - 0.01, {"UNO", "DOS", "TRES"}},
      {"UNO   DOS", ancho("UNO"), {"UNO", "DOS"}},
      {"  UNO  ", 1000, {"UNO"}},
      {"WWWWWWWWWW", ancho("WWWW"), {"WWWW", "WWWW", "WW"}},
      {"AB WWWWWWWWWW", ancho("WWWW"), {"AB", "WWWW", "WWWW", "WW"}},
      {"", 100, {}},
      {"   ", 100, {}},
      {"W", 1, {"W"}},  // un carácter más ancho que la caja ocupa su propio renglón
  };
  for (const auto& c : casos) EXPECT_EQ(partir(c.texto, c.ancho), c.lineas) << c.texto;
}

TEST_F(Renglones, NingunRenglonPasaDelAnchoYNoSePierdeNingunCaracter) {
  std::mt19937 azar(20250115);
  const string letras = "abcdefghijklmnopqrstuvwxyzWMI.,-\xD1\xE9   ";
  for (int vuelta = 0; vuelta < 300; ++vuelta) {
    string texto;
    const int largo = static_cast<int>(azar() % 200);
    for (int i = 0; i < largo; ++i) texto += letras[azar() % letras.size()];
    // Widths run from 20 to 219. A "W" at 7.4 points measures about 6.99, so a lone character
    // always fits and the limit can be asserted without exceptions.
    const double ancho_max = 20 + azar() % 200;
    string sin_blancos, juntos;
    for (char c : texto)
      if (c != ' ') sin_blancos += c;
    for (const string& l : partir(texto, ancho_max, 7.4)) {
      EXPECT_LE(ancho(l, 7.4), ancho_max + 1e-9) << texto;
      for (char c : l)
        if (c != ' ') juntos += c;
    }
    EXPECT_EQ(juntos, sin_blancos);
  }
}

TEST_F(Renglones, LasCeldasSimplesSoloCortanEnSaltosDeLinea) {
  std::vector<Renglon> r;
  EXPECT_EQ(renglones_simples("IVA CREDITO \nFISCAL", Fuente::negrita, 8, m, r), 2u);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].fin - r[0].inicio, 11u);  // sin el blanco final
  EXPECT_NEAR(r[1].ancho, m.ancho(Fuente::negrita, "FISCAL", 8), 1e-4);
  r.clear();
  EXPECT_EQ(renglones_simples("", Fuente::normal, 8, m, r), 1u);
}

}  // namespace
}  // namespace kestrova::pdf
