#include "lectura_excel/lector_xlsx.h"

#include <libxml/xmlreader.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <new>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "comun/errores_xml.h"
#include "comun/texto.h"
#include "lectura_excel/tabla_hoja.h"

namespace kestrova::lectura_excel {

namespace {

using std::runtime_error;
using std::string;
using std::string_view;

// ---------------------------------------------------------------------------
// ZIP (libzip)

struct CerrarZip {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, CerrarZip>;

Zip abrir_zip(const std::filesystem::path& ruta) {
  int codigo = 0;
  zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY, &codigo);
  if (z != nullptr) return Zip(z);
  if (codigo == ZIP_ER_NOENT || codigo == ZIP_ER_OPEN || codigo == ZIP_ER_READ) {
    throw runtime_error("No se pudo abrir el archivo: " + ruta.string());
  }
  throw runtime_error("El archivo no es un libro de Excel .xlsx válido (no es un archivo ZIP): " +
                      ruta.filename().string());
}

bool existe_parte(zip_t* z, const string& nombre) { return zip_name_locate(z, nombre.c_str(), 0) >= 0; }

string texto_parte_grande(const string& parte);

// Lee una parte entera sin fiarse del tamaño declarado: se cuenta lo descomprimido y se
// corta al pasar el límite (una bomba ZIP no llega a ocupar la memoria).
string leer_parte(zip_t* z, const string& nombre) {
  zip_file_t* f = zip_fopen(z, nombre.c_str(), 0);
  if (f == nullptr) throw runtime_error("Falta la parte " + nombre + " en el libro.");
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guardia(f, zip_fclose);
  string datos;
  zip_stat_t info;
  if (zip_stat(z, nombre.c_str(), 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE) != 0) {
    datos.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>(info.size, LIMITE_BYTES_PARTE_XLSX)));
  }
  char bloque[64 * 1024];
  for (;;) {
    zip_int64_t n = zip_fread(f, bloque, sizeof bloque);
    if (n < 0) throw runtime_error("El libro está dañado: no se pudo descomprimir " + nombre + ".");
    if (n == 0) break;
    if (datos.size() + static_cast<std::size_t>(n) > LIMITE_BYTES_PARTE_XLSX)
      throw runtime_error(texto_parte_grande(nombre));
    datos.append(bloque, static_cast<std::size_t>(n));
  }
  return datos;
}

// ---------------------------------------------------------------------------
// XML (lector en flujo de libxml2). Sin red, sin entidades externas, sin DTD.

// Una parte del ZIP leída a trozos mientras el analizador la pide: no se guarda entera
// en memoria. Se cuenta lo descomprimido y se corta al pasar el límite.
struct FuenteZip {
  zip_file_t* archivo = nullptr;
  std::size_t leidos = 0;
  bool pasa_del_limite = false;
  bool danada = false;
  ~FuenteZip() {
    if (archivo != nullptr) zip_fclose(archivo);
  }
};

int leer_de_zip(void* contexto, char* destino, int largo) {
  auto* fuente = static_cast<FuenteZip*>(contexto);
  const zip_int64_t n = zip_fread(fuente->archivo, destino, static_cast<zip_uint64_t>(largo));
  if (n < 0) {
    fuente->danada = true;
    return -1;
  }
  if (fuente->leidos + static_cast<std::size_t>(n) > LIMITE_BYTES_PARTE_XLSX) {
    fuente->pasa_del_limite = true;
    return -1;
  }
  fuente->leidos += static_cast<std::size_t>(n);
  return static_cast<int>(n);
}

struct LectorXml {
  xmlTextReaderPtr r = nullptr;
  string parte;
  // El primer aviso de libxml2, sin su texto en inglés (se describe en castellano).
  std::optional<comun::AvisoXml> primer_aviso;
  // Copiar el aviso no pudo pedir memoria: el manejador no lanza (lo llama el código C
  // de libxml2) y siguiente() lanza std::bad_alloc en cuanto libxml2 vuelve.
  bool sin_memoria = false;
  std::unique_ptr<FuenteZip> fuente;  // cuando se lee a trozos del ZIP
  ~LectorXml() {
    if (r != nullptr) xmlFreeTextReader(r);  // antes de cerrar la parte que lee
  }
};

string texto_parte_grande(const string& parte) {
  return "La parte " + parte + " del libro pasa del tamaño máximo permitido (" +
         std::to_string(LIMITE_BYTES_PARTE_XLSX / (1024 * 1024)) + " MB).";
}

void anotar_error_xml(void* destino, comun::ErrorLibxml2 error) {
  auto* lector = static_cast<LectorXml*>(destino);
  if (lector->sin_memoria || lector->primer_aviso || error == nullptr) return;
  comun::AvisoXml aviso;
  if (error->code == XML_ERR_NO_MEMORY || !comun::copiar_aviso_xml(*error, aviso)) {
    lector->sin_memoria = true;
    return;
  }
  lector->primer_aviso.emplace();
  std::swap(*lector->primer_aviso, aviso);
}

