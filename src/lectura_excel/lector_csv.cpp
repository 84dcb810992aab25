/*
 * Turns a CSV file into a rectangular table of UTF-8 texts. leer_csv checks and loads the file,
 * and tabla_de_csv rejects null bytes, converts the rest to UTF-8, picks the separator and walks
 * the text once. The conversion has to come first because it drops the byte order mark, which
 * would otherwise sit before an opening quote and turn it into plain text. The walk shares the
 * current row, column and field with two closures that end a field and a row.
 */
#include "lectura_excel/lector_csv.h"

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "comun/codificaciones.h"
#include "comun/texto.h"
#include "lectura_excel/tabla_hoja.h"

namespace kestrova::lectura_excel {

namespace {

using std::runtime_error;
using std::string;
using std::string_view;

constexpr string_view BOM_UTF8 = "\xEF\xBB\xBF";
// Líneas del principio que deciden el separador: la lista puede traer un título arriba.
constexpr std::size_t LINEAS_PARA_SEPARADOR = 20;

void rechazar_bytes_nulos(string_view bytes) {
  const std::size_t nulo = bytes.find('\0');
  if (nulo == string_view::npos) return;
  throw runtime_error("El archivo CSV no es texto: trae un byte nulo en la posición " + std::to_string(nulo + 1) +
                      " (si se guardó como «Unicode» o UTF-16, guárdelo de nuevo como «CSV UTF-8»).");
}

// El texto en UTF-8: tal cual si ya lo es, si no, leído como Windows-1252.
string en_utf8(string_view bytes) {
  // A byte order mark commits the file to UTF-8: invalid bytes after it are an error, with no
  // fallback to Windows-1252.
  if (bytes.substr(0, BOM_UTF8.size()) == BOM_UTF8) {
    bytes.remove_prefix(BOM_UTF8.size());
    if (!comun::es_utf8_valido(bytes)) {
      throw runtime_error("El archivo CSV dice ser UTF-8 pero trae bytes que no lo son.");
    }
    return string(bytes);
  }
  if (comun::es_utf8_valido(bytes)) return string(bytes);
  string texto;
  texto.reserve(bytes.size() + bytes.size() / 8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      texto.push_back(static_cast<char>(b));
      continue;
    }
    std::optional<char32_t> c = comun::caracter_cp1252(b);
    if (!c) {
      throw runtime_error("El archivo CSV no está en UTF-8 ni en Windows-1252 (byte 0x" +
                          string(1, "0123456789ABCDEF"[b >> 4]) + string(1, "0123456789ABCDEF"[b & 15]) +
                          " en la posición " + std::to_string(i + 1) + ").");
    }
    comun::anexar_utf8(texto, *c);
  }
  return texto;
}

// Coma o punto y coma: el que más aparece fuera de comillas en las primeras líneas.
char elegir_separador(string_view texto) {
  std::size_t comas = 0, puntos_y_coma = 0, lineas = 0;
  bool entre_comillas = false;
  for (char c : texto) {
    // A doubled quote flips the state twice, so it needs no special case here. Line breaks inside
    // quotes do not count towards the limit of lines.
    if (c == '"') entre_comillas = !entre_comillas;
    else if (entre_comillas) continue;
    else if (c == ',') ++comas;
    else if (c == ';') ++puntos_y_coma;
    else if (c == '\n' && ++lineas == LINEAS_PARA_SEPARADOR) break;
  }
  // A tie, including a text with neither character, gives the comma.
  return puntos_y_coma > comas ? ';' : ',';
}

}  // namespace

