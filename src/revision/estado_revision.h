#pragma once
// Estado de una ventana de revisión: los documentos en el orden actual de la lista,
// una marca por documento (en la misma posición), las filas de ítem (nunca
// reordenadas), las banderas de orden por columna y el índice clave -> ítems.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "comun/operacion.h"
#include "comun/registro.h"
#include "comun/clave_documento.h"
#include "revision/lista_documentos.h"

namespace kestrova::revision {

struct EstadoRevision {
  std::vector<comun::Registro> datos;
  std::vector<comun::Registro> filas_itemizadas;
  std::vector<char> seleccionados;  // 1 marcado, 0 no
  std::map<Columna, bool> sort_reverse;  // siguiente orden descendente, por columna ordenable
  comun::GruposItems items_por_clave_preview;
  comun::Operacion operacion = comun::Operacion::ventas;
  // La carpeta de donde se leyeron (vacía si no se sabe): una exportación no puede
  // reemplazar ninguno de sus documentos (revision/ruta_salida.h).
  std::filesystem::path carpeta_entrada;
};

}  // namespace kestrova::revision
