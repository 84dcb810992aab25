// kestrova-lote libro sin --folio: los folios siguen de un mes a otro, el mes
// reexportado reutiliza el suyo, y un hueco o un traslape se rechazan salvo que se
// pida el folio. El ejecutable real sobre la carpeta de ejemplos, con el PDF
// leído de vuelta por poppler.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "clientes/configuracion.h"
#include "clientes/registro_clientes.h"
#include "correr_lote.h"
#include "pdf/lector_pdf.h"

namespace kestrova::lote {
namespace {

namespace fs = std::filesystem;

const std::string COMPRAS = std::string(KESTROVA_DIR_FUENTES) + "/ejemplos/compras";

class FoliosLote : public pdf::prueba::CarpetaPdf {
 protected:
  void SetUp() override {
    CarpetaPdf::SetUp();
    ASSERT_TRUE(clientes::save_clientes_form(
        {{"Importadora Ejemplo, S.A.", "Ejemplo", "1234567K", "", "Régimen General"}}, {}));
  }
  // El libro de compras del mes; la carpeta de ejemplo es de enero y sirve para
  // cualquier mes con --permitir-otros-meses.
  prueba::CorridaLote libro(const std::string& mes, const std::string& formato, std::vector<std::string> mas = {}) {
    std::vector<std::string> args = {"libro", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--nit", "1234567-k",
                                     "--mes", mes, "--anio", "2025", "--formato", formato, "--permitir-otros-meses",
                                     "--salida", (raiz_ / (mes + "." + formato)).string()};
    args.insert(args.end(), mas.begin(), mas.end());
    return prueba::correr_lote(args, raiz_);
  }
  std::string primer_folio(const std::string& mes) {
    const auto leido = pdf::prueba::leer_pdf(raiz_ / (mes + ".pdf"));
    for (const auto& p : leido.paginas) {
      const auto i = p.texto.find("FOLIO: ");
      if (i != std::string::npos) return p.texto.substr(i + 7, p.texto.find_first_not_of("0123456789", i + 7) - i - 7);
    }
    return "";
  }
  void registro(const std::string& texto) {
    std::ofstream(clientes::get_app_dir() / "folios_libros.json", std::ios::binary) << texto;
  }
};

// Las páginas con folio (las horizontales) del primer libro dicen dónde empieza
// el siguiente.
TEST_F(FoliosLote, TresMesesSiguenYElReexportadoReutilizaElSuyo) {
  auto r = libro("Enero", "pdf");
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(primer_folio("Enero"), "1");
  const auto enero = pdf::prueba::leer_pdf(raiz_ / "Enero.pdf").paginas;
  const auto paginas = std::count_if(enero.begin(), enero.end(), [](const auto& p) { return p.horizontal; });
  ASSERT_GE(paginas, 1);

  r = libro("Febrero", "pdf");
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(primer_folio("Febrero"), std::to_string(1 + paginas));
  EXPECT_NE(r.error.find("El libro empieza en el folio " + std::to_string(1 + paginas) + ", tras el último de 2025-01."),
            std::string::npos)
      << r.error;

  r = libro("Marzo", "xlsx");
  ASSERT_EQ(r.codigo, 0) << r.error;
  r = libro("Marzo", "pdf");  // el mismo mes en PDF: reutiliza el folio del Excel
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(primer_folio("Marzo"), std::to_string(1 + 2 * paginas));
  EXPECT_NE(r.error.find("se reutiliza su folio inicial " + std::to_string(1 + 2 * paginas)), std::string::npos)
      << r.error;

  r = libro("Enero", "pdf");
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(primer_folio("Enero"), "1");
  EXPECT_NE(r.error.find("El libro de 2025-01 ya se exportó: se reutiliza su folio inicial 1."), std::string::npos)
      << r.error;
}

TEST_F(FoliosLote, UnTraslapeSeRechazaSalvoConFolio) {
  // Marzo ya empezó en el folio 2: febrero, tras el 1 de enero, chocaría con él.
  registro(R"({"1234567K": {"compras": {"2025-01": [1, 1], "2025-03": [2, 9]}}})");
  auto r = libro("Febrero", "pdf");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.error.find("El folio 2 ya lo usó el libro de 2025-03 (folios 2 a 9). No se generó el libro (use --folio"),
            std::string::npos)
      << r.error;
  EXPECT_FALSE(fs::exists(raiz_ / "Febrero.pdf"));

  r = libro("Febrero", "pdf", {"--folio", "100"});
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(primer_folio("Febrero"), "100");
  EXPECT_NE(r.error.find("Aviso: Quedan folios sin usar"), std::string::npos) << r.error;
}

TEST_F(FoliosLote, UnHuecoConElMesSiguienteSeRechaza) {
  // Febrero empezaría en el 2 y terminaría mucho antes del 50 de marzo.
  registro(R"({"1234567K": {"compras": {"2025-01": [1, 1], "2025-03": [50, 60]}}})");
  const auto r = libro("Febrero", "pdf");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.error.find("El libro se escribió, pero sus folios no se anotaron: Quedan folios sin usar entre este "
                         "libro"),
            std::string::npos)
      << r.error;
  // Lo anotado no cambió: otra vez febrero propone lo mismo.
  const auto otra = libro("Febrero", "pdf");
  EXPECT_NE(otra.error.find("El libro empieza en el folio 2"), std::string::npos) << otra.error;
}

TEST_F(FoliosLote, UnRegistroDanadoEmpiezaEnUno) {
  registro("{ esto no es json");
  const auto r = libro("Abril", "pdf");
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(primer_folio("Abril"), "1");
}

}  // namespace
}  // namespace kestrova::lote
