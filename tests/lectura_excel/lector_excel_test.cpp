// Pruebas del lector de libros: libros escritos aquí mismo con libxlsxwriter, libros .xlsx
// armados a mano con libzip para los casos raros o dañados, y un .xls antiguo guardado
// en el repositorio (hecho con LibreOffice).

#include "lectura_excel/lector_excel.h"

#include "clientes/carpeta_prueba.h"
#include "lectura_excel/tabla_prueba.h"
#include "reportes/texto_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kestrova::lectura_excel::HojaLeida;
using kestrova::lectura_excel::leer_primera_hoja;
using kestrova::lectura_excel::leer_primera_hoja_xls;
using kestrova::lectura_excel::leer_primera_hoja_xlsx;
using kestrova::lectura_excel::prueba::Filas;
using kestrova::lectura_excel::prueba::textos_de;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Writes or copies a book into the test folder, reads its first sheet back and compares the rows
// as text, or compares the message of the error. The fixture's helpers build a ZIP part by part
// and keep the bytes of each part alive, because libzip does not read them until the archive is
// closed. A book must therefore be closed before it is read, and its buffers may be dropped only
// after that. Later tests push size limits with parts that compress very well, and damage a valid
// book at random. The last two tests need no files and check number text and cell references
// directly.
class LectorLibro : public kestrova::clientes::prueba::CarpetaPrueba {
 protected:
  fs::path ruta(const std::string& nombre) const { return raiz_ / nombre; }

  // Un .xlsx con las partes dadas (nombre, contenido), para casos que libxlsxwriter no escribe.
  fs::path xlsx_a_mano(const std::vector<std::pair<std::string, std::string>>& partes) {
    // The name is fixed, so a second call in the same test replaces the first book. Read each book
    // before building the next one.
    fs::path destino = ruta("a_mano.xlsx");
    int error = 0;
    // ZIP_TRUNCATE discards what an earlier call left in the file; without it the old parts would
    // stay in the new book.
    zip_t* z = zip_open(destino.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // EXPECT and not ASSERT, because the fatal gtest macros can only be used in functions that
    // return void.
    EXPECT_NE(z, nullptr);
    for (const auto& [nombre, contenido] : partes) {
      auto* copia = new std::string(contenido);
      // The vector owns the string through a pointer, so when the vector grows only the pointers
      // move and the address handed to libzip stays good. A short string stored directly in the
      // vector would change address.
      guardados_.emplace_back(copia);
      // The final 0 tells libzip not to free the buffer: it still belongs to guardados_.
      zip_source_t* fuente = zip_source_buffer(z, copia->data(), copia->size(), 0);
      EXPECT_GE(zip_file_add(z, nombre.c_str(), fuente, ZIP_FL_OVERWRITE), 0);
    }
    // The parts are read and compressed here, not when they are added, so every buffer must live
    // up to this call.
    EXPECT_EQ(zip_close(z), 0);
    return destino;
  }

  // Libro mínimo: relaciones, una hoja con el cuerpo dado y, si se da, cadenas compartidas.
  fs::path xlsx_con_hoja(const std::string& cuerpo_hoja, const std::string& cadenas = "") {
    // The sheet is called otra.xml and its id is rId7, so it is found only by following the
    // relationship, not by guessing sheet1.xml. The body goes in unescaped, which lets callers
    // pass broken XML on purpose.
    std::vector<std::pair<std::string, std::string>> partes = {
        {"xl/workbook.xml",
         R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<sheets><sheet name="Hoja A" sheetId="1" r:id="rId7"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/otra.xml"/>)"
         R"(<Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/cadenas.xml"/>)"
         R"(</Relationships>)"},
        {"xl/worksheets/otra.xml",
         R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
             cuerpo_hoja + "</worksheet>"},
    };
    // With no strings the part is left out, though rId8 still names it. The reader has to accept
    // that, as the empty sheet test shows.
    if (!cadenas.empty()) {
      partes.push_back(
          {"xl/cadenas.xml",
           R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + cadenas +
               "</sst>"});
    }
    return xlsx_a_mano(partes);
  }

  // Buffers that open archives point to. They may be cleared once zip_close has returned, as the
  // ZIP bomb test does to free memory.
  std::vector<std::unique_ptr<std::string>> guardados_;
};

