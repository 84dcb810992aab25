/*
 * Lays out a fixed 31-row summary in columns C to F from already computed figures. It clears the
 * area, writes title, headings, lines and totals, and only then applies borders and number
 * formats, since the amount format depends on which cells ended up with content. The second entry
 * point computes the figures first and hands them to the same writer.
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

// A missing value leaves the cell empty instead of showing 0.
void poner_opcional(Hoja& hoja, int fila, int col, const std::optional<double>& x) {
  if (x) poner_numero(hoja, fila, col, *x);
  else celda(hoja, fila, col).contenido = std::monostate{};
}

}  // namespace

void escribir_bloque_resumen(Hoja& hoja, const ResumenClasico& datos, int s) {
  // Se parte de celdas limpias: el bloque sobrescribe lo que hubiera.
  estilizar(hoja, s, C, s + FILAS_BLOQUE_RESUMEN - 1, F, [](Estilo& e) { e = Estilo{}; });
  // celda throws std::logic_error on a generated row, so the block must not overlap any.
  for (int f = s; f < s + FILAS_BLOQUE_RESUMEN; ++f)
    for (int c = C; c <= F; ++c) celda(hoja, f, c).contenido = std::monostate{};

  combinar(hoja, s, C, s, F);
  poner_texto(hoja, s, C, "RESUMEN");
  centrar(celda(hoja, s, C).estilo);

  const char* encabezados[] = {"CONCEPTO", "Documentos", "Totales \ncon IVA", "IVA"};
  for (int c = C; c <= F; ++c) {
    poner_texto(hoja, s + 2, c, encabezados[c - C]);
    centrar(celda(hoja, s + 2, c).estilo);
  }

  // Lines fill s+3 to s+29, so at most 27 fit: with s = 10 they take rows 13 to 39, and a 28th
  // would land on the totals row, 40.
  for (std::size_t i = 0; i < datos.rows.size(); ++i) {
    const LineaResumen& l = datos.rows[i];
    int fila = s + 3 + static_cast<int>(i);
    poner_texto(hoja, fila, C, l.concepto);
    poner_opcional(hoja, fila, D,
                   l.documentos ? std::optional<double>(static_cast<double>(*l.documentos)) : std::nullopt);
    poner_opcional(hoja, fila, E, l.monto);
    poner_opcional(hoja, fila, F, l.iva);
  }

  int totales = s + 30;
  poner_texto(hoja, totales, C, "TOTALES");
  Estilo& e_totales = celda(hoja, totales, C).estilo;
  e_totales.negrita = true;
  e_totales.horizontal = AlineacionH::centro;
  // Totals are stored as plain numbers, not formulas, so later edits to the lines do not change
  // them.
  poner_numero(hoja, totales, D, static_cast<double>(datos.total_docs_exportados));
  poner_numero(hoja, totales, E, datos.total_monto_resumen);
  poner_numero(hoja, totales, F, datos.total_iva_resumen);

  // The thin grid goes first because it sets all four sides; the medium edges then override it.
  estilizar(hoja, s, C, s + 29, F, [](Estilo& e) { e.arriba = e.abajo = e.izquierda = e.derecha = Borde::fino; });
  estilizar(hoja, s, C, s, F, [](Estilo& e) { e.arriba = Borde::medio; });
  estilizar(hoja, totales, C, totales, F, [](Estilo& e) {
    e.arriba = e.abajo = Borde::medio;
    e.izquierda = e.derecha = Borde::fino;
  });

  // Skips empty cells, so only written amounts get the format.
  for (int f = s + 3; f <= s + 29; ++f)
    for (int c = E; c <= F; ++c) {
      Celda& x = celda(hoja, f, c);
      if (!std::holds_alternative<std::monostate>(x.contenido)) x.estilo.formato_monto = true;
    }
  estilizar(hoja, totales, E, totales, F, [](Estilo& e) { e.formato_monto = true; });
  estilizar(hoja, totales, D, totales, F, [](Estilo& e) { e.negrita = true; });
}

void _write_resumen_clasico(Hoja& ws, const std::vector<comun::Registro>& df_resumen_base,
                            const std::vector<comun::Registro>& filas_itemizadas, int start_row) {
  escribir_bloque_resumen(ws, _build_resumen_clasico_data(df_resumen_base, filas_itemizadas), start_row);
}

}  // namespace kestrova::reportes
