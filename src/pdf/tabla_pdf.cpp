#include "pdf/tabla_pdf.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrova::pdf {

namespace {

constexpr double HOLGURA = 1e-6;  // tolerancia de redondeo al ver si algo cabe a lo alto

void marcar_abarques(const Tabla& t, TablaMedida& m) {
  const std::size_t filas = t.filas.size();
  for (const Abarque& a : t.abarques) {
    const bool dentro = a.columna_inicial >= 0 && a.fila_inicial >= 0 && a.columna_inicial <= a.columna_final &&
                        a.fila_inicial <= a.fila_final && static_cast<std::size_t>(a.columna_final) < m.columnas &&
                        static_cast<std::size_t>(a.fila_final) < filas;
    if (!dentro) throw std::invalid_argument("Abarque fuera de la tabla.");
    if (a.fila_inicial < t.filas_encabezado && a.fila_final >= t.filas_encabezado)
      throw std::invalid_argument("Un abarque no puede cruzar el fin del encabezado.");
    const auto dueno = static_cast<std::uint32_t>(a.fila_inicial * m.columnas + a.columna_inicial);
    for (int f = a.fila_inicial; f <= a.fila_final; ++f) {
      for (int c = a.columna_inicial; c <= a.columna_final; ++c) {
        const std::size_t k = f * m.columnas + c;
        if (m.dueno[k] != k) throw std::invalid_argument("Abarques solapados.");
        m.dueno[k] = dueno;
      }
      if (f > a.fila_inicial) m.se_puede_cortar_antes[f] = false;
    }
    m.columna_final[dueno] = static_cast<std::uint32_t>(a.columna_final);
    m.fila_final[dueno] = static_cast<std::uint32_t>(a.fila_final);
  }
}

constexpr char PUNTOS_SUSPENSIVOS = '\x85';  // "…" en Windows-1252
constexpr double TOLERANCIA_ANCHO = 1e-3;  // puntos; las anchuras de renglón son float

bool alguno_mas_ancho(const std::vector<Renglon>& renglones, std::size_t desde, double ancho_max) {
  for (std::size_t i = desde; i < renglones.size(); ++i)
    if (renglones[i].ancho > ancho_max + TOLERANCIA_ANCHO) return true;
  return false;
}

// El renglón cortado para que, con "…" al final, quepa en `ancho_max`. Se quitan
// los blancos que queden antes de los puntos.
std::string con_puntos_suspensivos(std::string_view renglon, Fuente fuente, double tamano, double ancho_max,
                                   const Metricas& metricas) {
  const double escala = tamano / 1000.0;
  const double puntos = metricas.ancho_byte(fuente, static_cast<unsigned char>(PUNTOS_SUSPENSIVOS)) * escala;
  std::size_t fin = renglon.size();
  double ancho = metricas.ancho(fuente, renglon, tamano);
  while (fin > 0 && ancho + puntos > ancho_max + TOLERANCIA_ANCHO / 2) {
    --fin;
    ancho -= metricas.ancho_byte(fuente, static_cast<unsigned char>(renglon[fin])) * escala;
  }
  while (fin > 0 && renglon[fin - 1] == ' ') --fin;
  std::string cortado(renglon.substr(0, fin));
  cortado.push_back(PUNTOS_SUSPENSIVOS);
  return cortado;
}

// Texto de una celda que no se envuelve, con a lo más `max_renglones` renglones y
// cada uno cortado al ancho; el último lleva "…" si sobraban renglones.
std::string recortar_simple(std::string_view texto, const EstiloCelda& e, double ancho_max, std::size_t max_renglones,
                            const Metricas& metricas) {
  std::vector<std::string_view> lineas;
  for (std::size_t inicio = 0;;) {
    const std::size_t fin = std::min(texto.find('\n', inicio), texto.size());
    std::string_view linea = texto.substr(inicio, fin - inicio);
    while (!linea.empty() && linea.back() == ' ') linea.remove_suffix(1);
    lineas.push_back(linea);
    if (fin >= texto.size()) break;
    inicio = fin + 1;
  }
  const bool sobran = lineas.size() > max_renglones;
  if (sobran) lineas.resize(max_renglones);
  std::string recortado;
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    const bool ultima = i + 1 == lineas.size();
    if ((sobran && ultima) || metricas.ancho(e.fuente, lineas[i], e.tamano) > ancho_max + TOLERANCIA_ANCHO)
      recortado += con_puntos_suspensivos(lineas[i], e.fuente, e.tamano, ancho_max, metricas);
    else recortado += lineas[i];
    if (!ultima) recortado.push_back('\n');
  }
  return recortado;
}

