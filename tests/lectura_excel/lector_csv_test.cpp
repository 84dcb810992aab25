// Lector de CSV: separadores, codificaciones y comillas, y los archivos que se rechazan con
// una frase clara en lugar de dar una tabla a medias.

#include "lectura_excel/lector_csv.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "lectura_excel/tabla_prueba.h"

namespace kestrova::lectura_excel {
namespace {

using prueba::Filas;
using prueba::textos_de;

// The bytes are a std::string, not a C string, so a case can carry bytes that are not valid UTF-8.
// The expected table is rectangular UTF-8: rows shorter than the widest one are padded with empty
// texts.
struct CasoCsv {
  const char* nombre;
  std::string bytes;
  Filas esperado;
};

class CsvBueno : public ::testing::TestWithParam<CasoCsv> {};

TEST_P(CsvBueno, DaLaTablaEsperada) {
  EXPECT_EQ(textos_de(tabla_de_csv(GetParam().bytes)), GetParam().esperado);
}

// The separator is judged on more than the first line: in the title case that line has none, yet
// the table gets three columns and the title is padded to match. With "A-1;1,250.00" the comma
// stays inside its cell. In windows_1252, E9 followed by a space is not valid UTF-8, so the bytes
// are read as Windows-1252, where 80 is "€". Literals are split after an escape such as \xB1
// because a following "a" would count as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Casos, CsvBueno,
    ::testing::Values(
        CasoCsv{"coma", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        CasoCsv{"punto_y_coma_con_comas_de_miles",
                "Número;Gran Total\nA-1;1,250.00\n",
                {{"Número", "Gran Total"}, {"A-1", "1,250.00"}}},
        CasoCsv{"bom_utf8", "\xEF\xBB\xBF" "Fecha,Nombre\n1,Pe\xC3\xB1" "a\n", {{"Fecha", "Nombre"}, {"1", "Peña"}}},
        CasoCsv{"windows_1252", "Nombre;Monto\nJos\xE9 Pe\xF1" "a;1\n\x80;2\n",
                {{"Nombre", "Monto"}, {"José Peña", "1"}, {"€", "2"}}},
        CasoCsv{"comillas_rfc4180", "\"a,b\",\"dijo \"\"sí\"\"\",\"dos\nlíneas\"\r\nx,y,z\r\n",
                {{"a,b", "dijo \"sí\"", "dos\nlíneas"}, {"x", "y", "z"}}},
        CasoCsv{"sin_salto_final_y_filas_cortas", "a,b,c\n1\n2,3", {{"a", "b", "c"}, {"1", "", ""}, {"2", "3", ""}}},
        CasoCsv{"linea_vacia_en_medio_es_fila_vacia", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        CasoCsv{"titulo_arriba_decide_por_la_tabla", "Consulta de DTE\n;;\na;b;c\n",
                {{"Consulta de DTE", "", ""}, {"", "", ""}, {"a", "b", "c"}}},
        CasoCsv{"vacio", "", {}}),
    [](const auto& info) { return std::string(info.param.nombre); });

struct CasoMalo {
  const char* nombre;
  std::string bytes;
  const char* frase;  // parte del mensaje
};

class CsvMalo : public ::testing::TestWithParam<CasoMalo> {};

// Only std::runtime_error is caught, so an exception of another type also fails the test.
TEST_P(CsvMalo, LanzaUnaFraseClara) {
  try {
    tabla_de_csv(GetParam().bytes);
    FAIL() << "se esperaba un error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().frase), std::string::npos) << e.what();
  }
}

// The explicit lengths keep the NUL bytes inside the strings. Positions count from 1: the NUL is
// the seventh byte of "a,b\n1,\0". The UTF-16 case also holds NULs, yet its message must name the
// encoding. An open quote is reported at the line where it starts, 2, not where the text ends.
// After a UTF-8 BOM there is no fallback to Windows-1252, although E9 is a letter there.
INSTANTIATE_TEST_SUITE_P(
    Casos, CsvMalo,
    ::testing::Values(CasoMalo{"byte_nulo", std::string("a,b\n1,\0", 7) + "2\n", "byte nulo en la posición 7"},
                      CasoMalo{"utf16", std::string("\xFF\xFE" "a\0,\0b\0", 8), "UTF-16"},
                      CasoMalo{"comilla_sin_cerrar", "a,b\n\"1,2\n3\n", "comilla sin cerrar (abre en la línea 2)"},
                      CasoMalo{"byte_sin_asignar_en_1252", "a\n\x81\n", "ni en Windows-1252"},
                      CasoMalo{"bom_con_bytes_malos", "\xEF\xBB\xBF" "a\xE9\n", "dice ser UTF-8"}),
    [](const auto& info) { return std::string(info.param.nombre); });

class CsvArchivo : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so it needs a writable string, which afterwards holds
    // the real path.
    std::string plantilla = (std::filesystem::temp_directory_path() / "kestrova-csv-XXXXXX").string();
    ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
    carpeta_ = plantilla;
  }
  void TearDown() override { std::filesystem::remove_all(carpeta_); }
  std::filesystem::path carpeta_;
};

TEST_F(CsvArchivo, LeeElArchivoYNombraLaHojaComoElArchivo) {
  const auto ruta = carpeta_ / "Lista de DTE.csv";
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // read.
  std::ofstream(ruta, std::ios::binary) << "a;b\n1;2\n";
  HojaLeida hoja = leer_csv(ruta);
  EXPECT_EQ(hoja.nombre, "Lista de DTE");
  EXPECT_EQ(textos_de(hoja.filas), (Filas{{"a", "b"}, {"1", "2"}}));
}

TEST_F(CsvArchivo, UnArchivoEnormeSeRechazaSinLeerlo) {
  // Disperso: no ocupa el disco, pero su tamaño pasa del límite.
  const auto ruta = carpeta_ / "enorme.csv";
  std::ofstream(ruta, std::ios::binary).put('a');
  std::filesystem::resize_file(ruta, LIMITE_BYTES_CSV + 1);
  // The inner catch checks the message and rethrows, since EXPECT_THROW must still see the
  // exception.
  EXPECT_THROW(
      {
        try {
          leer_csv(ruta);
        } catch (const std::runtime_error& e) {
          EXPECT_NE(std::string(e.what()).find("demasiado grande"), std::string::npos) << e.what();
          throw;
        }
      },
      std::runtime_error);
}

TEST_F(CsvArchivo, UnaCarpetaNoEsUnCsv) {
  std::filesystem::create_directory(carpeta_ / "lista.csv");
  EXPECT_THROW(leer_csv(carpeta_ / "lista.csv"), std::runtime_error);
}

}  // namespace
}  // namespace kestrova::lectura_excel
