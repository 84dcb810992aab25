#pragma once
// Los hilos lectores de una carpeta: una tanda de unidades (fel/unidad_lectura.h) se
// reparte entre varios hilos, cada uno con su Lector, y el hilo que llama es uno de
// ellos. Leer una tanda no une nada: cada unidad guarda lo que dio, y quien llama la
// une después en el orden de la carpeta (fel/union_lectura.h), así que el resultado
// no depende del número de hilos.

#include <cstddef>
#include <vector>

#include "fel/unidad_lectura.h"

namespace kestrova::fel::detalle {

// Unidades por tanda: los resultados de una tanda esperan en memoria hasta unirse en
// orden, y las líneas de la consola salen al cerrar cada tanda. Las entradas de un
// mismo .zip van todas en una tanda.
inline constexpr std::size_t ARCHIVOS_POR_TANDA = 256;

// Cuántos hilos leen: `pedidos` (con un tope) o, con 0, según los núcleos, hasta 4.
unsigned hilos_de_lectura(unsigned pedidos);

// Lee cada unidad de la tanda con un hilo por lector (`lectores` no vacío). Un
// archivo grande se lee después, solo, en el hilo que llama. Un fallo que no es de un
// archivo (falta de memoria) se relanza aquí, después de esperar a todos los hilos.
void leer_tanda(std::vector<Unidad>& tanda, std::vector<Lector>& lectores, const Contexto& ctx);

}  // namespace kestrova::fel::detalle
