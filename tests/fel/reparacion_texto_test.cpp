#include "fel/reparacion_texto.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "comun/texto.h"

using namespace kestrova::fel;

namespace {

struct CasoReparacion {
  const char* entrada;
  const char* general;
  const char* descriptiva;
};

// Entradas reales de documentos dañados y lo que deben dar las dos reparaciones.
const CasoReparacion CASOS_REPARACION[] = {
    {"", "", ""},
    {"Compañía Agrícola", "Compania Agricola", "Compania Agricola"},
    {"ÑANDÚ", "NANDU", "NANDU"},
    {"COMPA\u00C3\u2018IA", "COMPANIA", "COMPANIA"},  // UTF-8 leído como Windows-1252
    {"N\u00C3\u00BAmero", "Numero", "Numero"},  // UTF-8 leído como ISO-8859-1
    {"PE\u00C3 X", "PEA X", "PEA X"},  // ninguna relectura sirve
    {"ADMINISTRACI?N", "ADMINISTRACION", "ADMINISTRACION"},
    {"Operaci?n", "Operacion", "Operacion"},
    {"administraci?n", "administracion", "administracion"},
    {"NACI?NAL", "NACIONAL", "NACIONAL"},
    {"INSTALACI?NES", "INSTALACINES", "INSTALACIONES"},
    {"JOS? L?PEZ", "JOSE LOPEZ", "JOSE LOPEZ"},
    {"Jos?", "Jose", "Jose"},
    {"CAJ?N", "CAJUN", "CAJUN"},
    {"SALCAJ?", "SALCAJA", "SALCAJA"},
    {"Per?odo", "Perodo", "Periodo"},
    {"Gu?as", "Guas", "Guias"},
    {"Transprte", "Transprte", "Transporte"},
    {"SERVCIO", "SERVCIO", "SERVICIO"},
    {"clasic", "clasic", "clasica"},
    {"INSTALACI?n", "INSTALACIon", "INSTALACIon"},
    // Un "?" que no representa nada se quita igual.
    {"¿Cuanto?", "¿Cuanto", "¿Cuanto"},
    {"PAGO?", "PAGO", "PAGO"},
    // Reglas de sufijo: fin de palabra, varias por texto, cualquier caja.
    {"GESTI?N Y PENSI?N", "GESTION Y PENSION", "GESTION Y PENSION"},
    {"REGI?N-LEGI?N_X", "REGION-LEGIN_X", "REGION-LEGIN_X"},  // "_" es de palabra
    {"Almac?n", "Almacn", "Almacn"},
    {"DESTI?N, ORIGEN", "DESTION, ORIGEN", "DESTION, ORIGEN"},
    {"ALMACE?N", "ALMACEN", "ALMACEN"},
    {"ORDEN ANTE?N.", "ORDEN ANTEN.", "ORDEN ANTEN."},
    {"CI?N", "CIN", "CIN"},  // hace falta al menos una letra antes del par
    {"Xci?n9", "Xcin9", "Xcin9"},
    // Reemplazos frecuentes dentro de palabras y en minúsculas.
    {"compa?ia an?nima", "compania anonima", "compania anonima"},
    {"Garc?a G?mez", "Garcia Gomez", "Garcia Gomez"},
    // Orden de los pasos: las palabras frecuentes antes que los sufijos (la caja
    // sale de lo hallado), y los reemplazos finales en su orden.
    {"xCORPORACI?N", "xCORPORACION", "xCORPORACION"},
    {"SALCAJ?N", "SALCAJUN", "SALCAJUN"},
    {"VA?L", "VAIL", "VAIL"},
    {"CAJOL?", "CAJOLA", "CAJOLA"},
    // Mojibake de un texto entero con mezcla de letras sanas: no se convierte.
    {"Ã‘oño", "A‘ono", "A‘ono"},
    // Letras de compatibilidad y de otras escrituras.
    {"ﬁesta Ｆ", "fiesta F", "fiesta F"},
    {"Ελλάδα", "Ελλαδα", "Ελλαδα"},
    // Un "?" de ancho completo sólo se vuelve "?" al quitar acentos.
    {"Hola\uFF1F", "Hola?", "Hola?"},
};

}  // namespace

TEST(ReparacionTexto, TablaDeEntradasYResultados) {
  for (const auto& c : CASOS_REPARACION) {
    EXPECT_EQ(_reparar_texto_xml(c.entrada), c.general) << "general: " << c.entrada;
    EXPECT_EQ(_reparar_texto_descriptivo(c.entrada), c.descriptiva) << "descriptiva: " << c.entrada;
  }
}

