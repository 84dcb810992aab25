#pragma once
// Orden de la lista de documentos por una columna: claves de orden y orden estable
// en ambos sentidos (los documentos de clave igual conservan su orden relativo
// también al descender). Lo usan la ventana de revisión y `kestrova-lote --ordenar`.

#include <cstddef>
#include <string_view>
#include <tuple>
#include <vector>

#include "comun/operacion.h"
#include "comun/registro.h"
#include "revision/lista_documentos.h"

namespace kestrova::revision {

// ¿Tiene la columna orden? Todas menos "marcar".
bool es_columna_ordenable(Columna columna);

// Clave de fecha (año, mes, día) de la fecha corta "dd/mm/aa": un año menor que 100
// suma 2000; lo que no da tres enteros es (0, 0, 0).
std::tuple<long long, long long, long long> clave_fecha(std::string_view fecha_corta);

// Posiciones de `datos` en el orden de la columna, ascendente o descendente,
// estable. Una columna sin orden devuelve las posiciones tal como están.
// "Número": los números hechos solo de dígitos van primero, comparados por su
// valor; los demás después, como texto (punto de código a punto de código).
std::vector<std::size_t> orden_por_columna(const std::vector<comun::Registro>& datos, Columna columna, bool descendente,
                                           comun::Operacion operacion);

// Aplica un orden de posiciones a una lista (documentos o marcas).
template <typename T>
std::vector<T> reordenar(const std::vector<T>& lista, const std::vector<std::size_t>& orden) {
  std::vector<T> salida;
  salida.reserve(orden.size());
  for (std::size_t i : orden) salida.push_back(lista[i]);
  return salida;
}

// Igual, moviendo los elementos en lugar de copiarlos; `lista` queda en el orden dado.
template <typename T>
void reordenar_en_su_lugar(std::vector<T>& lista, const std::vector<std::size_t>& orden) {
  std::vector<T> salida;
  salida.reserve(orden.size());
  for (std::size_t i : orden) salida.push_back(std::move(lista[i]));
  lista = std::move(salida);
}

// Ordena `datos` en su lugar (la línea de órdenes no lleva marcas).
void ordenar_documentos(std::vector<comun::Registro>& datos, Columna columna, bool descendente,
                        comun::Operacion operacion);

}  // namespace kestrova::revision
