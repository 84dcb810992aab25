// Entidades en un documento FEL, comparadas con el árbol de libxml2 con las entidades
// expandidas (el lector independiente): un documento que declara entidades es un error
// que lo dice; uno que no las declara da los mismos valores que ese árbol.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <optional>
#include <string>

#include "comun/campos.h"
#include "comun/fallo_documento.h"
#include "fel/lector.h"
#include "documento_prueba.h"

namespace kestrova::fel {
namespace {

using prueba::Documento;
namespace campo = comun::campo;

// Lo que ve el árbol de libxml2 con las entidades expandidas.
struct SegunLibxml2 {
  bool bien_formado = false;
  // True if the internal DTD declares a general or a parameter entity, whether or not anything
  // cites it.
  bool declara_entidades = false;
  std::string id_receptor;
  std::string gran_total;
};

// Depth-first search in document order over n, its descendants and the siblings after it. The name
// in the node has no prefix, so Receptor matches dte:Receptor. A null start gives null.
const xmlNode* buscar(const xmlNode* n, const char* nombre) {
  for (; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), nombre) == 0) return n;
    if (const xmlNode* hallado = buscar(n->children, nombre)) return hallado;
  }
  return nullptr;
}

// Takes ownership of t: the libxml2 calls used below return memory that the caller must free. An
// absent attribute gives null and becomes an empty string.
std::string como_texto(xmlChar* t) {
  std::string s = t != nullptr ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return s;
}

SegunLibxml2 segun_libxml2(const std::string& xml) {
  SegunLibxml2 r;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // Without the recovery option, a document that is not well-formed gives no tree. The other
  // fields then keep their defaults and mean nothing.
  if (doc == nullptr) return r;
  r.bien_formado = true;
  // Each table is created with the first declaration of its kind, so a DTD that only has an
  // ATTLIST leaves both null.
  r.declara_entidades =
      doc->intSubset != nullptr && (doc->intSubset->entities != nullptr || doc->intSubset->pentities != nullptr);
  const xmlNode* raiz = xmlDocGetRootElement(doc);
  if (const xmlNode* receptor = buscar(raiz, "Receptor"))
    r.id_receptor = como_texto(xmlGetNoNsProp(receptor, reinterpret_cast<const xmlChar*>("IDReceptor")));
  if (const xmlNode* total = buscar(raiz, "GranTotal")) r.gran_total = como_texto(xmlNodeGetContent(total));
  xmlFreeDoc(doc);
  return r;
}

TEST(LectorEntidades, UnDocumentoQueDeclaraEntidadesEsUnErrorYLoDemasComoLibxml2) {
  const std::string decl = R"(<?xml version="1.0" encoding="UTF-8"?>)";
  auto con_dtd = [&](const std::string& dtd) { return decl + "\n<!DOCTYPE dte:GTDocumento [" + dtd + "]>"; };
  struct Caso {
    std::string declaracion;
    std::string gran_total;
    std::string id_receptor;
  };
  // In the third case, reference 38 is resolved when k is declared, leaving a reference to
  // character 75, which becomes K when k is cited. With no DTD, the same text in the attribute
  // gives a literal ampersand that is not read again, so the identifier is not the client's. In
  // the last case t is cited but not declared, so the document is malformed.
  const Caso casos[] = {
      {con_dtd(R"(<!ENTITY t "100.00">)"), "&t;", "1234567K"},
      {con_dtd(R"(<!ENTITY a "&b;"><!ENTITY b "1234567K">)"), "100.00", "&a;"},
      {con_dtd(R"(<!ENTITY k "&#38;#75;">)"), "100.00", "1234567&k;"},
      {con_dtd(R"(<!ENTITY % p "x">)"), "100.00", "1234567K"},
      {con_dtd(R"(<!ATTLIST dte:Receptor Extra CDATA "y">)"), "100.00", "1234567K"},
      {decl, "1&#48;0.00", "1234567&#75;"},
      {decl, "&#x31;00.00", "1234567&#38;#75;"},
      {decl, "100.00", "12345&#54;7K"},
      {decl, "&t;", "1234567K"},
  };
  for (const Caso& c : casos) {
    Documento d;
    d.declaracion = c.declaracion;
    d.receptor = R"(<dte:Receptor IDReceptor=")" + c.id_receptor + R"(" NombreReceptor="X"/>)";
    d.totales = "<dte:Totales><dte:GranTotal>" + c.gran_total + "</dte:GranTotal></dte:Totales>";
    const std::string xml = d.xml();
    const SegunLibxml2 esperado = segun_libxml2(xml);
    ResultadoLectura r;
    std::optional<comun::FalloDocumento> fallo;
    try {
      procesar_bytes_fel(xml, false, {"1234567K"}, r);
    } catch (const comun::FalloDocumento& e) {
      fallo = e;
    }
    if (!esperado.bien_formado) {
      // Only the presence of a failure is required for a malformed document; its type and wording
      // are not compared.
      EXPECT_TRUE(fallo) << xml;
      continue;
    }
    if (esperado.declara_entidades) {
      ASSERT_TRUE(fallo) << xml;
      EXPECT_EQ(fallo->tipo(), comun::TipoFalloDocumento::entidades);
      EXPECT_NE(std::string(fallo->what()).find("declara entidades"), std::string::npos) << fallo->what();
      continue;
    }
    // The message is evaluated only when the assertion fails, that is, when fallo holds a value,
    // so reading through it is valid.
    ASSERT_FALSE(fallo) << fallo->what();
    if (esperado.id_receptor != "1234567K") {
      EXPECT_TRUE(r.datos.empty()) << xml;
      continue;
    }
    ASSERT_EQ(r.datos.size(), 1u) << xml;
    EXPECT_EQ(r.datos[0].texto(campo::NIT_RECEPTOR), esperado.id_receptor);
    EXPECT_EQ(r.datos[0].numero(campo::TOTAL), std::stod(esperado.gran_total)) << xml;
  }
}

}  // namespace
}  // namespace kestrova::fel
