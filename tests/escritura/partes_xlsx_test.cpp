// La lectura de vuelta de un libro XLSX recién escrito: acepta las partes completas
// y rechaza, con la parte nombrada, las que quedaron cortadas.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "reportes/partes_xlsx.h"

namespace kestrova::reportes {
namespace {

namespace fs = std::filesystem;
using Partes = std::vector<std::pair<std::string, std::string>>;

void escribir_zip(const fs::path& ruta, const Partes& partes) {
  int error = 0;
  zip_t* z = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& [nombre, contenido] : partes) {
    zip_source_t* fuente = zip_source_buffer(z, contenido.data(), contenido.size(), 0);
    ASSERT_GE(zip_file_add(z, nombre.c_str(), fuente, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

const std::string DECLARACION = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string HOJA = DECLARACION + "<worksheet xmlns=\"x\"><sheetData><row r=\"1\"/></sheetData></worksheet>";

TEST(PartesXlsx, CompletasYCortadas) {
  struct Caso {
    const char* que;
    Partes partes;
    const char* error;  // nullptr: se acepta
  };
  const std::vector<Caso> casos = {
      {"completa", {{"xl/worksheets/sheet1.xml", HOJA}, {"_rels/.rels", DECLARACION + "<Relationships/>"}}, nullptr},
      {"con blancos al final", {{"xl/worksheets/sheet1.xml", HOJA + "\n  \r\n"}}, nullptr},
      {"raíz vacía con atributos", {{"xl/calcChain.xml", DECLARACION + "<calcChain a=\"1\"/>"}}, nullptr},
      {"otra parte que no es XML", {{"xl/media/imagen.png", "\x89PNG cortado"}}, nullptr},
      {"cortada a media etiqueta", {{"xl/worksheets/sheet1.xml", HOJA.substr(0, HOJA.size() - 5)}},
       "xl/worksheets/sheet1.xml"},
      {"cortada tras un cierre interior", {{"xl/worksheets/sheet1.xml", HOJA.substr(0, HOJA.find("</worksheet>"))}},
       "xl/worksheets/sheet1.xml"},
      {"solo la declaración", {{"xl/styles.xml", DECLARACION}}, "xl/styles.xml"},
      {"vacía", {{"[Content_Types].xml", ""}}, "[Content_Types].xml"},
  };
  std::string plantilla = (fs::temp_directory_path() / "kestrova-partes-XXXXXX").string();
  ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
  const fs::path carpeta = plantilla;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    const fs::path ruta = carpeta / "libro.xlsx";
    escribir_zip(ruta, c.partes);
    if (c.error == nullptr) {
      EXPECT_NO_THROW(comprobar_partes_completas(ruta));
      continue;
    }
    try {
      comprobar_partes_completas(ruta);
      ADD_FAILURE() << "se aceptó una parte cortada";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // Un archivo que no es un zip (un libro cortado antes de su directorio central).
  {
    std::FILE* f = std::fopen((carpeta / "cortado.xlsx").c_str(), "wb");
    std::fputs("PK\x03\x04 y nada más", f);
    std::fclose(f);
  }
  EXPECT_THROW(comprobar_partes_completas(carpeta / "cortado.xlsx"), std::runtime_error);
  fs::remove_all(carpeta);
}

}  // namespace
}  // namespace kestrova::reportes
