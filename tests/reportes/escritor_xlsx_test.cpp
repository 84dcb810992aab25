// El escritor de libros con filas generadas: van en su lugar entre las del modelo,
// con el estilo de su columna, los rangos combinados debajo de ellas siguen en pie,
// y los temporales de libxlsxwriter se crean junto al libro y no quedan.

#include "reportes/escritor_xlsx.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "libro_openpyxl.h"
#include "lectura_excel/lector_excel.h"

namespace kestrova::reportes {
namespace {

namespace fs = std::filesystem;
using prueba::FINO;
using std::string;

class EscritorXlsx : public prueba::ConCarpetaTemporal {};

// Fila 1 del modelo, filas 2 a N+1 generadas ("doc i" y el número i, con borde
// fino en las dos columnas), y debajo un total y un rango combinado.
Hoja hoja_con_bloque(std::size_t n) {
  Hoja ws;
  ws.nombre = "Prueba";
  poner_texto(ws, 1, 1, "Documento");
  poner_texto(ws, 1, 2, "Monto");
  poner_filas_generadas(ws, {2,
                             n,
                             [](std::size_t i, std::vector<Celda>& celdas) {
                               celdas.resize(2);
                               poner_texto(celdas[0].contenido, "doc " + std::to_string(i));
                               celdas[1].contenido = static_cast<double>(i);
                             },
                             [](int col, std::size_t desde, std::size_t hasta) {
                               return col == 2 ? (desde + hasta) * (hasta - desde + 1) / 2.0 : 0.0;
                             },
                             {}});
  const int despues = 2 + static_cast<int>(n);
  borde(ws, 2, 1, despues - 1, 2, false);
  poner_suma(ws, despues, 2, 2, despues - 1);
  combinar(ws, despues + 1, 1, despues + 1, 2);
  poner_texto(ws, despues + 1, 1, "fin");
  poner_ancho(ws, 1, 1, 30);
  return ws;
}

TEST_F(EscritorXlsx, FilasGeneradasEnSuLugarConElEstiloDeSuColumna) {
  const fs::path ruta = carpeta_ / "bloque.xlsx";
  escribir_xlsx(hoja_con_bloque(3), ruta);
  const prueba::LibroLeido l = prueba::leer_con_openpyxl(ruta);
  EXPECT_EQ(l.valor("A1"), "Documento");
  for (int i = 0; i < 3; ++i) {
    const string fila = std::to_string(i + 2);
    EXPECT_EQ(l.valor("A" + fila), "doc " + std::to_string(i));
    EXPECT_EQ(l.valor("B" + fila), i);
    EXPECT_EQ(l.celda("B" + fila)["left"], FINO);
    EXPECT_EQ(l.celda("A" + fila)["bottom"], FINO);
  }
  EXPECT_EQ(l.valor("B5"), "=SUM(B2:B4)");
  EXPECT_TRUE(l.combinado("A6:B6"));
  EXPECT_EQ(l.valor("A6"), "fin");
  EXPECT_EQ(l.celda("A5")["left"], nullptr);
  EXPECT_EQ(l.datos["max_fila"], 6);
  EXPECT_NEAR(l.datos["anchos"]["A"].get<double>(), 30.71, 0.01);
}

// Una hoja larga: con nuestro lector, la suma guardada con la fórmula y la última fila.
TEST_F(EscritorXlsx, UnaHojaLargaConservaCadaFilaYElValorDeLaSuma) {
  const std::size_t n = 50000;
  const fs::path ruta = carpeta_ / "larga.xlsx";
  escribir_xlsx(hoja_con_bloque(n), ruta);
  const lectura_excel::HojaLeida h = lectura_excel::leer_primera_hoja(ruta);
  ASSERT_EQ(h.filas.size(), n + 3);
  EXPECT_EQ(h.filas[1][0], "doc 0");
  EXPECT_EQ(h.filas[n][0], "doc " + std::to_string(n - 1));
  EXPECT_EQ(h.filas[n][1], std::to_string(n - 1));
  EXPECT_EQ(h.filas[n + 1][1], lectura_excel::texto_celda_numerica((n - 1) * n / 2.0));
  EXPECT_EQ(h.filas[n + 2][0], "fin");
}

// Nombres creados en `carpeta` mientras corre `accion` (los temporales que se
// borran enseguida también cuentan).
std::set<string> creados_durante(const fs::path& carpeta, const std::function<void()>& accion) {
  const int fd = inotify_init1(IN_NONBLOCK);
  if (fd < 0 || inotify_add_watch(fd, carpeta.c_str(), IN_CREATE) < 0) throw std::runtime_error("inotify");
  accion();
  std::set<string> nombres;
  alignas(inotify_event) char bufer[1 << 16];
  for (ssize_t n; (n = read(fd, bufer, sizeof bufer)) > 0;)
    for (char* p = bufer; p < bufer + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      if (e->len > 0) nombres.insert(e->name);
      p += sizeof(inotify_event) + e->len;
    }
  close(fd);
  return nombres;
}

TEST_F(EscritorXlsx, LosTemporalesDeLaBibliotecaVanJuntoAlLibroYNoQuedan) {
  const fs::path ruta = carpeta_ / "libro.xlsx";
  const std::set<string> creados = creados_durante(carpeta_, [&] { escribir_xlsx(hoja_con_bloque(100), ruta); });
  // El temporal nuestro (".libro.xlsx.tmp-…") y, además, los de libxlsxwriter.
  std::size_t de_la_biblioteca = 0;
  for (const string& n : creados)
    if (n != "libro.xlsx" && n.rfind(".libro.xlsx.tmp-", 0) != 0) ++de_la_biblioteca;
  EXPECT_GT(de_la_biblioteca, 0u) << "libxlsxwriter no creó sus temporales en la carpeta del libro";
  std::set<string> quedan;
  for (const auto& e : fs::directory_iterator(carpeta_)) quedan.insert(e.path().filename().string());
  EXPECT_EQ(quedan, std::set<string>{"libro.xlsx"});
}

}  // namespace
}  // namespace kestrova::reportes
