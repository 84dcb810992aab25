/*
 * Writes console lines to a standard stream and escapes text so that it stays on one line. The
 * escaping handles ASCII bytes directly, then takes the length of a longer sequence from its lead
 * byte and validates it before copying it.
 */
#include "comun/consola.h"

#include <cstdio>

#include "comun/texto.h"

namespace kestrova::comun {

namespace {
SalidaConsola a_flujo(std::FILE* f) {
  return [f](std::string_view linea) {
    std::fwrite(linea.data(), 1, linea.size(), f);
    std::fputc('\n', f);
    // Flushing after each line lets it appear at once even when the stream is a pipe or a file.
    std::fflush(f);
  };
}
}  // namespace

SalidaConsola salida_estandar() { return a_flujo(stdout); }
SalidaConsola salida_error() { return a_flujo(stderr); }

std::string en_una_linea(std::string_view texto) {
  constexpr std::string_view HEX = "0123456789abcdef";
  std::string out;
  out.reserve(texto.size());
  // Writes the high half of the byte first: 0x1B becomes \x1b.
  auto byte_escapado = [&](unsigned char b) { (out += "\\x") += {HEX[b >> 4], HEX[b & 0xF]}; };
  for (std::size_t i = 0; i < texto.size();) {
    const auto b = static_cast<unsigned char>(texto[i]);
    if (b < 0x80) {
      if (b == '\n') out += "\\n";
      else if (b == '\r') out += "\\r";
      else if ((b < 0x20 && b != '\t') || b == 0x7F) byte_escapado(b);
      else out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Una secuencia UTF-8 válida pasa entera, salvo los controles C1 y los
    // separadores de línea y de párrafo; un byte que no encaja se escapa solo.
    std::size_t largo = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    std::string_view secuencia = texto.substr(i, largo);
    if (largo == 1 || secuencia.size() < largo || !es_utf8_valido(secuencia)) {
      byte_escapado(b);
      // Advances one byte only, so that valid text after a broken lead byte survives: 0xC3
      // followed by "A" gives \xc3A.
      ++i;
      continue;
    }
    const std::u32string u = a_utf32(secuencia);
    const char32_t cp = u.empty() ? 0 : u[0];
    if ((cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(cp));
      out += hex;
    } else {
      out += secuencia;
    }
    i += largo;
  }
  return out;
}

}  // namespace kestrova::comun
