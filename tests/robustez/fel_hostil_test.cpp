// Documentos FEL hostiles o dañados en una carpeta real: cada archivo malo es una sola
// línea "Error en {archivo}: …" en la consola y en los errores, los buenos (también en
// UTF-16 con marca de orden) dan su registro, y la lectura sigue con el siguiente
// archivo. El contenido de un archivo local citado como entidad externa no llega a
// ningún registro, línea de consola ni libro exportado.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "comun/campos.h"
#include "comun/ruta_guardar.h"
#include "fel/documento_prueba.h"
#include "fel/lector.h"
#include "reportes/resumen_excel.h"

namespace kestrova::fel {
namespace {

namespace fs = std::filesystem;
namespace campo = comun::campo;
using prueba::CarpetaTemporal;
using prueba::Documento;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Passed to the reader as the client list; the receiver written by hand in the external entity
// test carries this same IDReceptor.
const std::vector<std::string> CLIENTE = {"1234567K"};

// Keeps the result of one read next to the lines sent to its console callback, so that a test can
// compare the two.
struct Lectura {
  ResultadoLectura resultado;
  std::vector<std::string> consola;
};

Lectura leer(const fs::path& carpeta) {
  Lectura l;
  // The callback gets a string_view, so emplace_back builds an owned string that is still valid
  // once the callback has returned.
  l.resultado =
      procesar_carpeta_xml(carpeta, "COMPRAS", CLIENTE, [&](std::string_view linea) { l.consola.emplace_back(linea); });
  return l;
}

// Texto UTF-8 (solo del plano básico) a UTF-16 con marca de orden.
std::string utf16(const std::string& utf8, bool little_endian) {
  std::u32string cps;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, otherwise
    // three. A four-byte sequence would be misread, hence the limit to the basic plane, and
    // sequences must be complete. For ñ (C3 B1), n is 2, cp starts as 0x03 and ends as (0x03 << 6)
    // | 0x31 = 0xF1.
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : (c & 0x0F);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    cps += cp;
    i += static_cast<std::size_t>(n);
  }
  std::string s = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (char32_t cp : cps) {
    char alto = static_cast<char>(cp >> 8), bajo = static_cast<char>(cp & 0xFF);
    // The braces build a string of exactly these two bytes, even when one is zero: 0xF1 gives F1
    // 00 in little endian and 00 F1 in big endian.
    s += little_endian ? std::string{bajo, alto} : std::string{alto, bajo};
  }
  return s;
}

// Builds a DTD in which each entity from a1 to a12 is ten references to the one before it. The
// text stays short, but expanding a12 would produce 10^12 copies of a0.
std::string bomba_de_entidades() {
  std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE dte:GTDocumento [<!ENTITY a0 \"jajajajajajajajajaja\">";
  for (int i = 1; i <= 12; ++i) {
    dtd += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) dtd += "&a" + std::to_string(i - 1) + ";";
    dtd += "\">";
  }
  return dtd + "]>";
}

TEST(FelHostil, CadaArchivoMaloEsUnaLineaYLaLecturaSigue) {
  CarpetaTemporal c;
  Documento bueno;
  bueno.emisor = R"(<dte:Emisor NITEmisor="4455667" NombreEmisor="Compañía Agrícola"/>)";

  Documento bomba;
  bomba.declaracion = bomba_de_entidades();
  // The reference is what makes the reader face the expansion; without it the entities would only
  // be declared.
  bomba.items = prueba::item("1", "&a12;", "1", "1");
  Documento profundo;
  // These 100,000 opening tags are never closed, so the document is both very deep and malformed.
  for (int i = 0; i < 100000; ++i) profundo.items += "<dte:Item>";
  Documento utf8_malo;
  // F1 and ED are ñ and í in Latin-1, but together they are not a valid UTF-8 sequence. The
  // literal is split because the final a is a hexadecimal digit and would otherwise become part of
  // the \xED escape.
  utf8_malo.emisor =
      "<dte:Emisor NITEmisor=\"4455667\" NombreEmisor=\"Compa\xF1\xED"
      "a\"/>";
  // Cada documento bueno con su número de autorización: el mismo número es un repetido.
  Documento utf16_declarado = bueno;
  utf16_declarado.declaracion = R"(<?xml version="1.0" encoding="UTF-16"?>)";
  utf16_declarado.certificacion = prueba::certificacion("UTF16-LE");
  Documento utf16_sin_declaracion = bueno;
  // With no XML declaration, the byte order mark is the only statement of the encoding.
  utf16_sin_declaracion.declaracion = "";
  utf16_sin_declaracion.certificacion = prueba::certificacion("UTF16-BE");

  // The keys are the file names, used again below to build the list of expected errors. The cut at
  // 301 bytes is odd on purpose: 2 of mark, 149 whole UTF-16 units and half of another.
  const std::map<std::string, std::string> malos = {
      {"bomba.xml", bomba.xml()},
      {"profundo.xml", profundo.xml()},
      {"utf8-invalido.xml", utf8_malo.xml()},
      {"vacio.xml", ""},
      {"solo-marca-de-orden.xml", "\xEF\xBB\xBF"},
      {"utf16-cortado.xml", utf16(bueno.xml(), true).substr(0, 301)},
  };
  for (const auto& [nombre, bytes] : malos) c.escribir(nombre, bytes);
  // A directory with the .xml extension must give an error line like a bad file, not stop the read
  // or be skipped silently.
  fs::create_directory(c.ruta() / "carpeta.xml");
  fs::create_symlink("bucle.xml", c.ruta() / "bucle.xml");  // ni root lo abre: ELOOP
  c.escribir("bueno.xml", bueno.xml());
  c.escribir("utf16le.xml", utf16(utf16_declarado.xml(), true));
  c.escribir("utf16be.xml", utf16(utf16_sin_declaracion.xml(), false));

  const Lectura l = leer(c.ruta());

  std::vector<std::string> con_error;
  for (const auto& e : l.resultado.errores) {
    EXPECT_THAT(e, StartsWith("Error en "));
    EXPECT_EQ(e.find('\n'), std::string::npos) << e;
    // "Error en " is 9 characters long, so the name runs from position 9 to the first colon. In
    // "Error en vacio.xml: …" the colon is at 18 and substr(9, 9) gives vacio.xml. The names used
    // here must not contain a colon.
    con_error.push_back(e.substr(9, e.find(':') - 9));
  }
  std::vector<std::string> esperados = {"carpeta.xml", "bucle.xml"};
  for (const auto& [nombre, bytes] : malos) esperados.push_back(nombre);
  // Directory iteration has no fixed order, so order is ignored, but a missing, extra or repeated
  // name still fails.
  EXPECT_THAT(con_error, ::testing::UnorderedElementsAreArray(esperados));
  // Equality also proves that the three good files wrote nothing to the console.
  EXPECT_EQ(l.consola, l.resultado.errores);
  EXPECT_EQ(l.resultado.resumen.errores, static_cast<long long>(esperados.size()));

  ASSERT_EQ(l.resultado.datos.size(), 3u) << "bueno.xml y los dos UTF-16";
  // The same repaired, unaccented name from all three encodings shows that they were decoded alike
  // before the repair.
  for (const auto& d : l.resultado.datos) EXPECT_EQ(d.texto(campo::NOMBRE_EMISOR), "Compania Agricola");
  EXPECT_EQ(l.resultado.filas_itemizadas.size(), 3u);
  EXPECT_EQ(l.resultado.resumen.q_count, 3);
}

// ---------------------------------------------------------------- entidades externas

std::string bytes_del_libro(const fs::path& ruta) {
  // The parts of an xlsx are normally compressed, so searching the raw file could miss a text.
  // This inflates each entry and joins the contents; a book that cannot be opened gives an empty
  // string, which the caller detects by looking for RESUMEN first.
  int error = 0;
  zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY, &error);
  if (z == nullptr) return {};
  std::string todo;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    char bloque[4096];
    // zip_fread returns 0 at the end and a negative value on error, and both end the loop. An
    // entry that did not open is skipped.
    for (zip_int64_t n; f != nullptr && (n = zip_fread(f, bloque, sizeof bloque)) > 0;) todo.append(bloque, n);
    if (f != nullptr) zip_fclose(f);
  }
  // Closes the archive without writing anything, since it was only read.
  zip_discard(z);
  return todo;
}

