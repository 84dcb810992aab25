#pragma once
// Índice de las filas de ítem por la clave de su documento (comun/clave_documento.h),
// para la vista previa de la ventana de revisión: encontrar los ítems del documento
// elegido sin recorrer todas las filas.
//
// Es pequeño y rápido de armar aunque haya millones de filas: guarda, por cada tramo de
// filas seguidas con el mismo "Número" (los ítems de un documento llegan juntos), un
// resumen (hash) de ese número y dónde empieza el tramo; armarlo lee un solo campo
// corto de cada fila, sin ordenar nada. Buscar recorre los resúmenes (unos pocos
// megabytes seguidos: una fracción de milisegundo) y compara las cuatro partes de la
// clave de cada fila de los tramos que coinciden, así que ni dos números con el mismo
// resumen ni dos documentos con el mismo número (de series o emisores distintos) se
// confunden. Vale para el vector de filas con que se armó mientras no
// cambie de tamaño ni cambien las claves de sus filas.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "comun/registro.h"

namespace kestrova::revision {

class IndiceItems {
 public:
  IndiceItems() = default;
  explicit IndiceItems(const std::vector<comun::Registro>& filas_itemizadas);

  // Posiciones (en `filas_itemizadas`, ascendentes) de las filas con la clave de `doc`;
  // ninguna si no tiene ítems. Las mismas que comun::items_de con el agrupamiento entero.
  std::vector<std::size_t> posiciones(const comun::Registro& doc,
                                      const std::vector<comun::Registro>& filas_itemizadas) const;

 private:
  // Los tramos en el orden de las filas, que cubren todas: el tramo k va de inicios_[k]
  // hasta el siguiente inicio (o hasta el final).
  std::vector<std::uint64_t> resumenes_;
  std::vector<std::size_t> inicios_;
};

}  // namespace kestrova::revision
