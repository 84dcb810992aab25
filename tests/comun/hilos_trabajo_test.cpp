#include "comun/hilos_trabajo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

using kestrova::comun::HilosTrabajo;

// Cada tarea de cada ronda corre una sola vez, en un hilo válido, con cualquier
// número de hilos y de tareas (ninguna, menos que hilos, muchas más).
TEST(HilosTrabajo, CadaTareaUnaSolaVezEnCadaRonda) {
  for (unsigned hilos : {0u, 1u, 2u, 4u, 7u}) {
    HilosTrabajo grupo(hilos);
    ASSERT_EQ(grupo.cantidad(), hilos > 1 ? hilos : 1u);
    for (std::size_t tareas : {0u, 1u, 3u, 1000u}) {
      for (int ronda = 0; ronda < 20; ++ronda) {
        std::vector<std::atomic<int>> veces(tareas);
        std::atomic<bool> hilo_fuera{false};
        grupo.repartir(tareas, [&](std::size_t t, std::size_t hilo) {
          veces[t].fetch_add(1);
          if (hilo >= grupo.cantidad()) hilo_fuera = true;
        });
        for (std::size_t t = 0; t < tareas; ++t)
          ASSERT_EQ(veces[t].load(), 1) << hilos << " hilos, " << tareas << " tareas, tarea " << t;
        EXPECT_FALSE(hilo_fuera);
      }
    }
  }
}

// Entre empezar y esperar el que llama hace lo suyo; al esperar, todo está hecho.
TEST(HilosTrabajo, ElQueLlamaSigueMientrasLosOtrosTrabajan) {
  HilosTrabajo grupo(3);
  std::vector<int> a(500, 0), b(500, 0);
  grupo.empezar(a.size(), [&](std::size_t t, std::size_t) { a[t] = static_cast<int>(t); });
  for (std::size_t t = 0; t < b.size(); ++t) b[t] = static_cast<int>(t);
  grupo.esperar();
  EXPECT_EQ(a, b);
}

// Un fallo llega a quien espera y el grupo sirve para la ronda siguiente. Que las
// tareas que faltaban no corran se ve sin depender del reparto con el que llama solo
// (una tras otra: después de la que falla no corre ninguna); con varios hilos, cuántas
// alcanzan a correr antes de que los otros se enteren depende de cómo los reparte el
// sistema, y no se cuenta.
TEST(HilosTrabajo, UnFalloSeRelanzaYElGrupoSigueSirviendo) {
  for (unsigned hilos : {1u, 4u}) {
    SCOPED_TRACE(hilos);
    HilosTrabajo grupo(hilos);
    std::atomic<int> corridas{0};
    EXPECT_THROW(grupo.repartir(10'000,
                                [&](std::size_t t, std::size_t) {
                                  corridas.fetch_add(1);
                                  if (t == 0) throw std::runtime_error("falla");
                                }),
                 std::runtime_error);
    if (hilos == 1) {
      EXPECT_EQ(corridas.load(), 1);
    }
    std::atomic<int> despues{0};
    grupo.repartir(100, [&](std::size_t, std::size_t) { despues.fetch_add(1); });
    EXPECT_EQ(despues.load(), 100);
  }
}

// Deshacer el grupo con una ronda sin esperar la termina antes de cerrar los hilos.
TEST(HilosTrabajo, DeshacerloConUnaRondaEnCaminoLaTermina) {
  std::atomic<int> corridas{0};
  {
    HilosTrabajo grupo(4);
    grupo.empezar(1000, [&](std::size_t, std::size_t) { corridas.fetch_add(1); });
  }
  // El que llama no trabajó: los otros hicieron todas.
  EXPECT_EQ(corridas.load(), 1000);
}
