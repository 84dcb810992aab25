/*
 * Lays out small documents through maquetar_y_guardar and checks the result, mostly by reading the
 * saved PDF back with leer_pdf. The fixture supplies two page templates whose hooks record page
 * numbers in its vectors, so a test can compare the pages announced during layout with those in
 * the file. Failure tests instead check the returned result and that no output is left behind.
 */
#include "pdf/maquetacion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lector_pdf.h"

namespace kestrova::pdf {
namespace {

namespace fs = std::filesystem;
using prueba::CarpetaPdf;
using prueba::leer_pdf;
using std::string;

class Maquetacion : public CarpetaPdf {
 protected:
  fs::path pdf() const { return raiz_ / "doc.pdf"; }
  // Dos plantillas pequeñas que anotan el número de cada página que empiezan.
  std::vector<Plantilla> plantillas() {
    // The hooks capture this and write to the fixture's vectors, so they must not outlive the
    // test. Nothing clears the vectors between calls.
    return {{"A", 300, 200, 10, 10, 10, 10, 6, [this](PaginaEnCurso& p) { paginas_a.push_back(p.numero); }},
            {"B", 200, 300, 10, 10, 10, 10, 6, [this](PaginaEnCurso& p) { paginas_b.push_back(p.numero); }}};
  }
  std::vector<int> paginas_a, paginas_b;
};

Tabla tabla_simple(int filas) {
  Tabla t;
  t.anchos = {50, 50};
  t.estilos = {{Fuente::negrita, 8, 12, Alineacion::centro, false, 1, 1, 3, 3, color_hex(0xD3D3D3)},
               {Fuente::normal, 8, 12, Alineacion::centro, false, 1, 1, 3, 3, std::nullopt}};
  t.filas_encabezado = 1;
  t.filas.push_back({{"CAB1", 0}, {"CAB2", 0}});
  // Style 1 is the body style. Each body row holds exactly one "x", which lets a test count rows.
  for (int i = 0; i < filas; ++i) t.filas.push_back({{std::string("f").append(std::to_string(i)), 1}, {"x", 1}});
  return t;
}

TEST_F(Maquetacion, LosGanchosCorrenAlEmpezarCadaPaginaDeSuPlantilla) {
  // Marco de A: 300 × 200 menos márgenes y relleno = 156 de alto: 13 renglones de 12.
  string largo;
  for (int i = 0; i < 120; ++i) largo += "palabra" + std::to_string(i) + " ";
  std::vector<Elemento> flujo;
  flujo.emplace_back(Parrafo{{Fuente::normal, 10, 12, Alineacion::izquierda, 0, 0, 0}, {{largo}}});
  // Template indexes start at 0, so 1 selects B, the one 200 wide.
  flujo.emplace_back(SaltoPlantilla{1});
  flujo.emplace_back(Parrafo{{Fuente::normal, 10, 12, Alineacion::izquierda, 0, 0, 0}, {{"fin"}}});
  ASSERT_TRUE(maquetar_y_guardar(plantillas(), flujo, pdf()).ok);
  const auto leido = leer_pdf(pdf());
  ASSERT_EQ(leido.paginas.size(), paginas_a.size() + paginas_b.size());
  EXPECT_GE(paginas_a.size(), 2u);  // el párrafo siguió en otra página
  EXPECT_EQ(paginas_a.front(), 1);
  // Numbering continues across templates: if A fills pages 1 and 2, B must record just {3}.
  EXPECT_EQ(paginas_b, std::vector<int>{static_cast<int>(paginas_a.size()) + 1});
  EXPECT_EQ(leido.paginas.back().ancho, 200);
  EXPECT_TRUE(leido.paginas.back().contiene("fin"));
  int palabras = 0;
  for (const auto& p : leido.paginas) {
    for (const auto& c : p.cajas) {
      // Adds 1 when the box text starts with "palabra"; a total of 120 shows that no word was lost
      // or repeated at a page break.
      palabras += c.texto.rfind("palabra", 0) == 0;
      EXPECT_LE(c.derecha(), p.ancho - 16 + 0.05) << c.texto;  // nada pasa del marco
    }
  }
  EXPECT_EQ(palabras, 120);
}

TEST_F(Maquetacion, LaTablaRepiteSuEncabezadoYNoParteFilas) {
  std::vector<Elemento> flujo;
  flujo.emplace_back(tabla_simple(30));
  ASSERT_TRUE(maquetar_y_guardar(plantillas(), flujo, pdf()).ok);
  const auto leido = leer_pdf(pdf());
  // Thirty rows with 12 of leading need at least 360, more than two frames hold.
  ASSERT_GE(leido.paginas.size(), 3u);
  int filas = 0;
  for (const auto& p : leido.paginas) {
    EXPECT_EQ(p.contar("CAB1"), 1);
    const auto* cab = p.buscar("CAB1");
    ASSERT_NE(cab, nullptr);
    // The table starts at (300 - 100) / 2 = 100, and half of the 50-wide first column adds 25.
    EXPECT_NEAR(cab->centro_x(), 100 + 25, 0.05);  // tabla de 100 centrada en 300
    for (const auto& c : p.cajas) filas += c.texto == "x";
  }
  EXPECT_EQ(filas, 30);
}

TEST_F(Maquetacion, UnEncabezadoMasAltoQueLaPaginaFalla) {
  Tabla t = tabla_simple(1);
  t.filas[0][0].texto = string(20, '\n');  // 21 renglones de 12: más que el marco de 156
  std::vector<Elemento> flujo;
  flujo.emplace_back(std::move(t));
  const auto r = maquetar_y_guardar(plantillas(), flujo, pdf());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.mensaje.find("encabezado"), string::npos) << r.mensaje;
  EXPECT_FALSE(fs::exists(pdf()));
}

TEST_F(Maquetacion, UnaTablaMalFormadaFallaSinEscribirNada) {
  std::vector<Tabla> malas(5, tabla_simple(2));
  malas[0].filas[1].pop_back();  // fila corta
  // Spans read column, row, column, row, with inclusive ends; column 2 is outside columns 0 and 1.
  malas[1].abarques = {{0, 0, 2, 0}};  // fuera de la tabla
  // Both spans cover column 1 of row 1.
  malas[2].abarques = {{0, 1, 1, 1}, {1, 1, 1, 2}};  // solapados
  malas[3].abarques = {{0, 0, 0, 1}};  // cruza el fin del encabezado
  malas[4].filas[2][1].estilo = 9;  // estilo inexistente
  for (std::size_t i = 0; i < malas.size(); ++i) {
    std::vector<Elemento> flujo;
    flujo.emplace_back(malas[i]);
    const auto r = maquetar_y_guardar(plantillas(), flujo, pdf());
    EXPECT_FALSE(r.ok) << i;
    EXPECT_FALSE(r.mensaje.empty()) << i;
  }
  // Checked after all five attempts, so a file left by any of them fails here.
  EXPECT_EQ(archivos_en_carpeta(), 0u);
}

}  // namespace
}  // namespace kestrova::pdf
