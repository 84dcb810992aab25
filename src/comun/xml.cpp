#include "comun/xml.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "comun/texto.h"

namespace kestrova::comun {

namespace {

// Primer fallo que informa el analizador: el último suele ser una consecuencia
// ("fin prematuro") y no la causa (bytes que no corresponden a la codificación).
// Los fallos de conversión de la codificación (dominio I18N) no siempre marcan el
// documento como mal formado: libxml2 corta la entrada y puede dar por bueno lo leído.
// Por eso se anotan aparte y hacen fallar el archivo.
struct PrimerFallo {
  int codigo = XML_ERR_OK;
  int linea = 0;
  std::string mensaje;
  bool de_codificacion = false;
};

void anotar_fallo(void* datos, xmlErrorPtr e) {
  auto* primero = static_cast<PrimerFallo*>(datos);
  if (primero == nullptr || e == nullptr || e->level < XML_ERR_ERROR) return;
  bool codificacion = e->domain == XML_FROM_I18N;
  if (primero->codigo != XML_ERR_OK && (primero->de_codificacion || !codificacion)) return;
  primero->codigo = codificacion ? XML_I18N_CONV_FAILED : e->code;
  primero->linea = e->line;
  primero->mensaje = e->message ? e->message : "";
  primero->de_codificacion = codificacion;
}

// Freno a la expansión de entidades internas. libxml2 ya corta las anidadas sin
// medida, pero no la "explosión cuadrática": una entidad grande citada miles de
// veces dentro de un atributo, que se expande siempre. Los DTE no declaran
// entidades; se cuenta lo que suman las entidades citadas y, pasado el límite, se
// detiene el análisis.
constexpr std::size_t LIMITE_ENTIDADES = 1 << 20;

struct CuentaEntidades {
  std::size_t bytes = 0;
  bool excedida = false;
};

xmlEntityPtr entidad_contada(void* datos, const xmlChar* nombre) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(datos);
  xmlEntityPtr e = xmlSAX2GetEntity(datos, nombre);
  auto* cuenta = static_cast<CuentaEntidades*>(ctxt->_private);
  if (e != nullptr && cuenta != nullptr && e->etype == XML_INTERNAL_GENERAL_ENTITY) {
    cuenta->bytes += static_cast<std::size_t>(e->length > 0 ? e->length : 0) + 1;
    if (cuenta->bytes > LIMITE_ENTIDADES && !cuenta->excedida) {
      cuenta->excedida = true;
      xmlStopParser(ctxt);
    }
  }
  return cuenta != nullptr && cuenta->excedida ? nullptr : e;
}

// libxml2 escribe sus errores en la salida de error si nadie los recoge; aquí se
// recogen para el análisis en curso y llegan al usuario como "Error en {archivo}: ...".
// El manejador es estado del hilo en libxml2: se pone y se quita en cada análisis.
struct RecogerFallos {
  explicit RecogerFallos(PrimerFallo* destino) { xmlSetStructuredErrorFunc(destino, anotar_fallo); }
  ~RecogerFallos() { xmlSetStructuredErrorFunc(nullptr, sin_ruido); }
  static void sin_ruido(void*, xmlErrorPtr) {}
  RecogerFallos(const RecogerFallos&) = delete;
  RecogerFallos& operator=(const RecogerFallos&) = delete;
};

// El mensaje del analizador en una sola línea (la consola lleva una línea por archivo)
// y en UTF-8 válido: libxml2 cita un trozo del documento cortado por bytes, que puede
// partir un carácter, y ese trozo no debe llegar roto a la consola ni a los libros.
std::string una_linea(const std::string& m) {
  std::string s;
  for (char c : m) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (c == ' ' && (s.empty() || s.back() == ' ')) continue;
    s += c;
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (!es_utf8_valido(s)) s = a_utf8(a_utf32(s));
  return s;
}

std::string texto_fallo(const PrimerFallo& e) {
  std::string linea = e.linea > 0 ? " en la línea " + std::to_string(e.linea) : "";
  std::string detalle = e.mensaje.empty() ? "" : " (" + una_linea(e.mensaje) + ")";
  switch (e.codigo) {
    case XML_ERR_OK: return "no es un XML válido";
    case XML_ERR_DOCUMENT_EMPTY: return "el archivo está vacío";
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_I18N_CONV_FAILED:
    case XML_I18N_NO_HANDLER: return "el contenido no corresponde a la codificación declarada" + linea + detalle;
    case XML_ERR_ENTITY_LOOP: return "el XML declara entidades que se expanden sin medida" + linea;
    default: return "XML mal formado" + linea + detalle;
  }
}

// Sin XML_PARSE_NOENT ni XML_PARSE_DTDLOAD: las entidades externas no se cargan.
// XML_PARSE_COMPACT guarda los textos cortos dentro de su nodo en lugar de pedir
// memoria aparte para cada uno; el árbol nunca se modifica después.
constexpr int OPCIONES = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_COMPACT;

// Entradas del diccionario de nombres que se toleran antes de cambiar de contexto:
// un DTE usa unos cientos; una serie de archivos raros no lo hace crecer sin medida.
constexpr int LIMITE_DICCIONARIO = 20000;

xmlParserCtxtPtr nuevo_contexto() {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt != nullptr) ctxt->sax->getEntity = entidad_contada;
  return ctxt;
}

}  // namespace

