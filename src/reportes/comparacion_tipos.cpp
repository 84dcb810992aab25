#include "reportes/comparacion_tipos.h"

#include "comun/texto.h"

namespace kestrova::reportes {

namespace {

bool es_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

char mayuscula_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool igual_en_mayusculas(std::string_view s, std::string_view codigo) {
  if (!es_ascii(s)) return comun::mayusculas(s) == codigo;
  if (s.size() != codigo.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (mayuscula_ascii(s[i]) != codigo[i]) return false;
  return true;
}

bool igual_recortado_en_mayusculas(std::string_view s, std::string_view codigo) {
  if (!es_ascii(s)) return comun::mayusculas(comun::recortar(s)) == codigo;
  while (!s.empty() && comun::es_espacio_unicode(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && comun::es_espacio_unicode(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return igual_en_mayusculas(s, codigo);
}

std::string_view vista_texto(const comun::Valor* v, std::string& respaldo) {
  if (const std::string* t = v ? std::get_if<std::string>(v) : nullptr) return *t;
  respaldo = comun::como_texto(v);
  return respaldo;
}

bool valor_igual_en_mayusculas(const comun::Valor* v, std::string_view codigo) {
  std::string respaldo;
  return igual_en_mayusculas(vista_texto(v, respaldo), codigo);
}

bool valor_igual_recortado_en_mayusculas(const comun::Valor* v, std::string_view codigo) {
  std::string respaldo;
  return igual_recortado_en_mayusculas(vista_texto(v, respaldo), codigo);
}

}  // namespace kestrova::reportes