// The table that was read is dropped: callers only compare the message.
std::string error_al_leer(const fs::path& ruta) {
  return kestrova::reportes::prueba::texto_del_error([&] { leer_primera_hoja(ruta); });
}

TEST_F(LectorLibro, LeeComoTextoLoQueEscribeLibxlsxwriter) {
  fs::path destino = ruta("libro.xlsx");
  lxw_workbook* libro = workbook_new(destino.c_str());
  lxw_worksheet* hoja = workbook_add_worksheet(libro, "Result. por Facturas");
  workbook_add_worksheet(libro, "Segunda");  // solo cuenta la primera
  lxw_format* negrita = workbook_add_format(libro);
  format_set_bold(negrita);
  worksheet_write_string(hoja, 0, 0, "Nombre o Razón Social", negrita);
  worksheet_write_string(hoja, 0, 1, "Totales \ncon IVA", nullptr);
  worksheet_write_number(hoja, 1, 0, 1250, nullptr);
  worksheet_write_number(hoja, 1, 1, 1234.5, nullptr);
  worksheet_write_number(hoja, 1, 2, -3, nullptr);
  worksheet_write_number(hoja, 1, 3, 0.1, nullptr);
  worksheet_write_number(hoja, 1, 4, -0.0, nullptr);
  worksheet_write_number(hoja, 2, 0, 1e-5, nullptr);
  worksheet_write_number(hoja, 2, 1, 123456789012, nullptr);
  // The last argument is the saved result, and the reader must return it without calculating: 1250
  // + 0.00001 gives "1250.00001".
  worksheet_write_formula_num(hoja, 3, 0, "=SUM(A2:A3)", nullptr, 1250.00001);
  worksheet_write_formula(hoja, 3, 1, "=SUM(V2:V15)", nullptr);  // sin resultado guardado
  // Written as a string, so its leading zeros must survive. Column C of this row is never written
  // and must come back as "".
  worksheet_write_string(hoja, 3, 3, "000123", nullptr);
  lxw_format* roja = workbook_add_format(libro);
  format_set_font_color(roja, 0xFF0000);
  char ferre[] = "Ferre", teria[] = "tería";
  lxw_rich_string_tuple t1 = {nullptr, ferre}, t2 = {roja, teria};
  // The null pointer ends the list; libxlsxwriter gets no count. The two runs must be joined into
  // "Ferretería".
  lxw_rich_string_tuple* rico[] = {&t1, &t2, nullptr};
  worksheet_write_rich_string(hoja, 4, 0, rico, nullptr);
  // Rows and columns count from zero here, so (5,0) to (5,2) is A6:C6. Only the first cell carries
  // the text.
  worksheet_merge_range(hoja, 5, 0, 5, 2, "RESUMEN", negrita);
  // Closing writes the file and frees the workbook, so libro, hoja and the formats cannot be used
  // afterwards. It is an ASSERT because without the file the rest means nothing.
  ASSERT_EQ(workbook_close(libro), LXW_NO_ERROR);

  HojaLeida leida = leer_primera_hoja(destino);
  EXPECT_EQ(leida.nombre, "Result. por Facturas");
  // The second row has five cells, which sets the width for all: shorter rows are filled with ""
  // up to the fifth column. Numbers come without an exponent or a negative zero.
  EXPECT_EQ(textos_de(leida.filas), (Filas{
                                        {"Nombre o Razón Social", "Totales \ncon IVA", "", "", ""},
                                        {"1250", "1234.5", "-3", "0.1", "0"},
                                        {"0.00001", "123456789012", "", "", ""},
                                        {"1250.00001", "0", "", "000123", ""},
                                        {"Ferretería", "", "", "", ""},
                                        {"RESUMEN", "", "", "", ""},
                                    }));
  // Row and column count from zero, so (3, 0) is A4. The text comes with its "=", and a cell
  // without a formula gives "".
  EXPECT_EQ(kestrova::lectura_excel::formula_en(leida, 3, 0), "=SUM(A2:A3)");
  EXPECT_EQ(kestrova::lectura_excel::formula_en(leida, 3, 1), "=SUM(V2:V15)");
  EXPECT_EQ(kestrova::lectura_excel::formula_en(leida, 1, 0), "");
  EXPECT_THAT(leida.rangos_combinados, ElementsAre("A6:C6"));
}

