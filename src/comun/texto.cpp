/*
 * Converts, trims, changes case and normalizes UTF-8 text, with ICU supplying the Unicode rules.
 * The operations on whole strings take a shortcut for pure ASCII; other text is decoded to UTF-32
 * to look at characters, or to UTF-16 for the ICU calls, and encoded back through `anexar_utf8`.
 * Decoding replaces malformed bytes with U+FFFD instead of failing, so `es_utf8_valido` is the one
 * to ask when the difference matters. The JSON depth counter stands apart and works on raw bytes.
 */
#include "comun/texto.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace kestrova::comun {

namespace {

std::u16string a_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char32_t c : a_utf32(s)) {
    if (c >= 0x10000) {
      // Code points above the basic plane need a surrogate pair. For U+1F600 the remainder is
      // 0xF600: its high bits, 0x3D, give 0xD83D and its low ten, 0x200, give 0xDE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string desde_utf16(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Joins a high surrogate with the low one after it and skips both. One without its partner
    // goes on as it is, and `anexar_utf8` writes it as U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    anexar_utf8(out, c);
  }
  return out;
}

// Aplica una función de cambio de caja de ICU (u_strToUpper / u_strToLower).
template <typename F>
std::string cambiar_caja(std::string_view s, F f) {
  std::u16string origen = a_utf16(s);
  // Changing case can lengthen a text ("ß" becomes "SS"), so there is some spare room; longer
  // growth is handled by the second call.
  std::u16string destino(origen.size() + 8, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  // The empty locale is ICU's root locale, so the result does not depend on the language set on
  // the machine.
  int32_t n = f(reinterpret_cast<UChar*>(destino.data()), static_cast<int32_t>(destino.size()),
                reinterpret_cast<const UChar*>(origen.data()), static_cast<int32_t>(origen.size()), "", &err);
  // On overflow ICU still returns the length it needs, so the second call has the exact size. The
  // error must be cleared first, because ICU functions do nothing when they receive a failure
  // code.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    destino.assign(static_cast<std::size_t>(n), u'\0');
    err = U_ZERO_ERROR;
    n = f(reinterpret_cast<UChar*>(destino.data()), n, reinterpret_cast<const UChar*>(origen.data()),
          static_cast<int32_t>(origen.size()), "", &err);
  }
  // An exactly filled buffer has no room for the final null, which ICU reports as a warning;
  // `U_FAILURE` does not count warnings as errors.
  if (U_FAILURE(err)) throw std::runtime_error("error de ICU al cambiar mayúsculas/minúsculas");
  destino.resize(static_cast<std::size_t>(n));
  return desde_utf16(destino);
}

}  // namespace

