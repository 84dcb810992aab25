/*
 * Reads the first worksheet of an .xls workbook from its stream of BIFF records. leer_globales
 * goes first and gathers what the cells depend on: string format, code page, date base, number
 * formats, shared strings and the offset of the sheet. leer_hoja then jumps to that offset and
 * passes each cell record to leer_celda, which writes texts into the table. That table is the one
 * the shared strings were loaded into, moved from Globales to Hoja, so that cells can refer to
 * them by index. Failures travel as exceptions, and leer_primera_hoja_xls adds the file name to
 * them.
 */
#include "lectura_excel/lector_xls.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lectura_excel/biff8.h"
#include "lectura_excel/fechas_xls.h"
#include "lectura_excel/pagina_codigos.h"
#include "lectura_excel/tabla_hoja.h"

namespace kestrova::lectura_excel {

namespace {

using std::runtime_error;
using std::string;

namespace tipo {
constexpr std::uint16_t BOF = 0x0809, BOF_BIFF2 = 0x0009, BOF_BIFF3 = 0x0209, BOF_BIFF4 = 0x0409;
constexpr std::uint16_t EOF_ = 0x000A, FILEPASS = 0x002F, CODEPAGE = 0x0042, DATEMODE = 0x0022;
constexpr std::uint16_t FORMAT = 0x041E, XF = 0x00E0, SST = 0x00FC, BOUNDSHEET = 0x0085;
constexpr std::uint16_t DIMENSION = 0x0200, LABELSST = 0x00FD, LABEL = 0x0204, RSTRING = 0x00D6;
constexpr std::uint16_t NUMBER = 0x0203, RK = 0x027E, MULRK = 0x00BD, BOOLERR = 0x0205;
constexpr std::uint16_t FORMULA = 0x0006, STRING = 0x0207, BLANK = 0x0201, MULBLANK = 0x00BE;
}  // namespace tipo

constexpr std::uint16_t VERSION_BIFF8 = 0x0600, VERSION_BIFF5 = 0x0500;
constexpr std::uint16_t BOF_GLOBALES = 0x0005;
constexpr std::size_t PROFUNDIDAD_MAXIMA = 64;  // subflujos (gráficos) dentro de una hoja

// Lo que la parte global del libro dice de la primera hoja y de sus celdas.
struct Globales {
  // Decides the layout of strings and of DIMENSION; leer_bof sets it before other records are
  // read.
  bool biff8 = true;
  bool fecha_1904 = false;
  PaginaCodigos pagina;  // solo para las cadenas de 8 bits de BIFF5
  TablaHoja tabla;  // empieza con las cadenas compartidas (SST); las celdas, en la hoja
  // Filled in file order, because cells name their XF by its position in this list.
  std::vector<std::uint16_t> formato_de_xf;
  std::map<std::uint16_t, ClaseFormato> formatos_propios;
  // Empty until the first worksheet is found, so it also serves as the "already found" mark.
  std::optional<std::size_t> inicio_hoja;
  string nombre_hoja;
  bool hoja_oculta = false;
};

[[noreturn]] void danado(const string& detalle) { throw runtime_error("el archivo está dañado (" + detalle + ")"); }

// Cadena de una celda, de un FORMAT o del resultado de una fórmula (largo de 2 bytes).
string leer_texto(Globales& g, CursorBiff& c, bool largo_de_un_byte = false) {
  if (g.biff8) return leer_cadena_biff8(c, largo_de_un_byte);
  return decodificar_pagina(g.pagina, leer_bytes_biff5(c, largo_de_un_byte));
}

// SST: la cuenta de cadenas del archivo no se usa para reservar; cada cadena ocupa al
// menos 3 bytes, así que el flujo acota cuántas caben.
void leer_sst(Globales& g, const RegistroBiff& r) {
  CursorBiff c = cursor_de(r);
  // Must still be read, since it moves the cursor on to the count of unique strings.
  leer_u32(c);  // cuántas veces se usan, sin interés aquí
  const std::uint32_t unicas = leer_u32(c);
  std::size_t bytes = 0;
  for (auto t : r.trozos) bytes += t.size();
  // Tampoco se reserva más de lo que el límite de bytes de la hoja deja guardar.
  g.tabla.textos.reserve(g.tabla.textos.size() + std::min<std::size_t>({static_cast<std::size_t>(unicas), bytes / 3,
                                                                        LIMITE_BYTES_HOJA / bytes_de_texto(0)}));
  for (std::uint32_t i = 0; i < unicas; ++i) agregar_cadena_compartida(g.tabla, leer_cadena_biff8(c));
}

void leer_boundsheet(Globales& g, const RegistroBiff& r) {
  // The first worksheet wins; later entries are ignored.
  if (g.inicio_hoja) return;
  CursorBiff c = cursor_de(r);
  const std::uint32_t inicio = leer_u32(c);
  // Visible (0), oculta (1) o muy oculta (2): la primera hoja cuenta igual, y quien la
  // pide sabe que no es la que se ve al abrir el libro.
  const bool oculta = (leer_u8(c) & 0x03) != 0;
  // Returning before anything is stored lets a later worksheet still become the first one.
  if (leer_u8(c) != 0) return;  // hoja de macros, de gráfico o módulo: no es de cálculo
  g.hoja_oculta = oculta;
  g.nombre_hoja = leer_texto(g, c, true);
  g.inicio_hoja = inicio;
}

void leer_bof(Globales& g, const RegistroBiff& r) {
  CursorBiff c = cursor_de(r);
  const std::uint16_t version = leer_u16(c);
  if (version == VERSION_BIFF5) g.biff8 = false;
  else if (version != VERSION_BIFF8) danado("versión de BIFF desconocida");
  if (leer_u16(c) != BOF_GLOBALES) danado("el libro no empieza por su parte global");
}

Globales leer_globales(std::string_view flujo) {
  Globales g;
  std::size_t pos = 0;
  RegistroBiff r;
  if (!siguiente_registro(flujo, pos, r)) throw runtime_error("el libro está vacío");
  if (r.tipo == tipo::BOF_BIFF2 || r.tipo == tipo::BOF_BIFF3 || r.tipo == tipo::BOF_BIFF4) {
    throw runtime_error("el libro es de una versión de Excel anterior a la 5.0; guárdelo como .xlsx");
  }
  if (r.tipo != tipo::BOF) throw runtime_error("no es un libro de Excel .xls");
  leer_bof(g, r);
  // Stops at the EOF that closes the global part; the sheet is reached later by its offset, not by
  // reading on.
  while (siguiente_registro(flujo, pos, r) && r.tipo != tipo::EOF_) {
    CursorBiff c = cursor_de(r);
    switch (r.tipo) {
      case tipo::FILEPASS: throw runtime_error("está protegido con contraseña");
      case tipo::CODEPAGE: cambiar_pagina(g.pagina, leer_u16(c)); break;
      case tipo::DATEMODE: g.fecha_1904 = leer_u16(c) == 1; break;
      case tipo::XF:
        // Skips the field before the number format index.
        leer_u16(c);
        g.formato_de_xf.push_back(leer_u16(c));
        break;
      case tipo::FORMAT: {
        const std::uint16_t indice = leer_u16(c);
        // The length of a format string takes one byte in BIFF5 and two in BIFF8, hence the
        // negated flag. A repeated index replaces the earlier format.
        g.formatos_propios[indice] = clase_formato_propio(leer_texto(g, c, !g.biff8));
        break;
      }
      case tipo::SST:
        if (g.biff8) leer_sst(g, r);
        break;
      case tipo::BOUNDSHEET: leer_boundsheet(g, r); break;
      default: break;
    }
  }
  if (!g.inicio_hoja) throw runtime_error("el libro no contiene ninguna hoja");
  return g;
}

// ---------------------------------------------------------------------------
// Celdas de la hoja

struct Hoja {
  // A reference: the Globales object must outlive this one.
  Globales& g;
  TablaHoja tabla;
  std::optional<std::pair<std::size_t, std::size_t>> espera_texto;  // fórmula de texto sin su STRING aún
};

ClaseFormato clase_de_xf(const Globales& g, std::uint16_t xf) {
  // A cell pointing past the XF list is shown as a plain number instead of failing the whole book.
  if (xf >= g.formato_de_xf.size()) return ClaseFormato::numero;
  const std::uint16_t formato = g.formato_de_xf[xf];
  auto propio = g.formatos_propios.find(formato);
  // A format defined in the book takes precedence over the built-in one with the same number.
  return propio != g.formatos_propios.end() ? propio->second : clase_formato_interno(formato);
}

string texto_numero(const Globales& g, std::uint16_t xf, double valor) {
  // A serial that gives no valid date falls back to its number: with a date format 45658 reads
  // "2025-01-01" when counting from 1900, while -1 stays "-1".
  auto fecha = texto_fecha_serial(valor, clase_de_xf(g, xf), g.fecha_1904);
  return fecha ? std::move(*fecha) : texto_celda_numerica(valor);
}

string texto_error(std::uint8_t codigo) {
  switch (codigo) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    // Codes not listed above also end up as this text.
    default: return "#N/A";
  }
}

string texto_logico_o_error(std::uint8_t valor, bool es_error) {
  if (es_error) return texto_error(valor);
  return valor != 0 ? "TRUE" : "FALSE";
}

void leer_formula(Hoja& h, std::size_t fila, std::size_t columna, CursorBiff& c) {
  std::uint8_t resultado[8];
  for (auto& b : resultado) b = leer_u8(c);
  // Drops a formula still waiting for its text, so that a later STRING cannot land in the wrong
  // cell.
  h.espera_texto.reset();
  // When the last two bytes are not both 0xFF, the eight bytes are a little-endian double: 00 00
  // 00 00 00 00 F0 3F gives 1. Otherwise the first byte tells the kind of result and the third
  // holds the logical value or error code.
  if (resultado[6] != 0xFF || resultado[7] != 0xFF) {
    double x = 0;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | resultado[i];
    std::memcpy(&x, &bits, sizeof x);
    poner_celda(h.tabla, fila, columna, texto_celda_numerica(x));  // sin formato de fecha, como siempre
    return;
  }
  switch (resultado[0]) {
    case 0:  // el texto llega en el STRING siguiente; si no llega, la celda queda vacía
      h.espera_texto = std::make_pair(fila, columna);
      // Makes room for the cell now, so the table has its full size even without a STRING record.
      ampliar_tabla(h.tabla, fila + 1, columna + 1);
      break;
    case 1: poner_celda(h.tabla, fila, columna, texto_logico_o_error(resultado[2], false)); break;
    case 2: poner_celda(h.tabla, fila, columna, texto_logico_o_error(resultado[2], true)); break;
    default: ampliar_tabla(h.tabla, fila + 1, columna + 1); break;  // resultado vacío
  }
}

void leer_mulrk(Hoja& h, std::size_t fila, std::size_t primera, const RegistroBiff& r, CursorBiff& c) {
  const std::size_t largo = r.trozos.front().size();
  // Row, first column and last column take 6 bytes, and each cell adds 6 more (XF and RK value). A
  // record of 18 bytes therefore holds (18 - 6) / 6 = 2 cells.
  if (largo < 6 || (largo - 6) % 6 != 0) danado("un MULRK tiene un largo imposible");
  for (std::size_t i = 0; i < (largo - 6) / 6; ++i) {
    const std::uint16_t xf = leer_u16(c);
    poner_celda(h.tabla, fila, primera + i, texto_numero(h.g, xf, valor_rk(leer_u32(c))));
  }
}

void leer_celda(Hoja& h, const RegistroBiff& r) {
  CursorBiff c = cursor_de(r);
  if (r.tipo == tipo::DIMENSION) {
    std::size_t filas = 0;  // la última más uno; la primera no cuenta: la tabla empieza en A1
    // Row bounds are 32 bits wide in BIFF8 and 16 bits in BIFF5. The first row and first column
    // are read just to move past them.
    if (h.g.biff8) {
      leer_u32(c);
      filas = leer_u32(c);
    } else {
      leer_u16(c);
      filas = leer_u16(c);
    }
    leer_u16(c);
    ampliar_tabla(h.tabla, filas, leer_u16(c));
    return;
  }
  // The declarators are evaluated from left to right, so the row is read before the column, as
  // they are stored.
  const std::size_t fila = leer_u16(c), columna = leer_u16(c);
  switch (r.tipo) {
    case tipo::LABELSST: {
      leer_u16(c);
      const std::uint32_t indice = leer_u32(c);
      // Checked against the number of shared strings, not the size of the text list, which also
      // holds the cells' own texts.
      if (indice >= h.tabla.compartidas) {
        throw runtime_error("la celda " + std::to_string(fila + 1) + "/" + std::to_string(columna + 1) +
                            " apunta a una cadena que no existe");
      }
      poner_cadena_compartida(h.tabla, fila, columna, indice);
      break;
    }
    case tipo::LABEL:
    case tipo::RSTRING:
      leer_u16(c);
      poner_celda(h.tabla, fila, columna, leer_texto(h.g, c));
      break;
    case tipo::NUMBER: {
      // The XF is read in its own statement because C++ does not fix the order in which arguments
      // are evaluated, and both reads advance the same cursor.
      const std::uint16_t xf = leer_u16(c);
      poner_celda(h.tabla, fila, columna, texto_numero(h.g, xf, leer_f64(c)));
      break;
    }
    case tipo::RK: {
      const std::uint16_t xf = leer_u16(c);
      poner_celda(h.tabla, fila, columna, texto_numero(h.g, xf, valor_rk(leer_u32(c))));
      break;
    }
    case tipo::MULRK: leer_mulrk(h, fila, columna, r, c); break;
    case tipo::BOOLERR: {
      leer_u16(c);
      const std::uint8_t valor = leer_u8(c);
      poner_celda(h.tabla, fila, columna, texto_logico_o_error(valor, leer_u8(c) != 0));
      break;
    }
    case tipo::FORMULA:
      leer_u16(c);
      leer_formula(h, fila, columna, c);
      break;
    case tipo::BLANK: ampliar_tabla(h.tabla, fila + 1, columna + 1); break;
    case tipo::MULBLANK: {
      const std::size_t largo = r.trozos.front().size();
      // Row, first column and last column take 6 bytes and each blank cell 2: a record of 12 bytes
      // covers 3 columns. Shorter records are ignored.
      if (largo >= 6) ampliar_tabla(h.tabla, fila + 1, columna + (largo - 6) / 2);
      break;
    }
    default: break;
  }
}

// Keeps other records away from leer_celda, which starts by reading a row and a column. A new cell
// type has to be added both here and in its switch.
bool es_celda(std::uint16_t t) {
  switch (t) {
    case tipo::DIMENSION:
    case tipo::LABELSST:
    case tipo::LABEL:
    case tipo::RSTRING:
    case tipo::NUMBER:
    case tipo::RK:
    case tipo::MULRK:
    case tipo::BOOLERR:
    case tipo::FORMULA:
    case tipo::BLANK:
    case tipo::MULBLANK: return true;
    default: return false;
  }
}

void leer_hoja(Hoja& h, std::string_view flujo) {
  // leer_globales throws when there is no worksheet, so the offset is set by now.
  std::size_t pos = *h.g.inicio_hoja;
  if (pos >= flujo.size()) danado("la hoja empieza fuera del libro");
  RegistroBiff r;
  if (!siguiente_registro(flujo, pos, r) || r.tipo != tipo::BOF) danado("la hoja no empieza por BOF");
  CursorBiff c = cursor_de(r);
  leer_u16(c);
  // The second BOF field is the kind of subflow; a global part here would mean the offset points
  // to the wrong place.
  if (leer_u16(c) == BOF_GLOBALES) danado("la hoja apunta a la parte global");
  std::size_t anidados = 0;  // gráficos incrustados: su propio BOF ... EOF dentro de la hoja
  while (siguiente_registro(flujo, pos, r)) {
    if (r.tipo == tipo::BOF && ++anidados > PROFUNDIDAD_MAXIMA) danado("demasiados subflujos anidados");
    if (r.tipo == tipo::EOF_) {
      // At depth zero this EOF ends the sheet; deeper ones just close an embedded subflow.
      if (anidados == 0) break;
      --anidados;
      continue;
    }
    // Cells inside an embedded chart must not overwrite those of the sheet.
    if (anidados > 0) continue;
    if (r.tipo == tipo::STRING) {
      // A STRING counts only while a text formula is waiting. Records that are not cells may come
      // between the two without cancelling the wait.
      if (!h.espera_texto) continue;
      CursorBiff t = cursor_de(r);
      poner_celda(h.tabla, h.espera_texto->first, h.espera_texto->second, leer_texto(h.g, t));
      h.espera_texto.reset();
    } else if (es_celda(r.tipo)) {
      leer_celda(h, r);
    }
  }
}

// "No se pudo leer el libro .xls {archivo}: {motivo}.", con el motivo en minúscula tras los dos puntos.
std::runtime_error error_xls(const std::filesystem::path& ruta, std::string motivo) {
  // Only ASCII capitals are lowered, and a final period is added just when missing: "El libro está
  // vacío" becomes "el libro está vacío.".
  if (!motivo.empty() && motivo.front() >= 'A' && motivo.front() <= 'Z')
    motivo.front() = static_cast<char>(motivo.front() - 'A' + 'a');
  if (motivo.empty() || motivo.back() != '.') motivo += '.';
  return std::runtime_error("No se pudo leer el libro .xls " + ruta.filename().string() + ": " + motivo);
}

}  // namespace

HojaLeida hoja_de_flujo_xls(std::string_view flujo) {
  Globales g = leer_globales(flujo);
  // The table leaves g before the cells are read, while h keeps using g for formats and strings;
  // the sheet name can be moved out once leer_hoja is done.
  Hoja h{g, std::move(g.tabla), std::nullopt};
  leer_hoja(h, flujo);
  HojaLeida hoja;
  hoja.nombre = std::move(g.nombre_hoja);
  hoja.oculta = g.hoja_oculta;
  hoja.filas = tabla_rectangular(std::move(h.tabla));
  return hoja;
}

HojaLeida leer_primera_hoja_xls(const std::filesystem::path& ruta) {
  try {
    return hoja_de_flujo_xls(leer_flujo_libro_ole(ruta));
  } catch (const std::runtime_error& e) {
    throw error_xls(ruta, e.what());
  } catch (const std::bad_alloc&) {
    throw error_xls(ruta, "no hay memoria suficiente");
  }
}

}  // namespace kestrova::lectura_excel
