#pragma once
// Texto para las fuentes estándar del PDF: conversión de UTF-8 a Windows-1252
// (lo que la fuente no puede mostrar sale como "?"), medida con las métricas
// reales y partición en renglones que nunca pasan del ancho dado.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/documento_hpdf.h"

namespace kestrova::pdf {

// UTF-8 a Windows-1252. Un carácter sin byte en Windows-1252 y los caracteres de
// control se vuelven "?"; el tabulador y el retorno de carro, un blanco. El salto
// de línea se conserva (en las celdas simples empieza un renglón nuevo), salvo con
// `salto_como_blanco`, para los textos que se envuelven.
std::string a_winansi(std::string_view utf8, bool salto_como_blanco = false);

// Un renglón: los bytes [inicio, fin) del texto (sin blancos al final) y su ancho.
struct Renglon {
  std::uint32_t inicio = 0;
  std::uint32_t fin = 0;
  float ancho = 0;
};

// Fuente de cada byte de un texto: todo en `base`, o por byte cuando `por_byte`
// no está vacío (una etiqueta en negrita dentro de la línea).
struct FuentesTexto {
  Fuente base = Fuente::normal;
  const std::vector<Fuente>* por_byte = nullptr;
  Fuente en(std::size_t i) const { return por_byte ? (*por_byte)[i] : base; }
};

// Parte `texto` en renglones de ancho a lo más `ancho_max` y los añade a `salida`;
// devuelve cuántos añadió. Corta en un blanco cuando puede y dentro de una palabra
// cuando debe. Los blancos donde se corta no se dibujan. Un texto vacío o de solo
// blancos no da renglones.
std::size_t partir_renglones(std::string_view texto, FuentesTexto fuentes, double tamano, double ancho_max,
                             const Metricas& metricas, std::vector<Renglon>& salida);

// Renglones de un texto que no se envuelve (solo un salto de línea empieza uno
// nuevo), añadidos a `salida`; devuelve cuántos. Siempre al menos uno.
std::size_t renglones_simples(std::string_view texto, Fuente fuente, double tamano, const Metricas& metricas,
                              std::vector<Renglon>& salida);

// Dibuja el renglón `r` de `texto` con su línea base empezando en (x, y),
// cambiando de fuente donde cambia la fuente de los bytes.
void dibujar_renglon(Lapiz& lapiz, std::string_view texto, const Renglon& r, FuentesTexto fuentes, double tamano,
                     double x, double y, const Metricas& metricas);

}  // namespace kestrova::pdf
