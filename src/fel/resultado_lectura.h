#pragma once
// Lo que da una lectura: los registros de documento, las filas de ítem, los errores
// por archivo y los contadores del resumen. Son valores simples: quien llama es su
// dueño y puede copiarlos, filtrarlos o moverlos.

#include "comun/resultado_lectura.h"

namespace kestrova::fel {

// Los resultados son los tipos llanos de comun/resultado_lectura.h, que reciben
// las ventanas, kestrova-lote y los escritores sin depender del lector.
using comun::ResultadoLectura;
using comun::Resumen;

// Qué se hace con los registros que leyeron otros hilos; no cambia el resultado.
enum class MemoriaLectura {
  // Se copian a la memoria del hilo que llama: un proceso que lee muchas veces (la
  // ventana) no ve crecer su memoria residente, porque la de cada hilo se libera entera.
  copiar,
  // Se traspasan sin copiar: más rápido, para un proceso que lee una vez y termina.
  traspasar,
};

}  // namespace kestrova::fel