TEST_F(LectorLibro, LeeCadenasEnLineaDelModoDeMemoriaConstante) {
  fs::path destino = ruta("constante.xlsx");
  lxw_workbook_options opciones = {LXW_TRUE, nullptr, LXW_FALSE};
  // tmpdir only keeps a pointer, so this copy of the path must outlive the call to workbook_close.
  std::string tmp = raiz_.string();
  opciones.tmpdir = tmp.data();
  lxw_workbook* libro = workbook_new_opt(destino.c_str(), &opciones);
  lxw_worksheet* hoja = workbook_add_worksheet(libro, nullptr);
  // In constant memory mode a row is flushed when a later one starts, so the cells must be written
  // in row order.
  worksheet_write_string(hoja, 0, 0, "Régimen", nullptr);
  worksheet_write_string(hoja, 0, 2, "  con blancos  ", nullptr);
  worksheet_write_number(hoja, 1, 1, 576, nullptr);
  ASSERT_EQ(workbook_close(libro), LXW_NO_ERROR);

  HojaLeida leida = leer_primera_hoja_xlsx(destino);
  EXPECT_EQ(textos_de(leida.filas), (Filas{{"Régimen", "", "  con blancos  "}, {"", "576", ""}}));
}

TEST_F(LectorLibro, CasosQueLibxlsxwriterNoEscribe) {
  // Celdas sin referencia, filas salteadas, booleanos, errores, texto de fórmula,
  // guía fonética, escapes _xHHHH_ y la relación absoluta de las cadenas.
  fs::path destino = xlsx_con_hoja(
      R"(<sheetData><row r="1"><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="b"><v>1</v></c></row>)"
      R"(<row r="3"><c r="B3" t="e"><v>#DIV/0!</v></c><c t="str"><f>A1&amp;"x"</f><v>abcx</v></c>)"
      R"(<c r="E3" s="2"/><c r="F3"><v> 2.50 </v></c></row></sheetData>)"
      R"(<mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells>)",
      R"(<si><r><t xml:space="preserve">Uno </t></r><r><t>dos</t></r><rPh sb="0" eb="1"><t>FON</t></rPh></si>)"
      R"(<si><t>a_x000D_b_x00zz_</t></si>)");
  HojaLeida leida = leer_primera_hoja(destino);
  EXPECT_EQ(leida.nombre, "Hoja A");
  // Column F in row 3 sets a width of six, and the missing row 2 appears as a blank row. The cell
  // without a reference follows B3, so it lands in C3. FON is phonetic text and is left out,
  // _x00zz_ stays as it is because zz is not hexadecimal, and " 2.50 " is read as the number 2.5.
  EXPECT_EQ(textos_de(leida.filas), (Filas{{"Uno dos", "a\rb_x00zz_", "TRUE", "", "", ""},
                                           {"", "", "", "", "", ""},
                                           {"", "#DIV/0!", "abcx", "", "", "2.5"}}));
  // The reference &amp; must be decoded in the formula too, not only in cell text.
  EXPECT_EQ(kestrova::lectura_excel::formula_en(leida, 2, 2), "=A1&\"x\"");
  EXPECT_THAT(leida.rangos_combinados, ElementsAre("A1:B1"));
}

TEST_F(LectorLibro, HojaVaciaDaTablaVacia) {
  EXPECT_TRUE(leer_primera_hoja(xlsx_con_hoja("<sheetData/>")).filas.empty());
}

TEST_F(LectorLibro, LibroAntiguoXls) {
  fs::path fijo = fs::path(KESTROVA_DIR_FUENTES) / "tests/clientes/datos/LISTA DE CLIENTES.xls";
  HojaLeida leida = leer_primera_hoja(fijo);
  EXPECT_EQ(leida.nombre, "Clientes");
  // F3 es la fórmula =2+3: se lee su resultado guardado.
  EXPECT_EQ(textos_de(leida.filas),
            (Filas{
                {"Nombre o Razón Social", "Nombre Comercial", "NIT ", "ID", "Régimen", "Notas"},
                {"Ferretería El Águila, S.A.", "El Águila", "1234567", "", "General", "0.5"},
                {"Comercial Ejemplo", "Ejemplo", " 576-k ", "12 3", "Pequeño Contribuyente", "5"},
                {"Sin comercial", "", "999", "", "General", ""},
                {"Duplicado", "Dup", "576K", "", "General", ""},
            }));
}

