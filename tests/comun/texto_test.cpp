#include "comun/codificaciones.h"
#include "comun/nit.h"
#include "comun/texto.h"

#include <gtest/gtest.h>

using namespace kestrova::comun;

TEST(Texto, RecorteMayusculasYMarcas) {
  EXPECT_EQ(recortar("\u00a0\t hola \u2003\n"), "hola");
  EXPECT_EQ(recortar("   "), "");
  EXPECT_EQ(mayusculas("straße é"), "STRASSE É");
  EXPECT_EQ(minusculas("ÉL"), "él");
  EXPECT_EQ(sin_marcas_nfkd("Ñandú ﬁ Ａ ç"), "Nandu fi A c");
  EXPECT_TRUE(es_caracter_palabra(U'ñ'));
  EXPECT_TRUE(es_caracter_palabra(U'_'));
  EXPECT_FALSE(es_caracter_palabra(U'?'));
}

TEST(Texto, Utf8EstrictoYCodificacionesDeUnByte) {
  EXPECT_TRUE(es_utf8_valido("Número"));
  EXPECT_FALSE(es_utf8_valido("\xC3"));
  EXPECT_FALSE(es_utf8_valido("\xC0\xAF"));        // sobrelargo
  EXPECT_FALSE(es_utf8_valido("\xED\xA0\x80"));    // sustituto
  EXPECT_EQ(codificar_latin1(U"Ñ"), std::string("\xD1"));
  EXPECT_FALSE(codificar_latin1(U"€").has_value());
  EXPECT_EQ(codificar_cp1252(U"€‘"), std::string("\x80\x91"));
  EXPECT_FALSE(codificar_cp1252(U"\u0081").has_value());
  EXPECT_FALSE(caracter_cp1252(0x9D).has_value());
  EXPECT_EQ(utf8_a_cp1252_con_sustitucion("á☑"), std::string("\xE1?"));
}

TEST(Nit, Normalizacion) {
  struct Caso { const char* entrada; const char* esperado; };
  const Caso casos[] = {{"", ""},           {" 576-k ", "576K"}, {"12 3", "123"},
                        {"\u00a0cf\u00a0", "CF"}, {"1\t2", "1\t2"}, {"ß-1", "SS1"}};
  for (const auto& c : casos) EXPECT_EQ(normalizar_nit(c.entrada), c.esperado) << c.entrada;
}
