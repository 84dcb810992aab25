#pragma once
// Registros de documento y filas de ítem pequeños para las pruebas de ui y app.

#include <initializer_list>
#include <string_view>
#include <utility>

#include "comun/registro.h"

namespace kestrova::revision::prueba {

using Campos = std::initializer_list<std::pair<std::string_view, comun::Valor>>;

inline comun::Registro documento(Campos campos) {
  auto r = comun::Registro::documento();
  for (const auto& [nombre, valor] : campos) r.poner(nombre, valor);
  return r;
}

inline comun::Registro item(Campos campos) {
  auto r = comun::Registro::item();
  for (const auto& [nombre, valor] : campos) r.poner(nombre, valor);
  return r;
}

}  // namespace kestrova::revision::prueba
