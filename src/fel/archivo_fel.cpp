#include "fel/archivo_fel.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "comun/fallo_documento.h"
#include "comun/error_sistema.h"
#include "comun/plataforma.h"
#include "fel/documento_fel.h"

namespace kestrova::fel {

namespace {

// Bytes que se miran antes de cargar un archivo entero.
constexpr std::size_t BYTES_INICIALES = 4096;

bool empieza_con(std::string_view b, std::string_view prefijo) { return b.substr(0, prefijo.size()) == prefijo; }

// ¿Por qué estos bytes (el comienzo del archivo, o todo él si `completo`) no pueden
// ser un documento XML? Nada cuando pueden serlo: el analizador decide. Así un
// archivo que no está vacío nunca se informa como vacío.
std::optional<std::string> motivo_no_xml(std::string_view b, bool completo) {
  using namespace std::string_view_literals;
  if (b.empty()) return completo ? std::optional<std::string>("el archivo está vacío") : std::nullopt;
  if (empieza_con(b, "\x00\x00\xFE\xFF"sv) || empieza_con(b, "\xFF\xFE\x00\x00"sv) ||
      empieza_con(b, "\x00\x00\x00<"sv) || empieza_con(b, "<\x00\x00\x00"sv))
    return "usa una codificación que no se puede leer (UTF-32); un documento FEL va en UTF-8";
  // UTF-16, con o sin marca de orden: lo lee el analizador.
  if (empieza_con(b, "\xFE\xFF"sv) || empieza_con(b, "\xFF\xFE"sv) || empieza_con(b, "\x00<"sv) ||
      empieza_con(b, "<\x00"sv))
    return std::nullopt;
  if (empieza_con(b, "%PDF")) return "no es un documento XML: es un PDF";
  if (empieza_con(b, "PK\x03\x04"sv) || empieza_con(b, "PK\x05\x06"sv))
    return "no es un documento XML: es un archivo comprimido (zip)";
  std::size_t i = empieza_con(b, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) ++i;
  if (i == b.size() && !completo) return std::nullopt;
  if (i == b.size())
    return i == 3 && b.size() == 3 ? "el archivo está vacío (solo tiene la marca de UTF-8)"
                                   : "el archivo solo tiene espacios en blanco";
  const char c = b[i];
  if (c == '<') return std::nullopt;
  if (c == '\0') return "no es un documento XML: tiene bytes nulos";
  if (c == '{' || c == '[') return "no es un documento XML: parece un texto JSON";
  return "no es un documento XML: no empieza con una etiqueta";
}

}  // namespace

namespace detalle {

// Lee un archivo normal en `buffer` y devuelve sus bytes (valen hasta la siguiente
// lectura). Solo se aceptan archivos normales: una carpeta, un enlace roto o una
// tubería con nombre ".xml" son un fallo del archivo, nunca una espera. Lo primero
// que se lee ya dice si el contenido puede ser XML: un archivo que no lo es (un PDF,
// un zip, ceros) se rechaza sin cargarlo entero, por grande que sea.
std::string_view leer_archivo(const std::filesystem::path& ruta, BufferArchivo& buffer) {
  std::optional<comun::ArchivoLectura> archivo;
  abrir_archivo_normal(archivo, ruta);
  // El analizador no acepta más de INT_MAX bytes: no tiene sentido cargar en memoria un archivo así.
  if (archivo->tamano() > LIMITE_ARCHIVO)
    throw comun::FalloDocumento(comun::TipoFalloDocumento::demasiado_grande);
  // Un byte más del tamaño conocido: la lectura que da 0 confirma el final.
  std::size_t tamano = static_cast<std::size_t>(archivo->tamano()) + 1;
  char* datos = buffer.al_menos(tamano);
  std::size_t leidos = 0;
  bool revisado = false;
  for (;;) {
    if (leidos == tamano) {
      tamano *= 2;
      datos = buffer.al_menos(tamano);
    }
    // La primera lectura es corta: basta para ver cómo empieza el archivo.
    const std::size_t pedir = revisado ? tamano - leidos : std::min(tamano - leidos, BYTES_INICIALES);
    std::size_t n = 0;
    try {
      n = archivo->leer(datos + leidos, pedir);
    } catch (const std::system_error& e) {
      throw comun::FalloDocumento(comun::TipoFalloDocumento::ilegible, "no se pudo leer el archivo: " + comun::causa_error_sistema(e.code().value()));
    }
    leidos += n;
    if (!revisado && (n == 0 || leidos >= BYTES_INICIALES)) {
      revisado = true;
      if (auto motivo = motivo_no_xml({datos, leidos}, n == 0)) throw comun::FalloDocumento(comun::TipoFalloDocumento::no_es_xml, *motivo);
    }
    if (n == 0) break;
  }
  return {datos, leidos};
}

Aporte leer_bytes(AnalizadorXml& analizador, std::string_view bytes, bool ventas,
                  const std::vector<std::string>& clientes, ResultadoLectura& resultado) {
  if (auto motivo = motivo_no_xml(bytes, true)) throw comun::FalloDocumento(comun::TipoFalloDocumento::no_es_xml, *motivo);
  return leer_documento(analizador, bytes, ventas, clientes, resultado);
}

AportesAmbas leer_bytes_ambas(AnalizadorXml& analizador, std::string_view bytes,
                              const std::vector<std::string>& clientes, ResultadoLectura& ventas,
                              ResultadoLectura& compras) {
  if (auto motivo = motivo_no_xml(bytes, true)) throw comun::FalloDocumento(comun::TipoFalloDocumento::no_es_xml, *motivo);
  return leer_documento_ambas(analizador, bytes, clientes, ventas, compras);
}

}  // namespace detalle

void procesar_bytes_fel(std::string_view bytes, bool ventas, const std::vector<std::string>& clientes,
                        ResultadoLectura& resultado) {
  AnalizadorXml analizador;
  detalle::leer_bytes(analizador, bytes, ventas, clientes, resultado);
}

void procesar_bytes_fel(AnalizadorXml& analizador, std::string_view bytes, bool ventas,
                        const std::vector<std::string>& clientes, ResultadoLectura& resultado) {
  detalle::leer_bytes(analizador, bytes, ventas, clientes, resultado);
}

}  // namespace kestrova::fel
