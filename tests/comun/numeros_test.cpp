/*
 * Checks, with tables of inputs and expected results, how numbers become text and text becomes
 * numbers. The lenient readers turn anything unreadable into 0.0, while leer_decimal returns an
 * empty optional, so its callers can tell a failure from a zero. The tests share no state and can
 * run in any order.
 */
#include "comun/numeros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrova::comun;

TEST(FormatoMonto, DosDecimalesComasYEmpatesAlPar) {
  struct Caso {
    double x;
    const char* esperado;
  };
  // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12 and
  // 0.38. 2.675 is stored slightly below the tie and goes down.
  const Caso casos[] = {
      {0.0, "0.00"},          {-0.0, "-0.00"},       {1234.5, "1,234.50"}, {1234567.891, "1,234,567.89"},
      {-1234.5, "-1,234.50"}, {999.995, "1,000.00"},  // 999.99500000000000455
      {0.125, "0.12"},        {0.375, "0.38"},       {2.675, "2.67"},  // 2.67499999...
      {-0.001, "-0.00"},      {30000, "30,000.00"},  {100, "100.00"},      {1e21, "1,000,000,000,000,000,000,000.00"},
  };
  for (const auto& c : casos) EXPECT_EQ(formato_monto(c.x), c.esperado) << c.x;
}

TEST(LecturaIndulgente, FormasAceptadasYRechazadas) {
  struct Caso {
    const char* texto;
    double esperado;
  };
  const Caso casos[] = {
      {"", 0.0},    {"-", 0.0},    {"1,250.00", 1250.0}, {" 12.5 ", 12.5},         {"1 ,", 1.0}, {"+3", 3.0},
      {".5", 0.5},  {"5.", 5.0},   {"1e3", 1000.0},      {"1E-2", 0.01},           {"abc", 0.0}, {"inf", 0.0},
      {"nan", 0.0}, {"0x10", 0.0}, {"1_000", 0.0},       {"\u00a012\u00a0", 12.0}, {"١٢", 0.0},  {"e5", 0.0},
      {"1e", 0.0},  {"--1", 0.0},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(_safe_num(Valor{std::string(c.texto)}), c.esperado) << c.texto;
    EXPECT_EQ(_nfloat(c.texto), c.esperado) << c.texto;
  }
  EXPECT_EQ(_safe_num(nullptr), 0.0);
  EXPECT_EQ(_safe_num(Valor{7.25}), 7.25);
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(_safe_num(Valor{-0.0})));
}

TEST(LecturaEstricta, NoQuitaComas) {
  EXPECT_FALSE(leer_decimal("1,250.00").has_value());
  EXPECT_EQ(leer_decimal(" 1250.00 "), 1250.0);
  // Overflow gives infinity rather than an empty result.
  EXPECT_TRUE(std::isinf(*leer_decimal("1e400")));
}

TEST(TextoNumerico, FormaCortaYRepr) {
  EXPECT_EQ(texto_numero_corto(0.1), "0.1");
  EXPECT_EQ(texto_numero_corto(-0.0), "-0");
  struct Caso {
    double x;
    const char* esperado;
  };
  // The exponent appears at 1e16 and at 0.00001, while 0.0001 is still written out.
  const Caso casos[] = {
      {1250.0, "1250.0"},    {-0.0, "-0.0"},
      {0.0001, "0.0001"},    {0.00001, "1e-05"},
      {1e16, "1e+16"},       {1234567890123456.0, "1234567890123456.0"},
      {1.5, "1.5"},          {1.0 / 3, "0.3333333333333333"},
      {-2.5e-7, "-2.5e-07"}, {1.5e300, "1.5e+300"},
  };
  for (const auto& c : casos) EXPECT_EQ(repr_python(c.x), c.esperado);
  EXPECT_EQ(como_texto(Valor{std::string("x")}), "x");
  EXPECT_EQ(como_texto(nullptr), "");
}
