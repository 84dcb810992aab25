#include "revision/en_paralelo.h"

#include <algorithm>

#include "comun/hilos_trabajo.h"

namespace kestrova::revision {

namespace {

// Menos posiciones que esto por tramo no pagan lo que cuesta despertar un hilo.
constexpr std::size_t POSICIONES_MINIMAS = 8192;
// Más tramos que hilos, para que un hilo lento no deje a los demás esperando.
constexpr std::size_t TRAMOS_MAXIMOS = 16;

}  // namespace

std::size_t tramos_de(std::size_t n) { return std::clamp<std::size_t>(n / POSICIONES_MINIMAS, 1, TRAMOS_MAXIMOS); }

void en_tramos(std::size_t n, const std::function<void(std::size_t tramo, std::size_t inicio, std::size_t fin)>& f) {
  const std::size_t tramos = tramos_de(n);
  auto limite = [&](std::size_t t) { return n / tramos * t + std::min(t, n % tramos); };
  if (tramos == 1) return f(0, 0, n);
  comun::HilosTrabajo hilos(comun::hilos_de_trabajo(0));
  hilos.repartir(tramos, [&](std::size_t t, std::size_t) { f(t, limite(t), limite(t + 1)); });
}

}  // namespace kestrova::revision