// "El libro está dañado: XML no válido en {parte} (línea 3, columna 5): {qué pasó}."
std::string texto_xml_no_valido(const LectorXml& lector) {
  std::string texto = "El libro está dañado: XML no válido en " + lector.parte;
  if (!lector.primer_aviso) return texto + ".";
  const std::string lugar = comun::lugar_aviso_xml(*lector.primer_aviso);
  if (!lugar.empty()) texto += " (" + lugar + ")";
  return texto + ": " + comun::describir_aviso_xml(*lector.primer_aviso) + ".";
}

void abrir_xml(LectorXml& lector, const string& datos, const string& parte) {
  lector.parte = parte;
  lector.r = xmlReaderForMemory(datos.data(), static_cast<int>(datos.size()), parte.c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOCDATA);
  if (lector.r == nullptr) throw runtime_error("El libro está dañado: no se pudo leer " + parte + ".");
  xmlTextReaderSetStructuredErrorHandler(lector.r, anotar_error_xml, &lector);
}

// Abre una parte del ZIP para leerla a trozos (las grandes: cadenas compartidas y hoja).
void abrir_xml_de_zip(LectorXml& lector, zip_t* z, const string& parte) {
  lector.parte = parte;
  lector.fuente = std::make_unique<FuenteZip>();
  lector.fuente->archivo = zip_fopen(z, parte.c_str(), 0);
  if (lector.fuente->archivo == nullptr) throw runtime_error("Falta la parte " + parte + " en el libro.");
  lector.r = xmlReaderForIO(leer_de_zip, nullptr, lector.fuente.get(), parte.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOCDATA);
  if (lector.r == nullptr) throw runtime_error("El libro está dañado: no se pudo leer " + parte + ".");
  xmlTextReaderSetStructuredErrorHandler(lector.r, anotar_error_xml, &lector);
}

// Avanza un nodo; false al terminar el documento. Un error o una DTD lanzan.
bool siguiente(LectorXml& lector) {
  int res = xmlTextReaderRead(lector.r);
  if (lector.sin_memoria) throw std::bad_alloc();
  if (lector.fuente && lector.fuente->pasa_del_limite) throw runtime_error(texto_parte_grande(lector.parte));
  if (lector.fuente && lector.fuente->danada)
    throw runtime_error("El libro está dañado: no se pudo descomprimir " + lector.parte + ".");
  if (res < 0 || lector.primer_aviso) throw runtime_error(texto_xml_no_valido(lector));
  if (res == 0) return false;
  if (xmlTextReaderNodeType(lector.r) == XML_READER_TYPE_DOCUMENT_TYPE) {
    throw runtime_error("El libro no es válido: " + lector.parte + " trae una declaración DTD.");
  }
  return true;
}

bool es_inicio(const LectorXml& l) { return xmlTextReaderNodeType(l.r) == XML_READER_TYPE_ELEMENT; }
bool es_fin(const LectorXml& l) { return xmlTextReaderNodeType(l.r) == XML_READER_TYPE_END_ELEMENT; }
bool es_vacio(const LectorXml& l) { return xmlTextReaderIsEmptyElement(l.r) == 1; }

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
    if (ns != nullptr && n != nullptr && local == reinterpret_cast<const char*>(n)) {
      encontrado = reinterpret_cast<const char*>(xmlTextReaderConstValue(l.r));
      break;
    }
  } while (xmlTextReaderMoveToNextAttribute(l.r) == 1);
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
    if (tipo == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(l.r) == profundidad) break;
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
    if (n == "rPh" && es_inicio(l) && !es_vacio(l)) ++dentro_fonetica;
    else if (n == "rPh" && es_fin(l)) --dentro_fonetica;
    else if (n == "t" && es_inicio(l) && dentro_fonetica == 0) texto += texto_elemento(l);
  }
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
  if (!existe_parte(z, parte)) return relaciones;
  string datos = leer_parte(z, parte);
  LectorXml l;
  abrir_xml(l, datos, parte);
  while (siguiente(l)) {
    if (!es_inicio(l) || nombre_local(l) != "Relationship") continue;
    auto id = atributo(l, "Id");
    auto destino = atributo(l, "Target");
    if (id && destino) relaciones[*id] = Relacion{atributo(l, "Type").value_or(""), *destino};
  }
  return relaciones;
}

