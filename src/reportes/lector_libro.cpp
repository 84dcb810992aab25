/*
 * Reads the first sheet of an Excel workbook into a rectangular grid of text, choosing the route
 * by file extension. For .xlsx it opens the ZIP, uses the relationships to find the sheet and the
 * shared strings, loads those strings, and only then streams the sheet XML, because cells point to
 * strings by index. For .xls, leer_primera_hoja hands over to an isolated reader, while
 * leer_primera_hoja_xls does the FreeXL reading and then fills in formula results. Both routes cap
 * the number of cells and report bad input as a runtime_error with a readable message; only the
 * .xlsx route fills in formulas and merged ranges.
 */
#include "reportes/lector_libro.h"

#include <freexl.h>
#include <libxml/xmlreader.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "comun/texto.h"
#include "reportes/contenedor_ole.h"
#include "reportes/formulas_xls.h"
#include "reportes/lectura_aislada.h"

namespace kestrova::reportes {

namespace {

using std::runtime_error;
using std::string;
using std::string_view;

// ---------------------------------------------------------------------------
// Tabla en construcción: crece con cada celda y se vuelve rectangular al final.

struct Tabla {
  // Rows may differ in length until rectangular evens them out.
  std::vector<std::vector<string>> filas;
  std::size_t celdas = 0;  // celdas reservadas hasta ahora, para cortar a tiempo
  std::size_t ancho = 0;   // la fila más ancha hasta ahora
};

runtime_error error_hoja_grande() {
  return runtime_error("La hoja es demasiado grande para leerla (más de " +
                       std::to_string(LIMITE_CELDAS_HOJA) + " celdas).");
}

// Stores valor at a zero-based position, growing the table as needed; a repeated position
// overwrites the earlier value. The position is checked before any resize, so a far-off reference
// cannot ask for rows beyond the sheet limit.
void poner_celda(Tabla& tabla, std::size_t fila, std::size_t columna, string valor) {
  if (fila >= LIMITE_FILAS_HOJA || columna >= LIMITE_COLUMNAS_HOJA) {
    throw runtime_error("La hoja pasa del tamaño máximo de Excel (1,048,576 filas y 16,384 columnas).");
  }
  if (tabla.filas.size() <= fila) tabla.filas.resize(fila + 1);
  auto& f = tabla.filas[fila];
  if (f.size() <= columna) {
    if (f.empty()) f.reserve(std::max(tabla.ancho, columna + 1));  // las filas suelen medir lo mismo
    tabla.ancho = std::max(tabla.ancho, columna + 1);
    // Counts only the cells this row gains: a row of 3 cells that receives column 7 grows to 8 and
    // adds 5. The total is checked before the row is resized.
    tabla.celdas += columna + 1 - f.size();
    if (tabla.celdas > LIMITE_CELDAS_HOJA) throw error_hoja_grande();
    f.resize(columna + 1);
  }
  f[columna] = std::move(valor);
}

// Pads each row with empty strings up to the widest one. The limit is checked again because
// padding can add far more than was counted: 999 rows of one cell plus one of 10,000 count as
// 10,999 cells but become 10,000,000. Dividing the limit by the width avoids a product that could
// overflow.
std::vector<std::vector<string>> rectangular(Tabla&& tabla) {
  std::size_t ancho = 0;
  for (const auto& f : tabla.filas) ancho = std::max(ancho, f.size());
  if (ancho != 0 && tabla.filas.size() > LIMITE_CELDAS_HOJA / ancho) throw error_hoja_grande();
  for (auto& f : tabla.filas) f.resize(ancho);
  return std::move(tabla.filas);
}

// ---------------------------------------------------------------------------
// ZIP (libzip)

struct CerrarZip {
  // zip_discard closes the archive without trying to write anything back, which suits one opened
  // read-only.
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, CerrarZip>;

Zip abrir_zip(const std::filesystem::path& ruta) {
  int codigo = 0;
  zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY, &codigo);
  if (z != nullptr) return Zip(z);
  // These codes mean the file itself could not be reached or read; the remaining ones are reported
  // as not being a ZIP.
  if (codigo == ZIP_ER_NOENT || codigo == ZIP_ER_OPEN || codigo == ZIP_ER_READ) {
    throw runtime_error("No se pudo abrir el archivo: " + ruta.string());
  }
  throw runtime_error("El archivo no es un libro de Excel .xlsx válido (no es un archivo ZIP): " +
                      ruta.filename().string());
}

bool existe_parte(zip_t* z, const string& nombre) {
  return zip_name_locate(z, nombre.c_str(), 0) >= 0;
}

// Lee una parte entera sin fiarse del tamaño declarado: se cuenta lo descomprimido y se
// corta al pasar el límite (una bomba ZIP no llega a ocupar la memoria).
string leer_parte(zip_t* z, const string& nombre) {
  zip_file_t* f = zip_fopen(z, nombre.c_str(), 0);
  if (f == nullptr) throw runtime_error("Falta la parte " + nombre + " en el libro.");
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guardia(f, zip_fclose);
  string datos;
  zip_stat_t info;
  // The declared size only serves to reserve memory, and even then no more than the limit; the
  // loop below decides the real length.
  if (zip_stat(z, nombre.c_str(), 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE) != 0) {
    datos.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>(info.size, LIMITE_BYTES_PARTE_XLSX)));
  }
  char bloque[64 * 1024];
  for (;;) {
    zip_int64_t n = zip_fread(f, bloque, sizeof bloque);
    // A negative count is an error and must be caught before the conversion to an unsigned size.
    if (n < 0) throw runtime_error("El libro está dañado: no se pudo descomprimir " + nombre + ".");
    if (n == 0) break;
    // Checked before appending, so datos never grows past the limit.
    if (datos.size() + static_cast<std::size_t>(n) > LIMITE_BYTES_PARTE_XLSX) {
      throw runtime_error("La parte " + nombre + " del libro pasa del tamaño máximo permitido (" +
                          std::to_string(LIMITE_BYTES_PARTE_XLSX / (1024 * 1024)) + " MB).");
    }
    datos.append(bloque, static_cast<std::size_t>(n));
  }
  return datos;
}

