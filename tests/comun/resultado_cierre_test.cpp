/*
 * Pins how the states of several clients become one exit code, and the text and key given for each
 * state.
 */
#include "comun/resultado_cierre.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace kestrova::comun {
namespace {

// Sets nothing but the state of each client, in the order given; an empty list gives a result with
// no clients.
ResultadoCierre con_estados(std::initializer_list<EstadoCierre> estados) {
  ResultadoCierre r;
  for (EstadoCierre e : estados) {
    CierreCliente c;
    c.estado = e;
    r.clientes.push_back(c);
  }
  return r;
}

TEST(ResultadoCierre, ElCodigoDeSalidaLoDaElPeorCliente) {
  using E = EstadoCierre;
  struct Caso {
    ResultadoCierre resultado;
    int codigo;
  };
  // The worst state decides, not the highest number or the last client: con_avisos, fallido,
  // limpio gives 1 although con_avisos alone would give 4. No clients counts as success, 0.
  const Caso casos[] = {
      {con_estados({}), 0},
      {con_estados({E::limpio, E::limpio}), 0},
      {con_estados({E::limpio, E::con_avisos}), 4},
      {con_estados({E::con_avisos, E::fallido, E::limpio}), 1},
      {con_estados({E::fallido}), 1},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(codigo_salida_cierre(caso.resultado), caso.codigo) << caso.resultado.clientes.size() << " clientes";
  }
}

TEST(ResultadoCierre, CadaEstadoTieneSuTextoYSuClave) {
  EXPECT_EQ(texto_estado_cierre(EstadoCierre::limpio), "Cerrado");
  EXPECT_EQ(texto_estado_cierre(EstadoCierre::con_avisos), "Con avisos");
  EXPECT_EQ(texto_estado_cierre(EstadoCierre::fallido), "Falló");
  EXPECT_EQ(clave_estado_cierre(EstadoCierre::limpio), "limpio");
  EXPECT_EQ(clave_estado_cierre(EstadoCierre::con_avisos), "con_avisos");
  EXPECT_EQ(clave_estado_cierre(EstadoCierre::fallido), "fallido");
}

}  // namespace
}  // namespace kestrova::comun