struct PrimeraHoja {
  string nombre;
  string parte;
  bool oculta = false;
};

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
    PrimeraHoja hoja{atributo(l, "name").value_or(""), "", false};
    const string estado = atributo(l, "state").value_or("visible");
    hoja.oculta = estado == "hidden" || estado == "veryHidden";
    auto id = atributo_calificado(l, "id");
    auto rel = id ? relaciones.find(*id) : relaciones.end();
    hoja.parte = rel != relaciones.end() ? ruta_en_zip(rel->second.destino) : "xl/worksheets/sheet1.xml";
    if (!existe_parte(z, hoja.parte)) {
      throw runtime_error("El libro está dañado: falta la hoja \"" + hoja.nombre + "\" (" + hoja.parte + ").");
    }
    return hoja;
  }
  throw runtime_error("El libro no contiene ninguna hoja.");
}

// Cadenas compartidas del libro, una vez cada una, como primeros textos de la tabla (las
// celdas las nombran por su posición). Pasar de LIMITE_BYTES_HOJA lanza.
void leer_cadenas_compartidas(zip_t* z, const std::map<string, Relacion>& relaciones, TablaHoja& tabla) {
  string parte = "xl/sharedStrings.xml";
  for (const auto& [id, rel] : relaciones) {
    string_view tipo = rel.tipo;
    if (tipo.size() >= 14 && tipo.substr(tipo.size() - 14) == "/sharedStrings") parte = ruta_en_zip(rel.destino);
  }
  if (!existe_parte(z, parte)) return;
  LectorXml l;
  abrir_xml_de_zip(l, z, parte);
  while (siguiente(l)) {
    if (!es_inicio(l) || nombre_local(l) != "si") continue;
    agregar_cadena_compartida(tabla, texto_cadena(l));
  }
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

// Una celda de tipo "s": apunta a su cadena compartida, sin copiarla (vacía si la celda
// no trae índice).
void poner_cadena_de_celda(TablaHoja& tabla, const CeldaXml& c) {
  if (c.valor.empty()) {
    poner_celda(tabla, c.pos.fila, c.pos.columna, string());
    return;
  }
  std::size_t indice = 0;
  auto [p, ec] = std::from_chars(c.valor.data(), c.valor.data() + c.valor.size(), indice);
  if (ec != std::errc() || p != c.valor.data() + c.valor.size() || indice >= tabla.compartidas) {
    throw runtime_error("El libro está dañado: la celda " + std::to_string(c.pos.fila + 1) + "/" +
                        std::to_string(c.pos.columna + 1) + " apunta a una cadena que no existe.");
  }
  poner_cadena_compartida(tabla, c.pos.fila, c.pos.columna, indice);
}

// Texto de una celda que no es de tipo "s".
string texto_de_celda(CeldaXml& c) {
  if (c.tipo == "inlineStr") return std::move(c.cadena_en_linea);
  if (c.tipo == "str") return decodificar_escapes_ooxml(c.valor);
  if (c.tipo == "b") return c.valor.empty() ? string() : (c.valor == "0" ? "FALSE" : "TRUE");
  if (c.tipo == "e" || c.tipo == "d") return c.valor;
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
      c.tiene_formula = true;
      c.formula = texto_elemento(l);
    } else if (n == "is") c.cadena_en_linea = texto_cadena(l);
  }
  return c;
}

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

// Las celdas de la hoja en `tabla`, que ya trae las cadenas compartidas.
void leer_hoja(zip_t* z, const PrimeraHoja& primera, TablaHoja&& tabla, HojaLeida& hoja) {
  LectorXml l;
  abrir_xml_de_zip(l, z, primera.parte);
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
      PosicionCelda pos = ref ? posicion_de_referencia(*ref) : PosicionCelda{fila, siguiente_columna};
      siguiente_columna = pos.columna + 1;
      CeldaXml c = leer_celda(l, pos);
      if (c.tiene_formula && !c.formula.empty()) hoja.formulas.push_back({pos.fila, pos.columna, "=" + c.formula});
      if (c.tipo == "s") poner_cadena_de_celda(tabla, c);
      else poner_celda(tabla, pos.fila, pos.columna, texto_de_celda(c));
    } else if (n == "mergeCell") {
      if (auto ref = atributo(l, "ref")) hoja.rangos_combinados.push_back(*ref);
    }
  }
  hoja.filas = tabla_rectangular(std::move(tabla));
}

}  // namespace

HojaLeida leer_primera_hoja_xlsx(const std::filesystem::path& ruta) {
  Zip zip = abrir_zip(ruta);
  auto relaciones = leer_relaciones(zip.get());
  PrimeraHoja primera = buscar_primera_hoja(zip.get(), relaciones);
  TablaHoja tabla;
  leer_cadenas_compartidas(zip.get(), relaciones, tabla);
  HojaLeida hoja;
  hoja.nombre = primera.nombre;
  hoja.oculta = primera.oculta;
  leer_hoja(zip.get(), primera, std::move(tabla), hoja);
  return hoja;
}

}  // namespace kestrova::lectura_excel
