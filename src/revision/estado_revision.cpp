/*
 * Keeps documents, marks and cached sort keys as parallel vectors where position i means the same
 * document in all of them. iniciar_revision fills them, ordenar_revision applies one permutation
 * to them all, and totales_marcados adds up from the cached amounts without touching the records.
 */
#include "revision/estado_revision.h"

#include "comun/campos.h"
#include "revision/en_paralelo.h"

namespace kestrova::revision {

namespace campo = comun::campo;

void iniciar_revision(EstadoRevision& e, std::vector<comun::Registro> datos,
                      std::vector<comun::Registro> filas_itemizadas, comun::Operacion operacion) {
  e.datos = std::move(datos);
  e.filas_itemizadas = std::move(filas_itemizadas);
  e.operacion = operacion;
  e.seleccionados = marcas_iniciales(e.datos);
  e.sort_reverse.clear();
  for (int c = 0; c < NUM_COLUMNAS; ++c)
    if (es_columna_ordenable(static_cast<Columna>(c))) e.sort_reverse[static_cast<Columna>(c)] = false;
  // Built from the member, after the move above: the parameter no longer holds the rows.
  e.items_por_clave_preview = IndiceItems(e.filas_itemizadas);
  rehacer_claves_lista(e);
}

void rehacer_claves_lista(EstadoRevision& e) {
  // Starts with empty ranks, so the assignment at the end also drops those of earlier sorts.
  ClavesLista claves;
  claves.totales.resize(e.datos.size());
  claves.ivas.resize(e.datos.size());
  // Both vectors already have their final size, so the threads write to separate elements and
  // nothing reallocates.
  en_tramos(e.datos.size(), [&](std::size_t, std::size_t inicio, std::size_t fin) {
    for (std::size_t i = inicio; i < fin; ++i) {
      claves.totales[i] = monto_firmado(e.datos[i], campo::TOTAL);
      claves.ivas[i] = monto_firmado(e.datos[i], campo::IVA);
    }
  });
  e.claves = std::move(claves);
}

void ordenar_revision(EstadoRevision& e, Columna columna, bool descendente) {
  if (!es_columna_ordenable(columna) || e.datos.empty()) return;
  if (e.claves.totales.size() != e.datos.size()) rehacer_claves_lista(e);
  ClavesLista& claves = e.claves;
  Rangos& rangos = claves.rangos[static_cast<std::size_t>(columna)];
  // Ranks are computed on the first sort by a column and then travel with the documents: sorting
  // by total, then iva, then total again reuses the first ranks.
  if (rangos.size() != e.datos.size()) {
    if (columna == Columna::total) rangos = rangos_de_montos(claves.totales);
    else if (columna == Columna::iva) rangos = rangos_de_montos(claves.ivas);
    else rangos = rangos_por_columna(e.datos, columna, e.operacion);
  }
  const std::vector<std::size_t> orden = orden_por_rangos(rangos, descendente);
  reordenar_en_su_lugar(e.datos, orden);
  reordenar_en_su_lugar(e.seleccionados, orden);
  reordenar_en_su_lugar(claves.totales, orden);
  reordenar_en_su_lugar(claves.ivas, orden);
  // Columns not sorted yet have empty ranks and are skipped; the permutation would index past
  // their end.
  for (Rangos& r : claves.rangos)
    if (r.size() == orden.size()) reordenar_en_su_lugar(r, orden);
}

TotalesMarcados totales_marcados(const EstadoRevision& e) {
  return sumar_montos_marcados(e.claves.totales, e.claves.ivas, e.seleccionados);
}

std::vector<std::size_t> items_de_fila(const EstadoRevision& e, std::size_t fila) {
  if (fila >= e.datos.size()) return {};
  return e.items_por_clave_preview.posiciones(e.datos[fila], e.filas_itemizadas);
}

}  // namespace kestrova::revision
