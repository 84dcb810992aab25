// Libros dañados u hostiles para la carga masiva, de punta a punta con kestrova-lote
// "clientes importar": cada uno da el cuadro "No se pudo leer el archivo Excel:\n…" con
// un texto claro, y el archivo de configuración queda como estaba, byte a byte.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "clientes/carpeta_prueba.h"
#include "clientes/registro_clientes.h"
#include "lote/correr_lote.h"
#include "lectura_excel/xls_a_mano.h"

namespace kestrova::clientes {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Partes = std::vector<std::pair<std::string, std::string>>;

// Only the case without shared strings includes this part. The valid books below leave it out and
// still load, so the import must not come to require it.
constexpr const char* TIPOS =
    R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
constexpr const char* LIBRO = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                              R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                              R"(<sheets><sheet name="Hoja1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// The reader reaches the sheet in two steps: the workbook names rId1 and this part maps rId1 to a
// path relative to xl/. The Id here, the r:id in LIBRO and the name xl/worksheets/sheet1.xml must
// change together.
constexpr const char* RELACIONES =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" )"
    R"(Target="worksheets/sheet1.xml"/></Relationships>)";

// The dimension is a whole element or an empty string, and goes before sheetData as the format
// requires. Both arguments are inserted without escaping.
std::string hoja(const std::string& dimension, const std::string& filas) {
  return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + dimension +
         "<sheetData>" + filas + "</sheetData></worksheet>";
}

// Los cinco encabezados y un cliente, en cadenas en línea.
std::string filas_validas() {
  std::string f = "<row r=\"1\">";
  const char* encabezados[] = {"Nombre o Razón Social", "Nombre Comercial", "NIT", "ID", "Régimen"};
  const char* cliente[] = {"Nuevo, S.A.", "Nuevo", "99", "", "General"};
  for (int fila = 0; fila < 2; ++fila) {
    // Closes the header row and opens the client row; the return closes the second one.
    if (fila == 1) f += "</row><row r=\"2\">";
    for (int c = 0; c < 5; ++c) {
      const char* texto = fila == 0 ? encabezados[c] : cliente[c];
      // The reference is built from the indexes: c = 2 and fila = 1 give C2, the cell holding 99.
      // The texts are not escaped, so they must not contain & or <.
      f += std::string("<c r=\"") + static_cast<char>('A' + c) + std::to_string(fila + 1) +
           "\" t=\"inlineStr\"><is><t>" + texto + "</t></is></c>";
    }
  }
  return f + "</row>";
}

class LibrosHostiles : public prueba::CarpetaPrueba {
 protected:
  // Each case gets its own folder so that all the books can share one file name, which the error
  // message expected for the fuzzing case quotes.
  fs::path libro(const std::string& caso, const std::string& extension) {
    fs::create_directories(raiz_ / caso);
    return raiz_ / caso / ("LISTA DE CLIENTES" + extension);
  }

  fs::path zip(const std::string& caso, const Partes& partes) {
    const fs::path ruta = libro(caso, ".xlsx");
    int error = 0;
    zip_t* z = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    for (const auto& [nombre, contenido] : partes) {
      // With the last argument at 0, libzip neither copies nor frees the buffer and reads it only
      // in zip_close. The parts must therefore stay alive until then, which the reference
      // parameter ensures.
      zip_source_t* s = zip_source_buffer(z, contenido.data(), contenido.size(), 0);
      EXPECT_GE(zip_file_add(z, nombre.c_str(), s, ZIP_FL_OVERWRITE), 0);
    }
    // This is where the archive is really written, so a failure in any part shows up here.
    EXPECT_EQ(zip_close(z), 0);
    return ruta;
  }

  fs::path archivo(const std::string& caso, const std::string& extension, const std::string& bytes) {
    const fs::path ruta = libro(caso, extension);
    prueba::escribir_archivo(ruta, bytes);
    return ruta;
  }

  fs::path xls(const std::string& caso, const std::string& flujo) {
    const fs::path ruta = libro(caso, ".xls");
    reportes::prueba::escribir_ole(ruta, flujo);
    return ruta;
  }