TablaCeldas tabla_de_csv(string_view bytes) {
  // Checked here as well as in leer_csv because this function can be called directly with bytes.
  if (bytes.size() > LIMITE_BYTES_CSV) {
    throw runtime_error("El archivo CSV es demasiado grande para leerlo (más de " +
                        std::to_string(LIMITE_BYTES_CSV / (1024 * 1024)) + " MB).");
  }
  rechazar_bytes_nulos(bytes);
  const string texto = en_utf8(bytes);
  const char separador = elegir_separador(texto);

  TablaHoja tabla;
  std::size_t fila = 0, columna = 0, linea = 1, linea_comilla = 0;
  string campo;
  bool entre_comillas = false;
  bool fila_con_algo = false;  // la última línea, si está vacía, no es una fila
  auto cerrar_campo = [&] {
    poner_celda(tabla, fila, columna, std::move(campo));
    // A moved-from string has an unspecified value, so it is cleared before the next field reuses
    // it.
    campo.clear();
    ++columna;
    fila_con_algo = true;
  };
  // Una línea vacía en medio es una fila vacía, como la muestra una hoja de cálculo: los
  // números de fila de los avisos coinciden con los que ve quien abre el archivo.
  auto cerrar_fila = [&] {
    // After "a," the flag is still set, so the empty last field is stored too. On a blank line
    // nothing is stored and only the row number advances.
    if (fila_con_algo || !campo.empty()) cerrar_campo();
    ++fila;
    columna = 0;
    fila_con_algo = false;
  };
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (entre_comillas) {
      if (c == '"') {
        // Inside quotes, two quotes stand for one; the second is skipped so that it does not close
        // the field.
        if (i + 1 < texto.size() && texto[i + 1] == '"') {
          campo.push_back('"');
          ++i;
        } else {
          entre_comillas = false;
        }
      } else {
        if (c == '\n') ++linea;
        campo.push_back(c);
      }
      continue;
    }
    // A quote opens a quoted field only while the field is still empty; in ab"c it is ordinary
    // text. Setting the flag makes a line holding just "" a row with one empty cell.
    if (c == '"' && campo.empty()) {
      entre_comillas = true;
      linea_comilla = linea;
      fila_con_algo = true;
    } else if (c == separador) {
      cerrar_campo();
    } else if (c == '\n') {
      cerrar_fila();
      ++linea;
    } else if (c == '\r' && (i + 1 == texto.size() || texto[i + 1] == '\n')) {
      // fin de línea CRLF: el LF cierra la fila
    } else {
      // A carriage return with more text after it on the same line also lands here and is kept as
      // data.
      campo.push_back(c);
    }
  }
  if (entre_comillas) {
    throw runtime_error("El archivo CSV tiene una comilla sin cerrar (abre en la línea " +
                        std::to_string(linea_comilla) + ").");
  }
  // Closes a last line that has no line feed; a file ending in a line feed gains no extra row.
  if (fila_con_algo || !campo.empty()) cerrar_fila();
  return tabla_rectangular(std::move(tabla));
}

HojaLeida leer_csv(const std::filesystem::path& ruta) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ruta, ec)) {
    throw runtime_error("No se pudo abrir el archivo CSV: no existe o no es un archivo.");
  }
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  const std::uintmax_t tamano = std::filesystem::file_size(ruta, ec);
  if (ec) throw runtime_error("No se pudo abrir el archivo CSV: " + ec.message());
  if (tamano > LIMITE_BYTES_CSV) {
    throw runtime_error("El archivo CSV es demasiado grande para leerlo (más de " +
                        std::to_string(LIMITE_BYTES_CSV / (1024 * 1024)) + " MB).");
  }
  std::ifstream archivo(ruta, std::ios::binary);
  if (!archivo) throw runtime_error(string("No se pudo abrir el archivo CSV: ") + std::strerror(errno));
  string bytes(static_cast<std::size_t>(tamano), '\0');
  archivo.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Keeps just the bytes really read, in case the file shrank after its size was taken.
  bytes.resize(static_cast<std::size_t>(archivo.gcount()));
  if (archivo.bad()) throw runtime_error("No se pudo leer el archivo CSV.");
  HojaLeida hoja;
  hoja.nombre = ruta.stem().string();
  hoja.filas = tabla_de_csv(bytes);
  return hoja;
}

}  // namespace kestrova::lectura_excel
