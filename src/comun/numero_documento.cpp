/*
 * Builds sort keys for document numbers and compares digits as text, so no length overflows.
 */
#include "comun/numero_documento.h"

#include <algorithm>

#include "comun/texto.h"

namespace kestrova::comun {

std::strong_ordering ClaveNumeroDocumento::operator<=>(const ClaveNumeroDocumento& o) const {
  if (es_texto != o.es_texto) return es_texto <=> o.es_texto;
  // Without leading zeros the longer number is larger: "9" precedes "10".
  if (!es_texto && texto.size() != o.texto.size()) return texto.size() <=> o.texto.size();
  return texto.compare(o.texto) <=> 0;
}

ClaveNumeroDocumento clave_numero_documento(std::string_view numero) {
  std::string s = recortar(numero);
  const bool digitos = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digitos) return {true, s};
  const std::size_t primero = s.find_first_not_of('0');
  // All zeros, such as "000", leave an empty key that sorts before "1".
  return {false, primero == std::string::npos ? std::string() : s.substr(primero)};
}

}  // namespace kestrova::comun
