#include "pdf/maquetacion.h"

#include <new>
#include <algorithm>
#include <exception>
#include <string>

#include "pdf/tabla_pdf.h"
#include "pdf/texto_pdf.h"

namespace kestrova::pdf {

namespace {

constexpr double HOLGURA = 1e-6;  // tolerancia de redondeo al ver si algo cabe

// Estado del reparto: la página en curso, su marco y la altura por donde va.
struct Flujo {
  DocumentoHpdf& doc;
  std::span<const Plantilla> plantillas;
  std::size_t plantilla = 0;
  HPDF_Page pagina = nullptr;
  int numero = 0;
  double izquierda = 0, derecha = 0, arriba = 0, abajo = 0;
  double y = 0;  // borde superior de lo que falta por colocar

  // True while nothing has used up height on this page. Callers test it before asking for another
  // page, since a fresh one of the same template would offer no more room.
  bool al_principio() const { return y >= arriba - HOLGURA; }
  bool cabe(double alto) const { return y - alto >= abajo - HOLGURA; }

  // Does not check the index, so it must already be valid. The frame and height are set before the
  // hook runs, and the hook receives only the page data, so its drawing does not move the content.
  void nueva_pagina(std::size_t cual) {
    const Plantilla& p = plantillas[cual];
    plantilla = cual;
    pagina = doc.nueva_pagina(p.ancho, p.alto);
    ++numero;
    izquierda = p.margen_izquierdo + p.relleno_marco;
    derecha = p.ancho - p.margen_derecho - p.relleno_marco;
    arriba = p.alto - p.margen_superior - p.relleno_marco;
    abajo = p.margen_inferior + p.relleno_marco;
    y = arriba;
    if (p.al_empezar_pagina) {
      PaginaEnCurso en_curso{doc, pagina, numero, p.ancho, p.alto};
      p.al_empezar_pagina(en_curso);
    }
  }
};

// Los tramos del párrafo en Windows-1252 y la fuente de cada byte.
void unir_tramos(const Parrafo& p, std::string& bytes, std::vector<Fuente>& fuentes) {
  for (const Tramo& t : p.tramos) {
    const std::string b = a_winansi(t.texto, true);
    bytes += b;
    // One font entry per converted byte, not per UTF-8 byte: "é" takes two bytes in UTF-8 but one
    // here. Both sequences must stay the same length because the renderer indexes them together.
    fuentes.insert(fuentes.end(), b.size(), t.negrita ? Fuente::negrita : p.estilo.fuente);
  }
}

// La raya sobre el párrafo, arriba de lo que falta por colocar; deja el primer
// renglón justo debajo (en una página nueva si los dos no caben aquí).
void colocar_raya(Flujo& f, const Raya& raya, double izquierda, double derecha, double interlinea) {
  const double alto = raya.grosor + raya.separacion;
  if (!f.cabe(alto + interlinea) && !f.al_principio()) f.nueva_pagina(f.plantilla);
  const double y = f.y - raya.grosor / 2;
  const double centro = (izquierda + derecha) / 2;
  HPDF_Page p = f.pagina;
  f.doc.comprobar(HPDF_Page_SetLineWidth(p, static_cast<HPDF_REAL>(raya.grosor)), "fijar el grosor de una raya");
  f.doc.comprobar(HPDF_Page_SetRGBStroke(p, 0, 0, 0), "elegir el color de una raya");
  f.doc.comprobar(HPDF_Page_MoveTo(p, static_cast<HPDF_REAL>(centro - raya.largo / 2), static_cast<HPDF_REAL>(y)),
                  "trazar una raya");
  f.doc.comprobar(HPDF_Page_LineTo(p, static_cast<HPDF_REAL>(centro + raya.largo / 2), static_cast<HPDF_REAL>(y)),
                  "trazar una raya");
  f.doc.comprobar(HPDF_Page_Stroke(p), "dibujar una raya");
  f.y -= alto;
}

void colocar_parrafo(Flujo& f, const Parrafo& p) {
  const EstiloParrafo& e = p.estilo;
  std::string bytes;
  std::vector<Fuente> fuentes;
  unir_tramos(p, bytes, fuentes);
  const double izquierda = f.izquierda + e.sangria_izquierda;
  const double derecha = f.derecha - e.sangria_derecha;
  const Metricas& metricas = f.doc.metricas();
  std::vector<Renglon> renglones;
  partir_renglones(bytes, {e.fuente, &fuentes}, e.tamano, derecha - izquierda, metricas, renglones);
  if (p.raya_encima) colocar_raya(f, *p.raya_encima, izquierda, derecha, e.interlinea);
  for (const Renglon& r : renglones) {
    if (!f.cabe(e.interlinea) && !f.al_principio()) f.nueva_pagina(f.plantilla);
    double x = izquierda;
    if (e.alineacion == Alineacion::centro) x = (izquierda + derecha - r.ancho) / 2.0;
    else if (e.alineacion == Alineacion::derecha) x = derecha - r.ancho;
    Lapiz lapiz(f.doc, f.pagina);
    dibujar_renglon(lapiz, bytes, r, {e.fuente, &fuentes}, e.tamano, x,
                    metricas.linea_base(e.fuente, f.y, e.interlinea, e.tamano), metricas);
    lapiz.terminar();
    f.y -= e.interlinea;
  }
  f.y = std::max(f.abajo, f.y - e.espacio_despues);
}

void colocar_hueco(Flujo& f, const Hueco& h) {
  if (f.cabe(h.alto)) f.y -= h.alto;
  else f.nueva_pagina(f.plantilla);
}

// Cuántas filas del cuerpo, desde `desde`, caben en `disponible` sin cortar un abarque.
int filas_que_caben(const TablaMedida& m, int desde, double disponible) {
  const int total = static_cast<int>(m.alto_fila.size());
  int hasta = desde;
  double usado = 0;
  while (hasta < total) {
    // Grows a block until the next permitted cut, then accepts or rejects it whole. With heights
    // 20, 30, 30, no cut before the third row and 60 available, the first row fits, the block of
    // 60 does not, and the result is one row.
    int fin = hasta + 1;
    double alto = m.alto_fila[hasta];
    while (fin < total && !m.se_puede_cortar_antes[fin]) alto += m.alto_fila[fin++];
    if (usado + alto > disponible + HOLGURA) break;
    usado += alto;
    hasta = fin;
  }
  return hasta;
}

// Fallo de maquetación en una página vacía: no cabe el encabezado, o no cabe la
// fila (contada desde 1, encabezado incluido) debajo del encabezado repetido.
std::string texto_no_cabe(bool cabe_encabezado, int fila) {
  const std::string que = cabe_encabezado ? "La fila " + std::to_string(fila + 1) + " de la tabla es más alta"
                                          : std::string("El encabezado de la tabla es más alto");
  return que + " que una página; no se pudo armar el documento.";
}

void colocar_tabla(Flujo& f, const Tabla& t) {
  // La tabla sigue en páginas de la misma plantilla: ninguna fila del cuerpo puede
  // medir más que su marco bajo el encabezado repetido.
  const TablaMedida m = medir_tabla(t, f.doc.metricas(), f.arriba - f.abajo);
  const int encabezado = t.filas_encabezado;
  const int total = static_cast<int>(t.filas.size());
  double alto_encabezado = 0;
  for (int i = 0; i < encabezado; ++i) alto_encabezado += m.alto_fila[i];
  int fila = encabezado;
  while (true) {
    const int hasta = filas_que_caben(m, fila, f.y - f.abajo - alto_encabezado);
    // With no body rows left, the row count cannot tell whether anything fits, so a header-only
    // table is judged by its header height.
    const bool nada_cabe = hasta == fila && (fila < total || !f.cabe(alto_encabezado));
    if (nada_cabe) {
      if (f.al_principio()) throw std::runtime_error(texto_no_cabe(f.cabe(alto_encabezado), fila));
      f.nueva_pagina(f.plantilla);
      continue;
    }
    const double x = (f.izquierda + f.derecha - m.ancho) / 2.0;
    // The header is drawn first and its height subtracted, so the body rows start right beneath
    // it.
    f.y -= dibujar_filas(f.doc, f.pagina, m, x, f.y, 0, encabezado);
    f.y -= dibujar_filas(f.doc, f.pagina, m, x, f.y, fila, hasta);
    fila = hasta;
    // Leaving before the page change keeps a finished table from opening an extra page.
    if (fila >= total) break;
    f.nueva_pagina(f.plantilla);
  }
}

void colocar(Flujo& f, const Elemento& e) {
  if (const auto* p = std::get_if<Parrafo>(&e)) colocar_parrafo(f, *p);
  else if (const auto* h = std::get_if<Hueco>(&e)) colocar_hueco(f, *h);
  else if (const auto* t = std::get_if<Tabla>(&e)) colocar_tabla(f, *t);
  else f.nueva_pagina(std::get<SaltoPlantilla>(e).plantilla);
}

}  // namespace

comun::Resultado maquetar_y_guardar(std::span<const Plantilla> plantillas, std::span<const Elemento> flujo,
                                    const std::filesystem::path& destino) {
  try {
    if (plantillas.empty()) return {false, "No hay plantillas de página."};
    for (const Elemento& e : flujo) {
      const auto* salto = std::get_if<SaltoPlantilla>(&e);
      if (salto && salto->plantilla >= plantillas.size()) return {false, "Plantilla de página inexistente."};
    }
    DocumentoHpdf doc;
    Flujo f{doc, plantillas};
    f.nueva_pagina(0);
    for (const Elemento& e : flujo) colocar(f, e);
    doc.guardar(destino);
    return {true, ""};
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception& e) {
    return {false, e.what()};
  }
}

}  // namespace kestrova::pdf