// ---------------------------------------------------------------------------
// XML (lector en flujo de libxml2). Sin red, sin entidades externas, sin DTD.

struct LectorXml {
  // Owns the libxml2 reader. Its own address is registered as the target of the error callback, so
  // the object must stay where it is while the reader is in use.
  xmlTextReaderPtr r = nullptr;
  string parte;
  string primer_error;
  ~LectorXml() {
    if (r != nullptr) xmlFreeTextReader(r);
  }
};

// Called from inside libxml2, a C library, so it only records the error and leaves the throwing to
// siguiente. Only the first message is kept, as later ones are often consequences of it.
void anotar_error_xml(void* destino, xmlErrorPtr error) {
  auto* lector = static_cast<LectorXml*>(destino);
  if (lector->primer_error.empty() && error != nullptr && error->message != nullptr) {
    lector->primer_error = comun::recortar(error->message);
  }
}

// The callers declare datos before the reader, so the bytes outlive it. XML_PARSE_NONET forbids
// network access and XML_PARSE_NOCDATA delivers CDATA sections as plain text.
void abrir_xml(LectorXml& lector, const string& datos, const string& parte) {
  lector.parte = parte;
  lector.r = xmlReaderForMemory(datos.data(), static_cast<int>(datos.size()), parte.c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOCDATA);
  if (lector.r == nullptr) throw runtime_error("El libro está dañado: no se pudo leer " + parte + ".");
  xmlTextReaderSetStructuredErrorHandler(lector.r, anotar_error_xml, &lector);
}