TEST(ReparacionTexto, MojibakeConAmbasCodificaciones) {
  struct Caso {
    std::string entrada;
    const char* esperado;
  };
  const Caso casos[] = {
      {"SEÃ‘OR", "SENOR"},
      {"Mu\u00C3\u00B1oz", "Munoz"},
      {"Caf\u00C3\u00A9 \u00E2\u0080\u009C", "Cafe \u201C"},  // latin1 primero
      {"Caf\u00C3\u00A9 \u00E2\u20AC\u0153", "Cafe \u201C"},  // sólo Windows-1252 lo da
      // U+FFFD no cabe en ninguna de las dos: el texto queda igual (sin acentos).
      {"Ca\uFFFD\u00E9", "Ca\uFFFDe"},
      // ISO-8859-1 sí escribe U+0081: C3 81 es "Á".
      {"\u00C3\u0081", "A"},
      // "€" no cabe en ISO-8859-1 y U+0081 no existe en Windows-1252: no se toca.
      {"\u00C3\u0081\u20AC", "A\u0081\u20AC"},
  };
  for (const auto& c : casos) EXPECT_EQ(_reparar_texto_xml(c.entrada), c.esperado) << c.entrada;
}

TEST(ReparacionTexto, QuitarAcentos) {
  struct Caso {
    const char* entrada;
    const char* esperado;
  };
  const Caso casos[] = {
      {"ÁÀÂÄÃÅ áàâäãå", "AAAAAA aaaaaa"},
      {"ÉÈÊË éèêë", "EEEE eeee"},
      {"ÍÌÎÏ íìîï", "IIII iiii"},
      {"ÓÒÔÖÕ óòôöõ", "OOOOO ooooo"},
      {"ÚÙÛÜ úùûü", "UUUU uuuu"},
      {"ÝŸ ýÿ", "YY yy"},
      {"Ñ ñ Ç ç", "N n C c"},
      {"n\u0303o", "no"},
      {"Ø Æ ß", "Ø Æ ß"},
      {"\u00A0x²", " x2"},
      {"plain", "plain"},
  };
  for (const auto& c : casos) EXPECT_EQ(_quitar_acentos_reales(c.entrada), c.esperado) << c.entrada;
}

