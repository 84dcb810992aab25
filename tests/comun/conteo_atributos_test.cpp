// La cuenta previa de atributos por etiqueta: lo que está entre comillas, en
// comentarios, CDATA, instrucciones de proceso y declaraciones no cuenta, y la
// línea informada es la de la etiqueta que pasa del máximo, en UTF-8 y en UTF-16.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "comun/conteo_atributos.h"

namespace {

using kestrova::comun::linea_con_demasiados_atributos;

// Los bytes en UTF-16 (solo texto ASCII), con su marca de orden.
std::string utf16(std::string_view ascii, bool mayor_primero) {
  std::string s = mayor_primero ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    if (mayor_primero) s += {'\0', c};
    else s += {c, '\0'};
  }
  return s;
}

TEST(ConteoAtributos, CuentaSoloLosIgualesDeCadaEtiqueta) {
  struct Caso {
    std::string_view xml;
    std::optional<std::size_t> linea;  // con un máximo de 2 atributos
  };
  const Caso casos[] = {
      {"<a x='1' y='2'/>", std::nullopt},
      {"<a x='1' y='2' z='3'/>", 1},
      {"<r>\n<a/>\n\n<b x=\"1\" y=\"2\" z=\"3\"/></r>", 4},
      // Lo que va entre comillas no es parte de la etiqueta, tampoco ">" ni "<".
      {"<a x=\"= = =\" y='=>=<='/>", std::nullopt},
      {"<a x='\"' y=\"'\" z='3'/>", 1},
      // Una comilla sin cerrar se traga el resto del archivo.
      {"<a x='1 y=2 z=3 w=4 <b c=1 d=2 e=3/>", std::nullopt},
      {"<!-- <a x=1 y=2 z=3> --><b/>", std::nullopt},
      {"<![CDATA[ <a x=1 y=2 z=3> ]]><b/>", std::nullopt},
      {"<?pi x=1 y=2 z=3?><b/>", std::nullopt},
      {"<!DOCTYPE r [ <!ATTLIST r x CDATA '>=' > ]><r a=1 b=2/>", std::nullopt},
      {"<!DOCTYPE r [ <!ENTITY e '>'> ]>\n<r a=1 b=2 c=3/>", 2},
      {"<r></r x=1 y=2 z=3>", std::nullopt},
      // Un "<" dentro de una etiqueta la cierra: la siguiente cuenta aparte.
      {"<a x=1 y=2 <b z=3/>", std::nullopt},
      {"", std::nullopt},
      {"<", std::nullopt},
      {"<a x='1' y='2' z", std::nullopt},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(linea_con_demasiados_atributos(c.xml, 2), c.linea) << c.xml;
    for (bool mayor_primero : {false, true})
      EXPECT_EQ(linea_con_demasiados_atributos(utf16(c.xml, mayor_primero), 2), c.linea)
          << c.xml << (mayor_primero ? " (UTF-16BE)" : " (UTF-16LE)");
  }
}

}  // namespace