// Texto de una celda que se envuelve, hasta su renglón `ultimo` (el último que se
// queda), que termina en "…".
std::string recortar_envuelto(std::string_view texto, const Renglon& ultimo, const EstiloCelda& e, double ancho_max,
                              const Metricas& metricas) {
  std::string recortado(texto.substr(0, ultimo.inicio));
  recortado += con_puntos_suspensivos(texto.substr(ultimo.inicio, ultimo.fin - ultimo.inicio), e.fuente, e.tamano,
                                      ancho_max, metricas);
  return recortado;
}

std::string texto_desborde(const Tabla& t, std::size_t fila, std::size_t columna) {
  if (t.describir_desborde) return t.describir_desborde(fila, columna);
  return "El texto de la fila " + std::to_string(fila + 1) + ", columna " + std::to_string(columna + 1) +
         " de la tabla no cabe en su celda; no se pudo armar el documento.";
}

// Renglones de una celda dueña y el alto que necesita su contenido con rellenos.
// Con Desborde::recortar el texto de la celda se corta a lo que cabe: a lo ancho
// y, si `alto_max` lo pide, a lo alto (rellenos incluidos).
double medir_celda(const Tabla& t, TablaMedida& m, std::size_t k, const Metricas& metricas, double alto_max) {
  const std::size_t fila = k / m.columnas, columna = k % m.columnas;
  const EstiloCelda& e = t.estilos.at(t.filas[fila][columna].estilo);
  const double ancho = m.x_columna[m.columna_final[k] + 1] - m.x_columna[columna];
  const double util = ancho - e.relleno_izquierdo - e.relleno_derecho;
  const double rellenos = e.relleno_superior + e.relleno_inferior;
  const std::size_t primero = m.renglones.size();
  double tamano = e.tamano;
  const auto partir = [&] {
    m.renglones.resize(primero);
    return e.envolver ? partir_renglones(m.textos[k], {e.fuente}, tamano, util, metricas, m.renglones)
                      : renglones_simples(m.textos[k], e.fuente, tamano, metricas, m.renglones);
  };
  std::size_t n = partir();
  if (e.desborde == Desborde::fallar && !e.envolver && alguno_mas_ancho(m.renglones, primero, util)) {
    // El ancho crece con el tamaño de la letra: se achica lo justo para que quepa.
    double mas_ancho = 0;
    for (std::size_t i = primero; i < m.renglones.size(); ++i)
      mas_ancho = std::max<double>(mas_ancho, m.renglones[i].ancho);
    const double achicado = std::floor(tamano * util / mas_ancho * 100) / 100;
    if (e.tamano_minimo <= 0 || achicado < e.tamano_minimo) throw std::runtime_error(texto_desborde(t, fila, columna));
    tamano = achicado;
    n = partir();
    if (alguno_mas_ancho(m.renglones, primero, util)) throw std::runtime_error(texto_desborde(t, fila, columna));
  }
  if (e.desborde == Desborde::recortar) {
    std::size_t max_renglones = n;
    if (n * e.interlinea + rellenos > alto_max + HOLGURA) {
      const double caben = std::floor((alto_max - rellenos + HOLGURA) / e.interlinea);
      max_renglones = caben < 1 ? 1 : static_cast<std::size_t>(std::min<double>(caben, n));
    }
    // Un corte no da más renglones que los pedidos (el último renglón se acorta y los
    // anteriores no cambian); se repite por si acaso con el texto ya cortado.
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
      const bool ancho_excede = !e.envolver && alguno_mas_ancho(m.renglones, primero, util);
      if (n <= max_renglones && !ancho_excede) break;
      if (e.envolver) {
        const Renglon ultimo = m.renglones[primero + max_renglones - 1];
        m.textos[k] = recortar_envuelto(m.textos[k], ultimo, e, util, metricas);
      } else {
        m.textos[k] = recortar_simple(m.textos[k], e, util, max_renglones, metricas);
      }
      n = partir();
    }
  }
  m.primer_renglon[k] = static_cast<std::uint32_t>(primero);
  m.cuantos_renglones[k] = static_cast<std::uint32_t>(n);
  m.tamano[k] = static_cast<float>(tamano);
  return n * e.interlinea + rellenos;
}