TEST(FelHostil, ElContenidoDeUnaEntidadExternaNoLlegaANingunaSalida) {
  CarpetaTemporal c;
  // The documents cite the paths but never contain this text, so finding it in an output means
  // that a file was resolved. The search is case-sensitive, so a message quoting secreto.txt does
  // not match.
  const std::string SECRETO = "SECRETO-DEL-DISCO-7f3a";
  c.escribir("secreto.txt", SECRETO);
  c.escribir("secreto.dtd", "<!ENTITY s \"" + SECRETO + "\">");
  const std::string archivo = (c.ruta() / "secreto.txt").string();
  const std::string dtd = (c.ruta() / "secreto.dtd").string();
  const std::string url = "file://" + archivo;

  struct Caso {
    const char* nombre;
    std::string declaracion;
    std::string emisor_nombre;  // va en NombreEmisor
    std::string descripcion;  // va en la descripción del ítem
    std::string extra;  // elementos añadidos al receptor
  };
  // The cases cover an external entity by path and by URL, one inside an attribute, a parameter
  // entity that loads a DTD, an external DTD subset and an XInclude. The two DTD cases use &s;,
  // which is defined only in secreto.dtd.
  const std::vector<Caso> casos = {
      {"en-texto.xml", "<!DOCTYPE dte:GTDocumento [<!ENTITY x SYSTEM \"" + archivo + "\">]>", "E", "&x;", ""},
      {"url-file.xml", "<!DOCTYPE dte:GTDocumento [<!ENTITY x SYSTEM \"" + url + "\">]>", "E", "&x;", ""},
      {"en-atributo.xml", "<!DOCTYPE dte:GTDocumento [<!ENTITY x SYSTEM \"" + archivo + "\">]>", "&x;", "d", ""},
      {"parametro.xml", "<!DOCTYPE dte:GTDocumento [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]>", "&s;", "&s;", ""},
      {"dtd-externa.xml", "<!DOCTYPE dte:GTDocumento SYSTEM \"" + dtd + "\">", "E", "&s;", ""},
      {"xinclude.xml", "", "E", "d",
       "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"" + archivo + "\" parse=\"text\"/>"},
  };
  for (const Caso& k : casos) {
    Documento d;
    d.declaracion = "<?xml version=\"1.0\"?>" + k.declaracion;
    d.emisor = "<dte:Emisor NITEmisor=\"4455667\" NombreEmisor=\"" + k.emisor_nombre + "\"/>";
    d.receptor = "<dte:Receptor IDReceptor=\"1234567K\" NombreReceptor=\"R\">" + k.extra + "</dte:Receptor>";
    d.items = prueba::item("1", k.descripcion, "1", "1");
    c.escribir(k.nombre, d.xml());
  }
  const Lectura l = leer(c.ruta());
  // Whether a document is accepted or rejected is left open; it only has to end up as one record
  // or one error. The .txt and .dtd files must not count.
  EXPECT_EQ(l.resultado.datos.size() + l.resultado.errores.size(), casos.size());
  for (const auto& linea : l.consola) EXPECT_THAT(linea, Not(HasSubstr(SECRETO)));
  for (const auto* registros : {&l.resultado.datos, &l.resultado.filas_itemizadas}) {
    for (const auto& r : *registros) {
      for (std::size_t i = 0; i < r.tamano(); ++i) {
        if (const auto* t = std::get_if<std::string>(&r.valor(i))) {
          EXPECT_THAT(*t, Not(HasSubstr(SECRETO)));
        }
      }
    }
  }

  const fs::path libro = c.ruta() / "resumen.xlsx";
  // Both modes save to the same path, so the book is read inside the loop, before the next save.
  for (comun::ModoSalida modo : {comun::ModoSalida::clasico, comun::ModoSalida::con_detalle}) {
    auto r = reportes::guardar_excel(l.resultado.datos, l.resultado.errores, l.resultado.filas_itemizadas, modo,
                                     comun::Operacion::compras, comun::ruta_fija(libro));
    ASSERT_TRUE(r.ok) << r.mensaje;
    const std::string contenido = bytes_del_libro(libro);
    EXPECT_THAT(contenido, HasSubstr("RESUMEN")) << "se leyó el libro";
    EXPECT_THAT(contenido, Not(HasSubstr(SECRETO))) << comun::texto_modo_salida(modo);
  }
}

