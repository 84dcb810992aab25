#include "pdf/texto_pdf.h"

#include <algorithm>

#include "comun/codificaciones.h"

namespace kestrova::pdf {

namespace {

bool es_blanco(char c) { return c == ' '; }

}  // namespace

std::string a_winansi(std::string_view utf8, bool salto_como_blanco) {
  // La mayoría de las celdas (fechas, números, importes) son ASCII, que vale igual
  // en Windows-1252: se evita la decodificación completa.
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string bytes = ascii ? std::string(utf8) : comun::utf8_a_cp1252_con_sustitucion(utf8);
  for (char& c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\t' || c == '\r' || (c == '\n' && salto_como_blanco)) c = ' ';
    else if ((b < 0x20 && c != '\n') || b == 0x7F) c = '?';
  }
  return bytes;
}

std::size_t partir_renglones(std::string_view t, FuentesTexto fuentes, double tamano, double ancho_max,
                             const Metricas& metricas, std::vector<Renglon>& salida) {
  // Se suma en milésimas de em y se escala una vez por renglón.
  const double limite = ancho_max * 1000.0 / tamano + 1e-9;
  const double escala = tamano / 1000.0;
  const auto n = static_cast<std::uint32_t>(t.size());
  std::size_t cuantos = 0;
  std::uint32_t i = 0;
  while (true) {
    while (i < n && es_blanco(t[i])) ++i;  // los blancos donde se cortó no empiezan renglón
    if (i >= n) break;
    const std::uint32_t inicio = i;
    double ancho = 0;  // de inicio a i
    std::uint32_t fin_palabra = inicio;  // fin del último carácter no blanco
    double ancho_palabra = 0;  // ancho hasta fin_palabra
    std::uint32_t corte = inicio;  // fin del renglón si se corta en un blanco
    double ancho_corte = 0;
    for (; i < n; ++i) {
      const char c = t[i];
      if (es_blanco(c)) {
        if (corte != fin_palabra) {
          corte = fin_palabra;
          ancho_corte = ancho_palabra;
        }
        ancho += metricas.ancho_byte(fuentes.en(i), ' ');
        continue;
      }
      const double w = metricas.ancho_byte(fuentes.en(i), static_cast<unsigned char>(c));
      if (ancho + w > limite && i > inicio) break;
      ancho += w;
      fin_palabra = i + 1;
      ancho_palabra = ancho;
    }
    Renglon r{inicio, fin_palabra, static_cast<float>(ancho_palabra * escala)};
    if (i < n && corte > inicio) {  // se corta en el último blanco que cupo
      r.fin = corte;
      r.ancho = static_cast<float>(ancho_corte * escala);
      i = corte;
    }  // si no, o se acabó el texto o la palabra no cabe sola y se corta dentro de ella
    salida.push_back(r);
    ++cuantos;
  }
  return cuantos;
}

std::size_t renglones_simples(std::string_view t, Fuente fuente, double tamano, const Metricas& metricas,
                              std::vector<Renglon>& salida) {
  std::size_t cuantos = 0;
  std::uint32_t inicio = 0;
  const auto n = static_cast<std::uint32_t>(t.size());
  while (true) {
    std::uint32_t fin = inicio;
    while (fin < n && t[fin] != '\n') ++fin;
    Renglon r{inicio, fin, 0};
    while (r.fin > r.inicio && t[r.fin - 1] == ' ') --r.fin;
    r.ancho = static_cast<float>(metricas.ancho(fuente, t.substr(r.inicio, r.fin - r.inicio), tamano));
    salida.push_back(r);
    ++cuantos;
    if (fin >= n) break;
    inicio = fin + 1;
  }
  return cuantos;
}

void dibujar_renglon(Lapiz& lapiz, std::string_view texto, const Renglon& r, FuentesTexto fuentes, double tamano,
                     double x, double y, const Metricas& metricas) {
  std::uint32_t i = r.inicio;
  while (i < r.fin) {
    const Fuente f = fuentes.en(i);
    std::uint32_t j = i + 1;
    while (j < r.fin && fuentes.en(j) == f) ++j;
    const std::string_view tramo = texto.substr(i, j - i);
    lapiz.escribir(x, y, f, tamano, tramo);
    x += metricas.ancho(f, tramo, tamano);
    i = j;
  }
}

}  // namespace kestrova::pdf
