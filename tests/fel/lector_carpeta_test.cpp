// Pruebas del lector sobre carpetas reales: qué entradas se leen, los mensajes de
// error por archivo y su orden, las codificaciones declaradas, la forma segura del
// análisis y los documentos FEL reales de la carpeta compartida.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "comun/nit.h"
#include "documento_prueba.h"
#include "fel/lector.h"
#include "fel/xml_dte.h"

namespace kestrova::fel {
namespace {

namespace campo = comun::campo;
using prueba::CarpetaTemporal;
using prueba::Documento;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The COMPRAS reads below keep a document whose IDReceptor is this identifier, so a test makes a
// document foreign by giving its Receptor another one, such as 7654321.
const std::vector<std::string> CLIENTE = {"1234567K"};

struct Lectura {
  ResultadoLectura resultado;
  std::vector<std::string> consola;
};

// Runs the folder reader with a callback that copies each line into a string of its own, in order
// of arrival. An exception from the reader passes straight through to the test.
Lectura leer_carpeta(const std::filesystem::path& carpeta, std::string_view operacion = "COMPRAS",
                     const std::vector<std::string>& ids = CLIENTE) {
  Lectura l;
  l.resultado =
      procesar_carpeta_xml(carpeta, operacion, ids, [&](std::string_view linea) { l.consola.emplace_back(linea); });
  return l;
}

// El único error de leer un archivo con estos bytes.
std::string error_de(std::string_view bytes, const std::string& nombre = "doc.xml") {
  CarpetaTemporal c;
  c.escribir(nombre, bytes);
  Lectura l = leer_carpeta(c.ruta());
  EXPECT_TRUE(l.resultado.datos.empty());
  EXPECT_EQ(l.consola, l.resultado.errores);
  // ADD_FAILURE is used because the ASSERT macros return without a value, which does not compile
  // in a function that returns a string. Returning here also keeps errores[0] from being read when
  // the vector is empty.
  if (l.resultado.errores.size() != 1) {
    ADD_FAILURE() << "se esperaba un error y hay " << l.resultado.errores.size();
    return "";
  }
  EXPECT_EQ(l.resultado.resumen.errores, 1);
  return l.resultado.errores[0];
}

// Both arguments go into the XML as given, with no escaping, so a caller can plant an unreadable
// total. An empty datos_generales leaves that element out, which is how the missing DatosGenerales
// case is built.
std::string con_datos_generales_y_gran_total(const char* datos_generales, const char* gran_total) {
  Documento d;
  d.datos_generales = datos_generales;
  d.totales = std::string("<dte:Totales><dte:GranTotal>") + gran_total + "</dte:GranTotal></dte:Totales>";
  return d.xml();
}

// ---------------------------------------------------------------- recorrido de la carpeta

TEST(LectorCarpeta, CarpetaSinXmlDaResultadosVacios) {
  CarpetaTemporal c;
  c.escribir("notas.txt", "hola");
  Lectura l = leer_carpeta(c.ruta());
  EXPECT_TRUE(l.resultado.datos.empty());
  EXPECT_TRUE(l.resultado.errores.empty());
  EXPECT_TRUE(l.resultado.filas_itemizadas.empty());
  EXPECT_EQ(l.resultado.resumen.q_count + l.resultado.resumen.usd_count + l.resultado.resumen.errores, 0);
  EXPECT_EQ(l.resultado.resumen.q_total, 0.0);
  EXPECT_TRUE(l.consola.empty());
}

// The extension is compared without regard to case and must be the last one: factura.xml.bak ends
// in .bak, and a file called just xml has no extension.
TEST(LectorCarpeta, ExtensionEnMayusculasSeLeeYOtrasNo) {
  CarpetaTemporal c;
  Documento d;
  c.escribir("FACTURA.XML", d.xml());
  c.escribir("factura.xml.bak", d.xml());
  c.escribir("xml", d.xml());
  std::filesystem::create_directory(c.ruta() / "sub");
  c.escribir("sub/dentro.xml", d.xml());  // no se desciende a subcarpetas
  Lectura l = leer_carpeta(c.ruta());
  // All the files hold the same document, so reading one too many would not raise this count. It
  // would appear as a repeated document in errores, which is why both checks are needed.
  EXPECT_EQ(l.resultado.datos.size(), 1u);
  EXPECT_TRUE(l.resultado.errores.empty());
}

TEST(LectorCarpeta, EntradasQueNoSonArchivosSonErroresPorArchivo) {
  CarpetaTemporal c;
  std::filesystem::create_directory(c.ruta() / "carpeta.xml");
  std::filesystem::create_symlink(c.ruta() / "no-existe", c.ruta() / "roto.xml");
  // A plain open of a pipe for reading waits until someone opens it for writing, and nobody does
  // here. The reader has to look at the type of the entry first, or this test would hang.
  ASSERT_EQ(::mkfifo((c.ruta() / "tuberia.xml").c_str(), 0600), 0);
  Documento d;
  c.escribir("bueno.xml", d.xml());
  Lectura l = leer_carpeta(c.ruta());
  EXPECT_EQ(l.resultado.datos.size(), 1u);
  ASSERT_EQ(l.resultado.errores.size(), 3u);
  // The set makes the comparison independent of the order in which the folder is listed. The count
  // of three is checked first because a set would hide a duplicate.
  std::set<std::string> errores(l.resultado.errores.begin(), l.resultado.errores.end());
  EXPECT_TRUE(errores.count("Error en carpeta.xml: no se pudo leer el archivo: es una carpeta"));
  EXPECT_TRUE(errores.count("Error en tuberia.xml: no se pudo leer el archivo: no es un archivo normal"));
  EXPECT_TRUE(errores.count(
      "Error en roto.xml: no se pudo abrir el archivo: no existe (o es un enlace a algo que ya no está)"));
  EXPECT_EQ(l.resultado.resumen.errores, 3);
}

TEST(LectorCarpeta, ArchivoSinPermisoEsUnErrorPorArchivo) {
  if (::geteuid() == 0) GTEST_SKIP() << "como root se puede leer todo";
  CarpetaTemporal c;
  c.escribir("cerrado.xml", Documento{}.xml());
  std::filesystem::permissions(c.ruta() / "cerrado.xml", std::filesystem::perms::none);
  EXPECT_THAT(leer_carpeta(c.ruta()).resultado.errores, ::testing::ElementsAre(StartsWith("Error en cerrado.xml: ")));
}

TEST(LectorCarpeta, ArchivoDemasiadoGrandeNoSeCargaEnMemoria) {
  CarpetaTemporal c;
  c.escribir("enorme.xml", "");
  // The size is 2147483658 bytes, 11 more than the largest 32-bit int. The shift is done in
  // uintmax_t because the result would not fit in an int.
  std::filesystem::resize_file(c.ruta() / "enorme.xml", (std::uintmax_t{1} << 31) + 10);  // disperso: no ocupa disco
  EXPECT_THAT(leer_carpeta(c.ruta()).resultado.errores,
              ::testing::ElementsAre("Error en enorme.xml: el archivo es demasiado grande para ser un documento FEL"));
}

TEST(LectorCarpeta, CarpetaQueNoSePuedeListarLlegaAQuienLlama) {
  CarpetaTemporal c;
  // A folder that cannot be listed has no file to blame, so the caller gets an exception and not a
  // line in errores.
  EXPECT_THROW(leer_carpeta(c.ruta() / "no-existe"), std::filesystem::filesystem_error);
}

TEST(LectorCarpeta, DosArchivosConElMismoDocumentoDanUnRegistroYUnRepetido) {
  CarpetaTemporal c;
  Documento d;
  c.escribir("a.xml", d.xml());
  c.escribir("b.xml", d.xml());
  Lectura l = leer_carpeta(c.ruta());
  EXPECT_EQ(l.resultado.datos.size(), 1u);
  EXPECT_EQ(l.resultado.resumen.q_count, 1);
  // The amount of the document is added once: counting both copies would give 200. Which of the
  // two files is kept is not fixed here.
  EXPECT_EQ(l.resultado.resumen.q_total, 100.0);
  EXPECT_EQ(l.resultado.errores.size(), 1u);
}

// ---------------------------------------------------------------- errores y su orden

TEST(LectorCarpeta, MalFormadoSeInformaSeaDeQuienSeaYElAjenoBienFormadoNo) {
  CarpetaTemporal c;
  Documento ajeno;
  ajeno.receptor = R"(<dte:Receptor IDReceptor="7654321"/>)";
  c.escribir("ajeno.xml", ajeno.xml());
  Documento ajeno_sin_datos = ajeno;
  ajeno_sin_datos.datos_generales = "";  // descartado por el filtro antes de fallar
  c.escribir("ajeno-sin-datos.xml", ajeno_sin_datos.xml());
  std::string roto = ajeno.xml();
  // Half of the text leaves the root element open. The error is reported even though the whole
  // document would have been dropped as foreign without a message.
  roto.resize(roto.size() / 2);
  c.escribir("roto.xml", roto);
  Lectura l = leer_carpeta(c.ruta());
  EXPECT_TRUE(l.resultado.datos.empty());
  EXPECT_THAT(l.resultado.errores,
              ::testing::ElementsAre(StartsWith("Error en roto.xml: XML mal formado en la línea ")));
  EXPECT_EQ(l.consola, l.resultado.errores);
}

TEST(LectorCarpeta, MensajesDeError) {
  struct Caso {
    std::string bytes;
    std::string esperado;
  };
  // In the second case the closing tag of a arrives on the third line while b is still open, hence
  // the 3. In the last two, a thousands comma and a lone blank are both refused, and the message
  // quotes the text untrimmed.
  const Caso casos[] = {
      {"", "Error en doc.xml: el archivo está vacío"},
      {"<a>\n<b>\n</a>", "Error en doc.xml: XML mal formado en la línea 3"},
      {con_datos_generales_y_gran_total("", "1"), "Error en doc.xml: falta el elemento DatosGenerales"},
      {con_datos_generales_y_gran_total(R"(<dte:DatosGenerales Tipo="FACT"/>)", "1,250.00"),
       "Error en doc.xml: el GranTotal \"1,250.00\" no es un número válido"},
      {con_datos_generales_y_gran_total(R"(<dte:DatosGenerales Tipo="FACT"/>)", " "),
       "Error en doc.xml: el GranTotal \" \" no es un número válido"},
  };
  for (const auto& c : casos) EXPECT_THAT(error_de(c.bytes), StartsWith(c.esperado)) << c.bytes;
}

TEST(LectorCarpeta, UnTextoCitadoConSaltosDeLineaNoParteElMensaje) {
  // La consola lleva una línea por archivo: los saltos del texto citado se escriben
  // escapados, como los vería quien revisa el archivo.
  Documento frase;
  // The breaks are written as character references because the parser turns a literal line break
  // in an attribute into a space, while a referenced one reaches the value: here 1, line feed, 2,
  // carriage return.
  frase.frases = R"(<dte:Frases><dte:Frase CodigoEscenario="1&#10;2&#13;" TipoFrase="1"/></dte:Frases>)";
  // The first total holds a real line break, since its literal is an ordinary one. The expected
  // messages are raw literals, where the backslash and the n are two characters.
  const std::pair<std::string, std::string> casos[] = {
      {con_datos_generales_y_gran_total(R"(<dte:DatosGenerales Tipo="FACT"/>)", "1,250\n.00"),
       R"(Error en doc.xml: el GranTotal "1,250\n.00" no es un número válido)"},
      {frase.xml(), R"(Error en doc.xml: el atributo CodigoEscenario de una Frase no es un número entero: "1\n2\r")"},
  };
  for (const auto& [bytes, esperado] : casos) EXPECT_EQ(error_de(bytes), esperado);
}

TEST(LectorCarpeta, FrasesConCodigosQueNoSonEnterosHacenFallarElArchivo) {
  // Four ways of lacking an integer: a decimal, a word, an absent attribute and an empty one. A
  // bad phrase is not skipped; it fails the whole file.
  for (const char* frase :
       {R"(<dte:Frase CodigoEscenario="1.0" TipoFrase="1"/>)", R"(<dte:Frase CodigoEscenario="1" TipoFrase="uno"/>)",
        R"(<dte:Frase TipoFrase="1"/>)", R"(<dte:Frase CodigoEscenario="" TipoFrase="1"/>)"}) {
    Documento d;
    d.frases = std::string("<dte:Frases>") + frase + "</dte:Frases>";
    std::string e = error_de(d.xml());
    EXPECT_THAT(e, StartsWith("Error en doc.xml: ")) << frase;
    EXPECT_THAT(e, HasSubstr("Frase")) << frase;
  }
  Documento bien;
  // Surrounding blanks, a plus sign and a leading zero are accepted, so both codes read as 1 and
  // give the Trimestral regime.
  bien.frases = R"(<dte:Frases><dte:Frase CodigoEscenario=" +1 " TipoFrase="01"/></dte:Frases>)";
  ResultadoLectura r;
  procesar_bytes_fel(bien.xml(), false, CLIENTE, r);
  EXPECT_EQ(r.datos.at(0).texto(campo::REGIMEN), "Trimestral");
}

// A file reports a single error, so one with two defects reveals which step runs first.
// DatosGenerales and the phrases are each checked before GranTotal; the order between those two is
// not fixed here. Moving the total earlier would change the message given for such files.
TEST(LectorCarpeta, ElOrdenDeLosPasosDecideQueDefectoSeInforma) {
  // Sin DatosGenerales y con un GranTotal ilegible: se informa DatosGenerales.
  EXPECT_THAT(error_de(con_datos_generales_y_gran_total("", "1,0")), HasSubstr("DatosGenerales"));
  // Frase mala y GranTotal ilegible: se informa la Frase.
  Documento d;
  d.frases = R"(<dte:Frases><dte:Frase CodigoEscenario="x" TipoFrase="1"/></dte:Frases>)";
  d.totales = "<dte:Totales><dte:GranTotal>1,0</dte:GranTotal></dte:Totales>";
  std::string e = error_de(d.xml());
  EXPECT_THAT(e, HasSubstr("Frase"));
  EXPECT_THAT(e, ::testing::Not(HasSubstr("GranTotal")));
}

// ---------------------------------------------------------------- codificaciones

Documento con_declaracion(const char* declaracion, const std::string& nombre_emisor) {
  // The declaration and the bytes of the name are set separately and nothing is converted, so a
  // test can make them agree or clash.
  Documento d;
  d.declaracion = declaracion;
  d.emisor = "<dte:Emisor NITEmisor=\"4455667\" NombreEmisor=\"" + nombre_emisor + "\"/>";
  return d;
}

TEST(LectorCarpeta, CodificacionesDeclaradas) {
  struct Caso {
    const char* declaracion;
    std::string nombre;  // bytes tal como van en el archivo
    const char* esperado;
  };
  // The literals are split because a hexadecimal escape takes in all the hex digits that follow:
  // without the cut, D1 and the A of AND would be read as one escape. The expected names show that
  // accents are removed (byte D1 is Ñ in ISO-8859-1 and ends as N) while the curly quotes, 93 and
  // 94 in windows-1252, are kept. With no encoding, or no declaration at all, the bytes are read
  // as UTF-8.
  const Caso casos[] = {
      {R"(<?xml version="1.0" encoding="ISO-8859-1"?>)",
       "\xD1"
       "AND\xDA S.A.",
       "NANDU S.A."},
      {R"(<?xml version="1.0" encoding="windows-1252"?>)",
       "Compa\xF1\xED"
       "a \x93"
       "Agr\xED"
       "cola\x94",
       "Compania “Agricola”"},
      {R"(<?xml version="1.0"?>)",
       "Compa\xC3\xB1\xC3\xAD"
       "a",
       "Compania"},
      {"",
       "Compa\xC3\xB1\xC3\xAD"
       "a",
       "Compania"},
  };
  for (const auto& c : casos) {
    ResultadoLectura r;
    procesar_bytes_fel(con_declaracion(c.declaracion, c.nombre).xml(), false, CLIENTE, r);
    ASSERT_EQ(r.datos.size(), 1u) << c.declaracion;
    EXPECT_EQ(r.datos[0].texto(campo::NOMBRE_EMISOR), c.esperado) << c.declaracion;
  }
}

TEST(LectorCarpeta, BytesQueNoCorrespondenALaCodificacionHacenFallarElArchivo) {
  // F1 opens a four-byte UTF-8 sequence and an i cannot continue it; C3 needs one more byte and
  // meets the closing quote; 81 has no character in windows-1252. The last name is plain ASCII,
  // but an unknown encoding gives the same error.
  const std::pair<const char*, std::string> casos[] = {
      {R"(<?xml version="1.0" encoding="UTF-8"?>)", "Compa\xF1ia"},
      {R"(<?xml version="1.0"?>)", "Compa\xC3"},
      {R"(<?xml version="1.0" encoding="windows-1252"?>)",
       "A\x81"
       "B"},
      {R"(<?xml version="1.0" encoding="x-no-existe"?>)", "ABC"},
  };
  for (const auto& [declaracion, nombre] : casos) {
    Documento d = con_declaracion(declaracion, nombre);
    EXPECT_THAT(error_de(d.xml()), StartsWith("Error en doc.xml: el contenido no corresponde a la codificación"))
        << declaracion;
  }
  // También cuando el byte malo va después del elemento raíz, en un comentario.
  Documento d = con_declaracion(R"(<?xml version="1.0" encoding="windows-1252"?>)", "ABC");
  // Byte 90 has no character in windows-1252 either. The check reaches bytes that give no data, so
  // decoding cannot stop where the root element ends.
  EXPECT_THAT(error_de(d.xml() + "<!-- \x90 -->"), HasSubstr("codificación"));
}

// ---------------------------------------------------------------- forma segura

TEST(LectorCarpeta, BombaDeEntidadesFallaSinExpandirse) {
  std::string dtd = "<!DOCTYPE dte:GTDocumento [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
  char anterior = 'a';
  // Each entity from b to l cites the previous one ten times. That makes eleven levels, so l would
  // expand to 10^11 copies of the text of a, from a few hundred bytes of declarations.
  for (char c = 'b'; c <= 'l'; ++c) {
    dtd += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) dtd += std::string("&") + anterior + ";";
    dtd += "\">";
    anterior = c;
  }
  dtd += "]>";
  // Both places are tried because a parser may expand references in an attribute while it parses,
  // and leave those in element text for later.
  for (bool en_atributo : {false, true}) {
    Documento d;
    d.declaracion = R"(<?xml version="1.0"?>)" + dtd;
    d.emisor =
        en_atributo
            ? R"(<dte:Emisor NITEmisor="1" NombreEmisor="&l;"/>)"
            : R"(<dte:Emisor NITEmisor="1"><dte:DireccionEmisor><dte:Direccion>&l;</dte:Direccion></dte:DireccionEmisor></dte:Emisor>)";
    EXPECT_THAT(error_de(d.xml()), HasSubstr("entidades")) << en_atributo;
  }
}

TEST(LectorCarpeta, EntidadGrandeCitadaMilesDeVecesFallaSinExpandirse) {
  // Explosión cuadrática: 50 KB citados 20 000 veces en un atributo serían 1 GB.
  Documento d;
  // There is no nesting here, so a limit on depth alone would not catch it. The file itself stays
  // small: 50,000 characters of entity plus 20,000 citations of 3 characters, about 110 KB.
  d.declaracion = "<?xml version=\"1.0\"?><!DOCTYPE dte:GTDocumento [<!ENTITY a \"" + std::string(50000, 'x') + "\">]>";
  std::string citas;
  for (int i = 0; i < 20000; ++i) citas += "&a;";
  d.emisor = "<dte:Emisor NITEmisor=\"1\" NombreEmisor=\"" + citas + "\"/>";
  EXPECT_THAT(error_de(d.xml()), HasSubstr("entidades"));
}

// Un DTE no necesita DTD: un documento que declara entidades, por inofensivas que
// parezcan, no se lee y el error dice por qué (la tabla de lector_entidades_test.cpp
// compara más casos con libxml2).
TEST(LectorCarpeta, UnaEntidadInternaDeclaradaHaceFallarElDocumento) {
  Documento d;
  d.declaracion = R"(<?xml version="1.0"?><!DOCTYPE dte:GTDocumento [<!ENTITY sa "SOCIEDAD ANONIMA">]>)";
  d.emisor = R"(<dte:Emisor NITEmisor="4455667" NombreEmisor="FERRETERIA, &sa;"/>)";
  EXPECT_THAT(error_de(d.xml()), HasSubstr("declara entidades"));
}

TEST(LectorCarpeta, EntidadesExternasNoSeCargan) {
  CarpetaTemporal c;
  // The file exists and can be read, so a reader that loaded external entities would succeed and
  // its text could show up in the message.
  c.escribir("secreto.txt", "SECRETO");
  Documento d;
  d.declaracion = "<?xml version=\"1.0\"?><!DOCTYPE dte:GTDocumento [<!ENTITY x SYSTEM \"" +
                  (c.ruta() / "secreto.txt").string() + "\">]>";
  d.receptor = R"(<dte:Receptor IDReceptor="1234567K" NombreReceptor="R"/>)";
  d.items = "<dte:Item><dte:Descripcion>&x;</dte:Descripcion></dte:Item>";
  const std::string en_el_texto = error_de(d.xml());
  EXPECT_THAT(en_el_texto, HasSubstr("declara entidades"));
  EXPECT_THAT(en_el_texto, Not(HasSubstr("SECRETO")));
  // En un atributo, una entidad externa es un error del documento antes de todo.
  d.receptor = R"(<dte:Receptor IDReceptor="1234567K" NombreReceptor="&x;"/>)";
  const std::string en_un_atributo = error_de(d.xml());
  EXPECT_THAT(en_un_atributo, HasSubstr("XML mal formado"));
  EXPECT_THAT(en_un_atributo, Not(HasSubstr("SECRETO")));
}

TEST(LectorCarpeta, AnidamientoProfundoFallaSinAgotarLaPila) {
  Documento d;
  std::string profundo;
  // These 200,000 tags are never closed, so the document is malformed whatever depth is allowed. A
  // reader that recursed once per level could exhaust the stack and crash before giving the error.
  for (int i = 0; i < 200000; ++i) profundo += "<dte:Item>";
  d.items = profundo;
  EXPECT_THAT(error_de(d.xml()), HasSubstr("XML mal formado"));
}

TEST(LectorCarpeta, TextoConCdataYEntidadesPredefinidas) {
  Documento d;
  // The quantity is CDATA with blanks around it and ends up as 3; the reference x41 is the letter
  // A; and the comment splits the total into two text nodes, 1 and 5, which must be joined to give
  // 15.
  d.items =
      "<dte:Item><dte:Cantidad><![CDATA[ 3 ]]></dte:Cantidad><dte:Descripcion>Tornillos &amp; "
      "tuercas &#x41;</dte:Descripcion><dte:Total>1<!-- nota -->5</dte:Total></dte:Item>";
  ResultadoLectura r;
  procesar_bytes_fel(d.xml(), false, CLIENTE, r);
  ASSERT_EQ(r.filas_itemizadas.size(), 1u);
  EXPECT_EQ(r.filas_itemizadas[0].texto(campo::CANTIDAD_PREVIEW), "3");
  EXPECT_EQ(r.filas_itemizadas[0].texto(campo::DESCRIPCION), "Tornillos & tuercas A");
  EXPECT_EQ(r.filas_itemizadas[0].numero(campo::TOTAL), 15.0);
}

// ---------------------------------------------------------------- documentos reales

struct Esperado {
  const char* tipo;
  double total;
  double iva;
  const char* regimen;
  // An empty serie switches off the check of both serie and numero for that document.
  const char* serie;
  const char* numero;
  const char* referencia;
};

// Binary mode keeps the bytes as they are for the parser to decode. A file that cannot be opened
// gives an empty string and no error.
std::string leer_texto(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(LectorCarpeta, DocumentosRealesDeLaCarpetaCompartida) {
  const std::filesystem::path carpeta = std::filesystem::path(KESTROVA_DIR_COMPARTIDO) / "fel-reales";
  if (!std::filesystem::is_directory(carpeta)) GTEST_SKIP() << "no hay documentos reales en " << carpeta;

  // Cifras tal como las escribe cada documento (ver FUENTES.md de la carpeta).
  const std::map<std::string, Esperado> esperados = {
      {"800000001026", {"FACT", 200.000001, 21.428571, "Trimestral", "PRUEBAS", "1087325955", "-"}},
      {"28733657", {"FACT", 100.0, 10.714286, "Retención Definitiva ISR", "D412A347", "2535474368", "-"}},
      {"576937K", {"FACT", 122.0, 12.0, "Trimestral", "", "", "-"}},
      {"9300000118K", {"FCAM", 2200.0, 235.7143, "Trimestral", "", "", "-"}},
      {"79121128",
       {"NCRE", 31.75, 3.4, "Régimen no clasificada", "", "",
        "No. Fact: 2432452595, Serie: **PRUEBAS**, Fecha: 2020-10-07, Motivo: Descuento"}},
      {"2391597", {"RECI", 300.0, 0.0, "Régimen no clasificada", "", "", "-"}},
  };
  // Todos los emisores como clientes, en VENTAS: cada DTE de la carpeta se conserva.
  std::vector<std::string> emisores;
  std::size_t archivos_xml = 0;
  for (const auto& e : std::filesystem::directory_iterator(carpeta)) {
    // The number of records is compared with this count, and the reader also takes .XML, so
    // documents added to this folder need the lower-case extension.
    if (e.path().extension() != ".xml") continue;
    ++archivos_xml;
    // The files are parsed here first to collect the issuers, because the client list has to be
    // ready before the VENTAS read. A document with no Emisor adds none.
    DocumentoXml doc = analizar_xml(leer_texto(e.path()));
    if (const NodoXml* emisor = primer_descendiente(doc.raiz(), "Emisor"))
      emisores.push_back(comun::normalizar_nit(atributo_o_vacio(emisor, "NITEmisor")));
  }
  Lectura l = leer_carpeta(carpeta, "VENTAS", emisores);
  EXPECT_TRUE(l.resultado.errores.empty()) << ::testing::PrintToString(l.resultado.errores);
  // La anulación no es un registro: se lee como anulación, y como anula un número que
  // no tiene ningún documento de la carpeta, la consola lo dice.
  EXPECT_EQ(l.resultado.datos.size(), archivos_xml - 1);
  EXPECT_EQ(std::count(l.consola.begin(), l.consola.end(),
                       "Anulación sin documento en la carpeta: anulacion-fixture-01.xml (anula "
                       "11111111-2222-3333-4444-555555555555)"),
            1);

  for (const auto& r : l.resultado.datos) {
    std::string nit = comun::normalizar_nit(r.texto(campo::NIT_EMISOR));
    auto it = esperados.find(nit);
    if (it == esperados.end()) continue;  // un documento añadido después a la carpeta
    const Esperado& e = it->second;
    SCOPED_TRACE(nit);
    EXPECT_EQ(r.texto(campo::TIPO_FACTURA), e.tipo);
    // Doubles are compared exactly, since the figure must be the one written in the document:
    // 200.000001 is not rounded to cents.
    EXPECT_EQ(r.numero(campo::TOTAL), e.total);
    // The IVA is the one the document states, not one worked out again: 2200 × 12 / 112 is
    // 235.714286, while the document with that total expects 235.7143.
    EXPECT_EQ(r.numero(campo::IVA), e.iva);
    EXPECT_EQ(r.texto(campo::REGIMEN), e.regimen);
    EXPECT_EQ(r.texto(campo::MONEDA), "GTQ");
    EXPECT_EQ(r.texto(campo::REFERENCIAS_NCRE), e.referencia);
    if (*e.serie) {
      EXPECT_EQ(r.texto(campo::SERIE), e.serie);
      EXPECT_EQ(r.texto(campo::NUMERO), e.numero);
    }
    EXPECT_EQ(r.texto(campo::ESTADO), "Vigente");
  }
  // Detalles propios de algunos documentos.
  for (const auto& r : l.resultado.datos) {
    // The NIT is compared as the record stores it, without normalizing, so each branch below runs
    // only if the text matches exactly.
    std::string nit = r.texto(campo::NIT_EMISOR);
    if (nit == "576937K") {
      // The figures for this issuer fit together: 122 in total, less 12 of IVA and less these 10,
      // leaves 100, and 12 is 12% of that.
      EXPECT_EQ(r.numero(campo::TURISMO_HOSPEDAJE), 10.0);
    }
    if (nit == "2391597") {
      EXPECT_EQ(r.texto(campo::NOMBRE_EMISOR), "SOCIEDAD PROTECTORA DEL NINO");
      EXPECT_EQ(r.texto(campo::CODIGO_ESTABLECIMIENTO), "3");
    }
    if (nit == "9300000118K") {
      EXPECT_EQ(r.texto(campo::NOMBRE_RECEPTOR), "MELVIN DANIEL ,SOMA MENDEZ");
    }
    // The commas of the name stay in the record, the doubled one included; they are not merged or
    // turned into spaces.
    if (nit == "800000001026") {
      EXPECT_EQ(r.texto(campo::NOMBRE_RECEPTOR), "CHOC,,CAAL,OLGA,MARINA");
    }
  }
}

}  // namespace
}  // namespace kestrova::fel
