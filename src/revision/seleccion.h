#pragma once
// Marcas de la lista y selección de lo que se exporta: posiciones marcadas,
// documentos con sus filas de ítem, y totales de los marcados. Los documentos
// devueltos son los mismos registros de la ventana (copias de valor, sin cambios);
// solo la conversión de moneda hace copias que cambia.

#include <cstddef>
#include <utility>
#include <vector>

#include "comun/registro.h"

namespace kestrova::revision {

// Posiciones (desde 0, ascendentes) de los documentos marcados.
std::vector<std::size_t> obtener_indices_marcados(const std::vector<char>& seleccionados);

// Documentos de las posiciones dadas (en ese orden; las de fuera se saltan) y
// las filas de ítem cuya clave es la de alguno de ellos, en su orden guardado.
std::pair<std::vector<comun::Registro>, std::vector<comun::Registro>> _filtrar_seleccionados(
    const std::vector<comun::Registro>& datos, const std::vector<comun::Registro>& filas_itemizadas,
    const std::vector<std::size_t>& indices_marcados);

struct TotalesMarcados {
  std::size_t cantidad = 0;
  double total = 0.0;  // suma de los totales con signo (NCRE/NABN negativos)
  double iva = 0.0;    // suma de los IVA con signo
};

// Cuenta y suma los documentos marcados, monedas mezcladas tal como están.
TotalesMarcados sumar_marcados(const std::vector<comun::Registro>& datos, const std::vector<char>& seleccionados);

}  // namespace kestrova::revision
