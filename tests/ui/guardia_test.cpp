// La guardia de los manejadores: Qt no ve ninguna excepción, y una falta de memoria
// se dice en castellano, nunca como "std::bad_alloc".

#include "ui/guardia.h"

#include <gtest/gtest.h>

#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "comun/error_sistema.h"

namespace kestrova::ui {
namespace {

// Lo que la guardia escribe en la salida de error al correr `manejador`.
template <typename F>
std::string lo_que_dice(F manejador) {
  std::ostringstream capturado;
  std::streambuf* antes = std::cerr.rdbuf(capturado.rdbuf());
  protegido(manejador)();
  std::cerr.rdbuf(antes);
  return capturado.str();
}

TEST(Guardia, CadaFalloSeDiceYElManejadorVuelve) {
  EXPECT_EQ(lo_que_dice([] { throw std::bad_alloc(); }),
            "Error en un manejador de eventos: " + std::string(comun::TEXTO_SIN_MEMORIA) + "\n");
  EXPECT_EQ(lo_que_dice([] { throw std::runtime_error("no se pudo guardar"); }),
            "Error en un manejador de eventos: no se pudo guardar\n");
  EXPECT_EQ(lo_que_dice([] {}), "");
}

}  // namespace
}  // namespace kestrova::ui