  // Runs the command on the fixture's own root, so the tests can check its effect through
  // archivo_config and load_clientes_form.
  lote::prueba::CorridaLote importar(const fs::path& ruta) {
    return lote::prueba::correr_lote({"clientes", "importar", ruta.string()}, raiz_);
  }
};

TEST_F(LibrosHostiles, CadaLibroMaloDaUnErrorClaroYNoSeGuardaNada) {
  // Starts from a saved client, so that an import that wrote, emptied or replaced the
  // configuration would change its bytes.
  ASSERT_TRUE(save_clientes_form({{"Viejo", "V", "576K", "", "General"}}, {}));
  const std::string antes = prueba::leer_archivo(archivo_config());

  // This is the last cell of an xlsx sheet. A dense table reaching it would need 1,048,576 ×
  // 16,384 cells, over 17 thousand million.
  const std::string celda_lejana = "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>";
  // The same file is also replayed through the libro fuzzing target; here it goes through the
  // whole command.
  const std::string xls_de_fuzzing =
      prueba::leer_archivo(fs::path(KESTROVA_DIR_FUENTES) / "tests/robustez/casos/libro/xls-iconv-fuera-de-pila.xls");
  namespace x = reportes::prueba;
  const std::string encabezados = x::flujo_de(x::libro_biff8({}, {}));
  // Record 0x002F is the one that marks a BIFF8 book as encrypted, and the import must name the
  // password as the cause.
  const std::string cifrado = x::flujo_de(x::libro_biff8({{0x002F, x::b16(1) + std::string(52, '\0')}}, {}));
  // The shared string table announces 4,294,967,295 strings and brings none, so the counts cannot
  // be used to reserve memory or to keep reading.
  const std::string sst_sin_fin = x::flujo_de(x::libro_biff8({{0x00FC, x::b32(0xFFFFFFFF) + x::b32(0xFFFFFFFF)}}, {}));
  // Declares rows 0 to 1,048,575 and 256 columns, some 268 million cells. Unlike in the xlsx test
  // at the end, the declared size alone is enough for the book to be refused.
  const std::string dimension_enorme =
      x::flujo_de(x::libro_biff8({}, {{0x0200, x::b32(0) + x::b32(1048576) + x::b16(0) + x::b16(256) + x::b16(0)}}));
  std::string registro_que_se_sale = encabezados;
  // A record starts with a two-byte identifier and a two-byte length, little endian. The closing
  // EOF has no data, so the second byte from the end is the low byte of its length, and the 64
  // bytes it now announces lie past the end of the stream.
  registro_que_se_sale[registro_que_se_sale.size() - 2] = '\x40';  // el EOF de la hoja dice traer 64 bytes
  struct Caso {
    const char* nombre;
    fs::path ruta;
    const char* causa;
  };
  // The books are written to disk while this list is built. Each cause is specific, so a book
  // rejected for another reason fails the test.
  const std::vector<Caso> casos = {
      {"zip que no es libro", zip("zip", {{"hola.txt", "hola"}}), "falta xl/workbook.xml"},
      {"sin cadenas compartidas",
       zip("cadenas", {{"[Content_Types].xml", TIPOS},
                       {"xl/workbook.xml", LIBRO},
                       {"xl/_rels/workbook.xml.rels", RELACIONES},
                       {"xl/worksheets/sheet1.xml", hoja("", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}}),
       "apunta a una cadena que no existe"},
      {"hoja enorme",
       zip("enorme",
           {{"xl/workbook.xml", LIBRO},
            {"xl/_rels/workbook.xml.rels", RELACIONES},
            {"xl/worksheets/sheet1.xml", hoja("<dimension ref=\"A1:XFD1048576\"/>", filas_validas() + celda_lejana)}}),
       "demasiado grande"},
      {"celda fuera de Excel",
       zip("fuera", {{"xl/workbook.xml", LIBRO},
                     {"xl/_rels/workbook.xml.rels", RELACIONES},
                     {"xl/worksheets/sheet1.xml", hoja("", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")}}),
       "referencia de celda no válida"},
      {"xls con cabecera mala", archivo("xls", ".xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\x7F')),
       "No se pudo leer el libro .xls"},
      {"texto con nombre de xls", archivo("texto", ".xls", "Nombre,NIT\nA,1\n"), "No se pudo leer el libro .xls"},
      // Un contenedor OLE roto que hizo leer fuera de su memoria a un lector anterior.
      {"xls cifrado", xls("cifrado", cifrado), "está protegido con contraseña"},
      {"xls con un registro que se sale", xls("se_sale", registro_que_se_sale), "el archivo está dañado"},
      {"xls de Excel 4", xls("biff4", x::flujo_de({{0x0409, x::b16(0) + x::b16(0x0100)}})), "anterior a la 5.0"},
      {"xls con cadenas sin fin", xls("sst", sst_sin_fin), "el archivo está dañado"},
      {"xls con hoja enorme", xls("dimension_xls", dimension_enorme), "demasiado grande"},
      {"xls del fuzzing", archivo("fuzzing", ".xls", xls_de_fuzzing),
       "No se pudo leer el libro .xls LISTA DE CLIENTES.xls: "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto r = importar(c.ruta);
    EXPECT_EQ(r.codigo, 1);
    EXPECT_THAT(r.error, StartsWith("No se pudo leer el archivo Excel:\n"));
    EXPECT_THAT(r.error, HasSubstr(c.causa));
    // The failure goes only to the error output; nothing may suggest a completed or partial
    // import.
    EXPECT_THAT(r.salida, IsEmpty());
    EXPECT_EQ(prueba::leer_archivo(archivo_config()), antes);
  }
}

// Una cadena compartida de 9 MB que usan 2,000 celdas: 18 GB si cada celda la copiara.
// Se guarda una vez; esas filas están incompletas y se saltan, el cliente válido se carga.
TEST_F(LibrosHostiles, UnaCadenaCompartidaEnMilesDeCeldasSeCargaSinCopiarla) {
  std::string celdas_con_la_cadena;
  // Starts at 3 because filas_validas takes rows 1 and 2. Only column A is filled, so these rows
  // have no NIT, and all of them point to string 0.
  for (int i = 3; i <= 2002; ++i)
    celdas_con_la_cadena +=
        "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\" t=\"s\"><v>0</v></c></row>";
  const std::string cadena_de_nueve_megas =
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" +
      std::string(9u * 1024 * 1024, 'N') + "</t></si></sst>";
  const fs::path ruta =
      zip("cadena_grande", {{"xl/workbook.xml", LIBRO},
                            {"xl/_rels/workbook.xml.rels", RELACIONES},
                            {"xl/sharedStrings.xml", cadena_de_nueve_megas},
                            {"xl/worksheets/sheet1.xml", hoja("", filas_validas() + celdas_con_la_cadena)}});
  // The repeated letter compresses to very little, so the size of the file on disk gives no hint
  // of what it expands to.
  EXPECT_LT(fs::file_size(ruta), 64u * 1024);
  const auto r = importar(ruta);
  EXPECT_EQ(r.codigo, 0) << r.error;
  // The 2,000 skipped rows neither count in the summary nor make the import fail.
  EXPECT_EQ(r.salida, "Carga completada: 1 agregado y 0 actualizados.\n");
  EXPECT_THAT(load_clientes_form(), ::testing::ElementsAre(ClienteForm{"Nuevo, S.A.", "Nuevo", "99", "", "General"}));
}

// Counterpart of the "hoja enorme" case: the declared dimension is the same, but without the
// distant cell. The size must come from the cells present, so this book loads normally.
TEST_F(LibrosHostiles, UnaDimensionEnormeSinCeldasLejanasNoReservaNada) {
  const auto r = importar(
      zip("dimension", {{"xl/workbook.xml", LIBRO},
                        {"xl/_rels/workbook.xml.rels", RELACIONES},
                        {"xl/worksheets/sheet1.xml", hoja("<dimension ref=\"A1:XFD1048576\"/>", filas_validas())}}));
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.salida, "Carga completada: 1 agregado y 0 actualizados.\n");
  EXPECT_THAT(load_clientes_form(), ::testing::ElementsAre(ClienteForm{"Nuevo, S.A.", "Nuevo", "99", "", "General"}));
}

}  // namespace
}  // namespace kestrova::clientes
