#pragma once
// Folio inicial de un libro: lo comprueban la ventana de revisión y kestrova-lote
// al leerlo, y los escritores de libros antes de escribir.
//
// El tope deja el folio de cada página representable sin pérdida: el libro de
// Excel lo guarda en una celda numérica (una hoja de cálculo conserva 15 cifras
// significativas) y el PDF suma una por página, así que un folio mayor daría un
// número redondeado en el libro o un folio que ya no se puede escribir en las
// páginas siguientes.

namespace kestrova::reportes {

inline constexpr long long FOLIO_MAXIMO = 999'999'999'999'999;

inline constexpr const char* MENSAJE_FOLIO_INVALIDO = "El folio inicial debe ser un número entero válido.";

inline constexpr bool folio_valido(long long folio) { return folio >= 0 && folio <= FOLIO_MAXIMO; }

}  // namespace kestrova::reportes