// Avanza un nodo; false al terminar el documento. Un error o una DTD lanzan.
bool siguiente(LectorXml& lector) {
  int res = xmlTextReaderRead(lector.r);
  // The recorded error is checked as well as the result, because libxml2 can report a problem
  // through the callback and still return a node.
  if (res < 0 || !lector.primer_error.empty()) {
    throw runtime_error("El libro está dañado: XML no válido en " + lector.parte +
                        (lector.primer_error.empty() ? string(".") : ": " + lector.primer_error));
  }
  if (res == 0) return false;
  if (xmlTextReaderNodeType(lector.r) == XML_READER_TYPE_DOCUMENT_TYPE) {
    throw runtime_error("El libro no es válido: " + lector.parte + " trae una declaración DTD.");
  }
  return true;
}

bool es_inicio(const LectorXml& l) { return xmlTextReaderNodeType(l.r) == XML_READER_TYPE_ELEMENT; }
bool es_fin(const LectorXml& l) { return xmlTextReaderNodeType(l.r) == XML_READER_TYPE_END_ELEMENT; }
// libxml2 emits no closing node for a self-closed element such as <c/>. Functions that read up to
// the closing tag must test this first, or they would run on into the following elements.
bool es_vacio(const LectorXml& l) { return xmlTextReaderIsEmptyElement(l.r) == 1; }

// The view points to memory owned by the reader, so it must not be kept beyond the reader's life.
string_view nombre_local(const LectorXml& l) {
  const xmlChar* n = xmlTextReaderConstLocalName(l.r);
  return n == nullptr ? string_view() : string_view(reinterpret_cast<const char*>(n));
}

// Sin copias intermedias de libxml2: se lee el valor en su sitio y se vuelve al elemento.
std::optional<string> atributo(const LectorXml& l, const char* nombre) {
  if (xmlTextReaderMoveToAttribute(l.r, reinterpret_cast<const xmlChar*>(nombre)) != 1) return std::nullopt;
  const xmlChar* v = xmlTextReaderConstValue(l.r);
  std::optional<string> s(v == nullptr ? string() : string(reinterpret_cast<const char*>(v)));
  xmlTextReaderMoveToElement(l.r);
  return s;
}

// Atributo con espacio de nombres cualquiera ("r:id" en sus dos variantes de OOXML).
std::optional<string> atributo_calificado(const LectorXml& l, string_view local) {
  std::optional<string> encontrado;
  if (xmlTextReaderMoveToFirstAttribute(l.r) != 1) return encontrado;
  do {
    const xmlChar* ns = xmlTextReaderConstNamespaceUri(l.r);
    const xmlChar* n = xmlTextReaderConstLocalName(l.r);
    // Attributes without a namespace are skipped, so a plain "id" does not match while "r:id"
    // does, whatever prefix the file uses.
    if (ns != nullptr && n != nullptr && local == reinterpret_cast<const char*>(n)) {
      encontrado = reinterpret_cast<const char*>(xmlTextReaderConstValue(l.r));
      break;
    }
  } while (xmlTextReaderMoveToNextAttribute(l.r) == 1);
  // The break above also arrives here: the reader must return to the element, or later node-type
  // checks would see an attribute.
  xmlTextReaderMoveToElement(l.r);
  return encontrado;
}

// Texto de un elemento simple (<v>, <t>, <f>); deja el lector en su cierre.
string texto_elemento(LectorXml& l) {
  if (es_vacio(l)) return {};
  string texto;
  int profundidad = xmlTextReaderDepth(l.r);
  while (siguiente(l)) {
    int tipo = xmlTextReaderNodeType(l.r);
    // An element's opening and closing nodes report the same depth, so the closing tags of nested
    // elements, which are deeper, do not end the loop.
    if (tipo == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(l.r) == profundidad) break;
    // Whitespace nodes count as text; otherwise a string made only of spaces would be lost.
    if (tipo == XML_READER_TYPE_TEXT || tipo == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
        tipo == XML_READER_TYPE_WHITESPACE || tipo == XML_READER_TYPE_CDATA) {
      const xmlChar* v = xmlTextReaderConstValue(l.r);
      if (v != nullptr) texto += reinterpret_cast<const char*>(v);
    }
  }
  return texto;
}

