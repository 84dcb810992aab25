#pragma once
// Acceso al XML de un DTE sobre libxml2.
//
// Los elementos se buscan por URI de espacio de nombres y nombre local, nunca por
// prefijo. "dte" es el espacio del esquema FEL 0.2.0 (URI que termina en
// /dte/fel/0.2.0), "cno" el del complemento ComplementoReferenciaNota 0.1.0 y
// "anulacion" el de las anulaciones (GTAnulacionDocumento, URI que termina en
// /dte/fel/0.1.0).
//
// Forma segura: nunca se cargan entidades externas ni DTD, y el analizador no toca
// la red. Los punteros a nodos valen mientras viva el DocumentoXml que los dio.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::fel {

enum class Espacio { dte, cno, anulacion };

// Documento XML analizado; libera el árbol al destruirse.
class DocumentoXml {
 public:
  explicit DocumentoXml(xmlDocPtr doc) : doc_(doc, &xmlFreeDoc) {}
  xmlNode* raiz() const { return xmlDocGetRootElement(doc_.get()); }

 private:
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc_;
};

// Contexto del analizador que sirve a muchos archivos seguidos, uno tras otro: se
// ahorra crearlo por archivo y su diccionario de nombres ya trae los del esquema.
// Tras un archivo con fallos, o si el diccionario crece demasiado, se descarta y el
// siguiente análisis arranca con uno nuevo. Uno por hilo; los documentos que dio
// pueden vivir más que él.
struct AnalizadorXml {
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt{nullptr, &xmlFreeParserCtxt};
};

// Analiza los bytes de un archivo. Vale la codificación declarada (UTF-8 cuando no
// hay declaración); bytes que no corresponden a ella hacen fallar el análisis.
// Lanza std::runtime_error con un texto en castellano (con la línea cuando se sabe).
DocumentoXml analizar_xml(std::string_view bytes);
// Igual, con el contexto de `analizador` (el resultado no depende de lo analizado antes).
DocumentoXml analizar_xml(AnalizadorXml& analizador, std::string_view bytes);

// ¿Pertenece el elemento al espacio de nombres indicado?
bool en_espacio(const xmlNode* nodo, Espacio espacio);

// Igual que en_espacio, pero recuerda el último espacio (xmlNs) que sí y el último
// que no pertenecía, para no comparar la URI en cada elemento de un mismo
// documento. Vale mientras viva el documento cuyos nodos se le pasan.
struct FiltroEspacio {
  Espacio espacio = Espacio::dte;
  const xmlNs* si = nullptr;
  const xmlNs* no = nullptr;

  bool operator()(const xmlNode* nodo) {
    if (nodo == nullptr || nodo->ns == nullptr) return false;
    if (nodo->ns == si) return true;
    if (nodo->ns == no) return false;
    bool pertenece = en_espacio(nodo, espacio);
    (pertenece ? si : no) = nodo->ns;
    return pertenece;
  }
};

// ¿Es el nodo un elemento `nombre` del espacio indicado?
bool es_elemento(const xmlNode* nodo, const char* nombre, Espacio espacio = Espacio::dte);

// Visita en orden de documento cada elemento por debajo de `raiz` (la raíz misma
// excluida) sin recursión, de modo que un anidamiento profundo no agota la pila.
// `visitar(nodo)` devuelve false para detener el recorrido.
template <typename F>
void recorrer_descendientes(const xmlNode* raiz, F&& visitar) {
  if (raiz == nullptr) return;
  const xmlNode* n = raiz->children;
  while (n != nullptr) {
    if (n->type == XML_ELEMENT_NODE) {
      if (!visitar(const_cast<xmlNode*>(n))) return;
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

// Primer elemento `nombre` del espacio indicado por debajo de `raiz` (la raíz
// misma excluida), en orden de documento; nullptr si no hay.
xmlNode* primer_descendiente(const xmlNode* raiz, const char* nombre, Espacio espacio = Espacio::dte);

// Todos los elementos `nombre` por debajo de `raiz`, en orden de documento.
std::vector<xmlNode*> descendientes(const xmlNode* raiz, const char* nombre, Espacio espacio = Espacio::dte);

// Primer hijo directo `nombre` del elemento; nullptr si no hay.
xmlNode* primer_hijo(const xmlNode* padre, const char* nombre, Espacio espacio = Espacio::dte);

// Atributo sin espacio de nombres; nullopt cuando falta (presente y vacío da "").
std::optional<std::string> atributo(const xmlNode* nodo, const char* nombre);
// Igual, con el texto vacío cuando falta.
std::string atributo_o_vacio(const xmlNode* nodo, const char* nombre);

// Texto del elemento: sus datos de carácter (CDATA incluido) antes del primer hijo
// elemento. nullopt cuando el elemento no tiene ningún texto (un elemento vacío);
// un nodo nulo también da nullopt.
std::optional<std::string> texto(const xmlNode* nodo);

// Texto del primer descendiente `nombre` del elemento, o nullopt si no hay
// descendiente o no tiene texto.
std::optional<std::string> texto_descendiente(const xmlNode* nodo, const char* nombre);

}  // namespace kestrova::fel
