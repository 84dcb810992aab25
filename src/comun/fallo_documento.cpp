/*
 * Pairs each kind of document failure with its Spanish text and builds the exception that carries
 * both, the text in what() and the kind in tipo().
 */
#include "comun/fallo_documento.h"

namespace kestrova::comun {

std::string_view texto_fallo_documento(TipoFalloDocumento tipo) {
  switch (tipo) {
    case TipoFalloDocumento::ilegible: return "no se pudo leer el archivo";
    case TipoFalloDocumento::no_es_xml: return "no es un documento XML";
    case TipoFalloDocumento::mal_formado: return "XML mal formado";
    case TipoFalloDocumento::codificacion: return "el contenido no corresponde a la codificación declarada";
    case TipoFalloDocumento::entidades: return "el XML declara entidades que se expanden sin medida";
    case TipoFalloDocumento::demasiado_grande: return "el archivo es demasiado grande para ser un documento FEL";
    case TipoFalloDocumento::contenido: return "al documento le falta un dato o trae uno que no es válido";
    case TipoFalloDocumento::comprimido: return "el archivo comprimido está dañado";
  }
  // The switch has no default, so only a value outside the enumerators gets here.
  return "el documento no se pudo leer";
}

FalloDocumento::FalloDocumento(TipoFalloDocumento tipo)
    : std::runtime_error(std::string(texto_fallo_documento(tipo))), tipo_(tipo) {}

// The given reason replaces the kind's own text, even when empty; only tipo() still tells the
// kind.
FalloDocumento::FalloDocumento(TipoFalloDocumento tipo, const std::string& motivo)
    : std::runtime_error(motivo), tipo_(tipo) {}

}  // namespace kestrova::comun