// OOXML escribe los caracteres que XML no admite como _xHHHH_ ("_x000D_" es un retorno).
string decodificar_escapes_ooxml(string s) {
  if (s.find("_x") == string::npos) return s;
  string salida;
  salida.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned valor = 0;
    if (i + 7 <= s.size() && s.compare(i, 2, "_x") == 0 && s[i + 6] == '_') {
      auto [p, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 6, valor, 16);
      if (ec == std::errc() && p == s.data() + i + 6) {
        comun::anexar_utf8(salida, static_cast<char32_t>(valor));
        i += 7;
        continue;
      }
    }
    salida += s[i++];
  }
  return salida;
}

// Texto de una cadena con formato (<si> o <is>): las <t> directas y las de cada <r>,
// sin la guía fonética (<rPh>). Deja el lector en el cierre del elemento.
string texto_cadena(LectorXml& l) {
  if (es_vacio(l)) return {};
  string texto;
  int profundidad = xmlTextReaderDepth(l.r);
  int dentro_fonetica = 0;
  while (siguiente(l)) {
    if (es_fin(l) && xmlTextReaderDepth(l.r) == profundidad) break;
    string_view n = nombre_local(l);
    // A self-closed <rPh/> is not counted, since no closing node would bring the counter back
    // down.
    if (n == "rPh" && es_inicio(l) && !es_vacio(l)) ++dentro_fonetica;
    else if (n == "rPh" && es_fin(l)) --dentro_fonetica;
    else if (n == "t" && es_inicio(l) && dentro_fonetica == 0) texto += texto_elemento(l);
  }
  // Decoded after the pieces are joined, so the whole string is treated in a single pass.
  return decodificar_escapes_ooxml(std::move(texto));
}

// ---------------------------------------------------------------------------
// Partes del libro

struct Relacion {
  string tipo;
  string destino;
};

// Ruta de una relación de xl/workbook.xml dentro del ZIP.
string ruta_en_zip(const string& destino) {
  if (!destino.empty() && destino.front() == '/') return destino.substr(1);
  std::filesystem::path p = std::filesystem::path("xl") / destino;
  return p.lexically_normal().generic_string();
}

std::map<string, Relacion> leer_relaciones(zip_t* z) {
  std::map<string, Relacion> relaciones;
  const string parte = "xl/_rels/workbook.xml.rels";
  // Without this part the map is empty and the callers fall back on the usual part names.
  if (!existe_parte(z, parte)) return relaciones;
  string datos = leer_parte(z, parte);
  LectorXml l;
  abrir_xml(l, datos, parte);
  while (siguiente(l)) {
    if (!es_inicio(l) || nombre_local(l) != "Relationship") continue;
    auto id = atributo(l, "Id");
    auto destino = atributo(l, "Target");
    // Entries lacking Id or Target are ignored; if an Id is repeated, the last one wins.
    if (id && destino) relaciones[*id] = Relacion{atributo(l, "Type").value_or(""), *destino};
  }
  return relaciones;
}

struct PrimeraHoja {
  string nombre;
  string parte;
};

// Takes the first <sheet> in document order, returning as soon as it is found, so the rest of the
// part is not parsed.
PrimeraHoja buscar_primera_hoja(zip_t* z, const std::map<string, Relacion>& relaciones) {
  const string parte = "xl/workbook.xml";
  if (!existe_parte(z, parte)) {
    throw runtime_error("El archivo no es un libro de Excel .xlsx válido: falta " + parte + ".");
  }
  string datos = leer_parte(z, parte);
  LectorXml l;
  abrir_xml(l, datos, parte);
  while (siguiente(l)) {
    if (!es_inicio(l) || nombre_local(l) != "sheet") continue;
    PrimeraHoja hoja{atributo(l, "name").value_or(""), ""};
    auto id = atributo_calificado(l, "id");
    auto rel = id ? relaciones.find(*id) : relaciones.end();
    // With no relationship id, or one that is not in the map, the conventional name of the first
    // sheet is tried; the check below covers both cases.
    hoja.parte = rel != relaciones.end() ? ruta_en_zip(rel->second.destino) : "xl/worksheets/sheet1.xml";
    if (!existe_parte(z, hoja.parte)) {
      throw runtime_error("El libro está dañado: falta la hoja \"" + hoja.nombre + "\" (" + hoja.parte + ").");
    }
    return hoja;
  }
  throw runtime_error("El libro no contiene ninguna hoja.");
}

