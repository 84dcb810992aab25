#include "fel/hilos_lectura.h"

#include <cstdint>
#include <exception>

namespace kestrova::fel::detalle {

namespace {

// Un archivo de más de esto se lee solo, sin otros a la vez: su árbol puede ocupar
// varias veces su tamaño y dos a la vez doblarían la memoria pico. El tamaño se mira
// al abrirlo (leer_uno con tope), sin preguntarlo antes al sistema por su nombre.
constexpr std::uint64_t TAMANO_A_SOLAS = std::uint64_t{16} << 20;

}  // namespace

// Cada hilo toma el siguiente archivo libre y deja para después los grandes. Antes,
// libera lo suyo de hace dos tandas: el turno que nadie más toca mientras lee esta.
// Un hilo que no alcanza ningún archivo en una tanda lo libera en otra del mismo
// turno; lo que guarda es solo lo que leyó en la última tanda de cada turno.
void empezar_tanda(std::vector<Unidad>& tanda, std::size_t numero, std::vector<Lector>& lectores,
                   comun::HilosTrabajo& grupo, const Contexto& ctx) {
  // Se guardan los elementos, no el vector: quien llama puede intercambiarlo con otro
  // (swap) mientras se lee, y los elementos siguen en su lugar.
  Unidad* const unidades = tanda.data();
  const std::size_t turno = numero % 2;
  grupo.empezar(tanda.size(), [unidades, turno, &lectores, &ctx](std::size_t i, std::size_t hilo) {
    Lector& lector = lectores[hilo];
    lector.por_liberar[turno].clear();
    Unidad& a = unidades[i];
    if (!leer_uno(lector, a, ctx, TAMANO_A_SOLAS)) return;
    a.leido_a_la_vez = true;
    a.lector = hilo;
  });
}

void devolver_listas(std::vector<Unidad>& tanda, std::size_t numero, std::vector<Lector>& lectores) {
  const std::size_t turno = numero % 2;
  for (Unidad& a : tanda) {
    auto& suyas = lectores[a.lector].por_liberar[turno];
    for (auto* lista : {&a.parcial.datos, &a.parcial.filas_itemizadas, &a.compras.parcial.datos,
                        &a.compras.parcial.filas_itemizadas})
      if (lista->capacity() > 0) suyas.push_back(std::move(*lista));
  }
}

void terminar_tanda(std::vector<Unidad>& tanda, std::vector<Lector>& lectores, comun::HilosTrabajo& grupo,
                    const Contexto& ctx) {
  std::exception_ptr fallo;
  try {
    grupo.esperar();
  } catch (...) {
    fallo = std::current_exception();
  }
  // Cada hilo cierra su zip al terminar la tanda: el archivo no queda abierto de más.
  for (Lector& l : lectores) l.soltar_zip();
  if (fallo) std::rethrow_exception(fallo);
  for (Unidad& a : tanda)
    if (!a.leido_a_la_vez) leer_uno(lectores[0], a, ctx);
  lectores[0].soltar_zip();
}

}  // namespace kestrova::fel::detalle
