#pragma once
// Registros de prueba armados en línea: documento({{campo, valor}, ...}).

#include <initializer_list>
#include <string_view>
#include <utility>

#include "comun/registro.h"

namespace kestrova::reportes::prueba {

using Campos = std::initializer_list<std::pair<std::string_view, comun::Valor>>;

inline comun::Registro documento(Campos campos) {
  comun::Registro r = comun::Registro::documento();
  for (const auto& [nombre, valor] : campos) r.poner(nombre, valor);
  return r;
}

inline comun::Registro item(Campos campos) {
  comun::Registro r = comun::Registro::item();
  for (const auto& [nombre, valor] : campos) r.poner(nombre, valor);
  return r;
}

}  // namespace kestrova::reportes::prueba
