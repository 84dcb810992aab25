#pragma once
// Ayudas de texto Unicode (sobre ICU). Todo entra y sale en UTF-8; una secuencia
// UTF-8 inválida se trata como U+FFFD.

#include <string>
#include <string_view>

namespace kestrova::comun {

// ¿Son todos sus bytes ASCII? Los caminos rápidos de las funciones de abajo lo
// preguntan antes de pasar por ICU.
inline bool es_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// ¿Tiene el carácter la propiedad White_Space de Unicode (blancos, tabuladores,
// saltos de línea, espacios de no separación)?
bool es_espacio_unicode(char32_t c);

// Quita el espacio en blanco Unicode de ambos extremos.
std::string recortar(std::string_view s);

// Mayúsculas y minúsculas completas de Unicode ("ß" -> "SS"), sin locale.
std::string mayusculas(std::string_view s);
std::string minusculas(std::string_view s);

// Descomposición NFKD y eliminación de toda marca combinante (categoría M):
// "Ñ" -> "N", "é" -> "e", ligaturas y letras de ancho completo a su forma simple.
std::string sin_marcas_nfkd(std::string_view s);

// Forma de normalización NFKC: los caracteres de compatibilidad pasan a su forma
// simple ("１２" -> "12", "Ｋ" -> "K", el espacio no separable al espacio común).
std::string forma_nfkc(std::string_view s);

// ¿Es el carácter un guion de Unicode (puntuación de guion, Pd, o con la propiedad
// Dash: "-", "‐", "–", "—", "−"...)?
bool es_guion_unicode(char32_t c);

// ¿Es un carácter que no se ve (Default_Ignorable_Code_Point: espacio de ancho cero,
// unión de ancho cero, guion blando, marca de orden de bytes...)?
bool es_invisible_unicode(char32_t c);

// Conversión entre UTF-8 y código por código (UTF-32).
// Anidamiento máximo de un texto JSON (listas y objetos); los corchetes y llaves
// dentro de textos no cuentan. Para rechazar, antes de analizarlo, lo que anida
// más de lo que un archivo nuestro anida.
int profundidad_json(std::string_view texto);

std::u32string a_utf32(std::string_view utf8);
std::string a_utf8(std::u32string_view texto);
void anexar_utf8(std::string& destino, char32_t c);

// ¿Es la secuencia de bytes UTF-8 válido y estricto (sin sustitutos ni sobrelargos)?
bool es_utf8_valido(std::string_view bytes);

// ¿Es el carácter "de palabra" (letra, dígito o guion bajo, en cualquier escritura)?
bool es_caracter_palabra(char32_t c);

}  // namespace kestrova::comun
