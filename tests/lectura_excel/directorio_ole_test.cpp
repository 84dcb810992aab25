// Revisión del directorio OLE antes de libgsf: contenedores escritos aquí con libgsf y
// estropeados en el campo justo de su cabecera o de una entrada del directorio.

#include "lectura_excel/directorio_ole.h"

#include "clientes/carpeta_prueba.h"
#include "lectura_excel/lector_excel.h"
#include "reportes/texto_error.h"
#include "lectura_excel/xls_a_mano.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using kestrova::lectura_excel::revisar_directorio_ole;
using ::testing::HasSubstr;

class DirectorioOle : public kestrova::clientes::prueba::CarpetaPrueba {
 protected:
  // Un contenedor con `flujos` flujos pequeños en la raíz, como bytes.
  std::string contenedor(int flujos) {
    const fs::path ruta = raiz_ / ("ole" + std::to_string(flujos));
    std::vector<std::pair<std::string, std::string>> lista;
    for (int i = 0; i < flujos; ++i) lista.emplace_back("Flujo" + std::to_string(i), "abc");
    kestrova::reportes::prueba::escribir_ole_flujos(ruta, lista);
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
};

// Posición de la entrada `n` del primer sector del directorio (sectores de 512 bytes).
std::size_t entrada(const std::string& bytes, std::size_t n) {
  const auto primero = static_cast<unsigned char>(bytes[0x30]) | (static_cast<unsigned char>(bytes[0x31]) << 8);
  return (static_cast<std::size_t>(primero) + 1) * 512 + n * 128;
}

std::string error_de(std::string bytes) {
  return kestrova::reportes::prueba::texto_del_error([&] { revisar_directorio_ole(bytes); });
}

TEST_F(DirectorioOle, ContenedoresSanosPasan) {
  // libgsf encadena los hermanos uno tras otro: 300 flujos son un árbol de 301 de alto.
  for (int flujos : {1, 3, 300}) EXPECT_EQ(error_de(contenedor(flujos)), "(sin error)") << flujos;
  std::ifstream f(fs::path(KESTROVA_DIR_FUENTES) / "tests/clientes/datos/LISTA DE CLIENTES.xls", std::ios::binary);
  EXPECT_EQ(error_de({std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()}), "(sin error)");
}

TEST_F(DirectorioOle, DirectoriosQueLibgsfNoDebeVer) {
  const std::string sano = contenedor(3);
  auto con = [&](std::size_t pos, const std::string& bytes) {
    std::string s = sano;
    s.replace(pos, bytes.size(), bytes);
    return s;
  };
  const std::string sin_entrada = "\xff\xff\xff\xff";
  // El sector del directorio encadenado a sí mismo en la tabla de asignación.
  const auto sector_fat = static_cast<unsigned char>(sano[0x4C]);
  const auto sector_dir = static_cast<unsigned char>(sano[0x30]);
  const std::string lazo = kestrova::reportes::prueba::b32(sector_dir);
  struct Caso {
    const char* nombre;
    std::string bytes;
    const char* error;
  };
  const Caso casos[] = {
      {"no es OLE", "hola", "no es un libro de Excel .xls"},
      {"sector de 128 bytes", con(0x1E, std::string("\x07\x00", 2)), "tamaño de sector imposible"},
      {"tabla de asignación enorme", con(0x2C, sin_entrada), "más grande que el archivo"},
      {"directorio en lazo", con((sector_fat + 1u) * 512 + sector_dir * 4u, lazo), "vuelve sobre sí misma"},
      {"raíz de otro tipo", con(entrada(sano, 0) + 0x42, "\x02"), "no es la raíz"},
      {"entrada de tipo desconocido", con(entrada(sano, 1) + 0x42, "\x03"), "tipo desconocido"},
      {"entrada que vuelve a la raíz", con(entrada(sano, 1) + 0x44, std::string(4, '\0')), "no es un árbol"},
      {"entrada fuera del directorio", con(entrada(sano, 1) + 0x48, std::string("\x40\x00\x00\x00", 4)),
       "no es un árbol"},
      {"demasiadas entradas", contenedor(static_cast<int>(kestrova::lectura_excel::LIMITE_ENTRADAS_OLE) + 4),
       "demasiadas entradas"},
  };
  for (const auto& c : casos) EXPECT_THAT(error_de(c.bytes), HasSubstr(c.error)) << c.nombre;
}

// La hermana de una raíz no está en ningún almacén: se borra el enlace y el libro se lee
// igual (libgsf la armaría y perdería su memoria).
TEST_F(DirectorioOle, LaHermanaDeLaRaizSeBorraYElLibroSeLee) {
  const fs::path real = fs::path(KESTROVA_DIR_FUENTES) / "tests/clientes/datos/LISTA DE CLIENTES.xls";
  std::ifstream f(real, std::ios::binary);
  const std::string sano{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  std::string con_hermana = sano;
  con_hermana.replace(entrada(sano, 0) + 0x48, 4, std::string("\x01\x00\x00\x00", 4));
  std::string revisado = con_hermana;
  revisar_directorio_ole(revisado);
  EXPECT_EQ(revisado.substr(entrada(sano, 0) + 0x44, 8), std::string(8, '\xFF'));
  EXPECT_EQ(revisado.substr(0, entrada(sano, 0)), sano.substr(0, entrada(sano, 0)));
  std::ofstream(raiz_ / "LISTA.xls", std::ios::binary) << con_hermana;
  EXPECT_EQ(kestrova::lectura_excel::leer_primera_hoja(raiz_ / "LISTA.xls").filas,
            kestrova::lectura_excel::leer_primera_hoja(real).filas);
}

}  // namespace