std::vector<string> leer_cadenas_compartidas(zip_t* z, const std::map<string, Relacion>& relaciones) {
  string parte = "xl/sharedStrings.xml";
  for (const auto& [id, rel] : relaciones) {
    string_view tipo = rel.tipo;
    // Only the end of the type is compared, because the two OOXML variants use different namespace
    // prefixes before it.
    if (tipo.size() >= 14 && tipo.substr(tipo.size() - 14) == "/sharedStrings") parte = ruta_en_zip(rel.destino);
  }
  std::vector<string> cadenas;
  if (!existe_parte(z, parte)) return cadenas;
  string datos = leer_parte(z, parte);
  LectorXml l;
  abrir_xml(l, datos, parte);
  while (siguiente(l)) {
    // Cells refer to these strings by position, so an empty <si/> must also add an entry; skipping
    // it would shift all the later ones.
    if (es_inicio(l) && nombre_local(l) == "si") cadenas.push_back(texto_cadena(l));
  }
  return cadenas;
}

// ---------------------------------------------------------------------------
// Hoja

struct CeldaXml {
  PosicionCelda pos;
  string tipo;
  string valor;
  string cadena_en_linea;
  string formula;
  bool tiene_formula = false;
};

// Rewrites a stored number in plain notation: "1E3" becomes "1000" and "1.50" becomes "1.5". Outer
// spaces and a leading plus are removed first because std::from_chars accepts neither.
string texto_de_valor_numerico(const string& v) {
  string_view s = v;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double x = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (ec != std::errc() || p != s.data() + s.size()) return v;  // valor raro: se deja como está
  return texto_celda_numerica(x);
}

string texto_de_celda(const CeldaXml& c, const std::vector<string>& cadenas) {
  if (c.tipo == "s") {
    if (c.valor.empty()) return {};
    std::size_t indice = 0;
    auto [p, ec] = std::from_chars(c.valor.data(), c.valor.data() + c.valor.size(), indice);
    // The whole value must be a number and fall inside the table: with 10 strings, index 10 is
    // already rejected.
    if (ec != std::errc() || p != c.valor.data() + c.valor.size() || indice >= cadenas.size()) {
      throw runtime_error("El libro está dañado: la celda " + std::to_string(c.pos.fila + 1) + "/" +
                          std::to_string(c.pos.columna + 1) + " apunta a una cadena que no existe.");
    }
    return cadenas[indice];
  }
  if (c.tipo == "inlineStr") return c.cadena_en_linea;
  if (c.tipo == "str") return decodificar_escapes_ooxml(c.valor);
  if (c.tipo == "b") return c.valor.empty() ? string() : (c.valor == "0" ? "FALSE" : "TRUE");
  if (c.tipo == "e" || c.tipo == "d") return c.valor;
  // Reached by "n", the default that leer_celda sets, and by any type not handled above.
  return c.valor.empty() ? string() : texto_de_valor_numerico(c.valor);
}