// Resultados de fórmula que no son números: se cambia en una copia del .xls el valor
// guardado de F3 (=2+3) por las marcas de BIFF8 de verdadero/falso y de error.
TEST_F(LectorLibro, XlsResultadosDeFormulaNoNumericos) {
  std::ifstream fijo(fs::path(KESTROVA_DIR_FUENTES) / "tests/clientes/datos/LISTA DE CLIENTES.xls", std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(fijo)), std::istreambuf_iterator<char>());
  // The length 8 is given because the literal contains zero bytes; without it the string would end
  // at the first one.
  const std::string cabecera("\x06\x00\x1d\x00\x02\x00\x05\x00", 8);  // FORMULA de 29 bytes en fila 2, columna 5
  const std::size_t pos = original.find(cabecera);
  ASSERT_NE(pos, std::string::npos);
  struct Caso {
    std::string valor;  // los 8 bytes del resultado guardado
    const char* texto;
  };
  // The two final 0xFF bytes mark a result that is not a number. The first byte gives its kind and
  // the third its value: kind 1 with value 1 is TRUE, kind 2 with value 7 is #DIV/0!, and kind 3
  // is empty text.
  const Caso casos[] = {{std::string("\x01\x00\x01\x00\x00\x00\xff\xff", 8), "TRUE"},
                        {std::string("\x01\x00\x00\x00\x00\x00\xff\xff", 8), "FALSE"},
                        {std::string("\x02\x00\x07\x00\x00\x00\xff\xff", 8), "#DIV/0!"},
                        {std::string("\x03\x00\x00\x00\x00\x00\xff\xff", 8), ""}};
  for (const auto& c : casos) {
    std::string bytes = original;
    // Skips 4 bytes of record header (type and length) and 6 of row, column and format to reach
    // the result. Eight bytes replace eight, so no other offset in the file moves.
    bytes.replace(pos + 4 + 6, 8, c.valor);
    // The unnamed stream is destroyed at the end of this statement, which writes everything to
    // disk before the read below.
    std::ofstream(ruta("LISTA.xls"), std::ios::binary | std::ios::trunc) << bytes;
    // Counting from zero, row 2 and column 5 are F3.
    EXPECT_EQ(leer_primera_hoja(ruta("LISTA.xls")).filas.at(2).at(5), c.texto);
  }
}

