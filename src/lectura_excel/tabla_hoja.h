#pragma once
// Tabla de texto de una hoja mientras se lee: primero las cadenas compartidas del libro,
// luego las celdas, que crecen dentro de los límites de hoja_leida.h; al final se vuelve
// una TablaCeldas rectangular (tabla_celdas.h; las celdas que faltan, el texto vacío).
//
// Cada texto se guarda una vez: una celda con una cadena compartida lleva solo su índice.
// Los bytes que se cuentan son los que de verdad se guardan: cada texto (el objeto y, si
// no cabe en él, su copia aparte), los índices de las filas mientras se leen y, al final,
// el arreglo rectangular de índices (en ese momento están los dos).
//
// Pasar un límite lanza std::runtime_error con un texto claro antes de reservar la memoria.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "lectura_excel/tabla_celdas.h"

namespace kestrova::lectura_excel {

struct TablaHoja {
  std::vector<std::string> textos{std::string()};  // el vacío, las cadenas compartidas y los propios
  std::size_t compartidas = 0;  // cadenas compartidas, en textos[1] a textos[compartidas]
  std::vector<std::vector<std::uint32_t>> filas;  // índices a `textos`
  std::size_t celdas = 0;  // celdas reservadas hasta ahora, para cortar a tiempo
  std::size_t bytes = sizeof(std::string);  // bytes guardados hasta ahora (con el texto vacío)
  std::size_t ancho = 0;  // la fila más ancha hasta ahora
  std::size_t filas_minimas = 0;  // tamaño que la hoja declara o que ocupan sus celdas vacías
  std::size_t ancho_minimo = 0;
};

std::runtime_error error_hoja_grande();
std::runtime_error error_hoja_pesada();

// Bytes que ocupa en memoria un texto de `largo` bytes guardado (el objeto y, si no cabe
// en él, su copia aparte).
std::size_t bytes_de_texto(std::size_t largo);

// Anota `bytes` más en `usados`; lanza error_hoja_pesada() si pasan de LIMITE_BYTES_HOJA.
void gastar_bytes(std::size_t& usados, std::size_t bytes);

// La cadena compartida siguiente del libro (la primera es la 0). Todas van antes que la
// primera celda.
void agregar_cadena_compartida(TablaHoja& tabla, std::string&& cadena);

// La celda con su texto propio (un texto vacío no se guarda: es el índice 0).
void poner_celda(TablaHoja& tabla, std::size_t fila, std::size_t columna, std::string&& valor);
// La celda con la cadena compartida `indice`, sin copiarla. Quien llama comprueba antes que
// `indice < tabla.compartidas` y da su propio error si no.
void poner_cadena_compartida(TablaHoja& tabla, std::size_t fila, std::size_t columna, std::size_t indice);

// Una celda vacía o un tamaño declarado: cuenta para la forma final, sin reservar nada aún.
void ampliar_tabla(TablaHoja& tabla, std::size_t filas, std::size_t columnas);

TablaCeldas tabla_rectangular(TablaHoja&& tabla);

}  // namespace kestrova::lectura_excel