// Lee una <c> completa; el lector queda en su cierre.
CeldaXml leer_celda(LectorXml& l, PosicionCelda pos) {
  CeldaXml c;
  c.pos = pos;
  c.tipo = atributo(l, "t").value_or("n");
  if (es_vacio(l)) return c;
  int profundidad = xmlTextReaderDepth(l.r);
  while (siguiente(l)) {
    if (es_fin(l) && xmlTextReaderDepth(l.r) == profundidad) break;
    if (!es_inicio(l)) continue;
    string_view n = nombre_local(l);
    if (n == "v") c.valor = texto_elemento(l);
    else if (n == "f") {
      // Noted apart from the text because <f> can be empty, as in cells that share another cell's
      // formula; leer_hoja keeps only formulas with text.
      c.tiene_formula = true;
      c.formula = texto_elemento(l);
    } else if (n == "is") c.cadena_en_linea = texto_cadena(l);
  }
  return c;
}

// Turns a number counted from 1 into a zero-based one: "5" gives 4. Zero is rejected because n - 1
// would wrap around; si_falta is returned as it comes, already zero-based.
std::size_t numero_atributo(const LectorXml& l, const char* nombre, std::size_t si_falta) {
  auto v = atributo(l, nombre);
  if (!v) return si_falta;
  std::size_t n = 0;
  auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  if (ec != std::errc() || p != v->data() + v->size() || n == 0 || n > LIMITE_FILAS_HOJA) {
    throw runtime_error("El libro está dañado: número de fila no válido (" + *v + ").");
  }
  return n - 1;
}

void leer_hoja(zip_t* z, const PrimeraHoja& primera, const std::vector<string>& cadenas, HojaLeida& hoja) {
  string datos = leer_parte(z, primera.parte);
  LectorXml l;
  abrir_xml(l, datos, primera.parte);
  Tabla tabla;
  // Positions to use when the file omits them: a row follows the previous row and a cell follows
  // the previous cell. After <c r="C5">, which is column 2, a cell without a reference goes to
  // column 3.
  std::size_t fila = 0, siguiente_fila = 0, siguiente_columna = 0;
  while (siguiente(l)) {
    if (!es_inicio(l)) continue;
    string_view n = nombre_local(l);
    if (n == "row") {
      fila = numero_atributo(l, "r", siguiente_fila);
      siguiente_fila = fila + 1;
      siguiente_columna = 0;
    } else if (n == "c") {
      auto ref = atributo(l, "r");
      // When there is a reference, it decides the row too, over the one of the enclosing <row>.
      PosicionCelda pos = ref ? posicion_de_referencia(*ref) : PosicionCelda{fila, siguiente_columna};
      siguiente_columna = pos.columna + 1;
      CeldaXml c = leer_celda(l, pos);
      if (c.tiene_formula && !c.formula.empty()) hoja.formulas.push_back({pos.fila, pos.columna, "=" + c.formula});
      // Empty cells are stored as well, so they count toward the width of the sheet and the cell
      // limit.
      poner_celda(tabla, pos.fila, pos.columna, texto_de_celda(c, cadenas));
    } else if (n == "mergeCell") {
      if (auto ref = atributo(l, "ref")) hoja.rangos_combinados.push_back(*ref);
    }
  }
  hoja.filas = rectangular(std::move(tabla));
}

// ---------------------------------------------------------------------------
// XLS (FreeXL)

string texto_error_freexl(int codigo) {
  switch (codigo) {
    case FREEXL_FILE_NOT_FOUND: return "no se encontró el archivo o no se puede leer";
    case FREEXL_INSUFFICIENT_MEMORY: return "no hay memoria suficiente";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE: return "no es un libro de Excel .xls";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "el archivo no contiene un libro de Excel";
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX: return "el libro no contiene ninguna hoja";
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER: return "el libro usa una codificación de texto que no se puede leer";
    case FREEXL_CRAFTED_FILE: return "el archivo está dañado o manipulado";
    default: return "el archivo está dañado (código " + std::to_string(codigo) + ")";
  }
}

// Wraps the FreeXL calls whose failure must end the reading, turning their code into a message
// with the file name.
void exigir_freexl(int codigo, const std::filesystem::path& ruta) {
  if (codigo != FREEXL_OK) {
    throw runtime_error("No se pudo leer el libro .xls " + ruta.filename().string() + ": " +
                        texto_error_freexl(codigo) + ".");
  }
}

