#pragma once
// Tablas de celdas en las pruebas: la tabla leída como filas de textos, para compararla con
// la esperada, y una tabla armada a mano desde filas de textos (cada celda con su texto
// propio, como las de cadenas en línea; las filas cortas se completan con textos vacíos).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lectura_excel/tabla_celdas.h"

namespace kestrova::lectura_excel::prueba {

using Filas = std::vector<std::vector<std::string>>;

inline Filas textos_de(const TablaCeldas& tabla) {
  Filas filas;
  for (const auto& fila : tabla) filas.emplace_back(fila.begin(), fila.end());
  return filas;
}

inline TablaCeldas tabla_de(const Filas& filas) {
  std::size_t ancho = 0;
  for (const auto& f : filas) ancho = std::max(ancho, f.size());
  std::vector<std::string> textos{std::string()};
  std::vector<std::uint32_t> celdas(filas.size() * ancho, 0);
  for (std::size_t i = 0; i < filas.size(); ++i) {
    for (std::size_t j = 0; j < filas[i].size(); ++j) {
      if (filas[i][j].empty()) continue;
      celdas[i * ancho + j] = static_cast<std::uint32_t>(textos.size());
      textos.push_back(filas[i][j]);
    }
  }
  return TablaCeldas(std::move(textos), std::move(celdas), filas.size(), ancho);
}

}  // namespace kestrova::lectura_excel::prueba
