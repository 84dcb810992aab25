// kestrova-lote libro --formato pdf de punta a punta: el ejecutable real sobre la
// carpeta de ejemplos, con el PDF leído de vuelta por poppler.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientes/registro_clientes.h"
#include "correr_lote.h"
#include "pdf/lector_pdf.h"

namespace kestrova::lote {
namespace {

namespace fs = std::filesystem;

// Runs the real libro order with --formato pdf and checks the PDF by reading it back page by page.
// The fixture registers a client first, because the name and regime expected on the page are not
// on the command line and come from that registry. libro() then builds the arguments and hands
// them to correr_lote, which runs in the test's own folder, raiz_. The exit code is asserted
// before a PDF is opened.
const std::string COMPRAS = std::string(KESTROVA_DIR_FUENTES) + "/ejemplos/compras";
const std::string VENTAS = std::string(KESTROVA_DIR_FUENTES) + "/ejemplos/ventas";

class LibroPdfLote : public pdf::prueba::CarpetaPdf {
 protected:
  void SetUp() override {
    CarpetaPdf::SetUp();
    // A fatal failure in SetUp keeps gtest from running the test body, so no book is generated
    // without its client.
    ASSERT_TRUE(clientes::save_clientes_form(
        {{"Importadora Ejemplo, S.A.", "Ejemplo", "1234567K", "", "Régimen General"}}, {}));
  }
  // The NIT goes in as 1234567-k although the client is stored as 1234567K, so each run also needs
  // the hyphen and case to be normalised before the lookup.
  prueba::CorridaLote libro(const std::string& carpeta, const std::string& operacion, const std::string& folio,
                            const fs::path& salida) {
    return prueba::correr_lote(
        {"libro", "--carpeta", carpeta, "--operacion", operacion, "--nit", "1234567-k", "--mes", "Enero", "--anio",
         "2025", "--folio", folio, "--formato", "pdf", "--salida", salida.string()},
        raiz_);
  }
};

TEST_F(LibroPdfLote, EscribeElLibroDeComprasConSusFoliosYElResumen) {
  const fs::path salida = raiz_ / "compras.pdf";
  const auto r = libro(COMPRAS, "COMPRAS", "41", salida);
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.salida, "");
  const auto leido = pdf::prueba::leer_pdf(salida);
  // Fatal because pages 0 and 1 are indexed below: the landscape book, then the portrait summary,
  // which carries no folio.
  ASSERT_EQ(leido.paginas.size(), 2u);
  const auto& p = leido.paginas[0];
  EXPECT_TRUE(p.horizontal);
  EXPECT_TRUE(p.contiene("FOLIO: 41"));
  EXPECT_TRUE(p.contiene("LIBRO DE COMPRAS Y SERVICIOS"));
  EXPECT_TRUE(p.contiene("Nombre o Razón Social: Importadora Ejemplo, S.A."));
  EXPECT_TRUE(p.contiene("NIT: 1234567K"));
  EXPECT_TRUE(p.contiene("Régimen General"));
  EXPECT_TRUE(p.contiene("Mes: Enero"));
  EXPECT_FALSE(leido.paginas[1].horizontal);
  EXPECT_FALSE(leido.paginas[1].contiene("FOLIO"));
  EXPECT_TRUE(leido.paginas[1].contiene("RESUMEN"));
}

TEST_F(LibroPdfLote, EscribeElLibroDeVentas) {
  const fs::path salida = raiz_ / "ventas.pdf";
  const auto r = libro(VENTAS, "ventas", "0", salida);
  ASSERT_EQ(r.codigo, 0) << r.error;
  const auto leido = pdf::prueba::leer_pdf(salida);
  ASSERT_EQ(leido.paginas.size(), 2u);
  EXPECT_TRUE(leido.paginas[0].contiene("LIBRO DE VENTAS Y SERVICIOS"));
  EXPECT_TRUE(leido.paginas[0].contiene("FOLIO: 0"));
  EXPECT_TRUE(leido.paginas[0].contiene("EXPORTACION"));
}

TEST_F(LibroPdfLote, UnDestinoQueNoSePuedeEscribirSaleConCodigoUno) {
  // The parent folder no-existe is not created, so writing fails after the arguments have been
  // accepted.
  const auto r = libro(COMPRAS, "COMPRAS", "1", raiz_ / "no-existe" / "libro.pdf");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.error.find("PDF"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace kestrova::lote
