#include "tipo_cambio/redondeo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrova::tipo_cambio {
namespace {

TEST(Redondear6, ValorBinarioExactoYEmpatesAlPar) {
  struct Caso {
    double x;
    double esperado;
  };
  const Caso casos[] = {
      {780.0, 780.0},
      {10.71 * 7.8, 83.538},
      // Empates exactos (múltiplos impares de 1/128 y de 2^-7 * 5^-6 caen a mitad).
      {0.0078125, 0.007812},
      {0.0234375, 0.023438},
      {-0.0078125, -0.007812},
      // Formas cortas que parecen empates pero no lo son en binario: manda el
      // valor guardado, no el texto (1.0000015 queda por debajo; 0.0000015, encima).
      {1.0000015, 1.000001},
      {7.8000015, 7.800001},
      {0.0000015, 0.000002},
      {0.0000005, 0.0},
      {2.6749995, 2.675},
      {123456789.1234565, 123456789.123456},
      {1e20, 1e20},
      {-1e-9, -0.0},
      {0.0, 0.0},
  };
  for (const auto& c : casos) EXPECT_EQ(redondear_6(c.x), c.esperado) << texto_fijo(c.x, 20);
  EXPECT_TRUE(std::signbit(redondear_6(-1e-9)));
  EXPECT_TRUE(std::isinf(redondear_6(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(redondear_6(std::numeric_limits<double>::quiet_NaN())));
}

TEST(TextoFijo, CincoDecimalesSinSeparador) {
  EXPECT_EQ(texto_fijo(7.8, 5), "7.80000");
  EXPECT_EQ(texto_fijo(78.0, 5), "78.00000");
  EXPECT_EQ(texto_fijo(7.70435, 5), "7.70435");
  EXPECT_EQ(texto_fijo(1234567.0, 5), "1234567.00000");
  EXPECT_EQ(texto_fijo(0.000005, 5), "0.00001");  // binario por encima de la mitad
  EXPECT_EQ(texto_fijo(0.03125, 4), "0.0312");  // 1/32: empate exacto, al par
}

}  // namespace
}  // namespace kestrova::tipo_cambio
