#pragma once
// Valor de un campo: un texto (UTF-8) o un número de doble precisión.
// El texto vacío es el valor "vacío" de los registros.

#include <string>
#include <string_view>
#include <variant>

namespace kestrova::comun {

using Valor = std::variant<std::string, double>;


// Vacío = texto vacío. Un número nunca está vacío (ni siquiera 0.0).
inline bool es_vacio(const Valor& v) {
  const auto* t = std::get_if<std::string>(&v);
  return t != nullptr && t->empty();
}

// El valor "como texto": el texto tal cual, o el número en la forma corta que
// escribiría Python (1250.0, 1e-05). Un puntero nulo (campo ausente) da "".
std::string como_texto(const Valor* v);
inline std::string como_texto(const Valor& v) { return como_texto(&v); }

}  // namespace kestrova::comun
