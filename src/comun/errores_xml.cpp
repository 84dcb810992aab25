/*
 * Copies libxml2 errors into plain records and words them in Spanish from their code. The copy
 * runs first, while libxml2 still holds the error; afterwards the description, the place and the
 * encoding test work from the record alone. The cited names pass through small helpers that
 * shorten and quote them or recover the bytes listed in them. The meaning of the number and of
 * both names depends on the code, so each case of the switch decides which ones to use.
 */
#include "comun/errores_xml.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string_view>
#include <new>

#include "comun/texto.h"

namespace kestrova::comun {

namespace {

// Un nombre citado por el analizador, en UTF-8 válido y de largo razonable: un
// documento hostil puede traer una etiqueta de un megabyte.
constexpr std::size_t LARGO_MAXIMO_NOMBRE = 60;

// Cuts by characters and not by bytes, so a multibyte letter is never split. A name of 60
// characters is quoted whole; one of 61 keeps its first 60 and gains an ellipsis inside the
// quotes.
std::string citado(const std::string& nombre) {
  std::u32string u = a_utf32(es_utf8_valido(nombre) ? nombre : a_utf8(a_utf32(nombre)));
  const bool cortado = u.size() > LARGO_MAXIMO_NOMBRE;
  if (cortado) u.resize(LARGO_MAXIMO_NOMBRE);
  return "«" + a_utf8(u) + (cortado ? "…»" : "»");
}

std::string de_nombre(const AvisoXml& a) {
  if (a.nombre.empty()) return {};
  // Joins both names before quoting, so a prefix and a local name read as one, «xml:lang», and
  // share a single length limit.
  return a.otro.empty() ? citado(a.nombre) : citado(a.nombre + ":" + a.otro);
}

std::string abierta_en(const AvisoXml& a) {
  // A line of zero or less means that the opening line is unknown, and the sentence then goes on
  // without it.
  return a.numero > 0 ? " (abierta en la línea " + std::to_string(a.numero) + ")" : std::string();
}

// Los bytes que libxml2 cita cuando la entrada no es UTF-8 ("Bytes: 0xE9 0x3C …").
std::optional<std::string> bytes_citados(const std::string& nombre) {
  constexpr std::string_view PREFIJO = "Bytes:";
  if (!std::string_view(nombre).starts_with(PREFIJO)) return std::nullopt;
  // The cast is needed because isxdigit has undefined behaviour for negative values, which a plain
  // char above 0x7F can be.
  auto hex = [&](std::size_t i) { return std::isxdigit(static_cast<unsigned char>(nombre[i])) != 0; };
  std::string bytes;
  // The bound leaves four characters from i onwards, so the reads up to i + 3 stay inside the
  // string. For "Bytes: 0xE9 0x3C" the scan takes the groups at positions 7 and 12 and returns
  // "0xE9 0x3C". A group cut short at the end is dropped.
  for (std::size_t i = PREFIJO.size(); i + 4 <= nombre.size(); ++i) {
    if (nombre[i] != '0' || nombre[i + 1] != 'x' || !hex(i + 2) || !hex(i + 3)) continue;
    if (!bytes.empty()) bytes += ' ';
    bytes.append(nombre, i, 4);
    // Together with the loop's own increment this skips the four characters just copied.
    i += 3;
  }
  // The prefix without one complete byte counts as no citation, so callers treat the error as an
  // ordinary invalid character.
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

}  // namespace

bool es_de_codificacion(const AvisoXml& a) {
  switch (a.codigo) {
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_ERR_UNKNOWN_ENCODING: return true;
    // This code alone does not settle the question: a forbidden control character is a fault of
    // the content, while a list of cited bytes shows that the input could not be decoded.
    case XML_ERR_INVALID_CHAR: return bytes_citados(a.nombre).has_value();
    default: return a.dominio == XML_FROM_I18N;
  }
}

// The numeric fields are filled before anything can throw. When this returns false, the code and
// the line are therefore still usable, and the error can be described without its names.
bool copiar_aviso_xml(const xmlError& e, AvisoXml& destino) noexcept {
  destino.codigo = e.code;
  destino.dominio = e.domain;
  destino.linea = e.line;
  // For parser errors libxml2 keeps the column in int2; int1 carries the related number, such as
  // the line of an opening tag.
  destino.columna = e.int2;
  destino.numero = e.int1;
  try {
    // The strings belong to libxml2, which frees them when the error is reset, so they must be
    // copied here. Either pointer may be null, and a std::string cannot be assigned from null.
    destino.nombre = e.str1 != nullptr ? e.str1 : "";
    destino.otro = e.str2 != nullptr ? e.str2 : "";
    return true;
  } catch (...) {
    // Clears both, because the first name may have been copied before the second one failed, and
    // half a pair would mislead the description.
    destino.nombre.clear();
    destino.otro.clear();
    return false;
  }
}

std::string lugar_aviso_xml(const AvisoXml& a) {
  if (a.linea <= 0) return {};
  std::string lugar = "línea " + std::to_string(a.linea);
  if (a.columna > 0) lugar += ", columna " + std::to_string(a.columna);
  return lugar;
}

std::string describir_aviso_xml(const AvisoXml& a) {
  // The domain is tested before the code, so an error from the encoding converter gets this text
  // whatever its number.
  if (a.dominio == XML_FROM_I18N) return "hay bytes que no corresponden a la codificación declarada";
  switch (a.codigo) {
    case XML_ERR_INTERNAL_ERROR: return "el analizador XML tuvo una falla interna";
    case XML_ERR_DOCUMENT_START: return "el documento no empieza con una etiqueta";
    case XML_ERR_DOCUMENT_EMPTY: return "el archivo está vacío";
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT: return "hay contenido después de cerrar la etiqueta principal del documento";
    case XML_ERR_INVALID_HEX_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_CHARREF: return "una referencia a un carácter («&#…;») no es válida";
    case XML_ERR_INVALID_CHAR: {
      // libxml2 avisa con este código también de los bytes que no son UTF-8: entonces
      // cita esos bytes ("Bytes: 0xE9 0x3C …") en lugar de un carácter.
      if (auto bytes = bytes_citados(a.nombre)) return "hay bytes que no son UTF-8 válido (" + *bytes + ")";
      // With no cited bytes, the number is the character's code point; zero or less leaves nothing
      // to show.
      if (a.numero <= 0) return "hay un carácter que XML no admite";
      char codigo[16];
      // Pads to four digits and grows when needed: 1 gives U+0001 and 0x1FFFF gives U+1FFFF. Even
      // eight digits fit in the buffer.
      std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(a.numero));
      return std::string("hay un carácter que XML no admite (") + codigo + ")";
    }
    case XML_ERR_CHARREF_AT_EOF:
    case XML_ERR_ENTITYREF_AT_EOF: return "el archivo termina en medio de una referencia («&…;»)";
    case XML_ERR_ENTITYREF_NO_NAME: return "hay un «&» suelto (en XML se escribe «&amp;»)";
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
      return "una referencia a una entidad no termina con «;» (un «&» suelto se escribe «&amp;»)";
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
      // The name is checked first because an empty one would print a meaningless «&;».
      return a.nombre.empty() ? "usa una entidad que no está declarada"
                              : "usa la entidad «&" + a.nombre + ";», que no está declarada";
    case XML_ERR_UNPARSED_ENTITY:
    case XML_ERR_ENTITY_IS_EXTERNAL: return "usa una entidad externa, que no se lee";
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
      return a.nombre.empty() ? "declara una codificación que no se puede leer"
                              : "declara una codificación que no se puede leer (" + citado(a.nombre) + ")";
    case XML_ERR_STRING_NOT_STARTED:
    case XML_ERR_STRING_NOT_CLOSED: return "un valor de la declaración no va entre comillas o no las cierra";
    case XML_ERR_NS_DECL_ERROR: return "una declaración de espacio de nombres no es válida";
    case XML_ERR_LT_IN_ATTRIBUTE: return "el valor de un atributo tiene un «<» (en XML se escribe «&lt;»)";
    case XML_ERR_ATTRIBUTE_NOT_STARTED: return "el valor de un atributo no va entre comillas";
    case XML_ERR_ATTRIBUTE_NOT_FINISHED: return "el valor de un atributo no cierra sus comillas";
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
      return a.nombre.empty() ? "a un atributo le falta su valor" : "al atributo " + de_nombre(a) + " le falta su valor";
    case XML_ERR_ATTRIBUTE_REDEFINED:
      return a.nombre.empty() ? "un atributo está repetido en el mismo elemento"
                              : "el atributo " + de_nombre(a) + " está repetido en el mismo elemento";
    case XML_ERR_COMMENT_NOT_FINISHED: return "un comentario («<!-- … -->») no se cierra";
    case XML_ERR_HYPHEN_IN_COMMENT: return "un comentario tiene «--» dentro";
    case XML_ERR_PI_NOT_STARTED:
    case XML_ERR_PI_NOT_FINISHED: return "una instrucción de proceso («<? … ?>») no se cierra";
    case XML_ERR_XMLDECL_NOT_STARTED:
    case XML_ERR_XMLDECL_NOT_FINISHED: return "la declaración XML («<?xml … ?>») está incompleta";
    case XML_ERR_VERSION_MISSING: return "a la declaración XML le falta la versión";
    case XML_ERR_UNKNOWN_VERSION:
    case XML_ERR_VERSION_MISMATCH: return "declara una versión de XML que no se conoce";
    case XML_ERR_ENCODING_NAME: return "el nombre de la codificación declarada no es válido";
    case XML_ERR_RESERVED_XML_NAME: return "la declaración XML («<?xml … ?>») no está al principio del archivo";
    case XML_ERR_DOCTYPE_NOT_FINISHED: return "la declaración DOCTYPE no se cierra";
    case XML_ERR_MISPLACED_CDATA_END: return "hay un «]]>» fuera de una sección CDATA";
    case XML_ERR_CDATA_NOT_FINISHED: return "una sección CDATA no se cierra";
    case XML_ERR_SPACE_REQUIRED: return "falta un espacio entre dos atributos";
    case XML_ERR_NAME_REQUIRED:
      return "falta un nombre válido (de una etiqueta, un atributo o una entidad; un «&» suelto se escribe "
             "«&amp;»)";
    case XML_ERR_LT_REQUIRED: return "se esperaba una etiqueta («<»)";
    case XML_ERR_GT_REQUIRED: return "una etiqueta no se cierra con «>»";
    case XML_ERR_LTSLASH_REQUIRED: return "falta una etiqueta de cierre («</…>»)";
    case XML_ERR_EQUAL_REQUIRED: return "a un atributo le falta el «=»";
    case XML_ERR_TAG_NAME_MISMATCH:
      // Both names are needed to contrast the tags. With "Impuesto", 40 and "Total" the result is:
      // la etiqueta «Impuesto» (abierta en la línea 40) se cierra con «Total».
      if (a.nombre.empty() || a.otro.empty()) return "una etiqueta se cierra con otro nombre";
      return "la etiqueta " + citado(a.nombre) + abierta_en(a) + " se cierra con " + citado(a.otro);
    case XML_ERR_TAG_NOT_FINISHED:
      if (a.nombre.empty()) return "el archivo termina antes de cerrar una etiqueta";
      return "el archivo termina antes de cerrar la etiqueta " + citado(a.nombre) + abierta_en(a);
    case XML_ERR_INVALID_ENCODING: return "sus bytes no son UTF-8 válido ni corresponden a la codificación declarada";
    case XML_ERR_NOT_WELL_BALANCED: return "las etiquetas no están bien anidadas";
    case XML_ERR_ENTITY_LOOP: return "declara entidades que se expanden sin medida";
    case XML_ERR_NAME_TOO_LONG: return "un nombre es demasiado largo";
    // Codes without a case keep their number in the message, so that two different unlisted errors
    // can still be told apart.
    default: return "el analizador XML lo rechaza (código " + std::to_string(a.codigo) + ")";
  }
}

}  // namespace kestrova::comun
