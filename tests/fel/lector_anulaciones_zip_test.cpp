// Pruebas del lector con carpetas como las que recibe un contador: anulaciones
// (GTAnulacionDocumento) que se aplican a su documento, documentos repetidos,
// archivos .zip leídos en su lugar con sus reglas de seguridad, y las líneas de la
// consola (errores, omitidos) siempre de una línea y con los nombres escapados.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "documento_prueba.h"
#include "fel/lector.h"
#include "fel/lector_detalle.h"
#include "zip_prueba.h"

namespace kestrova::fel {
namespace {

namespace campo = comun::campo;
using prueba::CarpetaTemporal;
using prueba::Documento;
using prueba::zip_con;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Client IDs passed to the reader. In a COMPRAS reading a document belongs to the client through
// its receiver, and the default test document carries 1234567K there; documents of "another
// client" are built by replacing that receiver.
const std::vector<std::string> CLIENTE = {"1234567K"};
// Written in upper case on purpose: the duplicate test writes the same number in lower case with a
// leading space, and both must count as one document.
constexpr const char* AUTORIZACION = "470592F8-C435-1604-566D-DA7A5799B3DA";

// Pairs what the reader returns with what it told the console, because several outcomes
// (annulments applied, omitted files) leave a trace in the console and none in the errors.
struct Lectura {
  ResultadoLectura resultado;
  std::vector<std::string> consola;
};

// Reads the folder through the internal entry point so that a test can lower the zip limits. It
// asks for one thread, which keeps results and console lines in reading order and lets tests
// compare whole lists.
Lectura leer(const std::filesystem::path& carpeta, const detalle::LimitesZip& limites = {},
             std::string_view operacion = "COMPRAS") {
  Lectura l;
  // Each console line is copied into a string of its own, because a string_view does not own its
  // text and may dangle once the callback returns.
  l.resultado = detalle::procesar_carpeta(
      carpeta, operacion, CLIENTE, [&](std::string_view linea) { l.consola.emplace_back(linea); }, 1, limites);
  return l;
}

// Los nombres de la carpeta en el orden en que el sistema los da (el orden de lectura).
std::vector<std::string> orden_de(const std::filesystem::path& carpeta) {
  // The standard leaves directory order unspecified, so tests that depend on who comes first ask
  // for it here instead of assuming alphabetical or creation order. The folder must not change
  // between this call and the reading it is compared with.
  std::vector<std::string> v;
  for (const auto& e : std::filesystem::directory_iterator(carpeta)) v.push_back(e.path().filename().string());
  return v;
}

// Builds a document that differs from the default one in its authorization number and grand total.
// The total goes in as raw text, so callers can also pass values such as "1e308"; the IVA stays at
// 10.71 and the items are untouched, so two calls with the same arguments give identical copies.
std::string doc_con_autorizacion(std::string_view numero, std::string_view gran_total = "100.00") {
  Documento d;
  d.certificacion = prueba::certificacion(numero);
  d.totales = "<dte:Totales><dte:TotalImpuestos>" + prueba::total_impuesto("IVA", "10.71") +
              "</dte:TotalImpuestos><dte:GranTotal>" + std::string(gran_total) + "</dte:GranTotal></dte:Totales>";
  return d.xml();
}

// ---------------------------------------------------------------- anulaciones

TEST(Anulaciones, SeAplicanASuDocumentoEsteAntesODespues) {
  // Dos parejas documento-anulación: en el orden de la carpeta, una anulación queda
  // antes de su documento o después; las dos se aplican igual.
  CarpetaTemporal c;
  c.escribir("doc-1.xml", doc_con_autorizacion("AUT-1"));
  c.escribir("anula-1.xml", prueba::anulacion("AUT-1"));
  c.escribir("anula-2.xml", prueba::anulacion("  aut-2 "));  // recortado y sin distinguir mayúsculas
  c.escribir("doc-2.xml", doc_con_autorizacion("AUT-2"));
  c.escribir("vigente.xml", doc_con_autorizacion("AUT-3"));
  Lectura l = leer(c.ruta());
  EXPECT_THAT(l.resultado.errores, IsEmpty());
  // Three records from five files: the two annulments are consumed by their documents and add no
  // record of their own.
  ASSERT_EQ(l.resultado.datos.size(), 3u);
  for (const auto& d : l.resultado.datos) {
    const bool anulada = d.texto(campo::NUMERO_CERTIFICACION) != "AUT-3";
    EXPECT_EQ(d.texto(campo::ESTADO), anulada ? "anulada" : "Vigente") << d.texto(campo::NUMERO_CERTIFICACION);
  }
  // The state is stored in the itemized rows as well as in the main records, so applying an
  // annulment has to update both or the two outputs would disagree.
  for (const auto& f : l.resultado.filas_itemizadas)
    EXPECT_EQ(f.texto(campo::ESTADO), f.texto(campo::NUMERO_CERTIFICACION) != "AUT-3" ? "anulada" : "Vigente");
  // Las anulaciones no son registros ni errores, y no cuentan: los tres documentos sí.
  EXPECT_EQ(l.resultado.resumen.q_count, 3);
  EXPECT_EQ(l.resultado.resumen.errores, 0);
  // The lines are sorted before comparing because their order follows the folder. The size check
  // on the full console then proves that the document still in force produced no line.
  std::vector<std::string> anuladas;
  for (const auto& linea : l.consola)
    if (linea.starts_with("Anulada: ")) anuladas.push_back(linea);
  std::sort(anuladas.begin(), anuladas.end());
  EXPECT_THAT(anuladas, ElementsAre("Anulada: doc-1.xml por anula-1.xml", "Anulada: doc-2.xml por anula-2.xml"));
  EXPECT_EQ(l.consola.size(), 2u);
}

TEST(Anulaciones, DeOtroClienteSinDocumentoYMalFormadas) {
  CarpetaTemporal c;
  // Un documento de otro cliente y su anulación: nada de los dos, en silencio.
  Documento ajeno;
  // This receiver is not in CLIENTE, and the annulment written below names the same 7654321, so
  // both must be dropped without an error or a console line.
  ajeno.receptor = R"(<dte:Receptor IDReceptor="7654321" NombreReceptor="OTRO"/>)";
  ajeno.certificacion = prueba::certificacion("AJENO-1");
  c.escribir("ajeno.xml", ajeno.xml());
  c.escribir("anula-ajeno.xml", prueba::anulacion("AJENO-1", "4455667", "7654321"));
  // Una anulación del cliente cuyo documento no está en la carpeta.
  c.escribir("huerfana.xml", prueba::anulacion("NO-ESTA"));
  // Anulaciones mal formadas: errores por archivo como cualquier otro.
  std::string sin_numero = prueba::anulacion("");
  // An empty number leaves nothing to match against, so it is reported as an error of the file and
  // not as an annulment without a document, which is what huerfana.xml gets.
  c.escribir("sin-numero.xml", sin_numero);
  c.escribir("sin-datos.xml",
             "<dte:GTAnulacionDocumento xmlns:dte=\"http://www.sat.gob.gt/dte/fel/0.1.0\"><dte:SAT/>"
             "</dte:GTAnulacionDocumento>");
  std::string cortada = prueba::anulacion("AUT-9");
  // Half of the text leaves its elements unclosed, so parsing fails before the reader can tell
  // what kind of document it was. The expectation compares just the start of that message and
  // leaves the parser's detail free.
  c.escribir("cortada.xml", cortada.substr(0, cortada.size() / 2));
  Lectura l = leer(c.ruta());
  EXPECT_TRUE(l.resultado.datos.empty());
  std::vector<std::string> errores = l.resultado.errores;
  std::sort(errores.begin(), errores.end());
  EXPECT_THAT(errores, ElementsAre(StartsWith("Error en cortada.xml: XML mal formado"),
                                   "Error en sin-datos.xml: la anulación no tiene SAT/AnulacionDTE/DatosGenerales",
                                   "Error en sin-numero.xml: la anulación no indica el documento que anula "
                                   "(NumeroDocumentoAAnular)"));
  // The orphan annulment gets a console line but is not an error: three errors are counted while
  // the console holds four lines.
  EXPECT_EQ(l.resultado.resumen.errores, 3);
  EXPECT_EQ(std::count(l.consola.begin(), l.consola.end(),
                       "Anulación sin documento en la carpeta: huerfana.xml (anula NO-ESTA)"),
            1);
  EXPECT_EQ(l.consola.size(), 4u);  // los tres errores y la anulación sin documento
}

// A document can also be marked as annulled from within. Here no annulment document exists, and
// the marker inside an XML comment is enough to change the state from the usual "Vigente" to
// "anulada".
TEST(Anulaciones, LaMarcaDelCertificadoSigueValiendo) {
  Documento d;
  d.despues = "<!-- MIIDYjCCAkqgAWIBAg -->";
  ResultadoLectura r;
  procesar_bytes_fel(d.xml(), false, CLIENTE, r);
  ASSERT_EQ(r.datos.size(), 1u);
  EXPECT_EQ(r.datos[0].texto(campo::ESTADO), "anulada");
}

// Reading from bytes signals a bad document by throwing, whereas the folder reader turns the same
// failure into an "Error en ..." line and goes on. A well-formed annulment with no document beside
// it does neither and leaves the result empty.
TEST(Anulaciones, UnaAnulacionSolaNoEsRegistroNiError) {
  ResultadoLectura r;
  procesar_bytes_fel(prueba::anulacion(AUTORIZACION), false, CLIENTE, r);
  EXPECT_TRUE(r.datos.empty());
  EXPECT_TRUE(r.errores.empty());
  EXPECT_THROW(procesar_bytes_fel(prueba::anulacion(""), false, CLIENTE, r), std::runtime_error);
}

TEST(Anulaciones, SoloAnulanSuDocumentoSiEmisorFechaYReceptorCoinciden) {
  // Cada anulación nombra a AUT-1; solo la que dice bien su emisor, su fecha y su
  // receptor lo anula. Las demás no anulan nada y dicen por qué en una línea.
  struct Caso {
    const char* nombre;
    std::string xml;
    // Three outcomes share this field: an empty text means the document is annulled, a text is the
    // reason expected on the console, and nullptr means the annulment is dropped in silence.
    const char* motivo;  // vacío: anula
  };
  // Changes the emission date the annulment claims for its document. If the template stopped
  // containing that exact date, find would give npos and replace would throw out_of_range, so the
  // case cannot pass with an unmodified date.
  auto con_fecha = [](std::string xml, std::string_view fecha) {
    const std::string de = "2025-01-08T09:14:27-06:00";
    xml.replace(xml.find(de), de.size(), fecha);
    return xml;
  };
  // The comparison is lenient in form and strict in content: 23:00 on 2025-01-08 still matches a
  // document issued at 09:14 that day, and 445566-7 equals 4455667, but the next day or another
  // issuer is refused. The receiver CF makes the annulment foreign to this client, so it is
  // discarded before any comparison could be reported.
  const std::vector<Caso> casos = {
      {"buena", prueba::anulacion("AUT-1"), ""},
      {"misma-fecha-otra-hora", con_fecha(prueba::anulacion("AUT-1"), "2025-01-08T23:00:00-06:00"), ""},
      {"emisor-con-guion", prueba::anulacion("AUT-1", "445566-7"), ""},
      {"otro-emisor", prueba::anulacion("AUT-1", "9988776"), "su emisor (9988776) no es el del documento (4455667)"},
      {"otra-fecha", con_fecha(prueba::anulacion("AUT-1"), "2025-01-09T09:14:27-06:00"),
       "la fecha del documento que indica (2025-01-09T09:14:27-06:00) no es la de su emisión "
       "(2025-01-08T09:14:27-06:00)"},
      {"otro-receptor", prueba::anulacion("AUT-1", "4455667", "CF"), nullptr},  // no es del cliente: nada
  };
  for (const Caso& caso : casos) {
    // A new folder per case keeps the files of one case from being read in the next, where doc.xml
    // would otherwise find other annulments.
    CarpetaTemporal c;
    c.escribir("doc.xml", doc_con_autorizacion("AUT-1"));
    c.escribir("anula.xml", caso.xml);
    Lectura l = leer(c.ruta());
    ASSERT_EQ(l.resultado.datos.size(), 1u) << caso.nombre;
    EXPECT_THAT(l.resultado.errores, IsEmpty()) << caso.nombre;
    // The null check has to come first, because building a string_view from a null pointer is
    // undefined behaviour.
    const bool anula = caso.motivo != nullptr && std::string_view(caso.motivo).empty();
    EXPECT_EQ(l.resultado.datos[0].texto(campo::ESTADO), anula ? "anulada" : "Vigente") << caso.nombre;
    if (caso.motivo == nullptr) {
      EXPECT_THAT(l.consola, IsEmpty()) << caso.nombre;
    } else if (anula) {
      EXPECT_THAT(l.consola, ElementsAre("Anulada: doc.xml por anula.xml")) << caso.nombre;
    } else {
      EXPECT_THAT(l.consola, ElementsAre("Anulación que no corresponde a su documento: anula.xml anula doc.xml, pero " +
                                         std::string(caso.motivo) + "; no se anuló"))
          << caso.nombre;
    }
  }
}

TEST(Anulaciones, DosAnulacionesDelMismoDocumentoDanUnaLinea) {
  CarpetaTemporal c;
  c.escribir("doc.xml", doc_con_autorizacion("AUT-1"));
  c.escribir("anula.xml", prueba::anulacion("AUT-1"));
  c.escribir("correo.zip", zip_con({{"anula-copia.xml", prueba::anulacion("aut-1")}}));
  Lectura l = leer(c.ruta());
  ASSERT_EQ(l.resultado.datos.size(), 1u);
  EXPECT_EQ(l.resultado.datos[0].texto(campo::ESTADO), "anulada");
  // Either annulment may be the one applied, depending on which file the folder gives first, so
  // only the start of the line is compared. Together with the console size of one, this proves the
  // second annulment was absorbed without a word.
  EXPECT_EQ(std::count_if(l.consola.begin(), l.consola.end(),
                          [](const std::string& s) { return s.starts_with("Anulada: doc.xml por "); }),
            1);
  EXPECT_EQ(l.consola.size(), 1u);
}

// ---------------------------------------------------------------- repetidos

TEST(Repetidos, ElPrimeroEnElOrdenDeLaCarpetaGana) {
  CarpetaTemporal c;
  c.escribir("factura.xml", doc_con_autorizacion(AUTORIZACION));
  // Same number as the other file after trimming and ignoring case. Everything else is equal, so
  // this is a true copy and not a conflict between two documents.
  c.escribir("factura (1).xml", doc_con_autorizacion(std::string(" ") + "470592f8-c435-1604-566d-da7a5799b3da"));
  Lectura l = leer(c.ruta());
  const std::vector<std::string> orden = orden_de(c.ruta());
  ASSERT_EQ(l.resultado.datos.size(), 1u);
  EXPECT_EQ(l.resultado.resumen.q_count, 1);
  // A copy must not add to the totals: 100.0 and not 200.0, with one itemized row. The value is
  // exactly representable, so comparing doubles with equality is sound here.
  EXPECT_EQ(l.resultado.resumen.q_total, 100.0);
  EXPECT_EQ(l.resultado.filas_itemizadas.size(), 1u);
  // The error falls on the later file and names the earlier one, so the expected text is built
  // from the real folder order.
  EXPECT_THAT(l.resultado.errores,
              ElementsAre("Error en " + orden[1] + ": Documento repetido: ya se leyó en " + orden[0]));
  EXPECT_EQ(l.consola, l.resultado.errores);
}

TEST(Repetidos, UnoEnLaCarpetaYOtroEnUnZip) {
  CarpetaTemporal c;
  c.escribir("suelto.xml", doc_con_autorizacion(AUTORIZACION));
  c.escribir("correo.zip", zip_con({{"adjunto.xml", doc_con_autorizacion(AUTORIZACION)},
                                    {"otra.xml", doc_con_autorizacion("OTRA")},
                                    {"otra-copia.xml", doc_con_autorizacion("OTRA")}}));
  Lectura l = leer(c.ruta());
  EXPECT_EQ(l.resultado.datos.size(), 2u);
  // Only the position of the loose file against the zip can vary. Within the archive the entries
  // follow their own order, so otra.xml comes before otra-copia.xml in either case.
  const bool suelto_primero = orden_de(c.ruta())[0] == "suelto.xml";
  const std::string primero = suelto_primero ? "suelto.xml" : "correo.zip/adjunto.xml";
  const std::string segundo = suelto_primero ? "correo.zip/adjunto.xml" : "suelto.xml";
  std::vector<std::string> errores = l.resultado.errores;
  std::sort(errores.begin(), errores.end());
  std::vector<std::string> esperados = {
      "Error en " + segundo + ": Documento repetido: ya se leyó en " + primero,
      "Error en correo.zip/otra-copia.xml: Documento repetido: ya se leyó en correo.zip/otra.xml"};
  // The expected list is sorted too, since the first message begins with a different name
  // depending on which file the folder gave first.
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(errores, esperados);
}

TEST(Repetidos, MismoNumeroConOtroContenidoDejaLosDosComoErrores) {
  // Dos archivos con el mismo número de autorización pero otro total: no es una
  // copia, así que ninguno entra, sin importar cuál viene primero en la carpeta; el
  // resumen solo cuenta el otro documento, y una anulación de ese número no se aplica.
  for (const bool grande_primero : {false, true}) {
    CarpetaTemporal c;
    c.escribir(grande_primero ? "b.xml" : "a.xml", doc_con_autorizacion(AUTORIZACION, "100.00"));
    c.escribir(grande_primero ? "a.xml" : "b.xml", doc_con_autorizacion(AUTORIZACION, "9000.00"));
    c.escribir("c.xml", doc_con_autorizacion("OTRO", "5.00"));
    c.escribir("anula.xml", prueba::anulacion(AUTORIZACION));
    Lectura l = leer(c.ruta());
    ASSERT_EQ(l.resultado.datos.size(), 1u);
    EXPECT_EQ(l.resultado.datos[0].texto(campo::NUMERO_CERTIFICACION), "OTRO");
    // The file read first looks valid until the second appears, so the conflict has to withdraw it
    // everywhere: records, itemized rows, count and sum. A total of 5.0 shows that neither 100.00
    // nor 9000.00 was left behind.
    EXPECT_EQ(l.resultado.filas_itemizadas.size(), 1u);
    EXPECT_EQ(l.resultado.resumen.q_count, 1);
    EXPECT_EQ(l.resultado.resumen.q_total, 5.0);
    EXPECT_EQ(l.resultado.resumen.errores, 2);
    std::vector<std::string> errores = l.resultado.errores;
    std::sort(errores.begin(), errores.end());
    EXPECT_THAT(errores, ElementsAre("Error en a.xml: tiene el mismo número de autorización que b.xml pero otro "
                                     "contenido (Total)",
                                     "Error en b.xml: tiene el mismo número de autorización que a.xml pero otro "
                                     "contenido (Total)"));
    // The number no longer identifies a single document, so the annulment is refused with its own
    // line instead of being applied to one of them or reported as lacking a document.
    EXPECT_EQ(std::count(l.consola.begin(), l.consola.end(),
                         "Anulación no aplicada: anula.xml: el número " + std::string(AUTORIZACION) +
                             " está en dos documentos distintos"),
              1);
  }
}

TEST(Repetidos, CadaDatoQueDistingueUnDocumento) {
  Documento base;
  base.certificacion = prueba::certificacion("AUT-7");
  // Each variant starts again from the base document, so exactly one field differs per case. The
  // label stored with it is the field name the error message must show.
  const std::vector<std::pair<std::string, Documento>> cambios = [&] {
    std::vector<std::pair<std::string, Documento>> v;
    Documento d = base;
    d.emisor.replace(d.emisor.find("4455667"), 7, "9988776");
    v.emplace_back("NIT del Emisor", d);
    d = base;
    d.datos_generales.replace(d.datos_generales.find("FACT"), 4, "FCAM");
    v.emplace_back("Tipo de Factura", d);
    d = base;
    d.datos_generales.replace(d.datos_generales.find("2025-01-08"), 10, "2025-01-09");
    v.emplace_back("Fecha y hora de Emisión", d);
    return v;
  }();
  for (const auto& [nombre, otro] : cambios) {
    CarpetaTemporal c;
    c.escribir("a.xml", base.xml());
    c.escribir("b.xml", otro.xml());
    Lectura l = leer(c.ruta());
    EXPECT_TRUE(l.resultado.datos.empty()) << nombre;
    ASSERT_EQ(l.resultado.errores.size(), 2u) << nombre;
    // The closing parenthesis right after the name matters: it fails the test if the message lists
    // a second differing field.
    for (const auto& e : l.resultado.errores) EXPECT_THAT(e, HasSubstr("pero otro contenido (" + nombre + ")"));
  }
  // El receptor escrito con guion es el mismo receptor: una copia, no otro documento.
  Documento con_guion = base;
  con_guion.receptor.replace(con_guion.receptor.find("1234567K"), 8, "1234567-K");
  CarpetaTemporal c;
  c.escribir("a.xml", base.xml());
  c.escribir("b.xml", con_guion.xml());
  Lectura l = leer(c.ruta());
  EXPECT_EQ(l.resultado.datos.size(), 1u);
  ASSERT_EQ(l.resultado.errores.size(), 1u);
  EXPECT_THAT(l.resultado.errores[0], HasSubstr("Documento repetido: ya se leyó en "));
}

TEST(Repetidos, SinNumeroDeAutorizacionNuncaSonRepetidos) {
  CarpetaTemporal c;
  Documento d;
  // Without certification data there is no number, and further down a number made of spaces is
  // trimmed to the same nothing. An empty number must not act as a key, or these unrelated
  // documents would be taken for copies of each other and two of them lost.
  d.certificacion = "";
  c.escribir("a.xml", d.xml());
  c.escribir("b.xml", d.xml());
  d.certificacion = prueba::certificacion("   ");
  c.escribir("c.xml", d.xml());
  Lectura l = leer(c.ruta());
  EXPECT_EQ(l.resultado.datos.size(), 3u);
  EXPECT_THAT(l.resultado.errores, IsEmpty());
}

// ---------------------------------------------------------------- archivos .zip

TEST(Zip, SusEntradasXmlSeLeenEnSuOrdenYConSuNombre) {
  CarpetaTemporal c;
  // The archive mixes upper-case extensions, a folder entry, a PDF and a broken XML. The folder
  // and the PDF cause no error, and the broken entry costs only itself: the two good documents
  // still add up to 3.0.
  c.escribir("ENERO.ZIP", zip_con({{"b.xml", doc_con_autorizacion("B", "2.00")},
                                   {"carpeta/", ""},
                                   {"carpeta/a.XML", doc_con_autorizacion("A", "1.00"), false},
                                   {"factura.pdf", "%PDF-1.4"},
                                   {"roto.xml", "<a>"}}));
  Lectura l = leer(c.ruta());
  ASSERT_EQ(l.resultado.datos.size(), 2u);
  EXPECT_EQ(l.resultado.datos[0].texto(campo::NUMERO_CERTIFICACION), "B");
  EXPECT_EQ(l.resultado.datos[1].texto(campo::NUMERO_CERTIFICACION), "A");
  EXPECT_EQ(l.resultado.resumen.q_total, 3.0);
  EXPECT_THAT(l.resultado.errores, ElementsAre(StartsWith("Error en ENERO.ZIP/roto.xml: XML mal formado")));
}

TEST(Zip, EntradasConRutasQueSalenDelArchivoSonErrores) {
  CarpetaTemporal c;
  // The path rule covers Unix and Windows forms: parent steps at the start or in the middle, a
  // leading slash, a drive letter and backslashes. ..\atras.txt shows that it is checked before
  // the extension, because a text file would otherwise be passed over.
  c.escribir("malicioso.zip", zip_con({{"../fuera.xml", doc_con_autorizacion("1")},
                                       {"/etc/absoluta.xml", doc_con_autorizacion("2")},
                                       {"a/../../arriba.xml", doc_con_autorizacion("3")},
                                       {"C:\\windows.xml", doc_con_autorizacion("4")},
                                       {"..\\atras.txt", "x"},
                                       {"bien.xml", doc_con_autorizacion("5")}}));
  Lectura l = leer(c.ruta());
  ASSERT_EQ(l.resultado.datos.size(), 1u);
  EXPECT_EQ(l.resultado.datos[0].texto(campo::NUMERO_CERTIFICACION), "5");
  const std::string motivo = ": la entrada tiene una ruta no permitida (absoluta o con \"..\"); no se lee";
  // Errors come in entry order and show each entry name joined to the archive name with a slash,
  // exactly as stored; hence the double slash before etc. One bad path does not condemn the
  // archive, since bien.xml is still read.
  EXPECT_THAT(
      l.resultado.errores,
      ElementsAre("Error en malicioso.zip/../fuera.xml" + motivo, "Error en malicioso.zip//etc/absoluta.xml" + motivo,
                  "Error en malicioso.zip/a/../../arriba.xml" + motivo,
                  "Error en malicioso.zip/C:\\windows.xml" + motivo, "Error en malicioso.zip/..\\atras.txt" + motivo));
}

TEST(Zip, UnaBombaSeRechazaSinDescomprimirla) {
  // 64 MB de ceros ocupan unos 64 KB comprimidos: más de 1:200.
  CarpetaTemporal c;
  // 64u << 20 is 67,108,864 bytes. At the allowed ratio of 200 the entry would need at least
  // 335,545 compressed bytes, and a run of zeros deflates to far fewer.
  const std::string bomba =
      zip_con({{"bomba.xml", std::string(64u << 20, '\0')}, {"bien.xml", doc_con_autorizacion("5")}});
  ASSERT_LT(bomba.size(), 1u << 20);
  c.escribir("bomba.zip", bomba);
  Lectura l = leer(c.ruta());
  EXPECT_EQ(l.resultado.datos.size(), 1u);
  EXPECT_THAT(l.resultado.errores,
              ElementsAre("Error en bomba.zip/bomba.xml: la entrada se expande más de 200 veces su tamaño "
                          "comprimido (posible bomba de descompresión); no se lee"));
}

TEST(Zip, LimitesDeTamanoPorEntradaYPorArchivo) {
  CarpetaTemporal c;
  const std::string doc = doc_con_autorizacion("1");
  c.escribir("grande.zip", zip_con({{"a.xml", doc}, {"b.xml", doc_con_autorizacion("2")}}));
  detalle::LimitesZip por_entrada;
  // One byte below the size of the document, so it is just too big. Both documents have the same
  // length, their numbers being one character each, which is why each entry gets its own error.
  por_entrada.entrada = doc.size() - 1;
  Lectura l = leer(c.ruta(), por_entrada);
  EXPECT_THAT(l.resultado.errores,
              ElementsAre("Error en grande.zip/a.xml: el archivo es demasiado grande para ser un documento FEL",
                          "Error en grande.zip/b.xml: el archivo es demasiado grande para ser un documento FEL"));
  detalle::LimitesZip por_archivo;
  // Room for the first document and ten bytes more, so the second one breaks the total. This limit
  // belongs to the whole archive: there is a single error in its name, and a.xml is discarded too
  // although it fitted.
  por_archivo.total = doc.size() + 10;
  l = leer(c.ruta(), por_archivo);
  EXPECT_TRUE(l.resultado.datos.empty());
  EXPECT_THAT(l.resultado.errores, ElementsAre(StartsWith("Error en grande.zip: sus documentos descomprimidos suman "
                                                          "más de ")));
}

TEST(Zip, ArchivosDanadosSonUnSoloError) {
  CarpetaTemporal c;
  std::string bueno = zip_con({{"a.xml", doc_con_autorizacion("1")}, {"b.xml", doc_con_autorizacion("2")}});
  // A zip ends with a record of at least 22 bytes that tells where its directory is. Cutting 30
  // removes that record when no comment follows it, so the entries cannot be located even though
  // their data is still there.
  c.escribir("cortado.zip", bueno.substr(0, bueno.size() - 30));
  c.escribir("texto.zip", "esto no es un zip");
  c.escribir("vacio.zip", "");
  std::filesystem::create_directory(c.ruta() / "carpeta.zip");
  // Opening a FIFO for reading normally blocks until someone opens it for writing. The reader has
  // to notice that it is not a regular file, or this test would hang instead of failing.
  ASSERT_EQ(::mkfifo((c.ruta() / "tuberia.zip").c_str(), 0600), 0);  // nunca una espera
  Lectura l = leer(c.ruta());
  EXPECT_TRUE(l.resultado.datos.empty());
  std::vector<std::string> errores = l.resultado.errores;
  std::sort(errores.begin(), errores.end());
  EXPECT_THAT(errores,
              ElementsAre("Error en carpeta.zip: no se pudo leer el archivo: es una carpeta",
                          StartsWith("Error en cortado.zip: "), "Error en texto.zip: no es un archivo zip válido",
                          "Error en tuberia.zip: no se pudo leer el archivo: no es un archivo normal",
                          StartsWith("Error en vacio.zip: ")));
  // The match is case-sensitive: "zip" is expected in file names and in the Spanish text, while a
  // capitalised "Zip" would mean that a library message in English had leaked through.
  for (const auto& e : errores) EXPECT_THAT(e, ::testing::Not(HasSubstr("Zip"))) << e;
}

// Cambia en los bytes de un .zip (cabeceras locales y directorio central) un texto por
// otro del mismo largo: así se arman archivos que libzip no deja escribir.
std::string con_reemplazo(std::string zip, std::string_view de, std::string_view a) {
  // The search resumes after the inserted text, so a replacement containing the searched text
  // cannot loop. Equal lengths are essential because the directory stores byte offsets; the
  // checksums survive since they cover entry data and not names. Any entry data holding the same
  // bytes would be altered as well.
  for (std::size_t p = zip.find(de); p != std::string::npos; p = zip.find(de, p + a.size()))
    zip.replace(p, de.size(), a);
  return zip;
}

TEST(Zip, EntradasRarasSeLeenYSeNombranAparte) {
  // Dos entradas con el mismo nombre, y un nombre marcado como UTF-8 que no lo es:
  // `unzip -t` no ve error, así que cada entrada se lee y la rara tiene su línea.
  CarpetaTemporal c;
  c.escribir("repetido.zip", con_reemplazo(zip_con({{"a.xml", doc_con_autorizacion("R-1")},
                                                     {"b.xml", doc_con_autorizacion("R-2")}}),
                                           "b.xml", "a.xml"));
  // The byte C3 announces a two-byte UTF-8 character and must be followed by 80 to BF. Replacing
  // B1 with "(", which is 28, breaks the sequence while the entry keeps its UTF-8 mark.
  c.escribir("nombre.zip", con_reemplazo(zip_con({{"\xc3\xb1.xml", doc_con_autorizacion("N-1")},
                                                   {"c.xml", doc_con_autorizacion("N-2")}}),
                                         "\xc3\xb1.xml", "\xc3(.xml"));
  Lectura l = leer(c.ruta());
  EXPECT_THAT(l.resultado.errores, IsEmpty());
  std::vector<std::string> numeros;
  for (const auto& d : l.resultado.datos) numeros.push_back(d.texto(campo::NUMERO_CERTIFICACION));
  std::sort(numeros.begin(), numeros.end());
  EXPECT_THAT(numeros, ElementsAre("N-1", "N-2", "R-1", "R-2"));
  std::vector<std::string> consola = l.consola;
  std::sort(consola.begin(), consola.end());
  // These are notices and not errors: all four documents are read. After sorting, nombre.zip
  // precedes repetido.zip, so the line with the escaped name is at index 0.
  EXPECT_THAT(consola,
              ElementsAre(StartsWith("Aviso: nombre.zip/"),
                          "Aviso: repetido.zip/a.xml: el archivo comprimido tiene otra entrada con este mismo "
                          "nombre; se leen las dos"));
  EXPECT_THAT(consola[0], HasSubstr("«\\xc3(.xml») está marcado como UTF-8 pero no lo es"));
}

// Un documento pequeño con muchos ítems distintos: se comprime bien (sin llegar a
// parecer una bomba) y cada ítem es un registro entero en memoria.
std::string documento_con_items(int items, unsigned semilla) {
  Documento d;
  d.certificacion = prueba::certificacion("MUCHOS-" + std::to_string(semilla));
  d.items.clear();
  // A small generator with wrapping unsigned arithmetic, so each seed gives the same document on
  // every run. With seed 0, x starts at 1, the first step gives 1103527590 and the first total is
  // 27590.9. The varied digits keep the compression ratio well under that of repeated text.
  unsigned x = semilla * 2654435761u + 1;
  for (int i = 0; i < items; ++i) {
    x = x * 1103515245u + 12345u;
    d.items += "<dte:Item><dte:Total>" + std::to_string(x % 100000) + "." + std::to_string(x % 97) +
               "</dte:Total></dte:Item>";
  }
  return d.xml();
}

TEST(Zip, LosRegistrosDeUnZipTienenTopeDeMemoria) {
  // Con un tope de 4 MB: el .zip que lo pasa es un solo error (ninguno de sus
  // documentos entra, con uno o con varios hilos); uno igual suelto en la carpeta, o un
  // .zip que cabe, se leen como siempre.
  CarpetaTemporal c;
  std::vector<prueba::EntradaPrueba> entradas;
  // Six documents of 800 items, 4800 in all, must together exceed the cap set below, while the
  // loose file with 800 of the same kind is read because the cap applies to archives.
  for (unsigned k = 0; k < 6; ++k) entradas.push_back({std::string("d").append(std::to_string(k)).append(".xml"), documento_con_items(800, k)});
  c.escribir("hostil.zip", zip_con(entradas));
  c.escribir("suelto.xml", documento_con_items(800, 99));
  c.escribir("pequeno.zip", zip_con({{"p.xml", doc_con_autorizacion("P-1")}}));
  detalle::LimitesZip limites;
  // 4 << 20 is 4,194,304 bytes, the same amount the error message shows as 4 MB.
  limites.memoria = std::uint64_t{4} << 20;
  // With several threads the documents of one archive may be read at the same time, so records
  // already produced when the cap is passed have to be dropped as well. The null console callback
  // is accepted and prints nothing.
  for (unsigned hilos : {1u, 4u}) {
    ResultadoLectura r = detalle::procesar_carpeta(c.ruta(), "COMPRAS", CLIENTE, nullptr, hilos, limites);
    std::vector<std::string> numeros;
    for (const auto& d : r.datos) numeros.push_back(d.texto(campo::NUMERO_CERTIFICACION));
    std::sort(numeros.begin(), numeros.end());
    EXPECT_THAT(numeros, ElementsAre("MUCHOS-99", "P-1")) << hilos;
    EXPECT_THAT(r.errores, ElementsAre("Error en hostil.zip: sus documentos ocuparían más de 4 MB de memoria, más de "
                                       "lo que se admite en un archivo comprimido; no se leyó ninguno"))
        << hilos;
    // 800 rows from the loose document plus the single default item of P-1. Any larger number
    // would mean that rows of the rejected archive stayed behind.
    EXPECT_EQ(r.filas_itemizadas.size(), 801u) << hilos;
  }
}

TEST(Zip, UnZipPequenoNoTomaTodaLaMemoria) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserva más memoria virtual de la que el tope deja";
#else
  // Unos 8 MB comprimidos que, leídos sin tope, pedirían más de 3 GB de registros. Un
  // hijo con 2.5 GB de memoria como máximo lee la carpeta con los límites de siempre:
  // el .zip es un error y el resto de la carpeta se lee; nunca se queda sin memoria.
  CarpetaTemporal c;
  std::vector<prueba::EntradaPrueba> entradas;
  // One hundred documents of 20,000 items make two million records, a large expansion in memory
  // although no entry looks like a bomb by its compression ratio.
  for (unsigned k = 0; k < 100; ++k) entradas.push_back({std::to_string(k) + ".xml", documento_con_items(20000, k)});
  c.escribir("hostil.zip", zip_con(entradas));
  // The child inherits the parent's address space and its limit counts all of it, so the large XML
  // texts are released before the fork.
  entradas.clear();
  c.escribir("suelto.xml", doc_con_autorizacion("SUELTO"));
  std::fflush(nullptr);
  const pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    // 5 << 29 is 2,684,354,560 bytes, or 2.5 GiB, for both the soft and the hard limit. It is set
    // in the child alone, because lowering it in the test process would constrain the tests that
    // follow.
    rlimit tope{std::uint64_t{5} << 29, std::uint64_t{5} << 29};
    ::setrlimit(RLIMIT_AS, &tope);
    try {
      ResultadoLectura r = detalle::procesar_carpeta(c.ruta(), "COMPRAS", CLIENTE, nullptr, 0, {});
      // The sizes are checked before errores[0] is touched. The message names 1024 MB, the default
      // memory cap, which must act well before the 2.5 GiB of the process run out.
      const bool bien = r.datos.size() == 1 && r.errores.size() == 1 &&
                        r.errores[0].starts_with("Error en hostil.zip: sus documentos ocuparían más de 1024 MB");
      ::_exit(bien ? 0 : 1);
    } catch (const std::bad_alloc&) {
      ::_exit(2);
    }
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  // The exit code has meaning only if the process ended by itself, so a death by signal is ruled
  // out first.
  ASSERT_TRUE(WIFEXITED(estado)) << "el hijo terminó por una señal";
  EXPECT_EQ(WEXITSTATUS(estado), 0) << "1: otro resultado; 2: se quedó sin memoria";
#endif
}

TEST(Zip, DatosComprimidosEstropeadosSonUnErrorDeEsaEntrada) {
  const std::string doc = doc_con_autorizacion("1");
  std::string z = zip_con({{"a.xml", doc}, {"b.xml", doc_con_autorizacion("2"), false}});
  // El contenido comprimido de a.xml empieza tras su cabecera local (30 bytes + nombre).
  for (std::size_t i = 30 + 5 + 10; i < 30 + 5 + 40; ++i) z[i] = static_cast<char>(~z[i]);
  CarpetaTemporal c;
  c.escribir("z.zip", z);
  Lectura l = leer(c.ruta());
  ASSERT_EQ(l.resultado.datos.size(), 1u);
  EXPECT_EQ(l.resultado.datos[0].texto(campo::NUMERO_CERTIFICACION), "2");
  EXPECT_THAT(l.resultado.errores, ElementsAre(StartsWith("Error en z.zip/a.xml: ")));
}

TEST(Zip, UnZipDentroDeOtroNoSeAbre) {
  CarpetaTemporal c;
  const std::string interior = zip_con({{"dentro.xml", doc_con_autorizacion("1")}});
  // The inner archive holds a readable document numbered 1, so finding only number 2 proves it was
  // not opened. Both skipped cases are told on the console as omitted and add no error.
  c.escribir("exterior.zip", zip_con({{"interior.zip", interior}, {"fuera.xml", doc_con_autorizacion("2")}}));
  c.escribir("sin-xml.zip", zip_con({{"leame.txt", "hola"}}));
  Lectura l = leer(c.ruta());
  ASSERT_EQ(l.resultado.datos.size(), 1u);
  EXPECT_EQ(l.resultado.datos[0].texto(campo::NUMERO_CERTIFICACION), "2");
  EXPECT_THAT(l.resultado.errores, IsEmpty());
  std::vector<std::string> consola = l.consola;
  std::sort(consola.begin(), consola.end());
  EXPECT_THAT(consola,
              ElementsAre("Omitido: exterior.zip/interior.zip: es un archivo comprimido dentro de otro; no se abre",
                          "Omitido: sin-xml.zip: el archivo comprimido no tiene archivos .xml"));
}

TEST(Zip, AnulacionesDentroYFueraDelZip) {
  CarpetaTemporal c;
  // Matching crosses the archive boundary both ways: a loose annulment cancels a document inside
  // the zip, and one inside the zip cancels a loose document. Annulments therefore have to be
  // matched over the whole folder and not archive by archive.
  c.escribir("anula.xml", prueba::anulacion("EN-ZIP"));
  c.escribir("docs.zip",
             zip_con({{"doc.xml", doc_con_autorizacion("EN-ZIP")}, {"anula-suelto.xml", prueba::anulacion("SUELTO")}}));
  c.escribir("suelto.xml", doc_con_autorizacion("SUELTO"));
  Lectura l = leer(c.ruta());
  ASSERT_EQ(l.resultado.datos.size(), 2u);
  for (const auto& d : l.resultado.datos) EXPECT_EQ(d.texto(campo::ESTADO), "anulada");
  std::vector<std::string> consola = l.consola;
  std::sort(consola.begin(), consola.end());
  EXPECT_THAT(consola, ElementsAre("Anulada: docs.zip/doc.xml por anula.xml",
                                   "Anulada: suelto.xml por docs.zip/anula-suelto.xml"));
}

TEST(Zip, EnMemoriaDaLoMismoQueEnLaCarpeta) {
  // One archive with a document, its copy, its annulment and a forbidden path, so the comparison
  // covers records, errors and console lines together. The two errors are the copy and the path.
  const std::string z = zip_con({{"a.xml", doc_con_autorizacion("1")},
                                 {"b.xml", doc_con_autorizacion("1")},
                                 {"c.xml", prueba::anulacion("1")},
                                 {"../d.xml", "x"}});
  CarpetaTemporal c;
  c.escribir("m.zip", z);
  Lectura en_carpeta = leer(c.ruta());
  std::vector<std::string> consola;
  // The name given here must equal the file name used in the folder, because it is the prefix of
  // every message compared below.
  ResultadoLectura en_memoria = detalle::procesar_zip_en_memoria(
      z, "m.zip", "COMPRAS", CLIENTE, [&](std::string_view linea) { consola.emplace_back(linea); });
  EXPECT_EQ(en_memoria.datos, en_carpeta.resultado.datos);
  EXPECT_EQ(en_memoria.errores, en_carpeta.resultado.errores);
  EXPECT_EQ(consola, en_carpeta.consola);
  EXPECT_EQ(en_memoria.errores.size(), 2u);
}

// ---------------------------------------------------------------- importes no finitos

TEST(ImportesNoFinitos, SonUnErrorDelArchivo) {
  struct Caso {
    std::string gran_total;
    std::string iva;
    std::string esperado;
  };
  // A double reaches about 1.8e308, so 1e400 and four hundred nines overflow when read. In the
  // last case the text closes the attribute and opens a second IVA element: each 1e308 is finite,
  // but their sum is not, so the sum has to be checked as well as each amount.
  const Caso casos[] = {
      {"1e400", "1", "el GranTotal \"1e400\" no es un número finito (es demasiado grande)"},
      {std::string(400, '9'), "1", "el GranTotal \"" + std::string(400, '9') + "\" no es un número finito"},
      {"1", "1e400", "el importe \"IVA\" no es un número finito (es demasiado grande)"},
      {"1", "1e308\"/><dte:TotalImpuesto NombreCorto=\"IVA\" TotalMontoImpuesto=\"1e308",
       "el importe \"IVA\" no es un número finito"},
  };
  for (const auto& c : casos) {
    Documento d;
    d.totales = "<dte:Totales><dte:TotalImpuestos>" + prueba::total_impuesto("IVA", c.iva) +
                "</dte:TotalImpuestos><dte:GranTotal>" + c.gran_total + "</dte:GranTotal></dte:Totales>";
    ResultadoLectura r;
    try {
      procesar_bytes_fel(d.xml(), false, CLIENTE, r);
      // Reached only when nothing was thrown; without it, an accepted infinite amount would slip
      // through the first two checks of the loop unnoticed.
      ADD_FAILURE() << "se leyó " << c.gran_total << " / " << c.iva;
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), StartsWith(c.esperado));
    }
    // The failure has to come before the record is stored, or a document reported as an error
    // would also appear among the results.
    EXPECT_TRUE(r.datos.empty());
  }
  Documento item;
  // The same rule holds inside an item: 1e999 is out of range even though the totals of the
  // document are ordinary.
  item.items = prueba::item("1", "Cemento", "1e999", "5", prueba::impuesto("IVA", "0.5"));
  ResultadoLectura r;
  EXPECT_THROW(procesar_bytes_fel(item.xml(), false, CLIENTE, r), std::runtime_error);
}

