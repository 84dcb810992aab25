// La lectura de vuelta de un libro XLSX recién escrito: acepta las partes completas
// y rechaza, con la parte nombrada, las que quedaron cortadas.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "reportes/partes_xlsx.h"

namespace kestrova::reportes {
namespace {

namespace fs = std::filesystem;
using Partes = std::vector<std::pair<std::string, std::string>>;

// `sin_comprimir`: las partes se guardan tal cual (método "store") en lugar de "deflate".
void escribir_zip(const fs::path& ruta, const Partes& partes, bool sin_comprimir = false) {
  int error = 0;
  zip_t* z = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& [nombre, contenido] : partes) {
    zip_source_t* fuente = zip_source_buffer(z, contenido.data(), contenido.size(), 0);
    const zip_int64_t i = zip_file_add(z, nombre.c_str(), fuente, ZIP_FL_OVERWRITE);
    ASSERT_GE(i, 0);
    ASSERT_EQ(
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), sin_comprimir ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0), 0);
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
      {"cortada a media etiqueta",
       {{"xl/worksheets/sheet1.xml", HOJA.substr(0, HOJA.size() - 5)}},
       "xl/worksheets/sheet1.xml"},
      {"cortada tras un cierre interior",
       {{"xl/worksheets/sheet1.xml", HOJA.substr(0, HOJA.find("</worksheet>"))}},
       "xl/worksheets/sheet1.xml"},
      {"solo la declaración", {{"xl/styles.xml", DECLARACION}}, "xl/styles.xml"},
      {"vacía", {{"[Content_Types].xml", ""}}, "[Content_Types].xml"},
  };
  std::string plantilla = (fs::temp_directory_path() / "kestrova-partes-XXXXXX").string();
  ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
  const fs::path carpeta = plantilla;
  for (const Caso& c : casos)
    for (const bool sin_comprimir : {false, true}) {
      SCOPED_TRACE(std::string(c.que) + (sin_comprimir ? ", sin comprimir" : ", comprimida"));
      const fs::path ruta = carpeta / "libro.xlsx";
      escribir_zip(ruta, c.partes, sin_comprimir);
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
  // Los datos comprimidos de una parte estropeados a medio camino (el directorio del
  // zip sigue intacto): la parte no se acepta aunque su final parezca completo.
  {
    std::string relleno;
    for (int i = 0; i < 20000; ++i) relleno += "<row r=\"" + std::to_string(i * 7919 % 100003) + "\"/>";
    const std::string hoja = DECLARACION + "<worksheet><sheetData>" + relleno + "</sheetData></worksheet>";
    const fs::path ruta = carpeta / "estropeado.xlsx";
    escribir_zip(ruta, {{"xl/worksheets/sheet1.xml", hoja}});
    std::fstream f(ruta, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size(ruta) / 3));
    f.write("\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8);
    f.close();
    try {
      comprobar_partes_completas(ruta);
      ADD_FAILURE() << "se aceptó una parte estropeada";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("xl/worksheets/sheet1.xml"), std::string::npos) << e.what();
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
