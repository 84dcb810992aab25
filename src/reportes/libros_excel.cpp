/*
 * Builds the purchase or sales book as one in-memory sheet and saves it as XLSX. The writers meet
 * in generar, which turns away empty data or an invalid folio and then hands guardar_hoja_pedida a
 * callback that calls hoja_libro. What differs between the two books lives in a DisenoLibro, and
 * the drawing functions derive their column positions from it. Document rows are not stored as
 * cells: FilasDelLibro keeps them sorted and fills them in on request. The row count n fixes
 * everything below the table, so totals, signatures and summary move down together as documents
 * are added.
 */
#include "reportes/libros_excel.h"

#include <new>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "comun/texto.h"
#include "reportes/escritor_xlsx.h"
#include "reportes/filas_libro.h"
#include "reportes/folio_libro.h"
#include "reportes/hoja_resumen.h"
#include "reportes/orden_libro.h"

namespace kestrova::reportes {

namespace {

// Columns count from 1, so a vector of cells is indexed with the column minus one.
constexpr int B = 2, C = 3, D = 4, E = 5, F = 6, G = 7, H = 8;
// Rows 8 and 9 hold the two-level table header, so the data starts right below it.
constexpr int FILA_DATOS = 10;

// Un grupo del encabezado de la tabla: su título en la fila 8 sobre sus columnas
// de la fila 9; sin columnas, el título ocupa las filas 8 y 9 de una sola columna.
struct GrupoEncabezado {
  const char* titulo;
  // Empty means a single column whose title spans both header rows, not a group without columns.
  std::vector<const char*> columnas;
};

// Lo que distingue un libro del otro; el resto de la hoja es común.
struct DisenoLibro {
  const char* hoja;
  const char* titulo;
  const char* titulo_dialogo;
  const char* nombre_archivo;  // "Libro de Compras"
  // Has to agree with both lists below: the header widths added up from B, and importes counted
  // from H, must end at this column. Purchases: widths 1+3+2+1+2+2+1+1 = 13 from column 2 end at
  // 14, and 7 amounts from column 8 also end at 14.
  int ultima_col;  // N en compras, M en ventas
  std::vector<GrupoEncabezado> encabezados;  // desde la columna B
  // The order must follow the header groups from H on, because an amount is matched to its title
  // by position alone.
  std::vector<double FilaLibro::*> importes;  // columnas H en adelante
  double ancho_h;
};

// The designs are function statics, so the returned reference stays valid after the sheet is
// built; FilasDelLibro relies on that. An operation other than compras gets the sales design.
const DisenoLibro& diseno(comun::Operacion clase) {
  static const DisenoLibro compras{
      "Libro Compras",
      "LIBRO DE COMPRAS Y SERVICIOS",
      "Guardar Libro de Compras como...",
      "Libro de Compras",
      14,
      {{"Fecha", {}},
       {"DOCUMENTOS", {"Tipo de FEL", "Número", "Serie"}},
       {"PROVEEDORES", {"Nit", "Nombre"}},
       {"Compras Exentas", {}},
       {"COMPRAS LOCALES", {"Bienes", "Servicios"}},
       {"IMPORTACIONES", {"Bienes", "Servicios"}},
       {"IVA CREDITO\nFISCAL", {}},
       {"TOTALES", {}}},
      {&FilaLibro::exento, &FilaLibro::bienes_locales, &FilaLibro::servicios_locales, &FilaLibro::bienes_exterior,
       &FilaLibro::servicios_exterior, &FilaLibro::iva, &FilaLibro::total},
      16};
  // El libro de ventas no tiene columna de ventas exentas.
  static const DisenoLibro ventas{
      "Libro Ventas",
      "LIBRO DE VENTAS Y SERVICIOS",
      "Guardar Libro de Ventas como...",
      "Libro de Ventas",
      13,
      {{"Fecha", {}},
       {"DOCUMENTOS", {"Tipo de FEL", "Número", "Serie"}},
       {"CLIENTES", {"Nit", "Nombre"}},
       {"VENTAS LOCALES", {"Bienes", "Servicios"}},
       {"EXPORTACION", {"Bienes", "Servicios"}},
       {"IVA DEBITO\nFISCAL", {}},
       {"TOTALES", {}}},
      {&FilaLibro::bienes_locales, &FilaLibro::servicios_locales, &FilaLibro::bienes_exterior,
       &FilaLibro::servicios_exterior, &FilaLibro::iva, &FilaLibro::total},
      14};
  return clase == comun::Operacion::compras ? compras : ventas;
}

void negrita(Hoja& hoja, int fila, int col) { celda(hoja, fila, col).estilo.negrita = true; }

void derecha_centrada(Hoja& hoja, int fila, int col) {
  Estilo& e = celda(hoja, fila, col).estilo;
  e.horizontal = AlineacionH::derecha;
  e.vertical = AlineacionV::centro;
}

void escribir_cabecera(Hoja& hoja, const DisenoLibro& d, const comun::ClienteForm& cliente, std::string_view mes,
                       std::string_view anio, long long folio) {
  // The right-hand blocks are placed back from the last column, so the same code fits both books:
  // the NIT label and value fall in columns 13 and 14 for purchases, 12 and 13 for sales.
  const int u = d.ultima_col;
  poner_texto(hoja, 2, B, "Nombre o Razón Social:");
  negrita(hoja, 2, B);
  poner_texto(hoja, 2, D, cliente.nombre_razon_social);
  combinar(hoja, 2, H, 2, u - 2);
  poner_texto(hoja, 2, H, comun::recortar(cliente.regimen));
  negrita(hoja, 2, H);
  derecha_centrada(hoja, 2, H);
  poner_texto(hoja, 2, u - 1, "NIT:");
  negrita(hoja, 2, u - 1);
  derecha_centrada(hoja, 2, u - 1);
  poner_texto(hoja, 2, u, comun::recortar(cliente.nit));
  celda(hoja, 2, u).estilo.horizontal = AlineacionH::izquierda;
  celda(hoja, 2, u).estilo.vertical = AlineacionV::centro;

  combinar(hoja, 4, E, 4, 10);
  poner_texto(hoja, 4, E, d.titulo);
  Estilo& t = celda(hoja, 4, E).estilo;
  t.negrita = true;
  t.tamano = 14;
  t.horizontal = AlineacionH::centro;

  poner_texto(hoja, 6, B, "Mes:");
  negrita(hoja, 6, B);
  poner_texto(hoja, 6, C, mes);
  poner_texto(hoja, 6, E, "Año:");
  negrita(hoja, 6, E);
  poner_texto(hoja, 6, F, anio);
  poner_texto(hoja, 6, u - 1, "FOLIO");
  negrita(hoja, 6, u - 1);
  derecha_centrada(hoja, 6, u - 1);
  // generar has already passed the folio through folio_valido. hoja_libro makes no such check
  // itself, so whoever calls it directly has to keep the folio in range.
  poner_numero(hoja, 6, u, static_cast<double>(folio));
  celda(hoja, 6, u).estilo.horizontal = AlineacionH::centro;
  celda(hoja, 6, u).estilo.vertical = AlineacionV::centro;
}

void titulo_encabezado(Hoja& hoja, int fila, int col, const char* texto) {
  poner_texto(hoja, fila, col, texto);
  Estilo& e = celda(hoja, fila, col).estilo;
  e.negrita = true;
  e.horizontal = AlineacionH::centro;
  e.vertical = AlineacionV::centro;
  e.ajustar_texto = true;
}

void escribir_encabezado_tabla(Hoja& hoja, const DisenoLibro& d) {
  // col walks the groups from left to right and is the only link between a group and its place in
  // the sheet. In purchases, Fecha takes column 2, DOCUMENTOS 3 to 5, PROVEEDORES 6 and 7, and so
  // on up to TOTALES in 14.
  int col = B;
  for (const GrupoEncabezado& g : d.encabezados) {
    const int ancho = g.columnas.empty() ? 1 : static_cast<int>(g.columnas.size());
    // A group without subcolumns merges downwards over rows 8 and 9; one with several merges
    // sideways over row 8 only, leaving row 9 for its subtitles.
    if (g.columnas.empty()) combinar(hoja, 8, col, 9, col);
    else if (ancho > 1) combinar(hoja, 8, col, 8, col + ancho - 1);
    titulo_encabezado(hoja, 8, col, g.titulo);
    for (int i = 0; i < static_cast<int>(g.columnas.size()); ++i) titulo_encabezado(hoja, 9, col + i, g.columnas[i]);
    col += ancho;
  }
  borde(hoja, 8, B, 9, d.ultima_col, true);
}

// Las filas de datos del libro, que el escritor pide una a una: la fila i es
// filas[i], en la columna B y siguientes.
struct FilasDelLibro {
  std::vector<FilaLibro> filas;
  // A reference, so the design must outlive the sheet; the ones from diseno do.
  const DisenoLibro& d;

