/*
 * Converts between Unicode characters and one-byte encodings. The Windows-1252 routines share one
 * table for 0x80..0x9F and keep the code point as the byte elsewhere. byte_cp1252 is the
 * per-character step of both encoders: the strict one gives up at the first character without a
 * byte, the substituting one carries on.
 */
#include "comun/codificaciones.h"

#include "comun/texto.h"

namespace kestrova::comun {

namespace {

// Caracteres de los bytes 0x80..0x9F de Windows-1252 (0 = sin asignar).
// clang-format off
constexpr char32_t CP1252_ALTO[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
// clang-format on

}  // namespace

std::optional<std::string> codificar_latin1(std::u32string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (char32_t c : texto) {
    if (c > 0xFF) return std::nullopt;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::optional<unsigned char> byte_cp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  // U+0080 to U+009F miss the direct ranges and match no table entry, so they yield nullopt;
  // U+20AC matches index 0 and yields 0x80.
  for (int i = 0; i < 32; ++i)
    if (CP1252_ALTO[i] != 0 && CP1252_ALTO[i] == c) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

std::optional<char32_t> caracter_cp1252(unsigned char b) {
  if (b < 0x80 || b >= 0xA0) return static_cast<char32_t>(b);
  char32_t c = CP1252_ALTO[b - 0x80];
  // Byte 0x81 reads index 1, which holds 0, and so has no character.
  if (c == 0) return std::nullopt;
  return c;
}

std::optional<std::string> codificar_cp1252(std::u32string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (char32_t c : texto) {
    auto b = byte_cp1252(c);
    if (!b) return std::nullopt;
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

std::string utf8_a_cp1252_con_sustitucion(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char32_t c : a_utf32(utf8)) out.push_back(static_cast<char>(byte_cp1252(c).value_or('?')));
  return out;
}

}  // namespace kestrova::comun
