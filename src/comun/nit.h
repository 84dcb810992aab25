#pragma once
// Normalización de NIT e identificadores: toda comparación de NITs usa esta forma.

#include <string>
#include <string_view>

namespace kestrova::comun {

// Vacío da vacío; si no: lleva el texto a su forma NFKC (dígitos y letras de ancho
// completo o de compatibilidad a su forma simple), quita todo guion de Unicode
// ("–", "—", "−"...), todo espacio de Unicode (no separable, tabulador...) y todo
// carácter invisible (espacio de ancho cero...), y luego recorta, pasa a mayúsculas
// y elimina todo espacio simple y todo guion ("576-k " -> "576K", "1234567–K" ->
// "1234567K", "１２３" -> "123"). Así un mismo contribuyente escrito de dos maneras
// da un solo NIT; un NIT escrito solo con letras, dígitos, espacios y guiones
// ASCII queda como antes.
std::string normalizar_nit(std::string_view nit);

}  // namespace kestrova::comun