  void llenar(std::size_t i, std::vector<Celda>& celdas) const {
    const FilaLibro& f = filas[i];
    // Only grows the vector, so cells the caller already had beyond the last column survive. Index
    // 0, column A, is not written here.
    celdas.resize(std::max(celdas.size(), static_cast<std::size_t>(d.ultima_col)));
    // The order is that of columns B to G and must match the Fecha, DOCUMENTOS and name groups of
    // the header.
    const std::string* textos[] = {&f.fecha, &f.tipo, &f.numero, &f.serie, &f.nit, &f.nombre};
    for (int k = 0; k < 6; ++k) poner_texto(celdas[static_cast<std::size_t>(B - 1 + k)].contenido, *textos[k]);
    for (std::size_t k = 0; k < d.importes.size(); ++k)
      celdas[static_cast<std::size_t>(H - 1) + k].contenido = contenido_numero(f.*d.importes[k]);
  }

  // Solo las columnas de importes tienen números; uno no finito va como texto.
  double sumar(int col, std::size_t desde, std::size_t hasta) const {
    // Columns outside the amounts add up to zero instead of indexing past importes.
    if (col < H || col >= H + static_cast<int>(d.importes.size())) return 0.0;
    double FilaLibro::*importe = d.importes[static_cast<std::size_t>(col - H)];
    double suma = 0.0;
    // Both ends are included and count positions in filas, not sheet rows, so hasta must be below
    // filas.size(). Skipping non-finite values keeps a single NaN from turning the whole total
    // into NaN.
    for (std::size_t i = desde; i <= hasta; ++i)
      if (std::isfinite(filas[i].*importe)) suma += filas[i].*importe;
    return suma;
  }
};

void poner_filas_del_libro(Hoja& hoja, const DisenoLibro& d, std::vector<FilaLibro> filas) {
  // Taken before the move below, which empties filas.
  const std::size_t n = filas.size();
  // Both callbacks share one immutable copy of the rows, so copying a callback copies a pointer
  // and not the data.
  auto datos = std::make_shared<const FilasDelLibro>(FilasDelLibro{std::move(filas), d});
  poner_filas_generadas(
      hoja, {FILA_DATOS,
           n,
           [datos](std::size_t i, std::vector<Celda>& celdas) { datos->llenar(i, celdas); },
           [datos](int col, std::size_t desde, std::size_t hasta) { return datos->sumar(col, desde, hasta); },
           {}});
}

// Nombre de una columna del libro para los mensajes: "COMPRAS LOCALES Bienes", "TOTALES".
std::string nombre_columna(const DisenoLibro& d, int col) {
  // Walks the groups just as escribir_encabezado_tabla does, and both must keep the same width
  // rule. For column 12 in purchases, c reaches 11 at IMPORTACIONES, 12 is below 13, and
  // columnas[1] gives "IMPORTACIONES Servicios".
  int c = B;
  for (const GrupoEncabezado& g : d.encabezados) {
    const int ancho = g.columnas.empty() ? 1 : static_cast<int>(g.columnas.size());
    // Testing the upper bound is enough because earlier groups have been ruled out; col must be B
    // or greater.
    if (col < c + ancho) {
      std::string nombre;
      // The line break in a title serves the header cell; in a message it becomes a space, as in
      // "IVA CREDITO FISCAL".
      for (const char* p = g.titulo; *p; ++p) nombre += *p == '\n' ? ' ' : *p;
      if (!g.columnas.empty()) nombre += std::string(" ") + g.columnas[static_cast<std::size_t>(col - c)];
      return nombre;
    }
    c += ancho;
  }
  // Past the last group there is no title, so the column letter stands in for it.
  return letra_columna(col);
}

void escribir_totales_y_formatos(Hoja& hoja, const DisenoLibro& d, int n) {
  // With n = 3 the data fills rows 10 to 12 and the totals go in row 13.
  const int u = d.ultima_col, ultima_datos = FILA_DATOS + n - 1, t = FILA_DATOS + n;
  // Under the document columns the totals row shows how many documents there are.
  poner_numero(hoja, t, C, n);
  celda(hoja, t, C).estilo.negrita = true;
  celda(hoja, t, C).estilo.horizontal = AlineacionH::centro;
  for (int c = H; c <= u; ++c) {
    // The name goes along so that a message about this sum can point to the column by its title.
    poner_suma(hoja, t, c, FILA_DATOS, ultima_datos, nombre_columna(d, c));
    negrita(hoja, t, c);
  }
  borde(hoja, FILA_DATOS, B, t, u, false);
  // Includes row t, so the totals get the same amount format as the data.
  estilizar(hoja, FILA_DATOS, H, t, u, [](Estilo& e) { e.formato_monto = true; });
  // Stops at t - 1: the totals row keeps its own alignment.
  estilizar(hoja, 8, B, t - 1, u, [](Estilo& e) {
    e.horizontal = AlineacionH::centro;
    e.vertical = AlineacionV::centro;
  });
  // Must come after the centring above, which also covers column G; in the reverse order the names
  // would end up centred.
  estilizar(hoja, FILA_DATOS, G, t - 1, G, [](Estilo& e) {
    e.horizontal = AlineacionH::izquierda;
    e.vertical = AlineacionV::centro;
  });

  const int firmas = t + 4;
  // Each signature spans three columns: C to E on the left, and on the right 11 to 13 in purchases
  // or 10 to 12 in sales, one short of the last column.
  for (int col : {C, u - 3}) {
    combinar(hoja, firmas, col, firmas, col + 2);
    poner_texto(hoja, firmas, col, "Firma y Sello");
    celda(hoja, firmas, col).estilo.negrita = true;
    celda(hoja, firmas, col).estilo.horizontal = AlineacionH::centro;
  }

  poner_ancho(hoja, B, F, 14);
  poner_ancho(hoja, G, G, 24);
  poner_ancho(hoja, H, H, d.ancho_h);
  poner_ancho(hoja, H + 1, u, 14);
}

// El libro se imprime como sale en PDF: oficio horizontal, todas las columnas en
// una página de ancho y centradas, el encabezado de la tabla (filas 8 y 9) arriba
// de cada página, y márgenes que dejan la tabla donde la deja el PDF (media
// pulgada a los lados y abajo, donde cualquier impresora de oficina imprime).
void preparar_impresion(Hoja& hoja) {
  Presentacion& p = hoja.presentacion;
  p.horizontal = true;
  p.papel_oficio = true;
  p.una_pagina_de_ancho = true;
  p.centrar_horizontal = true;
  p.repetir_desde = 8;
  p.repetir_hasta = 9;
  p.margenes = Margenes{0.5, 0.5, 0.75, 0.5};
}

comun::Resultado generar(comun::Operacion clase, const comun::ClienteForm& cliente, std::string_view mes,
                         std::string_view anio, long long folio, const std::vector<comun::Registro>& datos,
                         const std::vector<comun::Registro>& items, const comun::PedirRutaGuardar& pedir_ruta) {
  // Checked before anything else so that no dialog opens for an empty book.
  if (datos.empty()) return {false, comun::MENSAJE_SIN_FACTURAS};
  // La celda del folio es numérica: un folio mayor que el tope saldría redondeado.
  if (!folio_valido(folio)) return {false, MENSAJE_FOLIO_INVALIDO};
  const DisenoLibro& d = diseno(clase);
  // Suggested name only: month "Enero" and year "2025" give "Libro de Compras Enero 2025.xlsx".
  std::string nombre = std::string(d.nombre_archivo) + " " + std::string(mes) + " " + std::string(anio) + ".xlsx";
  // The sheet is built only when the callback runs. It captures by reference, so it must not be
  // kept beyond this call.
  return guardar_hoja_pedida({d.titulo_dialogo, "Archivos de Excel", "*.xlsx", ".xlsx", nombre}, pedir_ruta,
                             [&] { return hoja_libro(clase, cliente, mes, anio, folio, datos, items); });
}

}  // namespace

Hoja hoja_libro(comun::Operacion clase, const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                std::string_view anio_sel, long long folio_inicial, const std::vector<comun::Registro>& datos_sel,
                const std::vector<comun::Registro>& filas_itemizadas_sel) {
  const DisenoLibro& d = diseno(clase);
  Hoja hoja;
  hoja.nombre = d.hoja;
  hoja.filas.reserve(60);
  escribir_cabecera(hoja, d, cliente_sel, mes_sel, anio_sel, folio_inicial);
  escribir_encabezado_tabla(hoja, d);
  std::vector<FilaLibro> filas = filas_libro_en_orden(clase, datos_sel, filas_itemizadas_sel);
  // Has to be read before filas is moved into the sheet; the totals and the summary still need it.
  const int n = static_cast<int>(filas.size());
  poner_filas_del_libro(hoja, d, std::move(filas));
  escribir_totales_y_formatos(hoja, d, n);
  preparar_impresion(hoja);
  // Seven rows below the first free row, which is three below the signatures: with n = 3, totals
  // in 13, signatures in 17, summary from 20. The summary receives the documents in their original
  // order, not the book's.
  _write_resumen_libro_excel(hoja, datos_sel, filas_itemizadas_sel, FILA_DATOS + n + 7);
  return hoja;
}

comun::Resultado generar_libro_compras_excel(const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                                             std::string_view anio_sel, long long folio_inicial,
                                             const std::vector<comun::Registro>& datos_sel,
                                             const std::vector<comun::Registro>& filas_itemizadas_sel,
                                             const comun::PedirRutaGuardar& pedir_ruta) {
  return generar(comun::Operacion::compras, cliente_sel, mes_sel, anio_sel, folio_inicial, datos_sel,
                 filas_itemizadas_sel, pedir_ruta);
}

comun::Resultado generar_libro_ventas_excel(const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                                            std::string_view anio_sel, long long folio_inicial,
                                            const std::vector<comun::Registro>& datos_sel,
                                            const std::vector<comun::Registro>& filas_itemizadas_sel,
                                            const comun::PedirRutaGuardar& pedir_ruta) {
  return generar(comun::Operacion::ventas, cliente_sel, mes_sel, anio_sel, folio_inicial, datos_sel,
                 filas_itemizadas_sel, pedir_ruta);
}

// Here the order itself says which book it is; the rest of the path is the same as for the two
// functions above.
comun::Resultado escribir_libro_excel(const comun::PedidoLibro& p, const comun::PedirRutaGuardar& pedir_ruta) {
  return generar(p.operacion, p.cliente, p.mes, p.anio, p.folio_inicial, p.datos, p.filas_itemizadas, pedir_ruta);
}

}  // namespace kestrova::reportes
