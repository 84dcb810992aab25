/*
 * Implements records whose field names come from a fixed schema and whose values sit in a parallel
 * vector. Every access by name goes through Esquema::indice, and the position it returns selects
 * the value. A missing name becomes nullptr in buscar and an exception in operator[] and poner,
 * while texto and numero pass the null pointer on to their converters.
 */
#include "comun/registro.h"

#include <stdexcept>
#include <string>

#include "comun/campos.h"
#include "comun/numeros.h"

namespace kestrova::comun {

// The size is compared along with the pointer because a view of just the start of a name shares
// its address.
int Esquema::indice(std::string_view campo) const {
  // Camino rápido: quien usa las constantes de campos.h pasa el mismo puntero.
  for (std::size_t i = 0; i < campos.size(); ++i)
    if (campos[i].data() == campo.data() && campos[i].size() == campo.size()) return static_cast<int>(i);
  for (std::size_t i = 0; i < campos.size(); ++i)
    if (campos[i] == campo) return static_cast<int>(i);
  return -1;
}

// Each call returns the same object, which es_documento relies on because it compares addresses.
const Esquema& esquema_documento() {
  static const Esquema e{campo::CAMPOS_DOCUMENTO};
  return e;
}

const Esquema& esquema_item() {
  static const Esquema e{campo::CAMPOS_ITEM};
  return e;
}

Registro::Registro(const Esquema& esquema)
    : esquema_(&esquema), valores_(esquema.campos.size(), Valor{std::string{}}) {}

const Valor* Registro::buscar(std::string_view campo) const {
  int i = esquema_->indice(campo);
  return i < 0 ? nullptr : &valores_[static_cast<std::size_t>(i)];
}

Valor* Registro::buscar(std::string_view campo) {
  int i = esquema_->indice(campo);
  return i < 0 ? nullptr : &valores_[static_cast<std::size_t>(i)];
}

const Valor& Registro::operator[](std::string_view campo) const {
  const Valor* v = buscar(campo);
  if (!v) throw std::out_of_range("campo inexistente: " + std::string(campo));
  return *v;
}

void Registro::poner(std::string_view campo, Valor v) {
  Valor* destino = buscar(campo);
  if (!destino) throw std::out_of_range("campo inexistente: " + std::string(campo));
  *destino = std::move(v);
}

std::string Registro::texto(std::string_view campo) const { return como_texto(buscar(campo)); }

double Registro::numero(std::string_view campo) const { return _safe_num(buscar(campo)); }

}  // namespace kestrova::comun