TEST(ImportesNoFinitos, TotalesDeLaCarpetaQueSeDesbordan) {
  CarpetaTemporal c;
  // Each amount is finite and valid alone, but 2e308 exceeds the range of a double. The document
  // that would overflow the sum becomes the error and the total stays at 1e308. Both amounts are
  // equal, so the result does not depend on folder order and the file is not named.
  c.escribir("a.xml", doc_con_autorizacion("A", "1e308"));
  c.escribir("b.xml", doc_con_autorizacion("B", "1e308"));
  Lectura l = leer(c.ruta());
  EXPECT_EQ(l.resultado.datos.size(), 1u);
  EXPECT_THAT(l.resultado.errores, ElementsAre(HasSubstr("los totales de la carpeta pasan de lo que se puede sumar")));
  EXPECT_EQ(l.resultado.resumen.q_total, 1e308);
}

// ---------------------------------------------------------------- consola de una línea

TEST(Consola, LosNombresDeArchivoSeEscapan) {
  CarpetaTemporal c;
  // A Unix file name may hold any byte except the slash and the null. Printed raw, this one would
  // add a line that looks like a genuine error about another file, and the escape sequences in the
  // names below would reach the terminal.
  c.escribir("mal\nError en falso.xml: inventado\n.xml", "");
  c.escribir("color\x1b[31m.xml", "hola");
  // E9 followed by a dot is not valid UTF-8, so it is shown as \xe9 and the line itself remains
  // valid text.
  c.escribir("latin\xE9.xml", "");
  Documento sin_receptor;
  sin_receptor.receptor = "";
  c.escribir("omitido\r\x1b]0;titulo\x07.xml", sin_receptor.xml());
  // In CP437, byte 0A is drawn as ◙ and 1B as ←, so the entry name turns into visible characters
  // and needs no escape, whereas the newline in the archive's own name does.
  c.escribir("z\n.zip", zip_con({{"entrada\n\x1b[2J.xml", ""}}));
  Lectura l = leer(c.ruta());
  std::vector<std::string> consola = l.consola;
  std::sort(consola.begin(), consola.end());
  EXPECT_THAT(consola, ElementsAre("Error en color\\x1b[31m.xml: no es un documento XML: no empieza con una etiqueta",
                                   "Error en latin\\xe9.xml: el archivo está vacío",
                                   "Error en mal\\nError en falso.xml: inventado\\n.xml: el archivo está vacío",
                                   // Un nombre de entrada sin la marca de UTF-8 es CP437: sus controles son dibujos.
                                   "Error en z\\n.zip/entrada\u25d9\u2190[2J.xml: el archivo está vacío",
                                   "Omitido: omitido\\r\\x1b]0;titulo\\x07.xml: no tiene Receptor"));
  // Five console lines but four errors, because the document without a receiver is omitted and not
  // counted as a failure.
  EXPECT_EQ(l.resultado.errores.size(), 4u);
}

