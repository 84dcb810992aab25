/*
 * Builds the reconciliation sheet in memory and hands it to the shared save routine. A row counter
 * runs from top to bottom: title, optional lines, counts by state, documents table and unread-row
 * notices, each block starting where the previous one ended. Rows and columns count from 1, so
 * array indexes get a + 1 when they become columns.
 */
#include "reportes/conciliacion_excel.h"

#include <new>
#include <exception>
#include <optional>

#include "comun/numeros.h"
#include "comun/texto.h"
#include "reportes/escritor_xlsx.h"

namespace kestrova::reportes {

namespace {

using comun::Conciliacion;
using comun::DocumentoConciliado;
using comun::EstadoConciliacion;

constexpr int CUANTAS_COLUMNAS = static_cast<int>(std::size(COLUMNAS_CONCILIACION));
// Columns 1 to 9 hold the texts, 10 to 12 the amounts and 13 the detail, so reordering
// COLUMNAS_CONCILIACION also means changing this number and escribir_documento.
constexpr int COL_TOTAL_XML = 10;  // las tres de montos: Total XML, Total SAT, Diferencia

Estilo negrita() {
  Estilo e;
  e.negrita = true;
  return e;
}

// An absent amount leaves its cell untouched, which keeps "no figure" distinct from a real 0.
void monto(Hoja& hoja, int fila, int col, std::optional<double> valor) {
  if (!valor) return;
  poner_numero(hoja, fila, col, *valor);
  celda(hoja, fila, col).estilo.formato_monto = true;
}

// Un renglón que no es de ninguna columna (el título, el período, los avisos): ocupa
// todo el ancho de la tabla y no ensancha la primera columna.
void renglon_a_lo_ancho(Hoja& hoja, int fila, std::string_view texto) {
  poner_texto(hoja, fila, 1, texto);
  combinar(hoja, fila, 1, fila, CUANTAS_COLUMNAS);
}

// Las cuentas por estado (una fila por moneda cuando hay documentos); devuelve la fila siguiente.
int escribir_cuentas(Hoja& hoja, const Conciliacion& c, int fila) {
  const char* encabezados[] = {"Estado", "Documentos", "Moneda", "Total XML", "Total SAT"};
  for (int j = 0; j < 5; ++j) poner_texto(hoja, fila, j + 1, encabezados[j]);
  estilizar(hoja, fila, 1, fila, 5, [](Estilo& e) { e.negrita = true; });
  // `fila` moves on with each line written, so the heading row is kept for the border that closes
  // the block.
  const int primera = fila;
  for (EstadoConciliacion e : comun::ESTADOS_CONCILIACION) {
    const comun::CuentaEstado& cuenta = c.cuenta(e);
    auto linea = [&](const std::string& moneda, std::optional<comun::TotalesMoneda> totales) {
      ++fila;
      poner_texto(hoja, fila, 1, comun::texto_estado(e));
      // This count belongs to the whole state: one with documents in two currencies repeats the
      // same number on both rows.
      poner_numero(hoja, fila, 2, static_cast<double>(cuenta.documentos));
      poner_texto(hoja, fila, 3, moneda);
      if (totales) {
        monto(hoja, fila, 4, totales->xml);
        monto(hoja, fila, 5, totales->sat);
      }
    };
    // A state without currencies still gets one row, with its count and blank totals; the loop
    // below then adds nothing.
    if (cuenta.por_moneda.empty()) linea("", std::nullopt);
    for (const auto& [moneda, totales] : cuenta.por_moneda) linea(moneda, totales);
  }
  borde(hoja, primera, 1, fila, 5, false);
  // Skips one blank row: if the last count is on row 9, the documents heading goes on row 11.
  return fila + 2;
}

// The order of `textos` must match the first nine headings, since position alone decides the
// column.
void escribir_documento(Hoja& hoja, int fila, const DocumentoConciliado& d) {
  const std::string textos[] = {std::string(comun::texto_estado(d.estado)), comun::fecha_visible(d.fecha), d.tipo,
                                d.serie, d.numero, d.autorizacion, d.nit_contraparte, d.contraparte, d.moneda};
  for (int j = 0; j < 9; ++j) poner_texto(hoja, fila, j + 1, textos[j]);
  monto(hoja, fila, COL_TOTAL_XML, d.total_xml);
  monto(hoja, fila, COL_TOTAL_XML + 1, d.total_sat);
  monto(hoja, fila, COL_TOTAL_XML + 2, comun::diferencia(d));
  poner_texto(hoja, fila, CUANTAS_COLUMNAS, d.detalle);
  if (comun::pide_atencion(d.estado)) celda(hoja, fila, 1).estilo.rojo = true;
}

}  // namespace

Hoja hoja_conciliacion(const Conciliacion& c) {
  Hoja hoja;
  hoja.nombre = NOMBRE_HOJA_CONCILIACION;
  renglon_a_lo_ancho(hoja, 1, "Conciliación con la lista de la SAT");
  celda(hoja, 1, 1).estilo = negrita();
  // The size is set after the assignment above, which replaces the whole style and would erase it.
  celda(hoja, 1, 1).estilo.tamano = 14;
  int fila = 2;
  if (!c.desde.empty())
    renglon_a_lo_ancho(hoja, fila++,
                       "Período de la lista: " + comun::fecha_visible(c.desde) + " a " + comun::fecha_visible(c.hasta));
  if (c.filas_otros_contribuyentes > 0)
    renglon_a_lo_ancho(hoja, fila++, comun::texto_filas_otros(c.filas_otros_contribuyentes));
  // With neither optional line, `fila` is 2 and the counts start on row 3; with both, it is 4 and
  // they start on row 5.
  fila = escribir_cuentas(hoja, c, fila + 1);

  const int encabezados = fila;
  for (int j = 0; j < CUANTAS_COLUMNAS; ++j) poner_texto(hoja, encabezados, j + 1, COLUMNAS_CONCILIACION[j]);
  estilizar(hoja, encabezados, 1, encabezados, CUANTAS_COLUMNAS, [](Estilo& e) {
    e.negrita = true;
    e.abajo = Borde::medio;
  });
  for (const DocumentoConciliado& d : c.documentos) escribir_documento(hoja, ++fila, d);
  // Without documents `fila` is still the heading row, and the range would start below its own
  // end.
  if (!c.documentos.empty())
    estilizar(hoja, encabezados + 1, CUANTAS_COLUMNAS, fila, CUANTAS_COLUMNAS, [](Estilo& e) { e.ajustar_texto = true; });

  if (!c.avisos.empty()) {
    fila += 2;
    renglon_a_lo_ancho(hoja, fila, "Filas de la lista que no se pudieron leer");
    celda(hoja, fila, 1).estilo = negrita();
    for (const std::string& aviso : c.avisos) renglon_a_lo_ancho(hoja, ++fila, aviso);
  }
  // Cada columna tan ancha como lo que muestra, con un tope más holgado que el de
  // los otros libros: el detalle muy largo se ajusta en varias líneas.
  hoja.presentacion.anchos_por_contenido = AnchosPorContenido{8.0, 70.0};
  // The heading's row number depends on the lines and counts above it, so it is taken from the
  // variable.
  hoja.presentacion.filas_fijas = encabezados;
  hoja.presentacion.horizontal = true;
  hoja.presentacion.una_pagina_de_ancho = true;
  return hoja;
}

comun::Resultado guardar_conciliacion_excel(const Conciliacion& c, const comun::PedirRutaGuardar& pedir_ruta) {
  // The lambda holds `c` by reference, so it is valid only while the caller's object lives.
  return guardar_hoja_pedida(
      {"Guardar conciliación como...", "Archivos de Excel", "*.xlsx", ".xlsx", NOMBRE_SUGERIDO_CONCILIACION},
      pedir_ruta, [&] { return hoja_conciliacion(c); });
}

}  // namespace kestrova::reportes
