#pragma once
// Tabla de texto de una hoja mientras se lee: crece con cada celda dentro de los límites de
// lector_libro.h y al final se vuelve rectangular (las celdas que faltan, textos vacíos).
//
// Pasar un límite lanza std::runtime_error con un texto claro antes de reservar la memoria.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::lectura_excel {

struct TablaHoja {
  std::vector<std::vector<std::string>> filas;
  std::size_t celdas = 0;  // celdas reservadas hasta ahora, para cortar a tiempo
  std::size_t bytes = 0;  // bytes guardados hasta ahora (con las cadenas compartidas)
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

// Pone el texto en la celda. La versión que recibe una vista (una cadena compartida)
// cuenta sus bytes y solo copia si caben.
void poner_celda(TablaHoja& tabla, std::size_t fila, std::size_t columna, std::string&& valor);
void poner_celda(TablaHoja& tabla, std::size_t fila, std::size_t columna, std::string_view valor);

// Una celda vacía o un tamaño declarado: cuenta para la forma final, sin reservar nada aún.
void ampliar_tabla(TablaHoja& tabla, std::size_t filas, std::size_t columnas);

std::vector<std::vector<std::string>> tabla_rectangular(TablaHoja&& tabla);

}  // namespace kestrova::lectura_excel
