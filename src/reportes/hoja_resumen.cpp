/*
 * Lays out a fixed block of 31 rows in columns C to F, from a summary already computed or from raw
 * records first passed to _build_resumen_clasico_data. Rows are offsets from the start row s:
 * title at s, headings at s + 2, lines from s + 3 and totals at s + 30. The work goes in passes
 * over the same cells (clear, contents, borders, number formats), and later passes depend on what
 * earlier ones left.
 */
#include "reportes/hoja_resumen.h"

namespace kestrova::reportes {

namespace {

constexpr int C = COL_RESUMEN_PRIMERA, D = 4, E = 5, F = COL_RESUMEN_ULTIMA;

void centrar(Estilo& e) {
  e.negrita = true;
  e.horizontal = AlineacionH::centro;
  e.vertical = AlineacionV::centro;
}

// An absent value empties the cell instead of writing 0, which later keeps the amount format off
// it.
void poner_opcional(Hoja& ws, int fila, int col, const std::optional<double>& x) {
  if (x) poner_numero(ws, fila, col, *x);
  else celda(ws, fila, col).contenido = std::monostate{};
}

}  // namespace

void escribir_bloque_resumen(Hoja& ws, const ResumenClasico& datos, int s) {
  // Se parte de celdas limpias: el bloque sobrescribe lo que hubiera.
  estilizar(ws, s, C, s + FILAS_BLOQUE_RESUMEN - 1, F, [](Estilo& e) { e = Estilo{}; });
  // estilizar resets only styles, so old contents must be emptied separately.
  for (int f = s; f < s + FILAS_BLOQUE_RESUMEN; ++f)
    for (int c = C; c <= F; ++c) celda(ws, f, c).contenido = std::monostate{};

  combinar(ws, s, C, s, F);
  poner_texto(ws, s, C, "RESUMEN");
  centrar(celda(ws, s, C).estilo);

  // Indexed by c - C: column 5 (E) takes entry 2.
  const char* encabezados[] = {"CONCEPTO", "Documentos", "Totales \ncon IVA", "IVA"};
  for (int c = C; c <= F; ++c) {
    poner_texto(ws, s + 2, c, encabezados[c - C]);
    centrar(celda(ws, s + 2, c).estilo);
  }

  for (std::size_t i = 0; i < datos.rows.size(); ++i) {
    const LineaResumen& l = datos.rows[i];
    int fila = s + 3 + static_cast<int>(i);
    poner_texto(ws, fila, C, l.concepto);
    poner_opcional(ws, fila, D,
                   l.documentos ? std::optional<double>(static_cast<double>(*l.documentos)) : std::nullopt);
    poner_opcional(ws, fila, E, l.monto);
    poner_opcional(ws, fila, F, l.iva);
  }

  int totales = s + 30;
  poner_texto(ws, totales, C, "TOTALES");
  Estilo& e_totales = celda(ws, totales, C).estilo;
  e_totales.negrita = true;
  e_totales.horizontal = AlineacionH::centro;
  poner_numero(ws, totales, D, static_cast<double>(datos.total_docs_exportados));
  poner_numero(ws, totales, E, datos.total_monto_resumen);
  poner_numero(ws, totales, F, datos.total_iva_resumen);

  // The fine grid goes first; applied later, it would undo the medium edge of the title.
  estilizar(ws, s, C, s + 29, F, [](Estilo& e) { e.arriba = e.abajo = e.izquierda = e.derecha = Borde::fino; });
  estilizar(ws, s, C, s, F, [](Estilo& e) { e.arriba = Borde::medio; });
  estilizar(ws, totales, C, totales, F, [](Estilo& e) {
    e.arriba = e.abajo = Borde::medio;
    e.izquierda = e.derecha = Borde::fino;
  });

  // Must run after the contents are written, since it tests which cells hold something.
  for (int f = s + 3; f <= s + 29; ++f)
    for (int c = E; c <= F; ++c) {
      Celda& x = celda(ws, f, c);
      if (!std::holds_alternative<std::monostate>(x.contenido)) x.estilo.formato_monto = true;
    }
  estilizar(ws, totales, E, totales, F, [](Estilo& e) { e.formato_monto = true; });
  estilizar(ws, totales, D, totales, F, [](Estilo& e) { e.negrita = true; });
}

void _write_resumen_clasico(Hoja& ws, const std::vector<comun::Registro>& df_resumen_base,
                            const std::vector<comun::Registro>& filas_itemizadas, int start_row) {
  escribir_bloque_resumen(ws, _build_resumen_clasico_data(df_resumen_base, filas_itemizadas), start_row);
}

}  // namespace kestrova::reportes
