#pragma once
// Lo que da la lectura de una carpeta de documentos: los registros de documento,
// las líneas de error por archivo, los contadores de la corrida y las filas de
// ítem. Tipos llanos: los arma el lector FEL y los reciben las ventanas,
// kestrova-lote y los escritores sin depender del lector. Quien llama a la
// lectura es dueño de los cuatro resultados.

#include <cstddef>
#include <string>
#include <vector>

#include "comun/registro.h"

namespace kestrova::comun {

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
  std::vector<Registro> datos;  // datos_extraidos: registros de documento
  std::vector<std::string> errores;  // "Error en {archivo}: {e}", en orden de lectura
  // Cuántas de esas líneas son de documentos repetidos ("Documento repetido: ya se
  // leyó en …"): no son un archivo dañado, sino una copia que se contó una vez.
  std::size_t repetidos = 0;
  Resumen resumen;
  std::vector<Registro> filas_itemizadas;  // una fila por ítem, en orden
};

}  // namespace kestrova::comun
