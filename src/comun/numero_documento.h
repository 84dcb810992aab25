#pragma once
// Orden de los números de documento ("Número" de un DTE): los hechos solo de
// dígitos ASCII (tras recortar) van primero y se comparan por su valor, sin límite
// de largo (los ceros a la izquierda no cuentan: "0009" es 9 y va antes de "10");
// los demás van después, comparados como texto recortado, punto de código a punto
// de código. Lo usan el orden de la lista de revisión y el de los libros del mes.

#include <compare>
#include <string>
#include <string_view>

namespace kestrova::comun {

struct ClaveNumeroDocumento {
  bool es_texto = false;
  std::string texto;  // los dígitos sin ceros a la izquierda, o el texto recortado

  std::strong_ordering operator<=>(const ClaveNumeroDocumento& o) const;
  bool operator==(const ClaveNumeroDocumento&) const = default;
};

ClaveNumeroDocumento clave_numero_documento(std::string_view numero);

}  // namespace kestrova::comun
