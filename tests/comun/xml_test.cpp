#include "comun/xml.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "comun/errores_xml.h"
#include "comun/fallo_documento.h"

using namespace kestrova::comun;

namespace {

// Lo que se espera de un elemento según el árbol completo de libxml2 (el lector
// independiente): su nombre y URI, sus atributos sin espacio de nombres con el
// valor de sus hijos, y el texto de sus nodos de texto y CDATA antes del primer
// hijo elemento.
struct Esperado {
  std::string nombre;
  std::optional<std::string> espacio;
  std::vector<std::pair<std::string, std::string>> atributos;
  std::optional<std::string> texto;
};

void esperado_de(const xmlNode* n, std::vector<Esperado>& out) {
  for (; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    Esperado e;
    e.nombre = reinterpret_cast<const char*>(n->name);
    if (n->ns != nullptr && n->ns->href != nullptr) e.espacio = reinterpret_cast<const char*>(n->ns->href);
    for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
      if (a->ns != nullptr) continue;
      // El valor como lo da libxml2 a quien lo pide: referencias y entidades resueltas.
      xmlChar* valor = xmlGetNoNsProp(n, a->name);
      e.atributos.emplace_back(reinterpret_cast<const char*>(a->name),
                               valor != nullptr ? reinterpret_cast<const char*>(valor) : "");
      xmlFree(valor);
    }
    for (const xmlNode* t = n->children; t != nullptr && t->type != XML_ELEMENT_NODE; t = t->next)
      if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content)
        e.texto = e.texto.value_or("") + reinterpret_cast<const char*>(t->content);
    out.push_back(e);
    esperado_de(n->children, out);
  }
}

std::vector<Esperado> segun_libxml2(const std::string& xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (doc == nullptr) throw std::runtime_error("libxml2 no lo lee");
  std::vector<Esperado> out;
  esperado_de(xmlDocGetRootElement(doc), out);
  xmlFreeDoc(doc);
  return out;
}

std::vector<Esperado> segun_nuestro(const std::string& xml) {
  DocumentoXml doc = analizar_xml(xml);
  std::vector<Esperado> out;
  auto anotar = [&](const NodoXml* n) {
    Esperado e;
    e.nombre = n->nombre;
    if (n->espacio != nullptr) e.espacio = n->espacio;
    for (std::uint32_t i = 0; i < n->cuantos_atributos; ++i)
      e.atributos.emplace_back(n->atributos[i].nombre, std::string(n->atributos[i].valor));
    e.texto = texto(n);
    out.push_back(e);
    return true;
  };
  anotar(doc.raiz());
  recorrer_descendientes(doc.raiz(), anotar);
  return out;
}

}  // namespace

// El árbol propio dice de cada elemento lo mismo que el árbol completo de libxml2,
// también en los casos raros: entidades, CDATA, comentarios, prefijos sin declarar.
TEST(Xml, ElArbolPropioCoincideConElDeLibxml2) {
  std::vector<std::string> casos = {
      R"(<a xmlns="urn:x" k="1"><b>uno</b>dos<c/></a>)",
      R"(<p:a xmlns:p="urn:p" xmlns:q="urn:q" q:k="con prefijo" k="sin"><p:b>x</p:b></p:a>)",
      R"(<a>antes<!-- c -->medio<?pi x?>fin<b/>despues</a>)",
      R"(<a>t<![CDATA[<cdata>&]]>u<![CDATA[]]></a>)",
      R"(<a><![CDATA[]]></a>)",
      R"(<a>   </a>)",
      "<a>\n  <b>\n    <c> x </c>\n  </b>\n</a>",
      R"(<a k="A&amp;B &#38; &lt;x&gt; &#233;" j="dos&#10;lineas	tab"/>)",
      R"(<a>&amp;&#x1F600;&lt;</a>)",
      R"(<zz:a><zz:b zz:k="1" k="2">t</zz:b></zz:a>)",
      R"(<!DOCTYPE a [<!ENTITY sa "SOCIEDAD &amp; ANONIMA"><!ENTITY n "<b>q</b>">)"
      R"(<!ATTLIST a extra CDATA "por omision">]><a k="&sa; y &sa;">x&sa;y&n;z<c>w</c></a>)",
      R"(<!DOCTYPE a [<!ENTITY k "&#38;#75;"><!ENTITY ad "&k;&amp;&#38;amp;"><!ENTITY ab "a&ad;b">]>)"
      R"(<a id="&k;" n="&ab;" c="&#38;#75;" l="&lt;&#x3E;&quot;&apos;"/>)",
      R"(<a><b/><b></b><b>t</b></a>)",
      R"(<?xml version="1.0" encoding="ISO-8859-1"?><a k=")"
      "\xe9\xf1"
      R"(">)"
      "\xe1"
      R"(</a>)",
  };
  // Muchos elementos: el árbol propio ocupa varios bloques de nodos.
  std::string muchos = "<a>";
  for (int i = 0; i < 3000; ++i) muchos += "<i k=\"" + std::to_string(i) + "\">texto " + std::to_string(i) + "<j/></i>";
  casos.push_back(muchos + "</a>");
  for (const std::string& xml : casos) {
    const auto esperado = segun_libxml2(xml);
    const auto propio = segun_nuestro(xml);
    ASSERT_EQ(propio.size(), esperado.size()) << xml;
    for (std::size_t i = 0; i < propio.size(); ++i) {
      EXPECT_EQ(propio[i].nombre, esperado[i].nombre) << xml;
      EXPECT_EQ(propio[i].espacio, esperado[i].espacio) << xml;
      EXPECT_EQ(propio[i].atributos, esperado[i].atributos) << xml;
      EXPECT_EQ(propio[i].texto, esperado[i].texto) << xml << " elemento " << propio[i].nombre;
    }
  }
}