DocumentoXml analizar_xml(std::string_view bytes) {
  AnalizadorXml analizador;
  return analizar_xml(analizador, bytes);
}

DocumentoXml analizar_xml(AnalizadorXml& analizador, std::string_view bytes) {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] { xmlInitParser(); });
  // libxml2 recibe el tamaño como int; un archivo mayor no es un DTE.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::runtime_error("el archivo es demasiado grande para ser un documento FEL");
  if (analizador.ctxt && xmlDictSize(analizador.ctxt->dict) > LIMITE_DICCIONARIO) analizador.ctxt.reset();
  if (!analizador.ctxt) analizador.ctxt.reset(nuevo_contexto());
  if (!analizador.ctxt) throw std::runtime_error("no hay memoria para analizar el XML");
  xmlParserCtxtPtr ctxt = analizador.ctxt.get();
  PrimerFallo primero;
  RecogerFallos recoger(&primero);
  CuentaEntidades cuenta;
  ctxt->_private = &cuenta;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, OPCIONES);
  ctxt->_private = nullptr;
  if (doc != nullptr && ctxt->wellFormed && primero.codigo == XML_ERR_OK && !cuenta.excedida) return DocumentoXml(doc);
  // Un archivo con fallos no deja nada para el siguiente: su contexto se descarta.
  if (cuenta.excedida) {
    analizador.ctxt.reset();
    if (doc) xmlFreeDoc(doc);
    throw std::runtime_error("el XML declara entidades que se expanden sin medida");
  }
  if (doc == nullptr || !ctxt->wellFormed || primero.de_codificacion) {
    if (primero.codigo == XML_ERR_OK) {
      if (const xmlError* ultimo = xmlCtxtGetLastError(ctxt)) anotar_fallo(&primero, const_cast<xmlError*>(ultimo));
    }
    analizador.ctxt.reset();
    std::string fallo = texto_fallo(primero);
    if (doc) xmlFreeDoc(doc);
    throw std::runtime_error(fallo);
  }
  // Bien formado con un aviso de error que no lo invalida (p. ej. de espacios de nombres).
  analizador.ctxt.reset();
  return DocumentoXml(doc);
}

std::optional<std::string> atributo(const xmlNode* nodo, const char* nombre) {
  if (nodo == nullptr) return std::nullopt;
  for (const xmlAttr* a = nodo->properties; a != nullptr; a = a->next) {
    if (a->ns != nullptr || std::strcmp(reinterpret_cast<const char*>(a->name), nombre) != 0) continue;
    std::string valor;
    for (const xmlNode* t = a->children; t != nullptr; t = t->next)
      if (t->content) valor += reinterpret_cast<const char*>(t->content);
    return valor;
  }
  return std::nullopt;
}

std::string atributo_o_vacio(const xmlNode* nodo, const char* nombre) {
  return atributo(nodo, nombre).value_or(std::string{});
}

std::optional<std::string> texto(const xmlNode* nodo) {
  if (nodo == nullptr) return std::nullopt;
  std::optional<std::string> out;
  for (const xmlNode* n = nodo->children; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) break;
    if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content) {
      if (!out) out.emplace();
      *out += reinterpret_cast<const char*>(n->content);
    }
    // Las referencias a entidades no se expanden (forma segura); los comentarios e
    // instrucciones de proceso no son texto.
  }
  return out;
}

}  // namespace kestrova::comun
