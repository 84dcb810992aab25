#pragma once
// Orden de la lista de documentos por una columna: claves de orden y orden estable
// en ambos sentidos (los documentos de clave igual conservan su orden relativo
// también al descender). Lo usan la ventana de revisión y `kestrova-lote --ordenar`.
//
// El orden pasa por rangos: el rango de un documento en una columna es el lugar de su
// clave entre las claves distintas de la lista (claves iguales, mismo rango). Con los
// rangos, ordenar es repartir en casilleros: lineal y estable. La ventana guarda los
// rangos de cada columna ya ordenada y los lleva consigo al reordenar, así que volver
// a ordenar no vuelve a leer los documentos.

#include <cstddef>
#include <cstdint>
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

// Rango de la clave de cada documento en la columna, de 0 en adelante y sin huecos,
// en el orden de `datos`. Una columna sin orden da todo 0.
using Rangos = std::vector<std::uint32_t>;
Rangos rangos_por_columna(const std::vector<comun::Registro>& datos, Columna columna, comun::Operacion operacion);

// Rangos de importes con signo (las claves de "Total" e "IVA", ver monto_firmado). Un
// NaN va antes que cualquier número.
Rangos rangos_de_montos(const std::vector<double>& montos);

// Posiciones en el orden de los rangos, ascendente o descendente; las de igual rango
// conservan su orden relativo en los dos sentidos.
std::vector<std::size_t> orden_por_rangos(const Rangos& rangos, bool descendente);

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
