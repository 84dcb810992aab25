/*
 * Recovers the cached results of formulas by walking the BIFF8 records of the stream directly. The
 * stream is loaded whole into one string, the records at its start give the offset of the first
 * worksheet, and a second walk from there collects the FORMULA results. Records are views into
 * that string, which has to live as long as the walk. A book that is not BIFF8 or has no worksheet
 * yields an empty list, while a container that cannot be read throws.
 */
#include "reportes/formulas_xls.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "comun/texto.h"
#include "reportes/lector_libro.h"

namespace kestrova::reportes {

namespace {

constexpr std::uint16_t REG_BOF = 0x0809;
constexpr std::uint16_t REG_EOF = 0x000A;
constexpr std::uint16_t REG_BOUNDSHEET = 0x0085;
constexpr std::uint16_t REG_FORMULA = 0x0006;
constexpr std::uint16_t REG_STRING = 0x0207;
constexpr std::uint16_t VERSION_BIFF8 = 0x0600;

struct SoltarGObject {
  void operator()(void* p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <typename T>
using Objeto = std::unique_ptr<T, SoltarGObject>;

std::runtime_error error_xls(const std::filesystem::path& ruta, const std::string& motivo) {
  return std::runtime_error("No se pudo leer el libro .xls " + ruta.filename().string() + ": " + motivo + ".");
}

// El flujo del libro entero, acotado al mismo límite que las partes de un .xlsx.
std::string leer_flujo_libro(const std::filesystem::path& ruta) {
  GError* error = nullptr;
  Objeto<GsfInput> archivo(gsf_input_stdio_new(ruta.c_str(), &error));
  // The detail is dropped because the exception carries its own text, but the pointer must return
  // to null: GLib expects an empty error when the next call receives it.
  if (error != nullptr) g_clear_error(&error);
  if (!archivo) throw error_xls(ruta, "no se encontró el archivo o no se puede leer");
  Objeto<GsfInfile> ole(gsf_infile_msole_new(archivo.get(), &error));
  if (error != nullptr) g_clear_error(&error);
  if (!ole) throw error_xls(ruta, "no es un libro de Excel .xls");
  Objeto<GsfInput> flujo(gsf_infile_child_by_name(ole.get(), "Workbook"));
  if (!flujo) return {};  // BIFF5 ("Book") o anterior: sin resultados de fórmulas
  gsf_off_t tam = gsf_input_size(flujo.get());
  // The size is checked before the string is allocated, so a huge declared length costs no memory.
  if (tam < 0 || static_cast<std::uint64_t>(tam) > LIMITE_BYTES_PARTE_XLSX) {
    throw error_xls(ruta, "el libro pasa del tamaño máximo permitido");
  }
  std::string datos(static_cast<std::size_t>(tam), '\0');
  if (tam > 0 && gsf_input_read(flujo.get(), static_cast<std::size_t>(tam),
                                reinterpret_cast<guint8*>(datos.data())) == nullptr) {
    throw error_xls(ruta, "el archivo está dañado");
  }
  return datos;
}

// Reads two bytes, low one first: 09 08 gives 0x0809. The unsigned casts keep bytes from 0x80 up
// from being sign-extended. The caller makes sure that i + 1 is within the data.
std::uint16_t u16(std::string_view d, std::size_t i) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[i]) | (static_cast<unsigned char>(d[i + 1]) << 8));
}
std::uint32_t u32(std::string_view d, std::size_t i) {
  return static_cast<std::uint32_t>(u16(d, i)) | (static_cast<std::uint32_t>(u16(d, i + 2)) << 16);
}

struct Registro {
  std::uint16_t tipo = 0;
  std::string_view datos;
};

// Recorre los registros desde `pos`; false al acabarse el flujo o si un registro se sale.
bool siguiente_registro(std::string_view flujo, std::size_t& pos, Registro& r) {
  // A record is a four-byte header, type and length, followed by its data. pos moves only on
  // success: from 100, a length of 20 takes it to 124.
  if (pos + 4 > flujo.size()) return false;
  std::size_t largo = u16(flujo, pos + 2);
  if (pos + 4 + largo > flujo.size()) return false;
  r.tipo = u16(flujo, pos);
  r.datos = flujo.substr(pos + 4, largo);
  pos += 4 + largo;
  return true;
}

// Posición de la primera hoja de cálculo (BOUNDSHEET de tipo 0) si el libro es BIFF8.
std::optional<std::size_t> inicio_primera_hoja(std::string_view flujo) {
  std::size_t pos = 0;
  Registro r;
  if (!siguiente_registro(flujo, pos, r) || r.tipo != REG_BOF || r.datos.size() < 2 || u16(r.datos, 0) != VERSION_BIFF8) {
    return std::nullopt;
  }
  while (siguiente_registro(flujo, pos, r) && r.tipo != REG_EOF) {
    if (r.tipo == REG_BOUNDSHEET && r.datos.size() >= 6 && static_cast<unsigned char>(r.datos[5]) == 0) {
      // The offset counts from the start of the stream and is not yet compared with its size; the
      // caller does that.
      return u32(r.datos, 0);
    }
  }
  return std::nullopt;
}

// Texto de un registro STRING: XLUnicodeString (caracteres de 8 bits = Latin-1, o UTF-16LE).
std::string texto_registro_string(std::string_view d) {
  if (d.size() < 3) return {};
  std::size_t cuantos = u16(d, 0);
  bool dos_bytes = (static_cast<unsigned char>(d[2]) & 0x01) != 0;
  std::u32string texto;
  std::size_t i = 3;
  // cuantos counts UTF-16 units, not characters, so a surrogate pair uses up two turns. D83D DE00
  // becomes 0x10000 + 0xF400 + 0x200, that is U+1F600. If the data ends early, the characters read
  // so far are returned.
  for (std::size_t n = 0; n < cuantos; ++n) {
    if (!dos_bytes) {
      if (i >= d.size()) break;
      texto += static_cast<char32_t>(static_cast<unsigned char>(d[i++]));
      continue;
    }
    if (i + 2 > d.size()) break;
    char32_t c = u16(d, i);
    i += 2;
    if (c >= 0xD800 && c < 0xDC00 && i + 2 <= d.size() && u16(d, i) >= 0xDC00 && u16(d, i) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (u16(d, i) - 0xDC00);
      i += 2;
      ++n;
    }
    texto += c;
  }
  return comun::a_utf8(texto);
}

std::string texto_error_celda(unsigned char codigo) {
  switch (codigo) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    default: return "#N/A";
  }
}

}  // namespace