TEST_F(LectorLibro, FallasConTextoClaro) {
  struct Caso {
    std::string nombre;
    std::string contenido;
    std::string error;
  };
  // The extension picks the reader, so the same plain text fails with a different message as .xlsx
  // and as .xls, and .csv is turned away whatever it holds.
  const std::vector<Caso> casos = {
      {"texto.xlsx", "Nombre,NIT\n", "no es un archivo ZIP"},
      {"texto.xls", "Nombre,NIT\n", "No se pudo leer el libro .xls texto.xls"},
      {"vacio.xls", "", "No se pudo leer el libro .xls"},
      {"libro.csv", "a,b\n", "debe ser un libro de Excel .xlsx o .xls"},
  };
  for (const auto& c : casos) {
    std::ofstream(ruta(c.nombre), std::ios::binary) << c.contenido;
    EXPECT_THAT(error_al_leer(ruta(c.nombre)), HasSubstr(c.error)) << c.nombre;
  }
  EXPECT_THAT(error_al_leer(ruta("no_existe.xlsx")), HasSubstr("No se pudo abrir el archivo"));
  // Un .xls cortado a la mitad.
  std::ifstream fijo(fs::path(KESTROVA_DIR_FUENTES) / "tests/clientes/datos/LISTA DE CLIENTES.xls", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(fijo)), std::istreambuf_iterator<char>());
  std::ofstream(ruta("cortado.xls"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  EXPECT_THAT(error_al_leer(ruta("cortado.xls")), HasSubstr("No se pudo leer el libro .xls cortado.xls"));
  // Un nombre del directorio OLE de largo imposible: el flujo del libro ya no se encuentra.
  std::string directorio_roto = bytes;
  // Offset 0x30 of the OLE header holds the first sector of the directory. The header fills the
  // first 512 bytes, so sector n starts at (n + 1) × 512. The cast stops a byte above 0x7F from
  // turning negative. Only the low byte is read, which is enough for sectors up to 255.
  const std::size_t sector_directorio = static_cast<unsigned char>(bytes[0x30]) + 1u;
  // Directory entries take 128 bytes, and the length of the name is a two-byte field at 0x40.
  // Writing 0x4A in its high byte gives at least 0x4A00 = 18944, while a name has room for 64
  // bytes. With the directory in sector 0, the byte changed is 512 + 128 + 65 = 705.
  directorio_roto[sector_directorio * 512 + 128 + 0x41] = '\x4a';  // largo del nombre de la entrada 1
  std::ofstream(ruta("directorio.xls"), std::ios::binary) << directorio_roto;
  EXPECT_EQ(error_al_leer(ruta("directorio.xls")),
            "No se pudo leer el libro .xls directorio.xls: el archivo no contiene un libro de Excel.");
  EXPECT_THAT(error_al_leer(xlsx_a_mano({{"otra/cosa.txt", "hola"}})), HasSubstr("falta xl/workbook.xml"));
}

TEST_F(LectorLibro, LibrosDanadosOPeligrososSeRechazan) {
  struct Caso {
    std::string hoja;
    std::string cadenas;
    std::string error;
  };
  // Each row breaks one rule: a cell left open, string index 3 in a table of one, a reference with
  // its digits first, a row 0 when rows start at 1. In the last, two cells span 1,048,576 rows by
  // 16,384 columns, or 17,179,869,184 cells.
  const std::vector<Caso> casos = {
      {"<sheetData><row><c><v>1</v></row></sheetData>", "", "XML no válido en xl/worksheets/otra.xml"},
      {R"(<sheetData><row><c t="s"><v>3</v></c></row></sheetData>)", "<si><t>a</t></si>",
       "apunta a una cadena que no existe"},
      {R"(<sheetData><row><c r="1A"><v>1</v></c></row></sheetData>)", "", "referencia de celda no válida (1A)"},
      {R"(<sheetData><row r="0"><c><v>1</v></c></row></sheetData>)", "", "número de fila no válido (0)"},
      // Una celda lejana no debe reservar miles de millones de celdas vacías.
      {R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>1</v></c></row></sheetData>)",
       "", "demasiado grande"},
  };
  for (const auto& c : casos) {
    // Each round overwrites the same file and reads it at once, so the cases do not mix.
    EXPECT_THAT(error_al_leer(xlsx_con_hoja(c.hoja, c.cadenas)), HasSubstr(c.error)) << c.hoja;
  }
}

TEST_F(LectorLibro, NoCargaEntidadesNiDtd) {
  fs::path secreto = ruta("secreto.txt");
  // The file really exists, so an entity that was expanded would put its text in the cell and the
  // read would succeed without the expected error.
  std::ofstream(secreto) << "CLAVE";
  std::string hoja = R"(<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY x SYSTEM "file://)" + secreto.string() +
                     R"(">]><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                     R"(<sheetData><row><c t="inlineStr"><is><t>&x;</t></is></c></row></sheetData></worksheet>)";
  // There is no relationships part here, so the sheet has to be found by its usual name,
  // sheet1.xml.
  fs::path destino = xlsx_a_mano({
      {"xl/workbook.xml", R"(<workbook><sheets><sheet name="H"/></sheets></workbook>)"},
      {"xl/worksheets/sheet1.xml", hoja},
  });
  EXPECT_THAT(error_al_leer(destino), HasSubstr("declaración DTD"));
}

