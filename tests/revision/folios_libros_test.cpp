// Folios que continúan de un mes a otro: el folio propuesto, los huecos y
// traslapes, y el archivo donde se recuerdan (leído de vuelta, dañado, bajo el
// cerrojo).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "comun/plataforma.h"
#include "revision/folios_libros.h"

namespace kestrova::revision {
namespace {

namespace fs = std::filesystem;

// Both ends of each range are inclusive and the three months join without a gap (1 to 4, 5 to 9,
// 10 to 10), so the next free folio is 11. The expected messages below quote these numbers, so
// changing a range means changing them too.
const FoliosPorMes TRES_MESES{{"2025-01", {1, 4}}, {"2025-02", {5, 9}}, {"2025-03", {10, 10}}};

// Surrounding spaces are trimmed, but the month name must match with its capital letter, so
// "enero" gives no key. The year must be exactly four digits: "25" and "20a5" are both refused.
TEST(FoliosLibros, ClaveDelMes) {
  EXPECT_EQ(clave_mes("Enero", "2025"), "2025-01");
  EXPECT_EQ(clave_mes(" Diciembre ", "1999"), "1999-12");
  EXPECT_EQ(clave_mes("enero", "2025"), std::nullopt);
  EXPECT_EQ(clave_mes("Enero", "25"), std::nullopt);
  EXPECT_EQ(clave_mes("Enero", "20a5"), std::nullopt);
}

TEST(FoliosLibros, FolioPropuesto) {
  struct Caso {
    const char* mes;
    std::optional<long long> pedido;
    long long folio;
    OrigenFolio origen;
    const char* mensaje;
  };
  // A month after the stored ones continues from the last folio (10 + 1 = 11), a stored month gets
  // its own first folio back, and a month before all of them starts at 1. An explicit request wins
  // over all this, even for a month already exported: 7 is kept for 2025-02 although its book
  // began at 5.
  for (const Caso& c : std::vector<Caso>{
           {"2025-04", std::nullopt, 11, OrigenFolio::continua,
            "El libro empieza en el folio 11, tras el último de 2025-03."},
           {"2025-02", std::nullopt, 5, OrigenFolio::reexportacion,
            "El libro de 2025-02 ya se exportó: se reutiliza su folio inicial 5."},
           {"2024-12", std::nullopt, 1, OrigenFolio::primer_libro, ""},
           {"2025-04", 40, 40, OrigenFolio::pedido, ""},
           {"2025-02", 7, 7, OrigenFolio::pedido, ""}}) {
    const FolioPropuesto p = proponer_folio(TRES_MESES, c.mes, c.pedido);
    EXPECT_EQ(p.folio, c.folio) << c.mes;
    EXPECT_EQ(p.origen, c.origen) << c.mes;
    EXPECT_EQ(p.mensaje, c.mensaje) << c.mes;
  }
  // With nothing stored there is no previous book to continue, so the first folio is 1.
  EXPECT_EQ(proponer_folio({}, "2025-01", std::nullopt).folio, 1);
}

TEST(FoliosLibros, HuecosYTraslapes) {
  struct Caso {
    const char* mes;
    TramoFolios tramo;
    const char* problema;  // vacío: ninguno
  };
  // A month is not compared with its own stored range, so 2025-03 can be exported again as 10 to
  // 14. An overlap needs just one shared folio: 5 to 10 collides with the 10 of 2025-03. Gaps are
  // looked for on both sides: starting at 13 leaves 11 and 12 unused, and ending at 7 leaves 8 and
  // 9 unused before 10.
  for (const Caso& c : std::vector<Caso>{
           {"2025-04", {11, 20}, ""},
           {"2025-02", {5, 9}, ""},
           {"2025-03", {10, 14}, ""},
           {"2025-04", {10, 12}, "El folio 10 ya lo usó el libro de 2025-03 (folios 10 a 10)."},
           {"2025-02", {5, 10}, "El folio 10 ya lo usó el libro de 2025-03 (folios 10 a 10)."},
           {"2025-04", {13, 13},
            "Quedan folios sin usar entre el libro de 2025-03 (folios 10 a 10) y este libro, que empieza en el "
            "folio 13."},
           {"2025-02", {5, 7},
            "Quedan folios sin usar entre este libro, que termina en el folio 7, y el libro de 2025-03 (folios 10 "
            "a 10)."}}) {
    const auto p = problema_folios(TRES_MESES, c.mes, c.tramo);
    // No problem comes back as nullopt, which is turned into the empty string to match the table.
    EXPECT_EQ(p.value_or(""), c.problema) << c.mes << " " << c.tramo.primero;
  }
  // Sin conocer aún el último folio, el hueco con el mes siguiente no se mira.
  EXPECT_EQ(problema_folios(TRES_MESES, "2025-02", {5, 5}, false), std::nullopt);
  // The same range with its end taken as final leaves 6 to 9 unused before 2025-03. The table
  // above omits this argument and still expects the gap after folio 7, so checking is the default.
  EXPECT_TRUE(problema_folios(TRES_MESES, "2025-02", {5, 5}, true));
}

// Gives each test an empty folder and a path inside it. The file itself is not created, so a test
// that writes nothing starts from a missing file.
class ArchivoFolios : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep apart tests that run at the same time. The folder is
    // deleted first because a process id can come round again and leave old files under the same
    // name.
    carpeta_ = fs::temp_directory_path() / ("folios-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
    archivo_ = carpeta_ / "folios_libros.json";
  }
  void TearDown() override { fs::remove_all(carpeta_); }
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // next read. Each call replaces the previous content.
  void escribir(const std::string& texto) { std::ofstream(archivo_, std::ios::binary) << texto; }
  fs::path carpeta_, archivo_;
};

TEST_F(ArchivoFolios, AnotaYLeeDeVueltaPorClienteYLibro) {
  anotar_folios(archivo_, "1234567-k", comun::Operacion::compras, "2025-01", {1, 3});
  // The hyphen and the lower-case k of the previous call do not make another client: both
  // spellings end up under one key, as the lookup with "1234567-K" confirms.
  anotar_folios(archivo_, "1234567K", comun::Operacion::compras, "2025-02", {4, 4});
  anotar_folios(archivo_, "1234567K", comun::Operacion::ventas, "2025-01", {1, 2});
  // The new range replaces the earlier 1 to 3 instead of being merged with it, so a shorter book
  // gives its folio 3 back.
  anotar_folios(archivo_, "1234567K", comun::Operacion::compras, "2025-01", {1, 2});  // reexportado
  const RegistroFolios r = leer_folios(archivo_);
  EXPECT_EQ(meses_del_libro(r, "1234567-K", comun::Operacion::compras),
            (FoliosPorMes{{"2025-01", {1, 2}}, {"2025-02", {4, 4}}}));
  EXPECT_EQ(meses_del_libro(r, "1234567K", comun::Operacion::ventas), (FoliosPorMes{{"2025-01", {1, 2}}}));
  EXPECT_TRUE(meses_del_libro(r, "999", comun::Operacion::ventas).empty());
  EXPECT_EQ(texto_folios(leer_folios(archivo_)), texto_folios(r));
}

TEST_F(ArchivoFolios, UnArchivoDanadoCuentaComoVacioYSeRehace) {
  // Each text fails at a different level: no JSON, an array at the root, only spaces, impossible
  // month keys or a reversed range, numbers that are not whole or positive, an unknown book or
  // empty client, and nesting that is too deep. All must read as an empty register, without an
  // exception.
  for (const std::string& danado :
       {std::string("no es json"), std::string("[1,2]"), std::string(5 * 1024 * 1024, ' '),
        std::string(R"({"1234567K": {"compras": {"2025-13": [1, 2], "enero": [1, 2], "2025-01": [3, 1]}}})"),
        std::string(R"({"1234567K": {"compras": {"2025-01": [1.5, 2], "2025-02": ["1", 2], "2025-03": [-1, 2]}}})"),
        std::string(R"({"1234567K": {"otro": {"2025-01": [1, 2]}}, "": {"compras": {"2025-01": [1, 2]}}})"),
        std::string(R"({"1234567K": {"compras": {"2025-01": [[[[[1]]]], 2]}}})")}) {
    escribir(danado);
    // The cut keeps a failure from printing the five-megabyte case.
    EXPECT_TRUE(leer_folios(archivo_).empty()) << danado.substr(0, 80);
  }
  // Lo que sí tiene forma se conserva junto a lo dañado, que el siguiente guardado quita.
  escribir(R"({"1234567K": {"compras": {"2025-01": [1, 2], "2025-13": [3, 4]}}})");
  anotar_folios(archivo_, "1234567K", comun::Operacion::compras, "2025-02", {3, 3});
  EXPECT_EQ(meses_del_libro(leer_folios(archivo_), "1234567K", comun::Operacion::compras),
            (FoliosPorMes{{"2025-01", {1, 2}}, {"2025-02", {3, 3}}}));
  // The raw text is searched because leer_folios drops the "2025-13" entry on reading and could
  // not show whether it is still on disk.
  std::ifstream f(archivo_);
  const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(texto.find("2025-13"), std::string::npos) << texto;
}

TEST_F(ArchivoFolios, UnCerrojoRetenidoHaceFallarSinEscribir) {
  const fs::path cerrojo = carpeta_ / "config.json.lock";
  // Held until the end of the test, so the attempt below meets a lock that is already taken.
  comun::Cerrojo tomado(cerrojo);
  try {
    // A wait of zero makes the call give up at once instead of slowing the test.
    anotar_folios(archivo_, "1234567K", comun::Operacion::compras, "2025-01", {1, 1}, cerrojo,
                  std::chrono::milliseconds(0));
    ADD_FAILURE() << "debía fallar";
  } catch (const std::runtime_error& e) {
    // rfind with position 0 tests only for the prefix, so the detail that follows it is free to
    // change.
    EXPECT_EQ(std::string(e.what()).rfind("No se pudieron anotar los folios usados: ", 0), 0u) << e.what();
  }
  EXPECT_FALSE(fs::exists(archivo_));
}

TEST_F(ArchivoFolios, PaginasConFolioDeUnPdf) {
  // Dos páginas horizontales del libro y la vertical del resumen.
  escribir("%PDF-1.3\n1 0 obj << /Type /Pages /Count 3 >>\n2 0 obj <<\n/Type /Page\n/MediaBox [ 0 0 1008 612 ]\n>>\n"
           "3 0 obj <<\n/Type /Page\n/MediaBox [ 0 0 1008 612 ]\n>>\n4 0 obj <<\n/Type /Page\n/MediaBox [ 0 0 612 1008 ]\n>>");
  // Of the three pages only the two that are wider than tall count, and the "/Type /Pages" node is
  // not taken for a page. The file still has its .json name, so the content decides.
  EXPECT_EQ(paginas_con_folio(archivo_), 2);
  escribir("no es un pdf");
  // Content that is no PDF, like a missing file, gives nullopt rather than 0, so a caller can tell
  // "unknown" from "no pages".
  EXPECT_EQ(paginas_con_folio(archivo_), std::nullopt);
  EXPECT_EQ(paginas_con_folio(carpeta_ / "no-existe.pdf"), std::nullopt);
}

}  // namespace
}  // namespace kestrova::revision
