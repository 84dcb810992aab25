#include "fel/hilos_lectura.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace kestrova::fel::detalle {

namespace {

// Un archivo de más de esto se lee solo, sin otros a la vez: su árbol puede ocupar
// varias veces su tamaño y dos a la vez doblarían la memoria pico.
constexpr std::uintmax_t TAMANO_A_SOLAS = std::uintmax_t{16} << 20;

bool se_lee_a_solas(const Unidad& u) {
  if (!u.fallo.empty() || !u.omision.empty()) return false;
  if (u.zip) return u.entrada.tamano > TAMANO_A_SOLAS;
  std::error_code ec;
  const std::uintmax_t tamano = std::filesystem::file_size(u.ruta, ec);
  return !ec && tamano > TAMANO_A_SOLAS;
}

constexpr unsigned MAXIMO_HILOS = 4;

// Un pedido mayor no lee más rápido: los hilos solo se disputarían la memoria y el disco.
constexpr unsigned MAXIMO_HILOS_PEDIDOS = 64;

}  // namespace

unsigned hilos_de_lectura(unsigned pedidos) {
  if (pedidos > 0) return std::min(pedidos, MAXIMO_HILOS_PEDIDOS);
  return std::clamp(std::thread::hardware_concurrency(), 1u, MAXIMO_HILOS);
}

// Lee la tanda con un hilo por lector (el que llama es uno de ellos); cada hilo toma
// el siguiente archivo libre y deja para después los grandes, que luego lee el hilo
// que llama, de a uno. Un fallo que no es de un archivo (falta de memoria) se
// relanza aquí, después de esperar a todos los hilos.
void leer_tanda(std::vector<Unidad>& tanda, std::vector<Lector>& lectores, const Contexto& ctx) {
  std::atomic<std::size_t> siguiente{0};
  std::mutex cerrojo;
  std::exception_ptr fallo;
  auto trabajar = [&](Lector& lector) {
    try {
      for (std::size_t i; (i = siguiente.fetch_add(1)) < tanda.size();) {
        Unidad& a = tanda[i];
        if (se_lee_a_solas(a)) continue;
        leer_uno(lector, a, ctx);
        a.leido_a_la_vez = true;
      }
    } catch (...) {
      std::lock_guard<std::mutex> g(cerrojo);
      if (!fallo) fallo = std::current_exception();
      siguiente = tanda.size();
    }
  };
  {
    std::vector<std::jthread> otros;
    otros.reserve(lectores.size());
    // Si el sistema no da más hilos, los que hay se reparten toda la tanda.
    for (std::size_t k = 1; k < lectores.size(); ++k) {
      try {
        otros.emplace_back(trabajar, std::ref(lectores[k]));
      } catch (const std::system_error&) {
        break;
      }
    }
    trabajar(lectores[0]);
  }
  // Cada hilo cierra su zip al terminar la tanda: el archivo no queda abierto de más.
  for (Lector& l : lectores) l.soltar_zip();
  if (fallo) std::rethrow_exception(fallo);
  for (Unidad& a : tanda)
    if (!a.leido_a_la_vez) leer_uno(lectores[0], a, ctx);
  lectores[0].soltar_zip();
}

}  // namespace kestrova::fel::detalle
