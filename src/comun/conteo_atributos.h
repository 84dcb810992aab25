#pragma once
// Cuenta, sin analizar el XML, los atributos de cada etiqueta de apertura, para
// rechazar antes de libxml2 un elemento con miles de ellos: libxml2 busca cada atributo
// nuevo entre todos los anteriores del mismo elemento (tiempo cuadrático en su número).
//
// Se recorre el texto una vez (bytes, o unidades de UTF-16 si el archivo lo es) y se
// cuentan los "=" fuera de comillas dentro de cada etiqueta; comentarios, CDATA,
// instrucciones de proceso y declaraciones se saltan. Cada atributo lleva un "=", así
// que la cuenta nunca queda por debajo del número real.

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrova::comun {

// Línea (desde 1) de la primera etiqueta con más de `maximo` atributos; nullopt si
// ninguna pasa.
std::optional<std::size_t> linea_con_demasiados_atributos(std::string_view bytes, std::size_t maximo);

}  // namespace kestrova::comun
