#pragma once
// Reparación de textos tomados de los documentos FEL: deshace el "mojibake"
// (UTF-8 leído como ISO-8859-1 o Windows-1252), adivina la letra perdida tras un
// "?" donde se puede, quita todo acento y, en descripciones, inserta la vocal que
// falta contra un pequeño léxico. Funciones puras sobre texto UTF-8.

#include <string>
#include <string_view>

namespace kestrova::fel {

// Reparación general (nombres, nombres comerciales, partes de la dirección).
std::string _reparar_texto_xml(std::string_view valor);

// Reparación general seguida de la inserción de vocales por palabra (descripciones).
std::string _reparar_texto_descriptivo(std::string_view valor);

// Una palabra, o su corrección según el léxico.
std::string _corregir_palabra_insercion_vocal(std::string_view palabra);

// `texto` con las mayúsculas y minúsculas del patrón `modelo`.
std::string _match_case_externo(std::string_view modelo, std::string_view texto);

// Quita los acentos: tabla de acentos, luego NFKD sin marcas combinantes.
std::string _quitar_acentos_reales(std::string_view texto);

}  // namespace kestrova::fel
