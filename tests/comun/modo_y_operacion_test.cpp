// El modo del libro de resumen y la operación se leen del texto solo en los
// bordes (la línea de órdenes, la ventana); aquí, qué textos cuentan y cuáles no.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "comun/modo_salida.h"
#include "comun/operacion.h"

namespace kestrova::comun {
namespace {

TEST(ModoSalida, SoloLosDosNombresExactosSonModos) {
  struct Caso {
    std::string_view texto;
    std::optional<ModoSalida> modo;
  };
  for (const Caso& c : {Caso{"clasico", ModoSalida::clasico}, Caso{"con_detalle", ModoSalida::con_detalle},
                        Caso{"Clasico", std::nullopt}, Caso{" clasico", std::nullopt},
                        Caso{"con detalle", std::nullopt}, Caso{"", std::nullopt}}) {
    EXPECT_EQ(leer_modo_salida(c.texto), c.modo) << c.texto;
    if (c.modo) {
      EXPECT_EQ(texto_modo_salida(*c.modo), c.texto);
    }
  }
}

TEST(Operacion, SeLeeRecortadaYSinDistinguirMayusculas) {
  struct Caso {
    std::string_view texto;
    std::optional<Operacion> operacion;
  };
  for (const Caso& c :
       {Caso{"COMPRAS", Operacion::compras}, Caso{" ventas ", Operacion::ventas}, Caso{"Compras\n", Operacion::compras},
        Caso{"", std::nullopt}, Caso{"  ", std::nullopt}, Caso{"VENTA", std::nullopt}}) {
    EXPECT_EQ(leer_operacion(c.texto), c.operacion) << c.texto;
    // Lo que no es una operación cuenta como ventas, la que la ventana trae marcada.
    EXPECT_EQ(operacion_o_ventas(c.texto), c.operacion.value_or(Operacion::ventas)) << c.texto;
  }
  EXPECT_EQ(texto_operacion(Operacion::compras), "COMPRAS");
  EXPECT_EQ(texto_operacion(Operacion::ventas), "VENTAS");
}

}  // namespace
}  // namespace kestrova::comun
