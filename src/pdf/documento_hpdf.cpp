#include "pdf/documento_hpdf.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "comun/archivo_atomico.h"

namespace kestrova::pdf {

namespace {

// libharu llama a este manejador en cada error. No lanzamos desde aquí: una
// excepción no debe atravesar el código C de la biblioteca. Se anota el error y
// quien hizo la llamada lo convierte en excepción al ver el estado devuelto.
void HPDF_STDCALL anotar_error(HPDF_STATUS codigo, HPDF_STATUS detalle, void* datos) {
  auto* error = static_cast<ErrorHpdf*>(datos);
  error->codigo = codigo;
  error->detalle = detalle;
}

std::string texto_error(const char* que, const ErrorHpdf& error) {
  char codigo[16];
  std::snprintf(codigo, sizeof codigo, "0x%04X", static_cast<unsigned>(error.codigo));
  return std::string("Error de la biblioteca PDF al ") + que + " (código " + codigo + ", detalle " +
         std::to_string(error.detalle) + ").";
}

Metricas leer_metricas(const std::array<HPDF_Font, 2>& fuentes) {
  Metricas m;
  for (int f = 0; f < 2; ++f) {
    for (int b = 1; b < 256; ++b) {
      const auto byte = static_cast<HPDF_BYTE>(b);
      m.anchos[f][b] = HPDF_Font_TextWidth(fuentes[f], &byte, 1).width;
    }
    m.ascendente[f] = static_cast<float>(HPDF_Font_GetAscent(fuentes[f]));
    m.descendente[f] = static_cast<float>(HPDF_Font_GetDescent(fuentes[f]));
  }
  return m;
}

}  // namespace

double Metricas::ancho(Fuente f, std::string_view bytes, double tamano) const {
  const auto& tabla = anchos[static_cast<int>(f)];
  double suma = 0;
  for (char c : bytes) suma += tabla[static_cast<unsigned char>(c)];
  return suma * tamano / 1000.0;
}

double Metricas::linea_base(Fuente f, double arriba, double interlinea, double tamano) const {
  const int i = static_cast<int>(f);
  const double asc = ascendente[i] * tamano / 1000.0;
  const double cuerpo = (ascendente[i] - descendente[i]) * tamano / 1000.0;
  return arriba - (interlinea - cuerpo) / 2.0 - asc;
}

DocumentoHpdf::DocumentoHpdf() {
  doc_ = HPDF_New(anotar_error, &error_);
  if (doc_ == nullptr) throw std::runtime_error("No se pudo crear el documento PDF.");
  // A partir de aquí el destructor no corre si lanzamos: liberamos a mano.
  try {
    comprobar(HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL), "configurar la compresión");
    fuentes_[0] = HPDF_GetFont(doc_, "Helvetica", "WinAnsiEncoding");
    fuentes_[1] = HPDF_GetFont(doc_, "Helvetica-Bold", "WinAnsiEncoding");
    if (fuentes_[0] == nullptr || fuentes_[1] == nullptr) {
      comprobar(HPDF_GetError(doc_), "cargar las fuentes");
      throw std::runtime_error("No se pudieron cargar las fuentes del PDF.");
    }
    metricas_ = leer_metricas(fuentes_);
  } catch (...) {
    HPDF_Free(doc_);
    throw;
  }
}

DocumentoHpdf::~DocumentoHpdf() { HPDF_Free(doc_); }

HPDF_Page DocumentoHpdf::nueva_pagina(double ancho, double alto) {
  HPDF_Page pagina = HPDF_AddPage(doc_);
  if (pagina == nullptr) {
    comprobar(HPDF_GetError(doc_), "añadir una página");
    throw std::runtime_error("No se pudo añadir una página al PDF.");
  }
  comprobar(HPDF_Page_SetWidth(pagina, static_cast<HPDF_REAL>(ancho)), "fijar el ancho de la página");
  comprobar(HPDF_Page_SetHeight(pagina, static_cast<HPDF_REAL>(alto)), "fijar el alto de la página");
  return pagina;
}

void DocumentoHpdf::comprobar(HPDF_STATUS estado, const char* que) const {
  if (estado == HPDF_OK) return;
  ErrorHpdf error = error_;
  if (error.codigo == HPDF_OK) error.codigo = estado;
  throw std::runtime_error(texto_error(que, error));
}

void DocumentoHpdf::olvidar_error() {
  HPDF_ResetError(doc_);
  error_ = {};
}

void DocumentoHpdf::guardar(const std::filesystem::path& destino) {
  comun::reemplazar_atomicamente(destino, [this, &destino](const std::filesystem::path& temporal) {
    errno = 0;
    const HPDF_STATUS estado = HPDF_SaveToFile(doc_, temporal.c_str());
    const int causa = errno;
    // En los fallos de archivo libharu no guarda el errno (su "detalle" es el
    // indicador de ferror, o el código del fallo de archivo cuando este ocurre al
    // escribir un flujo comprimido): se toma el errno que dejó la escritura fallida,
    // para decir la causa (disco lleno, archivo demasiado grande...) y el destino.
    const auto es_de_archivo = [](HPDF_STATUS c) { return c == HPDF_FILE_IO_ERROR || c == HPDF_FILE_OPEN_ERROR; };
    if (estado != HPDF_OK && (es_de_archivo(error_.codigo) || es_de_archivo(error_.detalle))) {
      if (causa != 0)
        throw std::runtime_error("No se pudo escribir el PDF: " + comun::texto_error_sistema(causa, destino));
      throw std::runtime_error("No se pudo escribir el PDF '" + destino.string() + "'.");
    }
    comprobar(estado, "escribir el archivo");
  });
}

void Lapiz::escribir(double x, double y, Fuente fuente, double tamano, std::string_view bytes) {
  if (bytes.empty()) return;
  if (!en_texto_) {
    doc_.comprobar(HPDF_Page_BeginText(pagina_), "empezar un texto");
    en_texto_ = true;
    tamano_ = -1;
  }
  if (tamano != tamano_ || fuente != fuente_) {
    doc_.comprobar(HPDF_Page_SetFontAndSize(pagina_, doc_.fuente(fuente), static_cast<HPDF_REAL>(tamano)),
                   "elegir la fuente");
    fuente_ = fuente;
    tamano_ = tamano;
  }
  copia_.assign(bytes);
  doc_.comprobar(HPDF_Page_TextOut(pagina_, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y), copia_.c_str()),
                 "escribir un texto");
}

void Lapiz::terminar() {
  if (!en_texto_) return;
  en_texto_ = false;
  doc_.comprobar(HPDF_Page_EndText(pagina_), "terminar un texto");
}

}  // namespace kestrova::pdf
