/*
 * Keeps a record as a pointer to a fixed schema plus a vector of values in the same order. Access
 * by field turns the field into a position through the schema, and `buscar` uses that position to
 * reach the value. A field the schema lacks gives a null pointer, which `operator[]` and `poner`
 * turn into an exception and the reading shortcuts pass on.
 */
#include "comun/registro.h"

#include <ostream>
#include <stdexcept>
#include <string>

#include "comun/campos.h"
#include "comun/numeros.h"

namespace kestrova::comun {

std::ostream& operator<<(std::ostream& salida, Campo campo) { return salida << campo.nombre(); }

std::optional<std::size_t> Esquema::indice(Campo campo) const {
  // Compares the address of the name array, not its contents, so the two fixed schemas skip the
  // search by name.
  if (campos.data() == campo::CAMPOS_DOCUMENTO.data()) return campo.en_documento();
  if (campos.data() == campo::CAMPOS_ITEM.data()) return campo.en_item();
  return indice_de_nombre(campo.nombre());
}

std::optional<std::size_t> Esquema::indice_de_nombre(std::string_view nombre) const {
  for (std::size_t i = 0; i < campos.size(); ++i)
    if (campos[i] == nombre) return i;
  return std::nullopt;
}

const Esquema& esquema_documento() {
  // A local static is built once and keeps its address, which `es_documento` and the equality of
  // records compare.
  static const Esquema e{campo::CAMPOS_DOCUMENTO};
  return e;
}

const Esquema& esquema_item() {
  static const Esquema e{campo::CAMPOS_ITEM};
  return e;
}

// One value per schema field, so a position given by the schema is also valid in `valores_`. Just
// the pointer is kept: the schema must outlive the record.
Registro::Registro(const Esquema& esquema)
    : esquema_(&esquema), valores_(esquema.campos.size(), Valor{std::string{}}) {}

const Valor* Registro::buscar(Campo campo) const {
  const std::optional<std::size_t> i = esquema_->indice(campo);
  return i ? &valores_[*i] : nullptr;
}

Valor* Registro::buscar(Campo campo) {
  const std::optional<std::size_t> i = esquema_->indice(campo);
  return i ? &valores_[*i] : nullptr;
}

const Valor& Registro::operator[](Campo campo) const {
  const Valor* v = buscar(campo);
  if (!v) throw std::out_of_range("campo inexistente: " + std::string(campo.nombre()));
  return *v;
}

void Registro::poner(Campo campo, Valor v) {
  Valor* destino = buscar(campo);
  if (!destino) throw std::out_of_range("campo inexistente: " + std::string(campo.nombre()));
  *destino = std::move(v);
}

std::string Registro::texto(Campo campo) const { return como_texto(buscar(campo)); }

double Registro::numero(Campo campo) const { return _safe_num(buscar(campo)); }

}  // namespace kestrova::comun
