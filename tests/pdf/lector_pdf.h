#pragma once
// Ayudas de las pruebas de pdf: una carpeta temporal propia por prueba y la
// lectura de un PDF con poppler (un lector independiente del nuestro) a
// estructuras simples: páginas con su tamaño y las cajas de texto que poppler ve.

#include <gtest/gtest.h>
#include <poppler/cpp/poppler-document.h>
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
