/*
 * Turns 8-bit strings into UTF-8 using a state the caller keeps: a page number and an ICU
 * converter for it. Changing the page drops the converter, and the next decode that needs one
 * opens it again. ICU yields UTF-16, whose surrogate pairs are joined into code points before
 * encoding; page 1252 skips ICU and maps byte by byte. Bytes that cannot be decoded throw instead
 * of giving partial text.
 */
#include "lectura_excel/pagina_codigos.h"

#include <unicode/ucnv.h>

#include <stdexcept>

#include "comun/codificaciones.h"
#include "comun/texto.h"

namespace kestrova::lectura_excel {

namespace {

std::runtime_error no_se_puede_leer() {
  return std::runtime_error("el libro usa una codificación de texto que no se puede leer");
}

// Nombres de ICU de las páginas que no se llaman "windows-N" ni "cpN".
const char* nombre_conversor(std::uint16_t pagina) {
  switch (pagina) {
    case 367: return "US-ASCII";
    case 1200: return "ISO-8859-1";  // UTF-16 declarado: las cadenas de 8 bits son Latin-1
    case 10000:
    case 32768: return "macintosh";
    default: return nullptr;
  }
}

// Tries the special name first, then "windows-N", then "cpN", and keeps the first one ICU opens.
// The caller owns the result.
UConverter* abrir_conversor(std::uint16_t pagina) {
  const char* propio = nombre_conversor(pagina);
  const std::string windows = "windows-" + std::to_string(pagina), ibm = "cp" + std::to_string(pagina);
  for (const char* nombre : {propio, windows.c_str(), ibm.c_str()}) {
    // ucnv_open takes a null name as the default converter, which would decode with an unrelated
    // page.
    if (nombre == nullptr) continue;
    UErrorCode estado = U_ZERO_ERROR;
    UConverter* c = ucnv_open(nombre, &estado);
    if (c == nullptr || U_FAILURE(estado)) continue;
    // By default ICU replaces bad bytes with a substitution character; stopping makes
    // ucnv_toUChars report them as an error.
    ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &estado);
    return c;
  }
  throw std::runtime_error("el libro usa una codificación de texto que no se puede leer (página " +
                           std::to_string(pagina) + ")");
}

std::string decodificar_cp1252(std::string_view bytes) {
  std::string texto;
  for (char b : bytes) {
    auto c = comun::caracter_cp1252(static_cast<unsigned char>(b));  // 0x81, 0x8D, 0x8F, 0x90, 0x9D no tienen
    if (!c) throw no_se_puede_leer();
    comun::anexar_utf8(texto, *c);
  }
  return texto;
}

}  // namespace

void CerrarConversor::operator()(UConverter* c) const { ucnv_close(c); }

void cambiar_pagina(PaginaCodigos& pagina, std::uint16_t numero) {
  pagina.numero = numero;
  // Decoding opens a converter only when there is none, so keeping this one would apply the old
  // page.
  pagina.conversor.reset();
}

std::string decodificar_pagina(PaginaCodigos& pagina, std::string_view bytes) {
  if (pagina.numero == 1252) return decodificar_cp1252(bytes);
  if (!pagina.conversor) pagina.conversor.reset(abrir_conversor(pagina.numero));
  std::u16string utf16(bytes.size() * 2 + 2, u'\0');  // una página de doble byte no pasa de 2 por byte
  UErrorCode estado = U_ZERO_ERROR;
  const int32_t n =
      ucnv_toUChars(pagina.conversor.get(), reinterpret_cast<UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()),
                    bytes.data(), static_cast<int32_t>(bytes.size()), &estado);
  if (U_FAILURE(estado)) throw no_se_puede_leer();
  std::u32string texto;
  for (int32_t i = 0; i < n; ++i) {
    char32_t c = utf16[static_cast<std::size_t>(i)];
    const bool par = c >= 0xD800 && c < 0xDC00 && i + 1 < n && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000;
    // Advancing i here consumes the low half too: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    if (par) c = 0x10000 + ((c - 0xD800) << 10) + (utf16[static_cast<std::size_t>(++i)] - 0xDC00);
    texto += c;
  }
  return comun::a_utf8(texto);
}

}  // namespace kestrova::lectura_excel
