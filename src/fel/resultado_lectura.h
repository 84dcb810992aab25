#pragma once
// Lo que da una lectura: los registros de documento, las filas de ítem, los errores
// por archivo y los contadores del resumen. Son valores simples: quien llama es su
// dueño y puede copiarlos, filtrarlos o moverlos.

#include <string>
#include <vector>

#include "comun/registro.h"

namespace kestrova::fel {

struct Resumen {
  long long q_count = 0;
  long long usd_count = 0;
  double q_total = 0.0;
  double usd_total = 0.0;
  double q_iva = 0.0;
  double usd_iva = 0.0;
  long long errores = 0;
};

struct ResultadoLectura {
  std::vector<comun::Registro> datos;  // datos_extraidos: registros de documento
  std::vector<std::string> errores;  // "Error en {archivo}: {e}", en orden de lectura
  Resumen resumen;
  std::vector<comun::Registro> filas_itemizadas;  // una fila por ítem, en orden
};

// Qué se hace con los registros que leyeron otros hilos; no cambia el resultado.
enum class MemoriaLectura {
  // Se copian a la memoria del hilo que llama: un proceso que lee muchas veces (la
  // ventana) no ve crecer su memoria residente, porque la de cada hilo se libera entera.
  copiar,
  // Se traspasan sin copiar: más rápido, para un proceso que lee una vez y termina.
  traspasar,
};

}  // namespace kestrova::fel
