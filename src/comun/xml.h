#pragma once
// Lectura segura de XML sobre libxml2: análisis de bytes, recorrido del árbol,
// atributos y textos. La usan el lector de documentos FEL y el de las respuestas
// del servicio de tipo de cambio; lo propio de cada esquema queda en su subsistema.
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

namespace kestrova::comun {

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

// Atributo sin espacio de nombres; nullopt cuando falta (presente y vacío da "").
std::optional<std::string> atributo(const xmlNode* nodo, const char* nombre);
// Igual, con el texto vacío cuando falta.
std::string atributo_o_vacio(const xmlNode* nodo, const char* nombre);

// Texto del elemento: sus datos de carácter (CDATA incluido) antes del primer hijo
// elemento. nullopt cuando el elemento no tiene ningún texto (un elemento vacío);
// un nodo nulo también da nullopt.
std::optional<std::string> texto(const xmlNode* nodo);

}  // namespace kestrova::comun
