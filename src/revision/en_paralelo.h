#pragma once
// Recorridos largos de la ventana de revisión (cientos de miles de documentos, millones
// de filas de ítem) repartidos entre varios hilos. Leer un campo de cada registro es
// esperar a la memoria casi siempre: con varios hilos esas esperas se solapan.
//
// Los tramos dependen solo de cuántas posiciones hay (nunca de cuántos hilos trabajan),
// así que quien junta los resultados tramo por tramo obtiene siempre lo mismo. Cada
// llamada a `f` escribe solo lo de su tramo.

#include <cstddef>
#include <functional>

namespace kestrova::revision {

// En cuántos tramos se recorren `n` posiciones: uno si son pocas.
std::size_t tramos_de(std::size_t n);

// f(tramo, inicio, fin) para cada uno de los tramos_de(n) tramos contiguos de [0, n), en
// varios hilos (hasta cuatro, según los núcleos), y vuelve cuando terminaron todos. El
// primer fallo de un tramo se relanza aquí.
void en_tramos(std::size_t n, const std::function<void(std::size_t tramo, std::size_t inicio, std::size_t fin)>& f);

}  // namespace kestrova::revision
