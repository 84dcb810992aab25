#pragma once
// Lectura segura de XML sobre libxml2: análisis de bytes, recorrido de los
// elementos, atributos y textos. La usan el lector de documentos FEL y el de las
// respuestas del servicio de tipo de cambio; lo propio de cada esquema queda en su
// subsistema.
//
// libxml2 analiza y nos avisa de cada elemento y cada trozo de texto; con eso se
// arma aquí un árbol mínimo de solo lectura (elementos con su espacio de nombres,
// sus atributos sin prefijo y el texto que llevan antes de su primer hijo) en unos
// pocos bloques de memoria, en lugar del árbol completo de libxml2, que pide y
// libera memoria por cada nodo y cada texto: con miles de archivos eso era la
// mayor parte del costo de leerlos.
//
// Forma segura: nunca se cargan entidades externas ni DTD, y el analizador no toca
// la red. Los punteros a nodos y los textos valen mientras viva el DocumentoXml
// que los dio.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::comun {

// Atributo sin espacio de nombres (los de un prefijo declarado no se guardan: nadie
// los busca; uno de prefijo sin declarar se llama "prefijo:nombre"). El valor ya trae resueltas las referencias a
// caracteres y las entidades internas declaradas en el documento.
struct AtributoXml {
  const char* nombre = nullptr;
  std::string_view valor;
};

// Un elemento del documento. Los nombres y las URI viven en el diccionario del
// analizador, que el documento mantiene vivo.
struct NodoXml {
  const char* nombre = nullptr;  // nombre local ("prefijo:nombre" si el prefijo no está declarado)
  const char* espacio = nullptr;  // URI de su espacio de nombres, o nullptr si no tiene
  const NodoXml* padre = nullptr;  // nullptr en la raíz
  const NodoXml* hijos = nullptr;  // primer hijo elemento
  const NodoXml* siguiente = nullptr;  // siguiente hermano elemento
  const AtributoXml* atributos = nullptr;
  std::uint32_t cuantos_atributos = 0;
  // Sus datos de carácter (CDATA incluido) antes del primer hijo elemento; tiene_texto
  // es false cuando no trae ninguno (un elemento vacío o con solo referencias a entidades).
  bool tiene_texto = false;
  std::string_view texto_propio;

 private:
  friend struct ArmadoXml;
  NodoXml* ultimo_hijo_ = nullptr;
  std::uint32_t inicio_texto_ = 0;
  std::uint32_t largo_texto_ = 0;
  std::uint32_t primer_atributo_ = 0;
};

// Lo que ocupa un documento analizado: bloques de nodos, atributos, textos y la
// referencia al diccionario de nombres.
struct AlmacenXml;

// Documento XML analizado; libera lo suyo al destruirse.
class DocumentoXml {
 public:
  explicit DocumentoXml(std::unique_ptr<AlmacenXml> almacen);
  DocumentoXml(DocumentoXml&&) noexcept;
  DocumentoXml& operator=(DocumentoXml&&) noexcept;
  ~DocumentoXml();
  // El elemento raíz (nunca nulo en un documento analizado).
  const NodoXml* raiz() const { return raiz_; }
  // ¿Declara entidades (<!ENTITY …>) su DTD interna? En los atributos se resuelven;
  // en el texto de los elementos, una referencia a una de ellas no deja nada.
  bool declara_entidades() const;

 private:
  std::unique_ptr<AlmacenXml> almacen_;
  const NodoXml* raiz_ = nullptr;
};

// Contexto del analizador que sirve a muchos archivos seguidos, uno tras otro: se
// ahorra crearlo por archivo y su diccionario de nombres ya trae los del esquema.
// Tras un archivo con fallos, o si el diccionario crece demasiado, se descarta y el
// siguiente análisis arranca con uno nuevo. Uno por hilo; los documentos que dio
// pueden vivir más que él.
struct ContextoLibxml2;  // el contexto de libxml2, que solo conoce xml.cpp
struct SoltarContextoLibxml2 {
  void operator()(ContextoLibxml2* contexto) const noexcept;
};
struct AnalizadorXml {
  std::unique_ptr<ContextoLibxml2, SoltarContextoLibxml2> ctxt;
};

// Más atributos en un solo elemento hacen fallar el archivo antes de analizarlo (un DTE
// trae unos pocos por elemento; libxml2 tardaría un tiempo cuadrático en su número).
inline constexpr std::size_t MAXIMO_ATRIBUTOS_POR_ELEMENTO = 256;

// Analiza los bytes de un archivo. Vale la codificación declarada (UTF-8 cuando no
// hay declaración); bytes que no corresponden a ella hacen fallar el análisis.
// Un archivo que no se puede analizar lanza comun::FalloDocumento (fallo_documento.h)
// con un texto en castellano (con la línea cuando se sabe); una falta de memoria, de
// libxml2 o del armado del árbol, lanza std::bad_alloc.
DocumentoXml analizar_xml(std::string_view bytes);
// Igual, con el contexto de `analizador` (el resultado no depende de lo analizado antes).
DocumentoXml analizar_xml(AnalizadorXml& analizador, std::string_view bytes);

// Visita en orden de documento cada elemento por debajo de `raiz` (la raíz misma
// excluida) sin recursión, de modo que un anidamiento profundo no agota la pila.
// `visitar(nodo)` devuelve false para detener el recorrido.
template <typename F>
void recorrer_descendientes(const NodoXml* raiz, F&& visitar) {
  if (raiz == nullptr) return;
  const NodoXml* n = raiz->hijos;
  while (n != nullptr) {
    if (!visitar(n)) return;
    if (n->hijos != nullptr) {
      n = n->hijos;
      continue;
    }
    while (n->siguiente == nullptr) {
      n = n->padre;
      if (n == raiz) return;
    }
    n = n->siguiente;
  }
}

// Atributo sin espacio de nombres; nullopt cuando falta (presente y vacío da "").
std::optional<std::string> atributo(const NodoXml* nodo, const char* nombre);
// Igual, con el texto vacío cuando falta.
std::string atributo_o_vacio(const NodoXml* nodo, const char* nombre);
// Igual, sin copiar: la vista vale mientras viva el documento.
std::optional<std::string_view> vista_atributo(const NodoXml* nodo, const char* nombre);

// Texto del elemento: sus datos de carácter (CDATA incluido) antes del primer hijo
// elemento. nullopt cuando el elemento no tiene ningún texto (un elemento vacío);
// un nodo nulo también da nullopt.
std::optional<std::string> texto(const NodoXml* nodo);
// Igual, sin copiar: la vista vale mientras viva el documento.
std::optional<std::string_view> vista_texto(const NodoXml* nodo);

}  // namespace kestrova::comun