string texto_celda_xls(const FreeXL_CellValue& v) {
  switch (v.type) {
    case FREEXL_CELL_INT: return std::to_string(v.value.int_value);
    case FREEXL_CELL_DOUBLE: return texto_celda_numerica(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    // FreeXL delivers dates and times already formatted as text, so they are read from the same
    // field as strings.
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: return v.value.text_value == nullptr ? string() : string(v.value.text_value);
    default: return {};
  }
}

// FreeXL deja vacías las celdas de fórmula: se llenan con su resultado guardado.
void poner_resultados_formulas(HojaLeida& hoja, const std::vector<ResultadoFormulaXls>& resultados) {
  if (resultados.empty()) return;
  // The grid is moved into a Tabla and its cells recounted, so that results placed outside it stay
  // under the same limit. A width of 0 is enough, as it only guides reservations.
  Tabla tabla{std::move(hoja.filas), 0, 0};
  for (const auto& f : tabla.filas) tabla.celdas += f.size();
  for (const auto& r : resultados) {
    // The bounds test comes first because it protects the indexing on the next line. Text already
    // present is kept; a result outside the grid enlarges it.
    bool dentro = r.fila < tabla.filas.size() && r.columna < tabla.filas[r.fila].size();
    if (!dentro || tabla.filas[r.fila][r.columna].empty()) poner_celda(tabla, r.fila, r.columna, r.texto);
  }
  hoja.filas = rectangular(std::move(tabla));
}

}  // namespace

// ---------------------------------------------------------------------------