// ---------------------------------------------------------------- tamaño

#if defined(__SANITIZE_ADDRESS__)
constexpr long LIMITE_CRECIMIENTO_MB = 3072;
#else
constexpr long LIMITE_CRECIMIENTO_MB = 1024;
#endif

long memoria_maxima_kb() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  // On Linux this is in kilobytes and is the peak of the whole process, so it never goes down when
  // memory is freed.
  return uso.ru_maxrss;
}

TEST(FelHostil, ArchivosDeCienMegasSeLeenConMemoriaAcotada) {
  constexpr std::size_t CIEN_MB = 100u * 1024u * 1024u;
  CarpetaTemporal c;
  {
    // Un texto de 100 MB en la descripción de un ítem: bien formado, se lee y se repara.
    Documento d;
    // The block destroys the document and its large strings before the read starts.
    d.items = prueba::item("1", std::string(CIEN_MB, 'A'), "1", "1");
    d.certificacion = prueba::certificacion("TEXTO-ENORME");
    c.escribir("texto-enorme.xml", d.xml());
  }
  {
    // 100 MB de elementos de otro espacio de nombres: bien formado; el documento vale.
    Documento d;
    std::string relleno;
    // Each piece is 75 bytes, so reaching 100 MB takes about 1.4 million elements, which strains
    // the tree rather than a single text.
    const std::string trozo = "<x:relleno xmlns:x=\"urn:otro\">0123456789abcdef0123456789abcdef</x:relleno>\n";
    // The loop can overshoot the target by less than one piece; reserving that extra piece avoids
    // reallocating.
    relleno.reserve(CIEN_MB + trozo.size());
    while (relleno.size() < CIEN_MB) relleno += trozo;
    d.despues = relleno;
    d.certificacion = prueba::certificacion("RELLENO");
    c.escribir("relleno.xml", d.xml());
  }
  c.escribir("siguiente.xml", Documento{}.xml());
  ASSERT_GE(fs::file_size(c.ruta() / "relleno.xml"), CIEN_MB);

  // Taken after the files are written, so the peak reached while building them is already in the
  // baseline and the difference counts only what the read adds above it.
  const long antes_kb = memoria_maxima_kb();
  const Lectura l = leer(c.ruta());
  const long crecimiento_mb = (memoria_maxima_kb() - antes_kb) / 1024;
  std::printf("memoria: la lectura de 3 archivos (2 de 100 MB) creció %ld MB\n", crecimiento_mb);

  EXPECT_THAT(l.resultado.errores, ::testing::IsEmpty());
  ASSERT_EQ(l.resultado.datos.size(), 3u);
  std::size_t mayor = 0;
  for (const auto& f : l.resultado.filas_itemizadas) mayor = std::max(mayor, f.texto(campo::DESCRIPCION).size());
  // The longest description must keep its exact length, which rules out silent truncation.
  EXPECT_EQ(mayor, CIEN_MB);
  // El archivo en memoria, su árbol y unas pocas copias del texto grande (unos 550 MB),
  // no una copia por elemento; con AddressSanitizer la memoria liberada tarda en volver.
  EXPECT_LT(crecimiento_mb, LIMITE_CRECIMIENTO_MB) << "la lectura creció " << crecimiento_mb << " MB";
}

}  // namespace
}  // namespace kestrova::fel
