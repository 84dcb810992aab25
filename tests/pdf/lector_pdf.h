#pragma once
// Ayudas de las pruebas de pdf: una carpeta temporal propia por prueba y la
// lectura de un PDF con poppler (un lector independiente del nuestro) a
// estructuras simples: páginas con su tamaño y las cajas de texto que poppler ve.

#include <gtest/gtest.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clientes/carpeta_prueba.h"

namespace kestrova::pdf::prueba {

namespace fs = std::filesystem;

// Una palabra tal como poppler la extrae; y cuenta desde el borde superior.
struct Caja {
  std::string texto;
  double x = 0, y = 0, ancho = 0, alto = 0;
  std::string fuente;
  double derecha() const { return x + ancho; }
  double centro_x() const { return x + ancho / 2; }
};

struct PaginaLeida {
  double ancho = 0, alto = 0;
  bool horizontal = false;
  std::string texto;  // todo el texto de la página, en orden de lectura
  std::vector<Caja> cajas;

  int contar(const std::string& palabra) const {
    return static_cast<int>(
        std::count_if(cajas.begin(), cajas.end(), [&](const Caja& c) { return c.texto == palabra; }));
  }
  const Caja* buscar(const std::string& palabra) const {
    for (const Caja& c : cajas)
      if (c.texto == palabra) return &c;
    return nullptr;
  }
  bool contiene(const std::string& frase) const { return texto.find(frase) != std::string::npos; }
  // Las palabras a la altura de la primera `palabra`, de izquierda a derecha, con un blanco entre ellas.
  std::string renglon_de(const std::string& palabra) const {
    const Caja* ref = buscar(palabra);
    if (!ref) return "";
    std::vector<const Caja*> fila;
    for (const Caja& c : cajas)
      if (std::abs(c.y + c.alto / 2 - (ref->y + ref->alto / 2)) < 1) fila.push_back(&c);
    std::sort(fila.begin(), fila.end(), [](const Caja* a, const Caja* b) { return a->x < b->x; });
    std::string unido;
    for (const Caja* c : fila) unido += (unido.empty() ? "" : " ") + c->texto;
    return unido;
  }
};

struct FuenteLeida {
  std::string nombre;
  bool incrustada = false;
};

struct PdfLeido {
  bool abierto = false;
  std::vector<PaginaLeida> paginas;
  std::vector<FuenteLeida> fuentes;
};

inline std::string utf8(const poppler::ustring& u) {
  const auto bytes = u.to_utf8();
  return std::string(bytes.begin(), bytes.end());
}

inline PaginaLeida leer_pagina(const poppler::page& p) {
  PaginaLeida leida;
  const poppler::rectf r = p.page_rect();
  leida.ancho = r.width();
  leida.alto = r.height();
  leida.horizontal = leida.ancho > leida.alto;
  leida.texto = utf8(p.text());
  for (const auto& caja : p.text_list(poppler::page::text_list_include_font)) {
    const poppler::rectf b = caja.bbox();
    leida.cajas.push_back(
        {utf8(caja.text()), b.x(), b.y(), b.width(), b.height(), caja.has_font_info() ? caja.get_font_name() : ""});
  }
  return leida;
}

inline PdfLeido leer_pdf(const fs::path& ruta) {
  PdfLeido leido;
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(ruta.string()));
  if (!doc) return leido;
  leido.abierto = true;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> p(doc->create_page(i));
    leido.paginas.push_back(leer_pagina(*p));
  }
  for (const auto& f : doc->fonts()) leido.fuentes.push_back({f.name(), f.is_embedded()});
  return leido;
}

// Una página tal como poppler la dibuja, a PIXELES_POR_PUNTO píxeles por punto, para
// medir lo dibujado (rayas, márgenes) y no solo los textos. Las medidas van en
// puntos desde el borde superior, como las cajas de texto.
struct PaginaDibujada {
  static constexpr double PIXELES_POR_PUNTO = 4;
  int ancho = 0, alto = 0;  // en píxeles
  std::vector<unsigned char> grises;  // 0 negro a 255 blanco, fila por fila desde arriba

