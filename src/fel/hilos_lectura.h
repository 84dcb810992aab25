#pragma once
// Los hilos lectores de una carpeta: cada tanda de unidades (fel/unidad_lectura.h) se
// reparte entre los hilos de un grupo que dura toda la lectura (comun/hilos_trabajo.h),
// cada uno con su Lector; el hilo que llama es uno de ellos. Leer una tanda no une
// nada: cada unidad guarda lo que dio, y quien llama la une después en el orden de la
// carpeta (fel/union_lectura.h), así que el resultado no depende del número de hilos.
// Mientras los otros hilos leen una tanda, el que llama puede unir la anterior.
//
// Cada hilo libera él mismo las listas de registros que armó (Lector::por_liberar):
// la memoria de cada hilo tiene su cerrojo, y si el que une liberara lo de todos, se
// pasaría la lectura esperando esos cerrojos mientras los lectores asignan memoria, y
// los lectores, a su vez, esperándolo a él al cerrar cada tanda.

#include <cstddef>
#include <vector>

#include "comun/hilos_trabajo.h"
#include "fel/unidad_lectura.h"

namespace kestrova::fel::detalle {

// Unidades por tanda: los resultados de una tanda esperan en memoria hasta unirse en
// orden, y las líneas de la consola salen al unir cada tanda. Las entradas de un
// mismo .zip van todas en una tanda.
inline constexpr std::size_t ARCHIVOS_POR_TANDA = 256;

// Pone a los otros hilos de `grupo` a leer la tanda y vuelve enseguida; `lectores`
// tiene uno por hilo del grupo. Las unidades de la tanda y los lectores no se tocan
// hasta terminarla (el vector puede intercambiarse con swap; no crecer ni vaciarse),
// salvo con devolver_listas() de la tanda anterior. `numero` cuenta las tandas desde 0.
void empezar_tanda(std::vector<Unidad>& tanda, std::size_t numero, std::vector<Lector>& lectores,
                   comun::HilosTrabajo& grupo, const Contexto& ctx);

// El que llama lee con los demás hasta acabar la tanda; después lee él solo, de a uno,
// los archivos grandes que los otros dejaron. Un fallo que no es de un archivo (falta
// de memoria) se relanza aquí, cuando ya no lee nadie.
void terminar_tanda(std::vector<Unidad>& tanda, std::vector<Lector>& lectores, comun::HilosTrabajo& grupo,
                    const Contexto& ctx);

// Ya unida la tanda `numero` (terminada), deja sus listas de registros a los hilos que
// las armaron, que las liberan al leer la tanda `numero + 2`; se puede llamar mientras
// se lee la tanda `numero + 1`.
void devolver_listas(std::vector<Unidad>& tanda, std::size_t numero, std::vector<Lector>& lectores);

}  // namespace kestrova::fel::detalle
