#pragma once
// Codificaciones de un byte: ISO-8859-1 y Windows-1252, y lectura estricta de UTF-8.
// Windows-1252 deja sin asignar 0x81, 0x8D, 0x8F, 0x90 y 0x9D: codificar un
// carácter que los necesitaría falla, y decodificar esos bytes también.

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::comun {

// Cada carácter como un byte ISO-8859-1; falla si alguno pasa de U+00FF.
std::optional<std::string> codificar_latin1(std::u32string_view texto);

// Cada carácter como un byte Windows-1252; falla si alguno no tiene byte.
std::optional<std::string> codificar_cp1252(std::u32string_view texto);

// Byte de Windows-1252 para un carácter, o nullopt.
std::optional<unsigned char> byte_cp1252(char32_t c);

// Carácter de un byte de Windows-1252, o nullopt para los cinco sin asignar.
std::optional<char32_t> caracter_cp1252(unsigned char b);

// Texto UTF-8 a Windows-1252 poniendo "?" en lugar de lo que no se puede escribir
// (para las fuentes estándar de PDF con codificación WinAnsi).
std::string utf8_a_cp1252_con_sustitucion(std::string_view utf8);

}  // namespace kestrova::comun
