#pragma once
// Registros de documento y filas de ítem pequeños para las pruebas de ui y app.

#include <initializer_list>
#include <string_view>
#include <utility>

#include "comun/registro.h"

namespace kestrova::revision::prueba {

// Cada campo con su valor: {"Total", 100.0} o {campo::TOTAL, 100.0}.
struct CampoValor {
  comun::Campo campo;
  comun::Valor valor;
};
using Campos = std::initializer_list<CampoValor>;

inline comun::Registro documento(Campos campos) {
  auto r = comun::Registro::documento();
  for (const auto& [campo, valor] : campos) r.poner(campo, valor);
  return r;
}

inline comun::Registro item(Campos campos) {
  auto r = comun::Registro::item();
  for (const auto& [campo, valor] : campos) r.poner(campo, valor);
  return r;
}

}  // namespace kestrova::revision::prueba