// Altos de las filas [desde, hasta). Una celda de una sola fila puede cortarse para
// no pasar de `alto_max` (ver medir_celda).
void calcular_altos(const Tabla& t, TablaMedida& m, const Metricas& metricas, std::size_t desde, std::size_t hasta,
                    double alto_max) {
  std::vector<std::pair<std::size_t, double>> altas;  // celdas de varias filas y su alto
  for (std::size_t k = desde * m.columnas; k < hasta * m.columnas; ++k) {
    if (m.dueno[k] != k) continue;
    const std::size_t f = k / m.columnas;
    const bool una_fila = m.fila_final[k] == f;
    const double alto = medir_celda(t, m, k, metricas, una_fila ? alto_max : std::numeric_limits<double>::infinity());
    if (una_fila) m.alto_fila[f] = std::max(m.alto_fila[f], alto);
    else altas.emplace_back(k, alto);
  }
  // Una celda de varias filas que no cabe en ellas agranda la última.
  for (const auto& [k, alto] : altas) {
    double suma = 0;
    for (std::size_t f = k / m.columnas; f <= m.fila_final[k]; ++f) suma += m.alto_fila[f];
    if (alto > suma) m.alto_fila[m.fila_final[k]] += alto - suma;
  }
}

}  // namespace

TablaMedida medir_tabla(const Tabla& t, const Metricas& metricas, double alto_pagina) {
  TablaMedida m;
  m.tabla = &t;
  m.columnas = t.anchos.size();
  m.x_columna.assign(1, 0.0);
  for (double w : t.anchos) m.x_columna.push_back(m.x_columna.back() + w);
  m.ancho = m.x_columna.back();
  const std::size_t filas = t.filas.size();
  const std::size_t celdas = filas * m.columnas;
  if (t.filas_encabezado < 0 || static_cast<std::size_t>(t.filas_encabezado) > filas)
    throw std::invalid_argument("Filas de encabezado fuera de la tabla.");
  m.textos.reserve(celdas);
  for (const auto& fila : t.filas) {
    if (fila.size() != m.columnas) throw std::invalid_argument("Una fila no tiene una celda por columna.");
    for (const Celda& c : fila) {
      if (c.estilo >= t.estilos.size()) throw std::invalid_argument("Estilo de celda inexistente.");
      m.textos.push_back(a_winansi(c.texto, t.estilos[c.estilo].envolver));
    }
  }
  m.dueno.resize(celdas);
  m.columna_final.resize(celdas);
  m.fila_final.resize(celdas);
  for (std::size_t k = 0; k < celdas; ++k) {
    m.dueno[k] = static_cast<std::uint32_t>(k);
    m.columna_final[k] = static_cast<std::uint32_t>(k % m.columnas);
    m.fila_final[k] = static_cast<std::uint32_t>(k / m.columnas);
  }
  m.primer_renglon.resize(celdas);
  m.cuantos_renglones.resize(celdas);
  m.tamano.resize(celdas);
  m.renglones.reserve(celdas);
  m.alto_fila.assign(filas, 0.0);
  m.se_puede_cortar_antes.assign(filas, true);
  marcar_abarques(t, m);
  // Primero el encabezado (los abarques no cruzan su fin): lo que queda de la
  // página bajo él es lo más que puede medir una fila del cuerpo.
  const auto encabezado = static_cast<std::size_t>(t.filas_encabezado);
  calcular_altos(t, m, metricas, 0, encabezado, std::numeric_limits<double>::infinity());
  double alto_encabezado = 0;
  for (std::size_t f = 0; f < encabezado; ++f) alto_encabezado += m.alto_fila[f];
  calcular_altos(t, m, metricas, encabezado, filas, alto_pagina - alto_encabezado);
  return m;
}

