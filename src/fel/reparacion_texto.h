#pragma once
// Reparación de textos tomados de los documentos FEL: deshace el "mojibake"
// (UTF-8 leído como ISO-8859-1 o Windows-1252), adivina la letra perdida tras un
// "?" donde se puede, quita todo acento y, en descripciones, inserta la vocal que
// falta contra un pequeño léxico.
//
// Funciones puras sobre texto UTF-8: no guardan estado, nunca fallan y siempre
// devuelven UTF-8 válido (una secuencia inválida de la entrada sale como U+FFFD).
// El costo es lineal en el largo del texto; un texto ASCII sin "?" sale tal cual.

#include <string>
#include <string_view>

namespace kestrova::fel {

// Reparación general (nombres, nombres comerciales, partes de la dirección):
// mojibake de todo el texto a la vez, acentos fuera y, si hay "?", las palabras
// frecuentes, las terminaciones "…CI?N" y compañía, y los "?" que sobren fuera.
// Un texto vacío sale vacío.
std::string _reparar_texto_xml(std::string_view valor);

// Reparación general seguida de la inserción de vocales en cada trozo hecho sólo
// de letras ASCII (los trozos se cortan por caracteres de palabra Unicode).
std::string _reparar_texto_descriptivo(std::string_view valor);

// Una palabra, o su corrección según el léxico: si no está en él y tiene más de
// tres letras ASCII, la primera palabra del léxico (orden alfabético) que resulta
// de insertarle una vocal, con la caja de la palabra original.
std::string _corregir_palabra_insercion_vocal(std::string_view palabra);

// `texto` con las mayúsculas y minúsculas del patrón `modelo`: todo mayúsculas,
// todo minúsculas, forma de título o, si no, posición por posición (el último
// carácter del modelo vale para lo que sobre). Un modelo vacío no cambia nada.
std::string _match_case_externo(std::string_view modelo, std::string_view texto);

// Quita los acentos: tabla de acentos, luego NFKD sin marcas combinantes
// (categoría M de Unicode). "ñ" -> "n", "ﬁ" -> "fi"; "Ø" o "ß" quedan.
std::string _quitar_acentos_reales(std::string_view texto);

}  // namespace kestrova::fel
