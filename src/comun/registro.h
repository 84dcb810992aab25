#pragma once
// Registro: lista ordenada de campos con nombre sobre un esquema fijo
// (documento: 37 campos; ítem: 38). Un registro "tiene" un campo cuando su
// esquema lo contiene. Los valores nacen vacíos (texto vacío).
//
// El esquema es estático: copiar un registro copia solo sus valores.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "comun/valor.h"

namespace kestrova::comun {

struct Esquema {
  std::span<const std::string_view> campos;
  // Posición del campo en el esquema, o -1 si el esquema no lo tiene.
  int indice(std::string_view campo) const;
};

const Esquema& esquema_documento();
const Esquema& esquema_item();

class Registro {
 public:
  explicit Registro(const Esquema& esquema);
  static Registro documento() { return Registro(esquema_documento()); }
  static Registro item() { return Registro(esquema_item()); }

  const Esquema& esquema() const { return *esquema_; }
  bool es_documento() const { return esquema_ == &esquema_documento(); }
  std::size_t tamano() const { return valores_.size(); }
  std::string_view nombre(std::size_t i) const { return esquema_->campos[i]; }
  const Valor& valor(std::size_t i) const { return valores_[i]; }
  Valor& valor(std::size_t i) { return valores_[i]; }

  bool tiene(std::string_view campo) const { return esquema_->indice(campo) >= 0; }
  // Valor del campo, o nullptr cuando el esquema no lo tiene (campo "ausente").
  const Valor* buscar(std::string_view campo) const;
  Valor* buscar(std::string_view campo);
  // Valor del campo; lanza std::out_of_range si el esquema no lo tiene.
  const Valor& operator[](std::string_view campo) const;
  // Asigna el campo; lanza std::out_of_range si el esquema no lo tiene.
  void poner(std::string_view campo, Valor v);

  // Atajos de lectura: el campo como texto (ausente -> "") o como número
  // indulgente (_safe_num).
  std::string texto(std::string_view campo) const;
  double numero(std::string_view campo) const;

  bool operator==(const Registro& otro) const = default;

 private:
  const Esquema* esquema_;
  std::vector<Valor> valores_;
};

}  // namespace kestrova::comun
