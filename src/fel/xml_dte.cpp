#include "fel/xml_dte.h"

#include <cstring>

namespace kestrova::fel {

namespace {

constexpr std::string_view SUFIJO_DTE = "/dte/fel/0.2.0";
constexpr std::string_view SUFIJO_CNO = "/face2/ComplementoReferenciaNota/0.1.0";
constexpr std::string_view SUFIJO_ANULACION = "/dte/fel/0.1.0";

bool termina_en(const xmlChar* href, std::string_view sufijo) {
  if (href == nullptr) return false;
  std::size_t n = std::strlen(reinterpret_cast<const char*>(href));
  return n >= sufijo.size() && std::memcmp(href + n - sufijo.size(), sufijo.data(), sufijo.size()) == 0;
}

}  // namespace

bool es_elemento(const xmlNode* n, const char* nombre, Espacio espacio) {
  return n != nullptr && n->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(n->name), nombre) == 0 && en_espacio(n, espacio);
}

bool en_espacio(const xmlNode* nodo, Espacio espacio) {
  if (nodo == nullptr || nodo->ns == nullptr) return false;
  switch (espacio) {
    case Espacio::dte: return termina_en(nodo->ns->href, SUFIJO_DTE);
    case Espacio::cno: return termina_en(nodo->ns->href, SUFIJO_CNO);
    case Espacio::anulacion: return termina_en(nodo->ns->href, SUFIJO_ANULACION);
  }
  return false;
}

xmlNode* primer_descendiente(const xmlNode* raiz, const char* nombre, Espacio espacio) {
  const xmlNode* hallado = nullptr;
  recorrer_descendientes(raiz, [&](const xmlNode* n) {
    if (es_elemento(n, nombre, espacio)) {
      hallado = n;
      return false;
    }
    return true;
  });
  return const_cast<xmlNode*>(hallado);
}

std::vector<xmlNode*> descendientes(const xmlNode* raiz, const char* nombre, Espacio espacio) {
  std::vector<xmlNode*> out;
  recorrer_descendientes(raiz, [&](const xmlNode* n) {
    if (es_elemento(n, nombre, espacio)) out.push_back(const_cast<xmlNode*>(n));
    return true;
  });
  return out;
}

xmlNode* primer_hijo(const xmlNode* padre, const char* nombre, Espacio espacio) {
  if (padre == nullptr) return nullptr;
  for (xmlNode* n = padre->children; n != nullptr; n = n->next)
    if (es_elemento(n, nombre, espacio)) return n;
  return nullptr;
}

std::optional<std::string> texto_descendiente(const xmlNode* nodo, const char* nombre) {
  return texto(primer_descendiente(nodo, nombre));
}

}  // namespace kestrova::fel