std::string texto_celda_numerica(double valor) {
  // The largest double has 309 integer digits and the smallest ones need somewhat over 320
  // characters in fixed notation, so 400 is enough.
  char buf[400];
  if (!std::isfinite(valor)) return valor != valor ? "nan" : (valor < 0 ? "-inf" : "inf");
  if (valor == std::trunc(valor)) {
    if (valor == 0) return "0";  // también el cero negativo
    // Fixed notation with no decimals writes large integers in full: 1e21 gives a 1 and 21 zeros,
    // not an exponent.
    auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
  }
  // With no precision given, std::to_chars writes the fewest digits that read back as the same
  // double: 0.1 stays "0.1", and 0.00001 does not turn into "1e-05".
  auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// Converts a reference such as "AB12" to zero-based positions. A gives 1, B gives 1 * 26 + 2 = 28
// and the row is 12, so the result is row 11, column 27.
PosicionCelda posicion_de_referencia(std::string_view referencia) {
  auto invalida = [&] {
    return runtime_error("El libro está dañado: referencia de celda no válida (" + string(referencia) + ").");
  };
  std::size_t i = 0, columna = 0;
  // At most three capital letters are taken. A fourth one, a lowercase letter or a "$" is left
  // unread and makes the reference invalid.
  while (i < referencia.size() && i < 3 && referencia[i] >= 'A' && referencia[i] <= 'Z') {
    columna = columna * 26 + static_cast<std::size_t>(referencia[i] - 'A' + 1);
    ++i;
  }
  if (i == 0 || columna > LIMITE_COLUMNAS_HOJA) throw invalida();
  std::size_t fila = 0;
  auto [p, ec] = std::from_chars(referencia.data() + i, referencia.data() + referencia.size(), fila);
  if (ec != std::errc() || p != referencia.data() + referencia.size() || fila == 0 || fila > LIMITE_FILAS_HOJA) {
    throw invalida();
  }
  return PosicionCelda{fila - 1, columna - 1};
}

// Walks the list from the start on each call, with zero-based positions; an empty string means no
// formula was recorded there.
std::string formula_en(const HojaLeida& hoja, std::size_t fila, std::size_t columna) {
  for (const auto& f : hoja.formulas) {
    if (f.fila == fila && f.columna == columna) return f.texto;
  }
  return {};
}

HojaLeida leer_primera_hoja_xlsx(const std::filesystem::path& ruta) {
  Zip zip = abrir_zip(ruta);
  auto relaciones = leer_relaciones(zip.get());
  PrimeraHoja primera = buscar_primera_hoja(zip.get(), relaciones);
  auto cadenas = leer_cadenas_compartidas(zip.get(), relaciones);
  HojaLeida hoja;
  hoja.nombre = primera.nombre;
  leer_hoja(zip.get(), primera, cadenas, hoja);
  return hoja;
}

HojaLeida leer_primera_hoja_xls(const std::filesystem::path& ruta) {
  revisar_archivo_ole(ruta);  // antes de FreeXL, que no acota el directorio del contenedor
  const void* manejador = nullptr;
  int codigo = freexl_open(ruta.c_str(), &manejador);
  // The guard is created before the code is checked, so a handle obtained from a failed open is
  // also closed; unique_ptr does not call its deleter on null.
  std::unique_ptr<const void, int (*)(const void*)> guardia(manejador, freexl_close);
  exigir_freexl(codigo, ruta);
  unsigned int protegido = 0, hojas = 0;
  exigir_freexl(freexl_get_info(manejador, FREEXL_BIFF_PASSWORD, &protegido), ruta);
  if (protegido != 0 && protegido != FREEXL_BIFF_PLAIN) {
    throw runtime_error("No se pudo leer el libro .xls " + ruta.filename().string() +
                        ": está protegido con contraseña.");
  }
  exigir_freexl(freexl_get_info(manejador, FREEXL_BIFF_SHEET_COUNT, &hojas), ruta);
  if (hojas == 0) exigir_freexl(FREEXL_BIFF_ILLEGAL_SHEET_INDEX, ruta);
  // FreeXL answers about dimensions and cells for the active sheet, so it must be selected before
  // asking for them.
  exigir_freexl(freexl_select_active_worksheet(manejador, 0), ruta);
  HojaLeida hoja;
  const char* nombre = nullptr;
  // A missing name is tolerated and leaves hoja.nombre empty, unlike the calls that go through
  // exigir_freexl.
  if (freexl_get_worksheet_name(manejador, 0, &nombre) == FREEXL_OK && nombre != nullptr) hoja.nombre = nombre;
  unsigned int filas = 0;
  unsigned short columnas = 0;
  exigir_freexl(freexl_worksheet_dimensions(manejador, &filas, &columnas), ruta);
  // Checked before reserving the grid; testing columnas first avoids a division by zero on an
  // empty sheet.
  if (columnas != 0 && filas > LIMITE_CELDAS_HOJA / columnas) throw error_hoja_grande();
  hoja.filas.assign(filas, std::vector<string>(columnas));
  for (unsigned int f = 0; f < filas; ++f) {
    for (unsigned short c = 0; c < columnas; ++c) {
      FreeXL_CellValue v{};
      exigir_freexl(freexl_get_cell_value(manejador, f, c, &v), ruta);
      hoja.filas[f][c] = texto_celda_xls(v);
    }
  }
  // Goes last because it only fills positions that the loop above left empty.
  poner_resultados_formulas(hoja, leer_resultados_formulas_xls(ruta));
  return hoja;
}

HojaLeida leer_primera_hoja(const std::filesystem::path& ruta) {
  // Lowercased so that ".XLSX" is accepted too. Only the extension decides here; each reader then
  // checks the contents.
  string extension = comun::minusculas(ruta.extension().string());
  if (extension == ".xlsx") return leer_primera_hoja_xlsx(ruta);
  if (extension == ".xls") return leer_primera_hoja_xls_aislada(ruta);  // FreeXL, en un proceso aparte
  throw runtime_error("El archivo debe ser un libro de Excel .xlsx o .xls: " + ruta.filename().string());
}

}  // namespace kestrova::reportes