TEST_F(LectorLibro, BombaZipSeCortaAlPasarElLimite) {
  // Mil veces más grande descomprimida que comprimida: se corta al pasar el límite.
  std::string enorme(kestrova::lectura_excel::LIMITE_BYTES_PARTE_XLSX + 1, ' ');
  fs::path destino = xlsx_a_mano({
      {"xl/workbook.xml", R"(<workbook><sheets><sheet name="H"/></sheets></workbook>)"},
      {"xl/worksheets/sheet1.xml", enorme},
  });
  // Frees both large copies before reading, so they do not add to the memory the reader uses.
  // clear() alone would keep the capacity of enorme; guardados_ can go because the archive is
  // already closed.
  enorme.clear();
  enorme.shrink_to_fit();
  guardados_.clear();
  // Shows that the file is small on disk, so the rejection can only come from the size once
  // decompressed.
  EXPECT_LT(fs::file_size(destino), 2u * 1024 * 1024);
  EXPECT_THAT(error_al_leer(destino), HasSubstr("pasa del tamaño máximo permitido"));
}

// Una parte de un .xlsx que se genera mientras libzip la comprime: `veces` copias de
// `pieza` entre `cabeza` y `cola`, sin tenerla entera en memoria.
struct ParteRepetida {
  std::string cabeza, pieza, cola;
  std::uint64_t veces = 0;
  // Next byte to produce, counted over the whole part: head, then pieces, then tail.
  std::uint64_t pos = 0;
  std::uint64_t total() const { return cabeza.size() + pieza.size() * veces + cola.size(); }
};

// Source callback for libzip: datos is the ParteRepetida passed to zip_source_function, and orden
// says what is wanted. READ fills destino from pos onward, so the part can be delivered in blocks
// of any size.
zip_int64_t generar_parte(void* datos, void* destino, zip_uint64_t largo, zip_source_cmd_t orden) {
  auto* p = static_cast<ParteRepetida*>(datos);
  switch (orden) {
    // Going back to the start makes every opening deliver the whole part again.
    case ZIP_SOURCE_OPEN: p->pos = 0; return 0;
    case ZIP_SOURCE_READ: {
      auto* d = static_cast<char*>(destino);
      zip_uint64_t n = 0;
      const std::uint64_t fin_cabeza = p->cabeza.size(), fin_piezas = fin_cabeza + p->pieza.size() * p->veces;
      while (n < largo && p->pos < p->total()) {
        if (p->pos < fin_cabeza) {
          d[n++] = p->cabeza[p->pos++];
        } else if (p->pos < fin_piezas) {
          // A block may end in the middle of a piece, and this finds where to go on. With "<si/>"
          // and 7 bytes of pieces already produced, dentro is 7 % 5 = 2, so at most the 3 bytes
          // "i/>" are copied and the next round starts a new piece.
          const std::uint64_t dentro = (p->pos - fin_cabeza) % p->pieza.size();
          const std::uint64_t cuantos =
              std::min<std::uint64_t>({p->pieza.size() - dentro, largo - n, fin_piezas - p->pos});
          std::memcpy(d + n, p->pieza.data() + dentro, cuantos);
          n += cuantos;
          p->pos += cuantos;
        } else {
          d[n++] = p->cola[p->pos++ - fin_piezas];
        }
      }
      // Once pos reaches the total the loop does not run and this returns 0, which libzip takes as
      // the end of the data.
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      // Gives null if the buffer is too small for the structure, and the command then fails with
      // -1.
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, destino, largo, nullptr);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->size = p->total();
      // libzip only looks at the fields flagged in valid, so without this line the size would be
      // ignored.
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      if (largo < 2 * sizeof(int)) return -1;
      // The answer is two integers, the libzip code and the system code; both at zero mean no
      // error.
      std::memset(destino, 0, 2 * sizeof(int));
      return 2 * sizeof(int);
    // Nothing to free: the ParteRepetida belongs to the test that created it.
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
      // Lists the commands handled above, and -1 closes the argument list. Seeking is not offered,
      // so the part is read from start to end.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
  }
}

// It comes without relationships, so the tests that use it must give the other parts their usual
// names.
constexpr const char* LIBRO_MINIMO =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets><sheet name="H"/></sheets></workbook>)";
// This and HOJA leave their elements open: whoever uses them must add "</sst>" or
// "</sheetData></worksheet>".
constexpr const char* SST = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
constexpr const char* HOJA =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";

// Filas de `cuantas` celdas que usan la cadena compartida 0.
std::string celdas_con_cadena_cero(int cuantas) {
  std::string filas;
  for (int i = 1; i <= cuantas; ++i)
    filas += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\" t=\"s\"><v>0</v></c></row>";
  return filas;
}