void anexar_utf8(std::string& out, char32_t c) {
  // Surrogates and values past U+10FFFF have no valid UTF-8 form, so they are replaced before
  // choosing the length.
  if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // The first byte carries the length mark and the high bits, the next ones six bits each: "ñ",
    // U+00F1, gives 0xC3 and 0xB1.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::u32string a_utf32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t n = static_cast<int32_t>(s.size()), i = 0;
  while (i < n) {
    UChar32 c;
    // `U8_NEXT` moves `i` forward even over malformed bytes, so the loop ends, and it marks them
    // with a negative value.
    U8_NEXT(p, i, n, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string a_utf8(std::u32string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (char32_t c : texto) anexar_utf8(out, c);
  return out;
}

bool es_utf8_valido(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  int32_t n = static_cast<int32_t>(bytes.size()), i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

bool es_espacio_unicode(char32_t c) {
  // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool es_caracter_palabra(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  // Letras y números de cualquier escritura (categorías L y N de Unicode).
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

std::string recortar(std::string_view s) {
  std::u32string u;
  if (es_ascii(s)) {
    std::size_t a = 0, b = s.size();
    while (a < b && es_espacio_unicode(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && es_espacio_unicode(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
  }
  u = a_utf32(s);
  // Trims by code point, so a multibyte space such as U+00A0 is removed whole. If everything is
  // space, `a` reaches `b` and the result is empty.
  std::size_t a = 0, b = u.size();
  while (a < b && es_espacio_unicode(u[a])) ++a;
  while (b > a && es_espacio_unicode(u[b - 1])) --b;
  return a_utf8(std::u32string_view(u).substr(a, b - a));
}

std::string mayusculas(std::string_view s) {
  if (es_ascii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  return cambiar_caja(s, u_strToUpper);
}

std::string minusculas(std::string_view s) {
  if (es_ascii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  return cambiar_caja(s, u_strToLower);
}

namespace {

// Aplica una forma de normalización de ICU (NFKD, NFKC) a un texto UTF-8.
std::string normalizar_icu(const UNormalizer2* forma, std::string_view s) {
  UErrorCode err = U_ZERO_ERROR;
  std::u16string origen = a_utf16(s);
  // A first guess at the size, since compatibility forms can expand one character into several; if
  // it falls short, the length ICU returns is used for a second pass.
  std::u16string destino(origen.size() * 4 + 16, u'\0');
  int32_t n =
      unorm2_normalize(forma, reinterpret_cast<const UChar*>(origen.data()), static_cast<int32_t>(origen.size()),
                       reinterpret_cast<UChar*>(destino.data()), static_cast<int32_t>(destino.size()), &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    err = U_ZERO_ERROR;
    destino.assign(static_cast<std::size_t>(n), u'\0');
    n = unorm2_normalize(forma, reinterpret_cast<const UChar*>(origen.data()), static_cast<int32_t>(origen.size()),
                         reinterpret_cast<UChar*>(destino.data()), n, &err);
  }
  if (U_FAILURE(err)) throw std::runtime_error("error de ICU al normalizar");
  destino.resize(static_cast<std::size_t>(n));
  return desde_utf16(destino);
}

}  // namespace

std::string sin_marcas_nfkd(std::string_view s) {
  if (es_ascii(s)) return std::string(s);
  UErrorCode err = U_ZERO_ERROR;
  // ICU owns this shared instance, so it must not be closed here.
  const UNormalizer2* nfkd = unorm2_getNFKDInstance(&err);
  if (U_FAILURE(err)) throw std::runtime_error("error de ICU: NFKD no disponible");
  std::u32string sin;
  // NFKD separates the base letter from its accents, and dropping category M leaves the base: "Ñ"
  // becomes N plus U+0303, then "N".
  for (char32_t c : a_utf32(normalizar_icu(nfkd, s)))
    if ((U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) == 0) sin.push_back(c);
  return a_utf8(sin);
}

// Unlike `sin_marcas_nfkd`, this keeps accents, composed again with their letter, while
// compatibility variants become plain: a full-width "１" turns into "1".
std::string forma_nfkc(std::string_view s) {
  if (es_ascii(s)) return std::string(s);
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfkc = unorm2_getNFKCInstance(&err);
  if (U_FAILURE(err)) throw std::runtime_error("error de ICU: NFKC no disponible");
  return normalizar_icu(nfkc, s);
}

bool es_guion_unicode(char32_t c) {
  if (c < 0x80) return c == '-';
  auto u = static_cast<UChar32>(c);
  // Both tests are needed: the minus sign U+2212 is a mathematical symbol by category, yet has the
  // dash property.
  return u_charType(u) == U_DASH_PUNCTUATION || u_hasBinaryProperty(u, UCHAR_DASH);
}

bool es_invisible_unicode(char32_t c) {
  if (c < 0x80) return false;
  // Covers characters normally not drawn, such as the soft hyphen U+00AD or the zero-width space
  // U+200B.
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Measures nesting in one pass without recursion and without checking that the JSON is well
// formed. Brackets inside strings do not count: [{"a":"]"}] gives 2. Reading byte by byte works
// because the bytes of a multibyte UTF-8 character never match an ASCII quote or bracket.
int profundidad_json(std::string_view texto) {
  int profundidad = 0, maxima = 0;
  bool en_texto = false, escape = false;
  for (char c : texto) {
    if (en_texto) {
      // The character after a backslash is consumed here, so an escaped quote does not close the
      // string.
      if (escape) escape = false;
      else if (c == '\\') escape = true;
      else if (c == '"') en_texto = false;
    } else if (c == '"') {
      en_texto = true;
    } else if (c == '[' || c == '{') {
      maxima = std::max(maxima, ++profundidad);
    } else if (c == ']' || c == '}') {
      --profundidad;
    }
  }
  return maxima;
}

}  // namespace kestrova::comun
