#pragma once
// Comparaciones de un texto con un código en mayúsculas ("NCRE", "BIEN") sin
// copiar: en los recorridos de decenas de miles de ítems, pasar cada tipo a
// mayúsculas en un texto nuevo es lo que más cuesta. El resultado es el mismo que
// comparar comun::mayusculas(s) (o de s recortado) con el código: los textos no
// ASCII pasan por esa misma función.

#include <string_view>

#include "comun/registro.h"

namespace kestrova::reportes {

// ¿mayusculas(s) == codigo? `codigo` es ASCII en mayúsculas.
bool igual_en_mayusculas(std::string_view s, std::string_view codigo);

// ¿mayusculas(recortar(s)) == codigo?
bool igual_recortado_en_mayusculas(std::string_view s, std::string_view codigo);

// Lo mismo sobre un valor tomado como texto (comun::como_texto; ausente es "").
bool valor_igual_en_mayusculas(const comun::Valor* v, std::string_view codigo);
bool valor_igual_recortado_en_mayusculas(const comun::Valor* v, std::string_view codigo);

// El valor como texto sin copiarlo cuando ya es texto; un número deja su forma de
// texto en `respaldo` y la vista apunta ahí.
std::string_view vista_texto(const comun::Valor* v, std::string& respaldo);

}  // namespace kestrova::reportes
