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
  EXPECT_FALSE(es_utf8_valido("\xC0\xAF"));  // sobrelargo
  EXPECT_FALSE(es_utf8_valido("\xED\xA0\x80"));  // sustituto
  EXPECT_EQ(codificar_latin1(U"Ñ"), std::string("\xD1"));
  EXPECT_FALSE(codificar_latin1(U"€").has_value());
  EXPECT_EQ(codificar_cp1252(U"€‘"), std::string("\x80\x91"));
  EXPECT_FALSE(codificar_cp1252(U"\u0081").has_value());
  EXPECT_FALSE(caracter_cp1252(0x9D).has_value());
  EXPECT_EQ(utf8_a_cp1252_con_sustitucion("á☑"), std::string("\xE1?"));
}

TEST(Nit, Normalizacion) {
  struct Caso {
    const char* entrada;
    const char* esperado;
  };
  // Un espacio de control interior (tabulador) también se quita: un NIT pegado
  // desde una hoja no debe dar otro contribuyente.
  const Caso casos[] = {{"", ""},       {" 576-k ", "576K"}, {"12 3", "123"}, {"\u00a0cf\u00a0", "CF"},
                        {"1\t2", "12"}, {"ß-1", "SS1"}};
  for (const auto& c : casos) EXPECT_EQ(normalizar_nit(c.entrada), c.esperado) << c.entrada;
}

// Guiones, espacios e invisibles de Unicode y dígitos de compatibilidad: el mismo
// contribuyente escrito en un procesador de textos, una hoja o un teclado de otro
// idioma da el mismo NIT que escrito a mano en ASCII.
TEST(Nit, GuionesEspaciosYDigitosDeUnicode) {
  struct Caso {
    const char* nombre;
    const char* entrada;
    const char* esperado;
  };
  const Caso casos[] = {
      {"guion corto (en dash)", "1234567\u2013K", "1234567K"},
      {"guion largo (em dash)", "1234567\u2014k", "1234567K"},
      {"guion de Unicode", "1234567\u2010K", "1234567K"},
      {"guion que no corta", "1234567\u2011K", "1234567K"},
      {"signo menos", "1234567\u2212K", "1234567K"},
      {"guion de ancho completo", "1234567\uFF0DK", "1234567K"},
      {"guion pequeño", "1234567\uFE63K", "1234567K"},
      {"espacio no separable interior", "1234\u00a0567 K", "1234567K"},
      {"espacio estrecho no separable", "1234\u202F567K", "1234567K"},
      {"espacio ideográfico", "\u30001234567K\u3000", "1234567K"},
      {"espacio de ancho cero", "1234\u200B567K", "1234567K"},
      {"unión de ancho cero", "1234567\u200DK", "1234567K"},
      {"marca de orden de bytes", "\uFEFF1234567K", "1234567K"},
      {"guion blando", "1234567\u00ADK", "1234567K"},
      {"salto de línea interior", "1234\n567K", "1234567K"},
      {"dígitos y letra de ancho completo", "\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF0D\uFF4B", "1234567K"},
      {"dígitos de compatibilidad", "\u2460\u00B2\u2083", "123"},
      {"dígitos matemáticos", "\U0001D7CF\U0001D7D0", "12"},
      {"todo junto", "\u00a0１２３４５６７\u200B\u2013ｋ\u00a0", "1234567K"},
      {"solo adornos", "\u2013\u200B\u00a0", ""},
      // NITs ya escritos en ASCII: igual que siempre.
      {"NIT simple", "1234567K", "1234567K"},
      {"NIT con guion y minúscula", "1234567-k", "1234567K"},
      {"consumidor final", "CF", "CF"},
      {"DPI con espacios", "2547 12345 0101", "2547123450101"},
  };
  for (const auto& c : casos) EXPECT_EQ(normalizar_nit(c.entrada), c.esperado) << c.nombre;
}
