/*
 * Turns a finished reading into the data to export, optionally sorting it in ascending order and
 * then choosing documents by marks.
 */
#include "revision/preparacion.h"

#include <utility>
#include <vector>

#include "revision/orden_documentos.h"
#include "revision/seleccion.h"

namespace kestrova::revision {

DatosExportar seleccion_de_lectura(comun::ResultadoLectura&& leidos, const CriterioSeleccion& criterio) {
  if (criterio.ordenar) ordenar_documentos(leidos.datos, *criterio.ordenar, false, criterio.operacion);
  // Marks go by position, so they are computed after sorting and before datos is moved.
  const std::vector<char> marcas =
      criterio.incluir_anuladas ? std::vector<char>(leidos.datos.size(), 1) : marcas_iniciales(leidos.datos);
  return tomar_seleccionados(std::move(leidos.datos), std::move(leidos.filas_itemizadas),
                             obtener_indices_marcados(marcas));
}

}  // namespace kestrova::revision