// Un libro de 20 KB en disco con una cadena compartida de 9 MB que usan 2,000 celdas:
// si cada celda la copiara serían 18 GB. Se lee, y todas las celdas dan la misma cadena,
// guardada una sola vez (el mismo texto en memoria, no 2,000 copias iguales).
TEST_F(LectorLibro, UnaCadenaCompartidaEnMilesDeCeldasSeGuardaUnaVez) {
  const std::string nueve_megas(9u * 1024 * 1024, 'x');
  const fs::path miles = xlsx_a_mano(
      {{"xl/workbook.xml", LIBRO_MINIMO},
       {"xl/sharedStrings.xml", std::string(SST) + "<si><t>" + nueve_megas + "</t></si><si><t>otra</t></si></sst>"},
       {"xl/worksheets/sheet1.xml", HOJA + celdas_con_cadena_cero(2000) +
                                        R"(<row r="2001"><c r="A2001" t="s"><v>1</v></c><c r="B2001" t="inlineStr">)"
                                        R"(<is><t>en línea</t></is></c></row></sheetData></worksheet>)"}});
  EXPECT_LT(fs::file_size(miles), 256u * 1024);
  const HojaLeida leida = leer_primera_hoja(miles);
  ASSERT_EQ(leida.filas.size(), 2001u);
  // Only row 2001 has a cell in column B, and that is enough to make every row two cells wide.
  ASSERT_EQ(leida.filas.ancho(), 2u);
  const std::string& primera = leida.filas[0][0];
  EXPECT_EQ(primera, nueve_megas);
  for (std::size_t f = 0; f < 2000; ++f) {
    // On const char* ASSERT_EQ compares addresses, not text, which proves the sharing and avoids
    // going through 9 MB per row.
    ASSERT_EQ(leida.filas[f][0].data(), primera.data()) << f;  // la misma cadena, luego también su texto
    ASSERT_EQ(leida.filas[f][0].size(), nueve_megas.size()) << f;
    ASSERT_EQ(leida.filas[f][1], "") << f;
  }
  EXPECT_EQ(leida.filas[2000][0], "otra");
  EXPECT_EQ(leida.filas[2000][1], "en línea");
  // Una copia de la hoja copia la cadena una vez, y sus celdas la comparten.
  const HojaLeida copia = leida;
  EXPECT_EQ(copia.filas, leida.filas);
  // A different address shows that the copy has its own string and does not depend on leida
  // staying alive.
  EXPECT_NE(copia.filas[0][0].data(), primera.data());
  EXPECT_EQ(copia.filas[1999][0].data(), copia.filas[0][0].data());
}

// Cincuenta millones de cadenas vacías (<si/>): 250 MB descomprimidos y unos cientos
// de KB en disco. Cada una ocupa memoria aunque esté vacía: se cortan al pasar el límite.
TEST_F(LectorLibro, CincuentaMillonesDeCadenasVaciasSeRechazan) {
  fs::path destino = ruta("cadenas_vacias.xlsx");
  int error = 0;
  zip_t* z = zip_open(destino.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& [nombre, contenido] : std::vector<std::pair<std::string, std::string>>{
           {"xl/workbook.xml", LIBRO_MINIMO},
           {"xl/worksheets/sheet1.xml", std::string(HOJA) + celdas_con_cadena_cero(1) + "</sheetData></worksheet>"}}) {
    guardados_.emplace_back(new std::string(contenido));
    ASSERT_GE(
        zip_file_add(z, nombre.c_str(), zip_source_buffer(z, guardados_.back()->data(), guardados_.back()->size(), 0),
                     ZIP_FL_OVERWRITE),
        0);
  }
  // pos is not listed and keeps its 0. The object must live until zip_close, which is when
  // generar_parte is called to produce the bytes.
  ParteRepetida cadenas{SST, "<si/>", "</sst>", 50'000'000};
  zip_source_t* fuente = zip_source_function(z, generar_parte, &cadenas);
  ASSERT_NE(fuente, nullptr);
  ASSERT_GE(zip_file_add(z, "xl/sharedStrings.xml", fuente, ZIP_FL_OVERWRITE), 0);
  ASSERT_EQ(zip_close(z), 0);
  EXPECT_LT(fs::file_size(destino), 2u * 1024 * 1024);
  // The whole message is compared to make sure the limit on stored text stops it, not the one on
  // the size of a part. 256 MB among 50,000,000 strings leaves about 5 bytes for each, less than
  // any string object takes.
  EXPECT_EQ(error_al_leer(destino),
            "La hoja guarda demasiado texto para leerla (más de 256 MB entre sus cadenas y sus celdas).");
}

