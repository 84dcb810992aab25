#pragma once
// Leer la carpeta de documentos de un cliente, el paso con que empiezan la ventana
// principal ("Seleccionar Carpeta") y las órdenes de kestrova-lote: el lector FEL
// con los identificadores del cliente (revision/clientes_guardados.h) y la
// operación elegida. Quien llama es dueño de los cuatro resultados.

#include <filesystem>
#include <string>
#include <vector>

#include "comun/consola.h"
#include "comun/operacion.h"
#include "comun/resultado_lectura.h"

namespace kestrova::revision {

struct PedidoLectura {
  std::filesystem::path carpeta;
  comun::Operacion operacion = comun::Operacion::ventas;
  std::vector<std::string> identificadores;  // normalizados y no vacíos
  // Dónde van las líneas por archivo ("Error en …", "Anulada: …"): la salida
  // estándar salvo que se diga otra cosa (kestrova-lote las manda a la de error).
  comun::SalidaConsola consola = comun::salida_estandar();
  unsigned hilos = 0;  // lectores a la vez; 0: según los núcleos
  // Un proceso que lee una vez y termina (kestrova-lote) toma los registros de los
  // otros hilos sin copiarlos; la ventana, que lee muchas veces, los copia.
  bool lectura_unica = false;
};

// Lee la carpeta. Los fallos de un archivo quedan en `errores`; si la carpeta
// misma no se puede listar lanza std::runtime_error con "No se pudo leer la
// carpeta \"{carpeta}\": {causa}", en castellano.
comun::ResultadoLectura leer_carpeta_cliente(const PedidoLectura& pedido);

}  // namespace kestrova::revision
