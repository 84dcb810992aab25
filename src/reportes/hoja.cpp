/*
 * Builds and reads the in-memory sheet that is later written out: stored rows live in a vector,
 * while at most one block of generated rows exists only as a count, shared column styles and
 * callbacks. Row and column numbers start at 1, and cell access goes through one translation from
 * sheet row to vector index that skips the block. Setters create cells on demand and clean text
 * and numbers before storing them. Traversal then visits stored and generated rows in sheet order,
 * filling the latter one at a time.
 */
#include "reportes/hoja.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "comun/texto.h"
#include "comun/valor.h"

namespace kestrova::reportes {

// Each enum gets two bits, so its values must stay within 0 to 3; a larger one would spill into
// its neighbour. The format cache compares only this key, so two styles sharing it would share a
// format. With negrita, tamano 14 and all else zero, the key is 1 + 14 * 65536 = 917505.
std::uint32_t Estilo::clave() const {
  auto b = [](bool x) { return static_cast<std::uint32_t>(x ? 1 : 0); };
  auto e = [](auto x) { return static_cast<std::uint32_t>(x); };
  return b(negrita) | b(rojo) << 1 | b(ajustar_texto) << 2 | b(formato_monto) << 3 | e(horizontal) << 4 |
         e(vertical) << 6 | e(arriba) << 8 | e(abajo) << 10 | e(izquierda) << 12 | e(derecha) << 14 | e(tamano) << 16;
}

namespace {

std::string cortar_al_limite(std::string_view texto) {
  // Camino rápido: n bytes nunca son más de n unidades UTF-16.
  if (texto.size() <= MAX_CARACTERES_CELDA) return std::string(texto);
  std::size_t unidades = 0, i = 0;
  while (i < texto.size()) {
    unsigned char c = static_cast<unsigned char>(texto[i]);
    std::size_t largo = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    std::size_t utf16 = largo == 4 ? 2 : 1;  // fuera del plano básico: un par sustituto
    // Stops before a character that doesn't fit whole: with one unit left, a four-byte character
    // needs two and is dropped rather than split.
    if (unidades + utf16 > MAX_CARACTERES_CELDA || i + largo > texto.size()) break;
    unidades += utf16;
    i += largo;
  }
  return std::string(texto.substr(0, i));
}

}  // namespace

std::string texto_para_celda(std::string_view texto) {
  if (comun::es_utf8_valido(texto)) return cortar_al_limite(texto);
  // Invalid bytes are re-encoded before the cut, which takes character lengths from the lead
  // bytes.
  return cortar_al_limite(comun::a_utf8(comun::a_utf32(texto)));
}

namespace {

// Posición de `fila` (desde 1) en hoja.filas: las filas generadas no ocupan
// lugar. Nada si la fila es una de ellas (o no es una fila).
std::optional<std::size_t> posicion_fila(const Hoja& hoja, int fila) {
  // With primera 5 and cuantas 3, row 4 gives index 3, rows 5 to 7 give nothing, and row 8 gives 7
  // - 3 = 4.
  if (fila < 1) return std::nullopt;
  const FilasGeneradas& g = hoja.generadas;
  const auto f = static_cast<std::size_t>(fila - 1);
  if (g.cuantas == 0 || fila < g.primera) return f;
  const std::size_t despues = static_cast<std::size_t>(g.primera) + g.cuantas;
  if (static_cast<std::size_t>(fila) < despues) return std::nullopt;
  return f - g.cuantas;
}

}  // namespace

void poner_filas_generadas(Hoja& hoja, FilasGeneradas generadas) {
  if (hoja.generadas.cuantas > 0 || generadas.primera < 1 ||
      hoja.filas.size() >= static_cast<std::size_t>(generadas.primera))
    throw std::logic_error("el bloque de filas generadas debe ir debajo de las filas del modelo");
  // Pads with empty rows so that index primera - 1 is the first row below the block;
  // recorrer_filas relies on this when it reads the rows above.
  hoja.filas.resize(static_cast<std::size_t>(generadas.primera - 1));
  hoja.generadas = std::move(generadas);
}

std::size_t numero_filas(const Hoja& hoja) { return hoja.filas.size() + hoja.generadas.cuantas; }

// Also true for a row below 1, which has no position either.
bool es_fila_generada(const Hoja& hoja, int fila) { return !posicion_fila(hoja, fila); }

void recorrer_filas(const Hoja& hoja, const std::function<void(int, const std::vector<Celda>&)>& visitar) {
  const FilasGeneradas& g = hoja.generadas;
  const std::size_t antes = g.cuantas > 0 ? static_cast<std::size_t>(g.primera - 1) : hoja.filas.size();
  for (std::size_t f = 0; f < antes; ++f) visitar(static_cast<int>(f) + 1, hoja.filas[f]);
  // One buffer serves all generated rows, so a visitor must not keep references to it. Styles are
  // reset for each row but contents are not: whatever llenar leaves untouched still holds the
  // previous row's value.
  std::vector<Celda> celdas;
  for (std::size_t i = 0; i < g.cuantas; ++i) {
    if (celdas.size() < g.estilos.size()) celdas.resize(g.estilos.size());
    for (std::size_t c = 0; c < celdas.size(); ++c) celdas[c].estilo = c < g.estilos.size() ? g.estilos[c] : Estilo{};
    g.llenar(i, celdas);
    visitar(g.primera + static_cast<int>(i), celdas);
  }
  for (std::size_t f = antes; f < hoja.filas.size(); ++f) visitar(static_cast<int>(f + g.cuantas) + 1, hoja.filas[f]);
}

// Generated rows share one style per column, so the requested rows must cover the whole block or
// miss it entirely, which gives an empty list. The pointers go into g.estilos and stop being valid
// if a later call for a wider range resizes it.
std::vector<Estilo*> estilos_generadas(Hoja& hoja, int fila1, int fila2, int col1, int col2) {
  FilasGeneradas& g = hoja.generadas;
  const int ultima = g.primera + static_cast<int>(g.cuantas) - 1;
  if (g.cuantas == 0 || fila2 < g.primera || fila1 > ultima) return {};
  if (fila1 > g.primera || fila2 < ultima)
    throw std::logic_error("solo se da estilo a las filas generadas todas a la vez");
  if (g.estilos.size() < static_cast<std::size_t>(col2)) g.estilos.resize(static_cast<std::size_t>(col2));
  std::vector<Estilo*> estilos;
  for (int c = col1; c <= col2; ++c) estilos.push_back(&g.estilos[static_cast<std::size_t>(c - 1)]);
  return estilos;
}

// Creates the row and cell if missing, so col must be at least 1. The reference lasts only until
// hoja.filas or that row grows.
Celda& celda(Hoja& hoja, int fila, int col) {
  const std::optional<std::size_t> p = posicion_fila(hoja, fila);
  if (!p) throw std::logic_error("la fila " + std::to_string(fila) + " es generada: no está en el modelo");
  const std::size_t f = *p, c = static_cast<std::size_t>(col - 1);
  if (hoja.filas.size() <= f) hoja.filas.resize(f + 1);
  std::vector<Celda>& celdas = hoja.filas[f];
  // Las filas se llenan columna por columna: se reserva de una vez para no
  // reubicarlas en cada celda nueva.
  if (celdas.capacity() <= c) celdas.reserve(std::max<std::size_t>(c + 1, 16));
  if (celdas.size() <= c) celdas.resize(c + 1);
  return celdas[c];
}

// Never creates anything: a generated row, or a cell not yet stored, gives null.
const Celda* ver_celda(const Hoja& hoja, int fila, int col) {
  if (fila < 1 || col < 1) return nullptr;
  const std::optional<std::size_t> f = posicion_fila(hoja, fila);
  const auto c = static_cast<std::size_t>(col - 1);
  if (!f || *f >= hoja.filas.size() || c >= hoja.filas[*f].size()) return nullptr;
  return &hoja.filas[*f][c];
}

void poner_texto(Contenido& contenido, std::string_view texto) {
  if (texto.empty()) {
    contenido = std::monostate{};
  } else if (std::string* actual = std::get_if<std::string>(&contenido);
             actual && texto.size() <= MAX_CARACTERES_CELDA && comun::es_utf8_valido(texto)) {
    // Reuses the string's existing buffer; the conditions guarantee that texto_para_celda would
    // have returned the text unchanged.
    actual->assign(texto);
  } else {
    contenido = texto_para_celda(texto);
  }
}

void poner_texto(Hoja& hoja, int fila, int col, std::string_view texto) {
  poner_texto(celda(hoja, fila, col).contenido, texto);
}

Contenido contenido_numero(double numero) {
  // NaN and infinities become text, since a numeric cell can't represent them; poner_suma then
  // passes over them.
  if (std::isfinite(numero)) return numero;
  return comun::como_texto(comun::Valor(numero));
}

void poner_numero(Hoja& hoja, int fila, int col, double numero) {
  celda(hoja, fila, col).contenido = contenido_numero(numero);
}

// Stores the formula together with its computed result, so the total is known without
// recalculating. The destination row can't be a generated one, because celda throws.
void poner_suma(Hoja& hoja, int fila, int col, int fila_desde, int fila_hasta, std::string_view nombre) {
  double suma = 0.0;
  const FilasGeneradas& g = hoja.generadas;
  for (int f = fila_desde; f <= fila_hasta; ++f) {
    if (es_fila_generada(hoja, f)) {
      // Las generadas de una vez: desde f hasta el final del bloque o del rango.
      const int ultima = std::min(fila_hasta, g.primera + static_cast<int>(g.cuantas) - 1);
      // Both indices are relative to the block and inclusive. With a block in rows 5 to 7 and a
      // range of 3 to 10, this asks for 0 to 2, then f jumps to 7 and the loop goes on at 8.
      suma += g.sumar(col, static_cast<std::size_t>(f - g.primera), static_cast<std::size_t>(ultima - g.primera));
      f = ultima;
    } else if (const Celda* c = ver_celda(hoja, f, col)) {
      if (const double* x = std::get_if<double>(&c->contenido)) suma += *x;
    }
  }
  std::string letra = letra_columna(col);
  // Finite amounts can still overflow to infinity when added, so the check is on the total.
  if (!std::isfinite(suma)) {
    const std::string columna = nombre.empty() ? "la columna " + letra : "«" + std::string(nombre) + "»";
    throw std::runtime_error("La suma de " + columna +
                             " pasa del mayor número que se puede representar; no se generó el libro.");
  }
  celda(hoja, fila, col).contenido =
      Formula{"=SUM(" + letra + std::to_string(fila_desde) + ":" + letra + std::to_string(fila_hasta) + ")", suma};
}

void combinar(Hoja& hoja, int fila1, int col1, int fila2, int col2) {
  hoja.combinados.push_back({fila1, col1, fila2, col2});
  celda(hoja, fila2, col2);  // el rango entero existe en el modelo
}

void poner_ancho(Hoja& hoja, int col1, int col2, double ancho) { hoja.anchos.push_back({col1, col2, ancho}); }

void borde(Hoja& hoja, int r1, int c1, int r2, int c2, bool medio) {
  Borde arriba_abajo = medio ? Borde::medio : Borde::fino;
  // Sets all four sides of each style, not just the outline of the range; medio thickens only top
  // and bottom.
  estilizar(hoja, r1, c1, r2, c2, [&](Estilo& e) {
    e.izquierda = e.derecha = Borde::fino;
    e.arriba = e.abajo = arriba_abajo;
  });
}

std::string letra_columna(int col) {
  std::string letras;
  // Letters have no zero digit, hence the n - 1 at each step: 28 gives B, then 27 / 26 = 1 gives A
  // in front, so AB. A col below 1 gives an empty string.
  for (int n = col; n > 0; n = (n - 1) / 26) letras.insert(letras.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letras;
}

}  // namespace kestrova::reportes
