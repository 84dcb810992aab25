#pragma once
// Documento de libharu en memoria, con su manejador de errores: toda llamada que
// falla se convierte en std::runtime_error (nunca en un cierre del programa).
// Las fuentes son Helvetica y Helvetica-Bold sin incrustar, con WinAnsiEncoding;
// los textos que se les pasan ya deben estar en Windows-1252 (ver texto_pdf.h).
// Nada se escribe en disco hasta guardar(), que reemplaza el destino de forma atómica.

#include <hpdf.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova::pdf {

enum class Fuente : unsigned char { normal = 0, negrita = 1 };

// Métricas reales de las dos fuentes, leídas de libharu una sola vez:
// ancho de cada byte Windows-1252 en milésimas de em, ascendente y descendente.
struct Metricas {
  std::array<std::array<float, 256>, 2> anchos{};
  std::array<float, 2> ascendente{};
  std::array<float, 2> descendente{};  // negativo

  float ancho_byte(Fuente f, unsigned char b) const { return anchos[static_cast<int>(f)][b]; }
  // Ancho en puntos de `bytes` en la fuente y el tamaño dados.
  double ancho(Fuente f, std::string_view bytes, double tamano) const;
  // Línea base de un renglón de alto `interlinea` cuya parte superior está en
  // `arriba`: el cuerpo de la letra queda centrado en el renglón.
  double linea_base(Fuente f, double arriba, double interlinea, double tamano) const;
};

// Último error que informó libharu por su manejador.
struct ErrorHpdf {
  HPDF_STATUS codigo = HPDF_OK;
  HPDF_STATUS detalle = HPDF_OK;
};

class DocumentoHpdf {
 public:
  DocumentoHpdf();  // lanza si libharu no puede crear el documento
  ~DocumentoHpdf();
  DocumentoHpdf(const DocumentoHpdf&) = delete;
  DocumentoHpdf& operator=(const DocumentoHpdf&) = delete;

  HPDF_Doc doc() const { return doc_; }
  HPDF_Font fuente(Fuente f) const { return fuentes_[static_cast<int>(f)]; }
  const Metricas& metricas() const { return metricas_; }

  // Añade una página del tamaño dado (en puntos) al final del documento.
  HPDF_Page nueva_pagina(double ancho, double alto);

  // Lanza std::runtime_error si `estado` no es HPDF_OK; `que` nombra la operación.
  void comprobar(HPDF_STATUS estado, const char* que) const;

  // Olvida el error pendiente para poder seguir dibujando (fallos que se ignoran).
  void olvidar_error();

  // Escribe el documento completo en `destino` a través de un temporal en la
  // misma carpeta; si algo falla, lanza y el archivo anterior queda intacto.
  void guardar(const std::filesystem::path& destino);

 private:
  ErrorHpdf error_;
  HPDF_Doc doc_ = nullptr;
  std::array<HPDF_Font, 2> fuentes_{};
  Metricas metricas_;
};

// Escribe textos en una página dentro de un objeto de texto, sin repetir el cambio
// de fuente cuando no hace falta. Hay que llamar a terminar() antes de dibujar
// rectángulos o líneas en la misma página.
class Lapiz {
 public:
  Lapiz(DocumentoHpdf& doc, HPDF_Page pagina) : doc_(doc), pagina_(pagina) {}
  // `bytes` en Windows-1252, sin bytes nulos; (x, y) es el inicio de la línea base.
  void escribir(double x, double y, Fuente fuente, double tamano, std::string_view bytes);
  void terminar();

 private:
  DocumentoHpdf& doc_;
  HPDF_Page pagina_;
  bool en_texto_ = false;
  Fuente fuente_ = Fuente::normal;
  double tamano_ = -1;
  std::string copia_;  // libharu quiere textos terminados en nulo
};

}  // namespace kestrova::pdf
