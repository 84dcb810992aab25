#include "fel/xml_dte.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace kestrova::fel {

namespace {

constexpr std::string_view SUFIJO_DTE = "/dte/fel/0.2.0";
constexpr std::string_view SUFIJO_CNO = "/face2/ComplementoReferenciaNota/0.1.0";

// libxml2 escribe sus errores en la salida de error si nadie los recoge; los
// errores ya llegan al usuario como "Error en {archivo}: ...".
void sin_ruido(void*, const char*, ...) {}
void sin_ruido_estructurado(void*, xmlErrorPtr) {}

void preparar_libxml() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, sin_ruido);
    xmlSetStructuredErrorFunc(nullptr, sin_ruido_estructurado);
  });
}

std::string recortar_mensaje(const char* m) {
  std::string s = m ? m : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string texto_fallo(const xmlError* e) {
  if (e == nullptr || e->code == XML_ERR_OK) return "no es un XML válido";
  std::string linea = e->line > 0 ? " (línea " + std::to_string(e->line) + ")" : "";
  switch (e->code) {
    case XML_ERR_DOCUMENT_EMPTY:
      return "el archivo está vacío";
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_I18N_CONV_FAILED:
    case XML_I18N_NO_HANDLER:
      return "el contenido no corresponde a la codificación declarada" + linea + ": " +
             recortar_mensaje(e->message);
    case XML_ERR_ENTITY_LOOP:
      return "el XML excede los límites permitidos (entidades o tamaño)" + linea;
    default:
      return "XML mal formado" + linea + ": " + recortar_mensaje(e->message);
  }
}

bool termina_en(const xmlChar* href, std::string_view sufijo) {
  if (href == nullptr) return false;
  std::size_t n = std::strlen(reinterpret_cast<const char*>(href));
  return n >= sufijo.size() &&
         std::memcmp(href + n - sufijo.size(), sufijo.data(), sufijo.size()) == 0;
}

bool coincide(const xmlNode* n, const char* nombre, Espacio espacio) {
  return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), nombre) == 0 &&
         en_espacio(n, espacio);
}

// Recorrido en preorden sin recursión (un anidamiento profundo no agota la pila).
template <typename F>
void recorrer(const xmlNode* raiz, F&& visitar) {
  if (raiz == nullptr) return;
  const xmlNode* n = raiz->children;
  while (n != nullptr) {
    if (n->type == XML_ELEMENT_NODE) {
      if (!visitar(n)) return;
      if (n->children != nullptr) {
        n = n->children;
        continue;
      }
    }
    while (n != nullptr && n->next == nullptr) {
      n = n->parent;
      if (n == raiz) return;
    }
    if (n != nullptr) n = n->next;
  }
}

}  // namespace

DocumentoXml analizar_xml(std::string_view bytes) {
  preparar_libxml();
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), &xmlFreeParserCtxt);
  if (!ctxt) throw std::runtime_error("no hay memoria para analizar el XML");
  // Sin XML_PARSE_NOENT ni XML_PARSE_DTDLOAD: las entidades externas no se cargan.
  const int opciones = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                    opciones);
  if (doc == nullptr || !ctxt->wellFormed) {
    std::string fallo = texto_fallo(xmlCtxtGetLastError(ctxt.get()));
    if (doc) xmlFreeDoc(doc);
    throw std::runtime_error(fallo);
  }
  return DocumentoXml(doc);
}

bool en_espacio(const xmlNode* nodo, Espacio espacio) {
  if (nodo == nullptr || nodo->ns == nullptr) return false;
  return termina_en(nodo->ns->href, espacio == Espacio::dte ? SUFIJO_DTE : SUFIJO_CNO);
}

xmlNode* primer_descendiente(const xmlNode* raiz, const char* nombre, Espacio espacio) {
  const xmlNode* hallado = nullptr;
  recorrer(raiz, [&](const xmlNode* n) {
    if (coincide(n, nombre, espacio)) {
      hallado = n;
      return false;
    }
    return true;
  });
  return const_cast<xmlNode*>(hallado);
}

std::vector<xmlNode*> descendientes(const xmlNode* raiz, const char* nombre, Espacio espacio) {
  std::vector<xmlNode*> out;
  recorrer(raiz, [&](const xmlNode* n) {
    if (coincide(n, nombre, espacio)) out.push_back(const_cast<xmlNode*>(n));
    return true;
  });
  return out;
}

xmlNode* primer_hijo(const xmlNode* padre, const char* nombre, Espacio espacio) {
  if (padre == nullptr) return nullptr;
  for (xmlNode* n = padre->children; n != nullptr; n = n->next)
    if (coincide(n, nombre, espacio)) return n;
  return nullptr;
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

std::optional<std::string> texto_descendiente(const xmlNode* nodo, const char* nombre) {
  return texto(primer_descendiente(nodo, nombre));
}

}  // namespace kestrova::fel
