#pragma once
// Registro: lista ordenada de campos con nombre sobre uno de los dos esquemas fijos
// (documento: 37 campos; ítem: 38). Un registro "tiene" un campo cuando su
// esquema lo contiene. Los valores nacen vacíos (texto vacío).
//
// Los campos se buscan por su constante tipada (comun/campos.h), que ya sabe su
// lugar en cada esquema: un nombre mal escrito no compila. El esquema es
// estático: copiar un registro copia solo sus valores.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "comun/campos.h"
#include "comun/valor.h"

namespace kestrova::comun {

struct Esquema {
  std::span<const std::string_view> campos;
  // Posición del campo en el esquema; nada si el esquema no lo tiene.
  std::optional<std::size_t> indice(Campo campo) const;
  // Igual, por el nombre escrito (encabezados de columnas que se eligen al correr).
  std::optional<std::size_t> indice_de_nombre(std::string_view nombre) const;
};

const Esquema& esquema_documento();
const Esquema& esquema_item();

class Registro {
 public:
  // `esquema` es esquema_documento() o esquema_item().
  explicit Registro(const Esquema& esquema);
  static Registro documento() { return Registro(esquema_documento()); }
  static Registro item() { return Registro(esquema_item()); }

  const Esquema& esquema() const { return *esquema_; }
  bool es_documento() const { return esquema_ == &esquema_documento(); }
  std::size_t tamano() const { return valores_.size(); }
  std::string_view nombre(std::size_t i) const { return esquema_->campos[i]; }
  const Valor& valor(std::size_t i) const { return valores_[i]; }
  Valor& valor(std::size_t i) { return valores_[i]; }

  bool tiene(Campo campo) const { return esquema_->indice(campo).has_value(); }
  // Valor del campo, o nullptr cuando el esquema no lo tiene (campo "ausente").
  const Valor* buscar(Campo campo) const;
  Valor* buscar(Campo campo);
  // Valor del campo; lanza std::out_of_range si el esquema no lo tiene.
  const Valor& operator[](Campo campo) const;
  // Asigna el campo; lanza std::out_of_range si el esquema no lo tiene.
  void poner(Campo campo, Valor v);

  // Atajos de lectura: el campo como texto (ausente -> "") o como número
  // indulgente (_safe_num).
  std::string texto(Campo campo) const;
  double numero(Campo campo) const;

  bool operator==(const Registro& otro) const = default;

 private:
  const Esquema* esquema_;
  std::vector<Valor> valores_;
};

}  // namespace kestrova::comun
