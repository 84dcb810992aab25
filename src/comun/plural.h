#pragma once
// Cuentas escritas en español con el sustantivo en singular o en plural según el número:
// "1 documento", "0 documentos", "3 documentos". Todo texto que muestra una cuenta pasa
// por aquí, para que ninguno diga "1 documentos".

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::comun {

// `singular` cuando n es 1, `plural` en cualquier otro caso (también el 0).
std::string_view singular_o_plural(std::size_t n, std::string_view singular, std::string_view plural);

// El número seguido de un espacio y de la palabra que le corresponde: "1 agregado".
std::string contar(std::size_t n, std::string_view singular, std::string_view plural);

}  // namespace kestrova::comun