namespace {

struct Caja {
  double x, arriba, ancho, alto;
};

// Recorre las celdas dueñas de las filas [desde, hasta) con su caja en la página.
template <class F>
void por_celda(const TablaMedida& m, const std::vector<double>& arriba_fila, double x, int desde, int hasta, F&& f) {
  for (int fila = desde; fila < hasta; ++fila) {
    for (std::size_t c = 0; c < m.columnas; ++c) {
      const std::size_t k = fila * m.columnas + c;
      if (m.dueno[k] != k) continue;
      const std::size_t ultima = m.fila_final[k];
      const double arriba = arriba_fila[fila - desde];
      const double abajo = arriba_fila[ultima + 1 - desde];
      f(k, Caja{x + m.x_columna[c], arriba, m.x_columna[m.columna_final[k] + 1] - m.x_columna[c], arriba - abajo});
    }
  }
}

void dibujar_fondos(DocumentoHpdf& doc, HPDF_Page p, const TablaMedida& m, const std::vector<double>& arriba_fila,
                    double x, int desde, int hasta) {
  const Tabla& t = *m.tabla;
  for (std::size_t s = 0; s < t.estilos.size(); ++s) {
    if (!t.estilos[s].fondo) continue;
    const Color color = *t.estilos[s].fondo;
    bool alguno = false;
    por_celda(m, arriba_fila, x, desde, hasta, [&](std::size_t k, const Caja& caja) {
      if (t.filas[k / m.columnas][k % m.columnas].estilo != s) return;
      if (!alguno) doc.comprobar(HPDF_Page_SetRGBFill(p, color.r, color.g, color.b), "elegir un fondo");
      alguno = true;
      doc.comprobar(HPDF_Page_Rectangle(p, caja.x, caja.arriba - caja.alto, caja.ancho, caja.alto), "trazar un fondo");
    });
    if (alguno) doc.comprobar(HPDF_Page_Fill(p), "rellenar un fondo");
  }
  doc.comprobar(HPDF_Page_SetRGBFill(p, 0, 0, 0), "elegir el color del texto");
}

void dibujar_textos(DocumentoHpdf& doc, HPDF_Page p, const TablaMedida& m, const std::vector<double>& arriba_fila,
                    double x, int desde, int hasta) {
  const Tabla& t = *m.tabla;
  const Metricas& metricas = doc.metricas();
  Lapiz lapiz(doc, p);
  por_celda(m, arriba_fila, x, desde, hasta, [&](std::size_t k, const Caja& caja) {
    const EstiloCelda& e = t.estilos[t.filas[k / m.columnas][k % m.columnas].estilo];
    const std::uint32_t n = m.cuantos_renglones[k];
    const double libre = caja.alto - e.relleno_superior - e.relleno_inferior - n * e.interlinea;
    double arriba = caja.arriba - e.relleno_superior - libre / 2.0;
    const double izquierda = caja.x + e.relleno_izquierdo;
    const double derecha = caja.x + caja.ancho - e.relleno_derecho;
    for (std::uint32_t i = 0; i < n; ++i, arriba -= e.interlinea) {
      const Renglon& r = m.renglones[m.primer_renglon[k] + i];
      double xr = izquierda;
      if (e.alineacion == Alineacion::centro) xr = (izquierda + derecha - r.ancho) / 2.0;
      else if (e.alineacion == Alineacion::derecha) xr = derecha - r.ancho;
      const double tamano = m.tamano[k];
      const double base = metricas.linea_base(e.fuente, arriba, e.interlinea, tamano);
      dibujar_renglon(lapiz, m.textos[k], r, {e.fuente}, tamano, xr, base, metricas);
    }
  });
  lapiz.terminar();
}

void trazar(DocumentoHpdf& doc, HPDF_Page p, double x0, double y0, double x1, double y1) {
  doc.comprobar(HPDF_Page_MoveTo(p, static_cast<HPDF_REAL>(x0), static_cast<HPDF_REAL>(y0)), "trazar la rejilla");
  doc.comprobar(HPDF_Page_LineTo(p, static_cast<HPDF_REAL>(x1), static_cast<HPDF_REAL>(y1)), "trazar la rejilla");
}

// La rejilla se traza con líneas largas y no con un rectángulo por celda: cada
// borde es un tramo continuo que solo se interrumpe dentro de un abarque. Son
// muchas menos operaciones para libharu y el dibujo es el mismo.
void dibujar_rejilla(DocumentoHpdf& doc, HPDF_Page p, const TablaMedida& m, const std::vector<double>& arriba_fila,
                     double x, int desde, int hasta) {
  doc.comprobar(HPDF_Page_SetLineWidth(p, static_cast<HPDF_REAL>(m.tabla->grosor_rejilla)),
                "fijar el grosor de la rejilla");
  doc.comprobar(HPDF_Page_SetLineCap(p, HPDF_PROJECTING_SCUARE_END), "fijar los extremos de la rejilla");
  doc.comprobar(HPDF_Page_SetRGBStroke(p, 0, 0, 0), "elegir el color de la rejilla");
  const auto dueno = [&](int fila, std::size_t c) { return m.dueno[fila * m.columnas + c]; };
  // Bordes horizontales: sobre cada fila y bajo la última, salvo donde un abarque sigue hacia abajo.
  for (int borde = desde; borde <= hasta; ++borde) {
    const double y = arriba_fila[borde - desde];
    std::size_t c = 0;
    while (c < m.columnas) {
      const auto hay = [&](std::size_t col) {
        return borde == desde || borde == hasta || dueno(borde - 1, col) != dueno(borde, col);
      };
      if (!hay(c)) {
        ++c;
        continue;
      }
      std::size_t fin = c + 1;
      while (fin < m.columnas && hay(fin)) ++fin;
      trazar(doc, p, x + m.x_columna[c], y, x + m.x_columna[fin], y);
      c = fin;
    }
  }
  // Bordes verticales: a la izquierda de cada columna y a la derecha de la última,
  // salvo donde un abarque sigue hacia la derecha.
  for (std::size_t borde = 0; borde <= m.columnas; ++borde) {
    const double xb = x + m.x_columna[borde];
    int fila = desde;
    while (fila < hasta) {
      const auto hay = [&](int f) {
        return borde == 0 || borde == m.columnas || dueno(f, borde - 1) != dueno(f, borde);
      };
      if (!hay(fila)) {
        ++fila;
        continue;
      }
      int fin = fila + 1;
      while (fin < hasta && hay(fin)) ++fin;
      trazar(doc, p, xb, arriba_fila[fila - desde], xb, arriba_fila[fin - desde]);
      fila = fin;
    }
  }
  doc.comprobar(HPDF_Page_Stroke(p), "dibujar la rejilla");
}

}  // namespace

double dibujar_filas(DocumentoHpdf& doc, HPDF_Page pagina, const TablaMedida& m, double x, double arriba, int desde,
                     int hasta) {
  if (desde >= hasta) return 0;
  std::vector<double> arriba_fila{arriba};
  for (int f = desde; f < hasta; ++f) arriba_fila.push_back(arriba_fila.back() - m.alto_fila[f]);
  dibujar_fondos(doc, pagina, m, arriba_fila, x, desde, hasta);
  dibujar_textos(doc, pagina, m, arriba_fila, x, desde, hasta);
  dibujar_rejilla(doc, pagina, m, arriba_fila, x, desde, hasta);
  return arriba - arriba_fila.back();
}

}  // namespace kestrova::pdf