// Un .xlsx estropeado byte a byte: leerlo da una tabla o un runtime_error, nunca otra cosa.
TEST_F(LectorLibro, XlsxEstropeadoNoRompeElLector) {
  fs::path xlsx = ruta("base.xlsx");
  lxw_workbook* libro = workbook_new(xlsx.c_str());
  lxw_worksheet* hoja = workbook_add_worksheet(libro, nullptr);
  for (int f = 0; f < 20; ++f) {
    worksheet_write_string(hoja, f, 0, "Régimen General", nullptr);
    worksheet_write_number(hoja, f, 1, f * 1.5, nullptr);
  }
  worksheet_write_formula_num(hoja, 20, 1, "=SUM(B1:B20)", nullptr, 285);
  worksheet_merge_range(hoja, 21, 0, 21, 1, "RESUMEN", nullptr);
  ASSERT_EQ(workbook_close(libro), LXW_NO_ERROR);
  std::ifstream f(xlsx, std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The fixed seed repeats the same damage on every run, so a failure can be reproduced.
  std::mt19937 azar(20261220);
  for (int vuelta = 0; vuelta < 300; ++vuelta) {
    std::string bytes = original;
    // Changes from 1 to 8 bytes, depending on the round. The same position may come up twice.
    for (int k = 0; k < 1 + vuelta % 8; ++k) bytes[azar() % bytes.size()] = static_cast<char>(azar() % 256);
    // One round in ten also cuts the file, to a length from 0 to one byte less than the original,
    // so an empty file is possible.
    if (vuelta % 10 == 0) bytes.resize(azar() % bytes.size());
    std::ofstream(ruta("estropeado.xlsx"), std::ios::binary | std::ios::trunc) << bytes;
    // Reading without an error is valid too. Any exception of another type leaves the loop and
    // fails the test.
    try {
      leer_primera_hoja(ruta("estropeado.xlsx"));
    } catch (const std::runtime_error&) {
    }
  }
}

TEST(TextoCeldaNumerica, EnterosYDecimales) {
  struct Caso {
    double valor;
    const char* texto;
  };
  // Large and small values are written out without an exponent, and decimals as the short text
  // that stands for the double: 2.675, not the long expansion of its binary value.
  const Caso casos[] = {
      {0, "0"},     {-0.0, "0"},        {576, "576"},     {-12, "-12"},      {1e20, "100000000000000000000"},
      {0.1, "0.1"}, {1234.5, "1234.5"}, {-0.25, "-0.25"}, {1e-5, "0.00001"}, {2.675, "2.675"}};
  for (const auto& c : casos) EXPECT_EQ(kestrova::lectura_excel::texto_celda_numerica(c.valor), c.texto) << c.valor;
}

TEST(PosicionDeReferencia, ColumnasYFilas) {
  // The last cell of an .xlsx sheet. X, F and D are 24, 6 and 4, so the column is 24 × 676 + 6 ×
  // 26 + 4 = 16384, or 16383 counting from zero.
  auto p = kestrova::lectura_excel::posicion_de_referencia("XFD1048576");
  EXPECT_EQ(p.fila, 1048575u);
  EXPECT_EQ(p.columna, 16383u);
  p = kestrova::lectura_excel::posicion_de_referencia("AA10");
  EXPECT_EQ(p.fila, 9u);
  EXPECT_EQ(p.columna, 26u);
  // XFE1 and A1048577 go one past the last column and the last row, and A0 falls before the first.
  // The others lack letters or digits, use lower case or have too many letters.
  for (const char* mala : {"", "A", "10", "a1", "XFE1", "A1048577", "A0", "AAAA1"}) {
    EXPECT_THROW(kestrova::lectura_excel::posicion_de_referencia(mala), std::runtime_error) << mala;
  }
}

}  // namespace
