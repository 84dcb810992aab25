#pragma once
// Posiciones de unos campos en el esquema de los registros que se recorren,
// resueltas una sola vez por esquema: buscar un campo por nombre recorre el
// esquema, y en decenas de miles de ítems eso pesa. Un campo que el esquema no
// tiene da nullptr (ausente), igual que Registro::buscar.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "comun/registro.h"

namespace kestrova::reportes {

template <std::size_t N>
struct CamposResueltos {
  std::array<std::string_view, N> nombres;
  const comun::Esquema* esquema = nullptr;
  std::array<std::optional<std::size_t>, N> posiciones{};

  // Valor del k-ésimo campo de `r` (nullptr si su esquema no lo tiene).
  const comun::Valor* valor(const comun::Registro& r, std::size_t k) {
    if (esquema != &r.esquema()) {
      esquema = &r.esquema();
      for (std::size_t i = 0; i < N; ++i) posiciones[i] = esquema->indice_de_nombre(nombres[i]);
    }
    const std::optional<std::size_t> p = posiciones[k];
    return p ? &r.valor(*p) : nullptr;
  }
};

template <typename... Nombres>
CamposResueltos<sizeof...(Nombres)> resolver_campos(Nombres... nombres) {
  return {{std::string_view(nombres)...}};
}

}  // namespace kestrova::reportes
