#pragma once
// Medida y dibujo de las tablas del flujo (ver maquetacion.h). medir_tabla()
// convierte los textos, parte en renglones las celdas que se envuelven y calcula
// el alto de cada fila; dibujar_filas() dibuja un tramo de filas consecutivas
// (fondos, textos y rejilla) sin decidir nada de la paginación.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pdf/maquetacion.h"
#include "pdf/texto_pdf.h"

namespace kestrova::pdf {

struct TablaMedida {
  const Tabla* tabla = nullptr;
  std::size_t columnas = 0;
  std::vector<double> x_columna;  // borde izquierdo de cada columna y el derecho de la última
  double ancho = 0;
  // Por celda (fila × columnas + columna):
  std::vector<std::string> textos;  // Windows-1252
  std::vector<std::uint32_t> dueno;  // celda que la abarca (ella misma si no está cubierta)
  std::vector<std::uint32_t> columna_final, fila_final;  // extensión, válida en las celdas dueñas
  std::vector<std::uint32_t> primer_renglon;
  std::vector<std::uint32_t> cuantos_renglones;
  std::vector<float> tamano;  // tamaño de letra con que se dibuja
  std::vector<Renglon> renglones;
  // Por fila:
  std::vector<double> alto_fila;
  std::vector<bool> se_puede_cortar_antes;  // ningún abarque cruza el borde superior de la fila
};

// Lanza std::invalid_argument si la tabla está mal formada (filas de distinto largo,
// un abarque fuera de la tabla, solapado o que cruza el fin del encabezado), y
// std::runtime_error si una celda con Desborde::fallar no cabe a lo ancho.
// `alto_pagina` es el alto del marco donde irá la tabla: las celdas de una fila del
// cuerpo con Desborde::recortar se cortan para que la fila quepa en él bajo el
// encabezado (sin límite, no se cortan a lo alto).
TablaMedida medir_tabla(const Tabla& tabla, const Metricas& metricas,
                        double alto_pagina = std::numeric_limits<double>::infinity());

// Dibuja las filas [desde, hasta) con el borde superior de la primera en `arriba`
// y el borde izquierdo de la tabla en `x`. Devuelve el alto dibujado.
double dibujar_filas(DocumentoHpdf& doc, HPDF_Page pagina, const TablaMedida& medida, double x, double arriba,
                     int desde, int hasta);

}  // namespace kestrova::pdf
