#pragma once
// Normalización de NIT e identificadores: toda comparación de NITs usa esta forma.

#include <string>
#include <string_view>

namespace kestrova::comun {

// Vacío da vacío; si no: quita el espacio Unicode de ambos extremos, pasa a
// mayúsculas y elimina todo espacio simple y todo guion ("576-k " -> "576K").
// Otros espacios interiores (tabuladores, no separables) se quedan.
std::string normalizar_nit(std::string_view nit);

}  // namespace kestrova::comun