TEST(Consola, TextoEnUnaLinea) {
  const std::pair<std::string, std::string> casos[] = {
      {"a\nb\rc\td", "a\\nb\\rc\td"},
      {"\x1b[0m\x7f", "\\x1b[0m\\x7f"},
      {"ñandú", "ñandú"},
      {"\xC2\x85 \xC2\x9B \xE2\x80\xA8 \xE2\x80\xA9", "\\u0085 \\u009b \\u2028 \\u2029"},
      {"\xC3", "\\xc3"},
      {"\xFF\xFE", "\\xff\\xfe"},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(kestrova::comun::en_una_linea(texto), esperado);
}

// ---------------------------------------------------------------- lo que no es XML

TEST(NoEsXml, ElMotivoEsElVerdadero) {
  // The order of the checks matters. The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF
  // FE, so it must be recognised first. Those two samples give their length explicitly because a
  // string built from a plain literal would stop at the first null byte.
  const std::pair<std::string, std::string> casos[] = {
      {"", "el archivo está vacío"},
      {" \n\t ", "el archivo solo tiene espacios en blanco"},
      {"\xEF\xBB\xBF", "el archivo está vacío (solo tiene la marca de UTF-8)"},
      {"hola, esto es texto", "no es un documento XML: no empieza con una etiqueta"},
      {"%PDF-1.7\n%\xE2\xE3", "no es un documento XML: es un PDF"},
      {zip_con({{"a.xml", "<a/>"}}), "no es un documento XML: es un archivo comprimido (zip)"},
      {"{\"datos\": []}", "no es un documento XML: parece un texto JSON"},
      {std::string("\xFF\xFE\x00\x00<\x00\x00\x00", 8), "usa una codificación que no se puede leer (UTF-32)"},
      {std::string("\x00\x00\x00<\x00\x00\x00?", 8), "usa una codificación que no se puede leer (UTF-32)"},
      {std::string(5000, '\0'), "no es un documento XML: tiene bytes nulos"},
  };
  for (const auto& [bytes, esperado] : casos) {
    CarpetaTemporal c;
    c.escribir("doc.xml", bytes);
    Lectura l = leer(c.ruta());
    EXPECT_THAT(l.resultado.errores, ElementsAre(StartsWith("Error en doc.xml: " + esperado))) << esperado;
  }
}

TEST(NoEsXml, UnArchivoEnormeDeCerosSeRechazaSinLeerloEntero) {
  // 1.5 GB dispersos: no ocupan disco; leerlos enteros tomaría 1.5 GB de memoria.
  CarpetaTemporal c;
  c.escribir("ceros.xml", "");
  // 3 << 29 is 1,610,612,736 bytes. The growth reads back as zeros, so the first bytes are enough
  // to decide, and the expected reason is the null bytes and not the size.
  std::filesystem::resize_file(c.ruta() / "ceros.xml", std::uintmax_t{3} << 29);
  Lectura l = leer(c.ruta());
  EXPECT_THAT(l.resultado.errores, ElementsAre("Error en ceros.xml: no es un documento XML: tiene bytes nulos"));
}

TEST(NoEsXml, Utf16SeSigueLeyendo) {
  Documento d;
  // The declaration has to agree with the bytes produced below, since an XML parser may reject or
  // misread a text whose declared encoding contradicts its contents.
  d.declaracion = R"(<?xml version="1.0" encoding="UTF-16"?>)";
  const std::string utf8 = d.xml();
  std::string utf16 = "\xFF\xFE";
  // Adding a zero after each byte gives little-endian UTF-16, matching the FF FE mark, as long as
  // the document is pure ASCII. An accented letter takes two bytes in UTF-8 and would come out as
  // two wrong characters.
  for (char ch : utf8) {
    utf16 += ch;
    utf16 += '\0';
  }
  ResultadoLectura r;
  procesar_bytes_fel(utf16, false, CLIENTE, r);
  EXPECT_EQ(r.datos.size(), 1u);
}

// ---------------------------------------------------------------- omitidos

TEST(Omitidos, CadaArchivoSinDuenoTieneSuLinea) {
  CarpetaTemporal c;
  Documento otra_version;
  otra_version.ns_dte = "http://www.sat.gob.gt/dte/fel/0.1.0";
  c.escribir("version.xml", otra_version.xml());
  c.escribir("sin-espacio.xml", "<GTDocumento><SAT/></GTDocumento>");
  Documento sin_receptor;
  sin_receptor.receptor = "";
  c.escribir("sin-receptor.xml", sin_receptor.xml());
  Documento receptor_vacio;
  receptor_vacio.receptor = R"(<dte:Receptor NombreReceptor="X"/>)";
  // This document and the foreign one get numbers of their own because the VENTAS reading at the
  // end accepts both. Sharing the default number with sin-receptor.xml, they would be rejected
  // there as repeated or conflicting.
  receptor_vacio.certificacion = prueba::certificacion("AUT-VACIO");
  c.escribir("receptor-vacio.xml", receptor_vacio.xml());
  Documento ajeno;
  ajeno.receptor = R"(<dte:Receptor IDReceptor="7654321"/>)";
  ajeno.certificacion = prueba::certificacion("AUT-AJENO");
  c.escribir("ajeno.xml", ajeno.xml());  // de otro cliente: en silencio, como siempre
  Lectura l = leer(c.ruta());
  EXPECT_TRUE(l.resultado.datos.empty());
  EXPECT_THAT(l.resultado.errores, IsEmpty());
  // Both counters start at zero and only grow, so a zero sum means that the five files counted
  // neither as errors nor as documents.
  EXPECT_EQ(l.resultado.resumen.errores + l.resultado.resumen.q_count, 0);
  std::vector<std::string> consola = l.consola;
  std::sort(consola.begin(), consola.end());
  // Four lines for five files: each omission gives its reason, and the foreign document, whose
  // receiver is known and simply not the client, is left out without a line.
  EXPECT_THAT(consola,
              ElementsAre("Omitido: receptor-vacio.xml: el Receptor no tiene IDReceptor",
                          "Omitido: sin-espacio.xml: no es un documento FEL 0.2.0: no tiene espacio de nombres",
                          "Omitido: sin-receptor.xml: no tiene Receptor",
                          "Omitido: version.xml: no es un documento FEL 0.2.0: su espacio de nombres es "
                          "http://www.sat.gob.gt/dte/fel/0.1.0"));
  // En VENTAS se mira el emisor: el mismo documento sin receptor es del cliente emisor.
  Lectura ventas;
  // The three accepted are sin-receptor.xml, receptor-vacio.xml and ajeno.xml, all issued by
  // 4455667. What COMPRAS had to omit for lack of a receiver is therefore complete enough for
  // VENTAS, so a missing receiver cannot be treated as a defect of the document.
  ventas.resultado = detalle::procesar_carpeta(c.ruta(), "VENTAS", {"4455667"}, nullptr, 1, {});
  EXPECT_EQ(ventas.resultado.datos.size(), 3u);  // los de otra versión o sin espacio de nombres no
}

}  // namespace
}  // namespace kestrova::fel
