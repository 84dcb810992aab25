#pragma once
// Registros de prueba armados en línea: documento({{campo, valor}, ...}).

#include <initializer_list>
#include <string_view>
#include <utility>

#include "comun/campos.h"
#include "comun/registro.h"

namespace kestrova::reportes::prueba {

// Cada campo con su valor: {"Total", 100.0} o {campo::TOTAL, 100.0}.
struct CampoValor {
  comun::Campo campo;
  comun::Valor valor;
};
using Campos = std::initializer_list<CampoValor>;

inline comun::Registro documento(Campos campos) {
  comun::Registro r = comun::Registro::documento();
  for (const auto& [campo, valor] : campos) r.poner(campo, valor);
  return r;
}

inline comun::Registro item(Campos campos) {
  comun::Registro r = comun::Registro::item();
  for (const auto& [campo, valor] : campos) r.poner(campo, valor);
  return r;
}

// Fila de ítem de `doc`: sus 15 primeros campos repetidos (la clave incluida) y `campos`.
inline comun::Registro item_de(const comun::Registro& doc, Campos campos) {
  comun::Registro r = comun::Registro::item();
  for (std::size_t i = 0; i < comun::campo::CAMPOS_COMUNES_ITEM; ++i) r.valor(i) = doc.valor(i);
  for (const auto& [campo, valor] : campos) r.poner(campo, valor);
  return r;
}

}  // namespace kestrova::reportes::prueba
