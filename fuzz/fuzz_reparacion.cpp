// Las dos reparaciones de texto (y sus piezas públicas) sobre bytes cualesquiera.
// Prometen no fallar nunca y devolver siempre UTF-8 válido; eso se comprueba aquí.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comun_fuzz.h"
#include "comun/texto.h"
#include "fel/reparacion_texto.h"

namespace {

#define exigir_utf8(texto) exigir(kestrova::comun::es_utf8_valido(texto))

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
  using namespace kestrova::fel;
  const std::string_view texto(reinterpret_cast<const char*>(datos), tamano);
  exigir_utf8(_reparar_texto_xml(texto));
  exigir_utf8(_reparar_texto_descriptivo(texto));
  exigir_utf8(_quitar_acentos_reales(texto));
  // Las piezas sueltas devuelven tal cual una palabra que no es de letras ASCII: solo
  // se les pide UTF-8 válido cuando la entrada lo es (las reparaciones les pasan eso).
  if (!kestrova::comun::es_utf8_valido(texto)) return 0;
  exigir_utf8(_corregir_palabra_insercion_vocal(texto));
  // Un byte cero parte la entrada en modelo y texto para el cambio de caja.
  const std::size_t corte = texto.find('\0');
  if (corte != std::string_view::npos)
    exigir_utf8(_match_case_externo(texto.substr(0, corte), texto.substr(corte + 1)));
  return 0;
}
