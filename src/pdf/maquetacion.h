#pragma once
// Maquetación de un documento PDF sobre libharu: un flujo de párrafos, huecos,
// tablas y saltos de plantilla que se reparte en páginas de arriba abajo.
//
// Cada plantilla fija el tamaño de la página, sus márgenes y un marco (la página
// menos los márgenes y un relleno interior) donde cae el contenido; su gancho se
// corre al empezar cada página suya. Las tablas tienen anchos fijos, se centran en
// el marco, repiten sus filas de encabezado en cada página y nunca parten una fila.
// Los textos entran en UTF-8 y se dibujan en Helvetica / Helvetica-Bold (WinAnsi):
// lo que esas fuentes no pueden mostrar sale como "?".
//
// maquetar_y_guardar() arma todo el documento en memoria y solo al final lo escribe,
// de forma atómica: si la maquetación falla (una fila más alta que una página) o
// la escritura falla, devuelve {false, texto} y el archivo que hubiera en el
// destino queda intacto.

#include <hpdf.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "comun/resultado.h"
#include "pdf/documento_hpdf.h"

namespace kestrova::pdf {

// Tamaño oficio (8.5 × 14 pulgadas) en puntos.
inline constexpr double OFICIO_CORTO = 612;
inline constexpr double OFICIO_LARGO = 1008;

enum class Alineacion : unsigned char { izquierda, centro, derecha };

struct Color {
  double r = 0, g = 0, b = 0;
};
// Color de un valor hexadecimal 0xRRGGBB.
constexpr Color color_hex(std::uint32_t rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

// La página que se está dibujando, tal como la ve el gancho de su plantilla.
struct PaginaEnCurso {
  DocumentoHpdf& doc;
  HPDF_Page pagina;
  int numero;  // desde 1, sobre todo el documento
  double ancho;
  double alto;
};

struct Plantilla {
  std::string nombre;
  double ancho = 0;
  double alto = 0;
  double margen_izquierdo = 0, margen_derecho = 0, margen_superior = 0, margen_inferior = 0;
  double relleno_marco = 6;
  std::function<void(PaginaEnCurso&)> al_empezar_pagina;  // puede estar vacío
};

struct EstiloParrafo {
  Fuente fuente = Fuente::normal;
  double tamano = 10;
  double interlinea = 12;
  Alineacion alineacion = Alineacion::izquierda;
  double sangria_izquierda = 0;
  double sangria_derecha = 0;
  double espacio_despues = 0;
};

// Un trozo de un párrafo; en negrita usa Helvetica-Bold al tamaño del párrafo.
struct Tramo {
  std::string texto;  // UTF-8
  bool negrita = false;
};

// Raya negra sobre un párrafo (la línea donde se firma): de `largo` puntos,
// centrada entre las sangrías del párrafo, `separacion` puntos sobre su primer
// renglón. La raya y el primer renglón van siempre en la misma página.
struct Raya {
  double largo = 0;
  double grosor = 0.7;
  double separacion = 3;
};

// Párrafo que se envuelve al ancho del marco menos sus sangrías; un párrafo más
// largo que lo que queda de página sigue, renglón a renglón, en la siguiente.
struct Parrafo {
  EstiloParrafo estilo;
  std::vector<Tramo> tramos;
  std::optional<Raya> raya_encima{};
};

// Espacio vertical. Si no cabe en lo que queda de página, la termina y no pasa a
// la siguiente.
struct Hueco {
  double alto = 0;
};

// Termina la página y sigue en una nueva con la plantilla indicada (por posición).
struct SaltoPlantilla {
  std::size_t plantilla = 0;
};

// Qué se hace con el texto de una celda que no cabe en ella.
enum class Desborde : unsigned char {
  // Se dibuja tal cual: lo que no cabe a lo ancho se sale de la celda.
  dibujar,
  // Se corta a lo que cabe y termina en "…": a lo ancho, cada renglón de una celda
  // que no se envuelve; a lo alto, los renglones que harían la fila más alta que
  // una página bajo el encabezado repetido (solo en filas del cuerpo).
  recortar,
  // Para lo que no se puede mostrar a medias (importes): un renglón más ancho que
  // la celda se dibuja en una letra más pequeña, hasta EstiloCelda::tamano_minimo,
  // y si ni así cabe la maquetación falla con el texto de Tabla::describir_desborde.
  fallar,
};

// Cómo se dibuja una celda. Con `envolver` el texto es un párrafo que se parte al
// ancho de la celda menos sus rellenos; sin él solo un salto de línea empieza un
// renglón nuevo. El contenido va siempre centrado en vertical.
struct EstiloCelda {
  Fuente fuente = Fuente::normal;
  double tamano = 8;
  double interlinea = 12;
  Alineacion alineacion = Alineacion::centro;
  bool envolver = false;
  double relleno_izquierdo = 0, relleno_derecho = 0, relleno_superior = 0, relleno_inferior = 0;
  std::optional<Color> fondo;
  Desborde desborde = Desborde::dibujar;
  double tamano_minimo = 0;  // con Desborde::fallar; 0: no se achica
};

struct Celda {
  std::string texto;  // UTF-8
  std::uint16_t estilo = 0;  // posición en Tabla::estilos
};

// Celda que abarca de (columna_inicial, fila_inicial) a (columna_final, fila_final),
// ambos incluidos. Las celdas cubiertas no se dibujan ni llevan rejilla por dentro.
struct Abarque {
  int columna_inicial = 0, fila_inicial = 0, columna_final = 0, fila_final = 0;
};

struct Tabla {
  std::vector<double> anchos;  // uno por columna, en puntos
  std::vector<EstiloCelda> estilos;
  std::vector<std::vector<Celda>> filas;  // cada fila con una celda por columna
  std::vector<Abarque> abarques;  // no pueden cruzar el fin del encabezado
  int filas_encabezado = 0;  // se repiten arriba en cada página
  double grosor_rejilla = 0.7;  // negra, alrededor de cada celda
  // Texto del fallo cuando la celda (fila, columna), contadas desde 0 y con estilo
  // Desborde::fallar, no cabe; si está vacío, un texto que nombra fila y columna.
  std::function<std::string(std::size_t fila, std::size_t columna)> describir_desborde;
};

using Elemento = std::variant<Parrafo, Hueco, Tabla, SaltoPlantilla>;

// Reparte `flujo` en páginas, empezando con plantillas[0], y escribe el PDF en
// `destino`. Devuelve {true, ""} o {false, el texto del fallo}.
comun::Resultado maquetar_y_guardar(std::span<const Plantilla> plantillas, std::span<const Elemento> flujo,
                                    const std::filesystem::path& destino);

}  // namespace kestrova::pdf