// Los nombres viven en el diccionario del analizador: el documento lo mantiene vivo
// aunque el analizador se descarte o pase a otro archivo.
TEST(Xml, ElDocumentoViveMasQueSuAnalizador) {
  std::optional<DocumentoXml> doc;
  {
    AnalizadorXml analizador;
    doc.emplace(analizar_xml(analizador, R"(<a xmlns="urn:x" k="v"><nombre_largo_propio>t</nombre_largo_propio></a>)"));
    EXPECT_THROW(analizar_xml(analizador, "<a><b></a>"), std::runtime_error);  // descarta el contexto
    (void)analizar_xml(analizador, "<otro/>");
  }
  const NodoXml* hijo = doc->raiz()->hijos;
  ASSERT_NE(hijo, nullptr);
  EXPECT_STREQ(hijo->nombre, "nombre_largo_propio");
  EXPECT_STREQ(doc->raiz()->espacio, "urn:x");
  EXPECT_EQ(texto(hijo), "t");
  EXPECT_EQ(atributo(doc->raiz(), "k"), "v");
  EXPECT_EQ(atributo(doc->raiz(), "falta"), std::nullopt);
}

// Un texto muy largo, que libxml2 entrega en muchos trozos, se lee entero y
// seguido; lo acota el tamaño del archivo.
TEST(Xml, UnTextoDeDoceMegasSeLeeEntero) {
  const std::string largo(12u << 20, 'A');
  DocumentoXml doc = analizar_xml("<a k=\"v\"><b>" + largo + "</b></a>");
  EXPECT_EQ(vista_texto(doc.raiz()->hijos), largo);
  EXPECT_EQ(vista_atributo(doc.raiz(), "k"), "v");
}

