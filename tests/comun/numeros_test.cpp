#include "comun/numeros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrova::comun;

// Los centavos esperados son los que muestran LibreOffice 7.4 y Gnumeric 1.12 para
// el mismo número guardado con el formato "#,##0.00" (donde los dos difieren, el
// de LibreOffice, que es también el de Excel).
TEST(FormatoMonto, LosCentavosDeUnaHojaDeCalculoYSinCeroNegativo) {
  struct Caso {
    double x;
    const char* esperado;
  };
  const Caso casos[] = {
      {0.0, "0.00"},
      {1234.5, "1,234.50"},
      {1234567.891, "1,234,567.89"},
      {-1234.5, "-1,234.50"},
      {30000, "30,000.00"},
      {100, "100.00"},
      {1e21, "1,000,000,000,000,000,000,000.00"},
      // Medios centavos exactos en binario: hacia arriba, no al par.
      {1224.125, "1,224.13"},
      {-1224.125, "-1,224.13"},
      {0.125, "0.13"},
      {0.375, "0.38"},
      {1234567.125, "1,234,567.13"},
      // El medio centavo que el binario deja apenas debajo (2.67499999...) se ve
      // como el decimal que se escribió.
      {2.675, "2.68"},
      {1.005, "1.01"},
      {999.995, "1,000.00"},
      {9.325, "9.33"},
      {42759230.574999996, "42,759,230.58"},
      {1234567.8949999998, "1,234,567.90"},
      // Lo que de verdad queda debajo del medio centavo baja.
      {1.0049999999999994, "1.00"},
      {2.674999999999999, "2.67"},
      {1234567.894999999, "1,234,567.89"},
      // Nada que redondee a cero lleva signo.
      {-0.0, "0.00"},
      {-0.001, "0.00"},
      {-0.004, "0.00"},
      {-0.005, "-0.01"},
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
