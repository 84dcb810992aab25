/*
 * Elements are matched by exact local name plus the ending of their namespace URI, so whatever
 * precedes that ending is ignored. Every search here ends in es_elemento, which relies on
 * en_espacio for the namespace half. Results are pointers into the parsed tree, not copies, so the
 * document must outlive them.
 */
#include "fel/xml_dte.h"

#include <cstring>

namespace kestrova::fel {

namespace {

constexpr std::string_view SUFIJO_DTE = "/dte/fel/0.2.0";
constexpr std::string_view SUFIJO_CNO = "/face2/ComplementoReferenciaNota/0.1.0";
constexpr std::string_view SUFIJO_ANULACION = "/dte/fel/0.1.0";

bool termina_en(const char* href, std::string_view sufijo) {
  if (href == nullptr) return false;
  std::size_t n = std::strlen(href);
  // The length test must come first: a 5-character URI against the 14-character SUFIJO_DTE would
  // otherwise wrap the subtraction and read out of bounds.
  return n >= sufijo.size() && std::memcmp(href + n - sufijo.size(), sufijo.data(), sufijo.size()) == 0;
}

}  // namespace

bool es_elemento(const NodoXml* n, const char* nombre, Espacio espacio) {
  return n != nullptr && std::strcmp(n->nombre, nombre) == 0 && en_espacio(n, espacio);
}

bool en_espacio(const NodoXml* nodo, Espacio espacio) {
  if (nodo == nullptr) return false;
  switch (espacio) {
    case Espacio::dte: return termina_en(nodo->espacio, SUFIJO_DTE);
    case Espacio::cno: return termina_en(nodo->espacio, SUFIJO_CNO);
    case Espacio::anulacion: return termina_en(nodo->espacio, SUFIJO_ANULACION);
  }
  return false;
}

const NodoXml* primer_descendiente(const NodoXml* raiz, const char* nombre, Espacio espacio) {
  const NodoXml* hallado = nullptr;
  recorrer_descendientes(raiz, [&](const NodoXml* n) {
    if (es_elemento(n, nombre, espacio)) {
      hallado = n;
      // Stops the walk; continuing would let a later match overwrite hallado.
      return false;
    }
    return true;
  });
  return hallado;
}

std::vector<const NodoXml*> descendientes(const NodoXml* raiz, const char* nombre, Espacio espacio) {
  std::vector<const NodoXml*> out;
  recorrer_descendientes(raiz, [&](const NodoXml* n) {
    if (es_elemento(n, nombre, espacio)) out.push_back(n);
    return true;
  });
  return out;
}

const NodoXml* primer_hijo(const NodoXml* padre, const char* nombre, Espacio espacio) {
  if (padre == nullptr) return nullptr;
  for (const NodoXml* n = padre->hijos; n != nullptr; n = n->siguiente)
    if (es_elemento(n, nombre, espacio)) return n;
  return nullptr;
}

std::optional<std::string> texto_descendiente(const NodoXml* nodo, const char* nombre) {
  // The default argument limits this to the dte space; without a match, texto receives nullptr.
  return texto(primer_descendiente(nodo, nombre));
}

}  // namespace kestrova::fel
