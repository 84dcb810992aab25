#include "reportes/comparacion_tipos.h"

#include "comun/texto.h"

namespace kestrova::reportes {

bool igual_en_mayusculas(std::string_view s, std::string_view codigo) {
  // Camino rápido en ASCII; ante el primer byte no ASCII, la conversión completa de Unicode.
  bool igual = s.size() == codigo.size();
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (static_cast<unsigned char>(c) >= 0x80) return comun::mayusculas(s) == codigo;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    igual = igual && c == codigo[i];
  }
  return igual;
}

bool igual_recortado_en_mayusculas(std::string_view s, std::string_view codigo) {
  auto blanco_ascii = [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && comun::es_espacio_unicode(static_cast<unsigned char>(c));
  };
  while (!s.empty() && blanco_ascii(s.front())) s.remove_prefix(1);
  while (!s.empty() && blanco_ascii(s.back())) s.remove_suffix(1);
  // Si tras el recorte ASCII un extremo no es ASCII, puede ser un espacio de Unicode.
  if (!s.empty() && (static_cast<unsigned char>(s.front()) >= 0x80 || static_cast<unsigned char>(s.back()) >= 0x80))
    return comun::mayusculas(comun::recortar(s)) == codigo;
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
