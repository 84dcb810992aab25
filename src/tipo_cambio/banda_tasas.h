#pragma once
// Qué tasa de cambio es creíble. El quetzal ha valido entre 7 y 8 por dólar por
// décadas; una tasa de 780000 o de 1e-07 no es del Banco de Guatemala sino un error
// (del servicio, de un intermediario o de un historial tocado a mano) y usarla
// llenaría los libros de importes absurdos. Una tasa fuera de la banda cuenta como
// si ese día no tuviera tasa: no se usa ni se guarda en el historial.

namespace kestrova::tipo_cambio {

// Quetzales por dólar, ambos extremos incluidos. Holgada a propósito: solo separa
// lo imposible de lo posible.
struct BandaTasas {
  double minima;
  double maxima;
};
inline constexpr BandaTasas BANDA_TASAS{1.0, 50.0};

// ¿Está `tasa` dentro de BANDA_TASAS? Falso para NaN e infinitos.
inline bool tasa_verosimil(double tasa) { return tasa >= BANDA_TASAS.minima && tasa <= BANDA_TASAS.maxima; }

}  // namespace kestrova::tipo_cambio
