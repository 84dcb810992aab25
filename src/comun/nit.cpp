#include "comun/nit.h"

#include "comun/texto.h"

namespace kestrova::comun {

namespace {

// Lo que un NIT copiado de un correo, una hoja o un procesador de textos trae de
// más: los dígitos y letras de ancho completo o de compatibilidad pasan a su forma
// simple (NFKC) y se quitan los guiones, espacios e invisibles de Unicode. Un NIT
// ya escrito en ASCII no cambia aquí salvo por sus espacios de control interiores.
std::string sin_adornos_unicode(std::string_view nit) {
  std::string out;
  out.reserve(nit.size());
  if (es_ascii(nit)) {
    for (char c : nit)
      if (!es_espacio_unicode(static_cast<unsigned char>(c))) out.push_back(c);
    return out;
  }
  for (char32_t c : a_utf32(forma_nfkc(nit)))
    if (!es_espacio_unicode(c) && !es_guion_unicode(c) && !es_invisible_unicode(c)) anexar_utf8(out, c);
  return out;
}

}  // namespace

std::string normalizar_nit(std::string_view nit) {
  if (nit.empty()) return {};
  std::string mayus = mayusculas(recortar(sin_adornos_unicode(nit)));
  std::string out;
  out.reserve(mayus.size());
  for (char c : mayus)
    if (c != ' ' && c != '-') out.push_back(c);
  return out;
}

}  // namespace kestrova::comun