  // Gris del píxel que cubre el punto (x, y).
  int gris(double x, double y) const {
    return grises[static_cast<std::size_t>(y * PIXELES_POR_PUNTO) * ancho +
                  static_cast<std::size_t>(x * PIXELES_POR_PUNTO)];
  }
  bool hay_tinta(int x, int y) const { return grises[static_cast<std::size_t>(y) * ancho + x] < 250; }
  bool fila_con_tinta(int y, int x0 = 0, int x1 = -1) const {
    if (x1 < 0) x1 = ancho;
    for (int x = std::max(0, x0); x < std::min(x1, ancho); ++x)
      if (hay_tinta(x, y)) return true;
    return false;
  }
  // Puntos libres de tinta entre lo más bajo que se dibujó y el borde inferior.
  double margen_inferior() const {
    for (int y = alto - 1; y >= 0; --y)
      if (fila_con_tinta(y)) return (alto - 1 - y) / PIXELES_POR_PUNTO;
    return alto / PIXELES_POR_PUNTO;
  }
  // Primera fila con tinta desde `desde` (en puntos) hacia abajo, entre x0 y x1 (en puntos); -1 si no hay.
  double primera_tinta_desde(double desde, double x0 = 0, double x1 = 1e9) const {
    for (int y = static_cast<int>(desde * PIXELES_POR_PUNTO); y < alto; ++y)
      if (y >= 0 &&
          fila_con_tinta(y, static_cast<int>(x0 * PIXELES_POR_PUNTO), static_cast<int>(x1 * PIXELES_POR_PUNTO)))
        return y / PIXELES_POR_PUNTO;
    return -1;
  }
  // El tramo horizontal de tinta seguida más largo entre las alturas y0 e y1 (en
  // puntos): su largo y su centro en x, en puntos.
  std::pair<double, double> raya_mas_larga(double y0, double y1) const {
    int mejor = 0, centro = 0;
    for (int y = std::max(0, static_cast<int>(y0 * PIXELES_POR_PUNTO));
         y < std::min(alto, static_cast<int>(y1 * PIXELES_POR_PUNTO)); ++y)
      for (int x = 0, inicio = 0; x <= ancho; ++x) {
        if (x < ancho && hay_tinta(x, y)) continue;
        if (x - inicio > mejor) mejor = x - inicio, centro = (inicio + x) / 2;
        inicio = x + 1;
      }
    return {mejor / PIXELES_POR_PUNTO, centro / PIXELES_POR_PUNTO};
  }
};

inline std::vector<PaginaDibujada> dibujar_pdf(const fs::path& ruta) {
  std::vector<PaginaDibujada> paginas;
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(ruta.string()));
  if (!doc) return paginas;
  poppler::page_renderer r;
  r.set_image_format(poppler::image::format_gray8);
  const double ppp = 72 * PaginaDibujada::PIXELES_POR_PUNTO;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> p(doc->create_page(i));
    const poppler::image img = r.render_page(p.get(), ppp, ppp);
    PaginaDibujada d;
    d.ancho = img.width();
    d.alto = img.height();
    d.grises.resize(static_cast<std::size_t>(d.ancho) * d.alto);
    for (int y = 0; y < d.alto; ++y) {
      const char* fila = img.const_data() + static_cast<std::size_t>(y) * img.bytes_per_row();
      std::copy(fila, fila + d.ancho, d.grises.begin() + static_cast<std::ptrdiff_t>(y) * d.ancho);
    }
    paginas.push_back(std::move(d));
  }
  return paginas;
}

using clientes::prueba::escribir_archivo;
using clientes::prueba::leer_archivo;

// Carpeta única por prueba (la de las pruebas de clientes, que además apunta
// APPDATA a ella) y cuántas entradas quedaron dentro.
class CarpetaPdf : public clientes::prueba::CarpetaPrueba {
 protected:
  std::size_t archivos_en_carpeta() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(raiz_), fs::directory_iterator()));
  }
};

}  // namespace kestrova::pdf::prueba