TEST(ReparacionTexto, CajaSegunElModelo) {
  struct Caso {
    const char* modelo;
    const char* texto;
    const char* esperado;
  };
  const Caso casos[] = {
      {"", "MiXto", "MiXto"},  // sin modelo, sin cambios
      {"JOS?", "jose", "JOSE"},  // todo mayúsculas
      {"L?pez2", "LOPEZ", "Lopez"},  // la p sigue al "?": posición a posición
      {"jos?", "JOSE", "jose"},  // todo minúsculas
      {"Jos?", "JOSE", "Jose"},  // forma de título
      {"Ab Cd", "XYZW", "Xyzw"},  // título con dos palabras
      {"Corporaci?n", "CORPORACION", "Corporacion"},  // no título: posición a posición
      {"aB", "cdef", "cDEF"},  // el último carácter del modelo vale para el resto
      {"Ab", "c-d1", "C-d1"},  // título: primera mayúscula, resto minúsculas
      {"aBC", "x-y1z", "x-Y1Z"},  // posición a posición: lo que no es letra se copia
      {"123", "abc", "abc"},  // sin letras con caja: posición a posición
      {"ÉL", "élan", "ÉLAN"},
      {"ß", "straße", "straße"},  // ß es minúscula
      {"Aß", "x", "X"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(_match_case_externo(c.modelo, c.texto), c.esperado) << c.modelo << " / " << c.texto;
}

TEST(ReparacionTexto, InsercionDeVocal) {
  struct Caso {
    const char* palabra;
    const char* esperado;
  };
  const Caso casos[] = {
      {"", ""},
      {"dl", "dl"},  // tres letras o menos: nunca
      {"MES", "MES"},
      {"trfa", "trfa"},  // faltan dos vocales: sin candidato
      {"Trifa", "Tarifa"},  // modelo en forma de título
      {"tarifa", "tarifa"},  // ya está en el léxico
      {"TARIFA", "TARIFA"},
      {"factra", "factura"},
      {"FACTRA", "FACTURA"},
      {"Factra", "Factura"},
      {"fAcTra", "fAcTura"},  // posición a posición; la última vale para lo que sobra
      {"clasic", "clasica"},  // "clasica" antes que "clasico"
      {"CLASIC", "CLASICA"},
      {"anos", "anos"},
      {"dias", "dias"},
      {"vehiculs", "vehiculos"},
      {"promocines", "promociones"},
      {"srvicio", "servicio"},
      {"sevicio", "sevicio"},  // falta una consonante, no una vocal
      {"ab1c", "ab1c"},  // con dígitos: nunca
      {"añoo", "añoo"},  // no ASCII: nunca
      {"factra ", "factra "},  // con blanco: no es una palabra
  };
  for (const auto& c : casos) EXPECT_EQ(_corregir_palabra_insercion_vocal(c.palabra), c.esperado) << c.palabra;
}

TEST(ReparacionTexto, DescriptivaCortaEnPalabrasUnicode) {
  struct Caso {
    const char* entrada;
    const char* esperado;
  };
  const Caso casos[] = {
      {"Srvicio de trnsporte, fctura #12", "Servicio de transporte, factura #12"},
      {"factra_2 factra2 2factra", "factra_2 factra2 2factra"},  // guion bajo y dígitos son de palabra
      {"  Cliente\tPeriodo\n", "  Cliente\tPeriodo\n"},
      {"GUIAS/PAQUTES", "GUIAS/PAQUETES"},
      {"Fáctra", "Factura"},  // primero se quitan los acentos
      {"ДОКУМЕНТ dcumento", "ДОКУМЕНТ documento"},  // otra escritura: intacta
      {"Ñfactra factraЖ", "Nfactra factraЖ"},  // la letra no ASCII une la palabra
  };
  for (const auto& c : casos) EXPECT_EQ(_reparar_texto_descriptivo(c.entrada), c.esperado) << c.entrada;
}

TEST(ReparacionTexto, LasPalabrasDelLexicoQuedanIguales) {
  const char* palabras[] = {"especificaciones", "instalaciones", "arrendamiento", "administrativo",
                            "profesionales",    "correlativo",   "republica",     "estano"};
  for (const char* p : palabras) {
    EXPECT_EQ(_corregir_palabra_insercion_vocal(p), p);
    std::string mayus(p);
    for (char& c : mayus) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(_reparar_texto_descriptivo(mayus), mayus);
  }
}

TEST(ReparacionTexto, SalidaSiempreUtf8Valido) {
  // Bytes sueltos no UTF-8 (no deberían llegar del XML, pero no deben romper nada).
  EXPECT_EQ(_reparar_texto_xml(std::string("A\xC3 B")), "A\uFFFD B");
  EXPECT_EQ(_reparar_texto_xml(std::string("A\xFF?N")), "A\uFFFDN");
  EXPECT_EQ(_reparar_texto_descriptivo(std::string("fctura \xE2\x82")), "factura \uFFFD");
}

TEST(ReparacionTexto, EntradasAlAzarDanUtf8SinAcentos) {
  // Trozos que ejercitan cada paso: mojibake, "?", sufijos, acentos, bytes sueltos.
  // clang-format off
  const char* trozos[] = {"?",    "N",  "n",     "CI", "TE", "AN", "Ã", "‘", "Â", "â", "Ð", "\uFFFD",
                          "\xC3", "\xFF", "\xA9", "ñ", "á", "Ü", "_", "1", " ", "ﬁ", "fctura", "JOS",
                          "clasic", "-", "\u0303", "Ж"};
  // clang-format on
  std::mt19937 azar(20250101);
  std::uniform_int_distribution<std::size_t> cual(0, std::size(trozos) - 1), cuantos(0, 12);
  for (int vuelta = 0; vuelta < 3000; ++vuelta) {
    std::string entrada;
    for (std::size_t i = cuantos(azar); i > 0; --i) entrada += trozos[cual(azar)];
    for (const std::string& salida : {_reparar_texto_xml(entrada), _reparar_texto_descriptivo(entrada)}) {
      ASSERT_TRUE(kestrova::comun::es_utf8_valido(salida)) << entrada;
      for (char32_t c : kestrova::comun::a_utf32(salida)) {
        ASSERT_NE(c, U'\u0303') << entrada;  // ninguna marca combinante
        ASSERT_TRUE(c < 0xC0 || c > 0xFF || c == U'\u00D7' || c == U'\u00F7' || c == U'\u00D0' || c == U'\u00DE' ||
                    c == U'\u00FE' || c == U'\u00DF' || c == U'\u00C6' || c == U'\u00E6' || c == U'\u00D8' ||
                    c == U'\u00F8' || c == U'\u00F0')
            << entrada;  // ninguna letra acentuada de Latin-1
      }
    }
  }
}