// Los fallos comunes del analizador se describen en castellano por su código, con la
// línea y la columna donde los encontró; ni una palabra del inglés de libxml2.
TEST(Xml, LosFallosDelAnalizadorSeDicenEnCastellanoConSuLugar) {
  struct Caso {
    std::string xml;
    TipoFalloDocumento tipo;
    std::string mensaje;
  };
  const Caso casos[] = {
      {"<a>\n<Impuesto>\n<b>x</b>", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 3, columna 9: el archivo termina antes de cerrar la etiqueta «Impuesto» "
       "(abierta en la línea 2)"},
      {"<a>\n<b>\n</a>", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 3, columna 5: la etiqueta «b» (abierta en la línea 2) se cierra con «a»"},
      {"<a>\x01</a>", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 1, columna 4: hay un carácter que XML no admite (U+0001)"},
      {"<a>&#1;</a>", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 1, columna 8: hay un carácter que XML no admite (U+0001)"},
      {"<a>caf\xe9</a>", TipoFalloDocumento::codificacion,
       "el contenido no corresponde a la codificación declarada en la línea 1, columna 7: hay bytes que no son "
       "UTF-8 válido (0xE9 0x3C 0x2F 0x61)"},
      {R"(<?xml version="1.0" encoding="KLINGON"?><a/>)", TipoFalloDocumento::codificacion,
       "el contenido no corresponde a la codificación declarada en la línea 1, columna 39: declara una "
       "codificación que no se puede leer («KLINGON»)"},
      {"<a>&t;</a>", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 1, columna 7: usa la entidad «&t;», que no está declarada"},
      {"<a>S&A</a>", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 1, columna 7: una referencia a una entidad no termina con «;» (un «&» suelto "
       "se escribe «&amp;»)"},
      {"<a b></a>", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 1, columna 5: al atributo «b» le falta su valor"},
      {R"(<a b="1" b="2"/>)", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 1, columna 15: el atributo «b» está repetido en el mismo elemento"},
      {"<a b=x/>", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 1, columna 6: el valor de un atributo no va entre comillas"},
      {R"(<a b="<"/>)", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 1, columna 7: el valor de un atributo tiene un «<» (en XML se escribe «&lt;»)"},
      {"<a/><b/>", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 1, columna 5: hay contenido después de cerrar la etiqueta principal del "
       "documento"},
      {"<a", TipoFalloDocumento::mal_formado, "XML mal formado en la línea 1, columna 3: una etiqueta no se cierra con «>»"},
      {"<a><!-- x</a>", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 1, columna 14: un comentario («<!-- … -->») no se cierra"},
      {R"(  <?xml version="1.0"?><a/>)", TipoFalloDocumento::mal_formado,
       "XML mal formado en la línea 1, columna 8: la declaración XML («<?xml … ?>») no está al principio del "
       "archivo"},
      {"", TipoFalloDocumento::no_es_xml, "el archivo está vacío"},
  };
  for (const Caso& c : casos) {
    try {
      (void)analizar_xml(c.xml);
      ADD_FAILURE() << "se leyó: " << c.xml;
    } catch (const FalloDocumento& e) {
      EXPECT_EQ(e.what(), c.mensaje) << c.xml;
      EXPECT_EQ(e.tipo(), c.tipo) << c.xml;
      for (const char* ingles : {"tag", "line", "Premature", "expected", "Entity", "attribute", "Char", "not "})
        EXPECT_EQ(std::string(e.what()).find(ingles), std::string::npos) << e.what();
    }
  }
}

// El manejador de errores de libxml2 es del hilo: tras cada análisis vuelve el que
// estaba, sea de quien sea.
namespace {
int avisos_ajenos = 0;
void aviso_ajeno(void*, ErrorLibxml2) { ++avisos_ajenos; }
}  // namespace

TEST(Xml, ElManejadorDeErroresAnteriorVuelveTrasAnalizar) {
  int contexto = 0;
  xmlSetStructuredErrorFunc(&contexto, aviso_ajeno);
  EXPECT_THROW(analizar_xml("<a><b></a>"), FalloDocumento);
  (void)analizar_xml("<a/>");
  EXPECT_EQ(xmlStructuredError, &aviso_ajeno);
  EXPECT_EQ(xmlStructuredErrorContext, &contexto);
  EXPECT_EQ(avisos_ajenos, 0) << "los avisos del análisis son suyos";
  xmlSetStructuredErrorFunc(nullptr, nullptr);
}

// Un elemento con cientos de miles de atributos se rechaza de inmediato, sin el tiempo
// cuadrático de libxml2; hasta el máximo se lee como cualquier otro, y lo que parece un
// atributo dentro de comentarios, CDATA o valores entre comillas no cuenta.
TEST(Xml, DemasiadosAtributosEnUnElementoSonUnFalloDelArchivo) {
  auto con_atributos = [](std::size_t n, const std::string& relleno = "") {
    std::string xml = "<a>\n" + relleno + "<b";
    for (std::size_t i = 0; i < n; ++i) xml += " a" + std::to_string(i) + "=\"1\"";
    return xml + "/></a>";
  };
  DocumentoXml justo = analizar_xml(con_atributos(MAXIMO_ATRIBUTOS_POR_ELEMENTO));
  EXPECT_EQ(justo.raiz()->hijos->cuantos_atributos, MAXIMO_ATRIBUTOS_POR_ELEMENTO);
  const std::string engano = "<!-- x=1 y=2 --><![CDATA[ <c d=1 e=2> ]]><c v=\"==\" w='=='/>\n";
  EXPECT_NO_THROW(analizar_xml(con_atributos(MAXIMO_ATRIBUTOS_POR_ELEMENTO - 1, engano)));
  for (std::size_t n : {MAXIMO_ATRIBUTOS_POR_ELEMENTO + 1, std::size_t{400'000}}) {
    try {
      (void)analizar_xml(con_atributos(n));
      ADD_FAILURE() << n << " atributos se leyeron";
    } catch (const FalloDocumento& e) {
      EXPECT_EQ(e.tipo(), TipoFalloDocumento::demasiado_grande);
      EXPECT_EQ(std::string(e.what()), "el elemento de la línea 2 tiene más de 256 atributos; un documento FEL "
                                       "lleva unos pocos por elemento");
    }
  }
  // En UTF-16 se cuentan sus unidades, no sus bytes.
  std::string utf16 = "\xFF\xFE";
  for (char c : con_atributos(MAXIMO_ATRIBUTOS_POR_ELEMENTO + 1)) utf16 += {c, '\0'};
  EXPECT_THROW(analizar_xml(utf16), FalloDocumento);
}