std::vector<ResultadoFormulaXls> leer_resultados_formulas_xls(const std::filesystem::path& ruta) {
  std::string datos = leer_flujo_libro(ruta);
  std::string_view flujo = datos;
  std::vector<ResultadoFormulaXls> resultados;
  std::optional<std::size_t> inicio = inicio_primera_hoja(flujo);
  if (!inicio || *inicio >= flujo.size()) return resultados;
  std::set<std::pair<std::size_t, std::size_t>> vistas;
  std::size_t pos = *inicio;
  Registro r;
  bool espera_texto = false;  // el resultado de texto llega en el STRING siguiente
  while (siguiente_registro(flujo, pos, r) && r.tipo != REG_EOF) {
    // back() is the formula that set the flag, because it is added before the next record is read.
    // Records of other types in between leave the flag set.
    if (r.tipo == REG_STRING && espera_texto) {
      resultados.back().texto = texto_registro_string(r.datos);
      espera_texto = false;
      continue;
    }
    // Fourteen bytes cover row, column, format and the eight of the value, which start at offset
    // 6.
    if (r.tipo != REG_FORMULA || r.datos.size() < 14) continue;
    std::size_t fila = u16(r.datos, 0), columna = u16(r.datos, 2);
    espera_texto = false;
    // The first result for a cell wins. The flag was cleared just before, so the STRING of a
    // repeated formula cannot overwrite an earlier text.
    if (!vistas.insert({fila, columna}).second) continue;
    ResultadoFormulaXls res{fila, columna, ""};
    std::string_view valor = r.datos.substr(6, 8);
    // The eight bytes are a double unless the last two are FFFF. In that case the first byte tells
    // the kind: 0 text, 1 logical, 2 error.
    if (u16(valor, 6) != 0xFFFF) {
      double x = 0;
      std::memcpy(&x, valor.data(), sizeof x);  // IEEE 754 en little endian, como la máquina
      res.texto = texto_celda_numerica(x);
    } else if (valor[0] == 0) {
      espera_texto = true;
    } else if (valor[0] == 1) {
      res.texto = valor[2] != 0 ? "TRUE" : "FALSE";
    } else if (valor[0] == 2) {
      res.texto = texto_error_celda(static_cast<unsigned char>(valor[2]));
    }
    resultados.push_back(std::move(res));
  }
  return resultados;
}

}  // namespace kestrova::reportes
