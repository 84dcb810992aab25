// Conciliación desde la ventana de revisión: el botón de verdad, con la lista elegida por
// la costura de diálogos; la revisión deja sin marcar lo que la SAT anuló y la ventana del
// resultado muestra la tabla, sus cuentas y su filtro, y exporta el libro.

#include "ui/ventana_conciliacion.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <nlohmann/json.hpp>

#include "comun/campos.h"
#include "documentos_prueba.h"
#include "entorno_qt.h"
#include "ui/dialogos_grabados.h"
#include "ui/modelo_documentos.h"
#include "ui/ventana_documentos.h"

namespace kestrova::ui {
namespace {

namespace campo = comun::campo;
using revision::prueba::documento;

// The receiver's NIT carries a hyphen here (1234567-K) while the list writes 1234567K, so a match
// between the two depends on the hyphen being ignored. The number is the first character of the
// authorization: "C" gives number C.
comun::Registro factura(const std::string& autorizacion, const std::string& fecha, double total,
                        const std::string& nombre) {
  return documento({{campo::FECHA_EMISION, fecha},
                    {campo::NUMERO_CERTIFICACION, autorizacion},
                    {campo::TIPO_FACTURA, std::string("FACT")},
                    {campo::SERIE, std::string("A")},
                    {campo::NUMERO, autorizacion.substr(0, 1)},
                    {campo::NIT_EMISOR, std::string("4455667")},
                    {campo::NOMBRE_EMISOR, nombre},
                    {campo::NIT_RECEPTOR, std::string("1234567-K")},
                    {campo::MONEDA, std::string("GTQ")},
                    {campo::ESTADO, std::string("Vigente")},
                    {campo::TOTAL, total},
                    {campo::IVA, 0.0}});
}

// Each case starts from the same list on disk and the same open review window. Clicking the button
// takes the next path queued in dialogos_, so a path has to be pushed before the click; what comes
// out is read from the result window, from v_->estado and from avisado_.
class VentanaConciliar : public ::testing::Test {
 protected:
  void SetUp() override {
    prueba::aplicacion();
    // The list sits in its own subfolder so that the remembered folder can be told apart from the
    // root.
    lista_ = entorno_.raiz() / "listas" / "Consulta DTE.csv";
    std::filesystem::create_directories(lista_.parent_path());
    // Tres del cliente (una anulada, una con otro total, una sin XML) y una de otro.
    std::ofstream(lista_, std::ios::binary)
        << "Número de Autorización;Fecha de emisión;NIT del emisor;ID del receptor;Gran Total (Moneda Original);"
           "Estado;Fecha de anulación\n"
           "B;10/01/2025;4455667;1234567K;200.00;Anulado;12/01/2025\n"
           "C;15/01/2025;4455667;1234567K;350.00;Vigente;\n"
           "D;02/01/2025;4455667;1234567K;99.00;Vigente;\n"
           "E;03/01/2025;4455667;7777;10.00;Vigente;\n";
    // The order C, B, A is not the date order, so a table sorted by date can't come out right by
    // accident. It also fixes the positions in estado: B is datos[1].
    v_ = abrir_ventana_documentos_exportacion(
        {factura("C", "2025-01-15T10:00:00-06:00", 300.0, "HOTEL"),
         factura("B", "2025-01-10T10:00:00-06:00", 200.0, "ENERGIA"),
         factura("A", "2025-01-20T10:00:00-06:00", 50.0, "TIENDA")},
        {}, {}, {}, "COMPRAS", dialogos_.costura(), nullptr);
    ASSERT_NE(v_, nullptr);
    // Keeps the counts that the signal carries as text. If the signal is not emitted, avisado_
    // stays empty, and the case with a bad list relies on that.
    QObject::connect(v_, &VentanaDocumentos::conciliada,
                     [this](const comun::Conciliacion& c) { avisado_ = comun::texto_cuentas(c); });
  }
  // The QPointer turns null if the window has already gone, and deleting null does nothing.
  void TearDown() override { delete v_.data(); }

  // Finds the button by its visible text among all descendants of the window; null if no button
  // has that text.
  QPushButton* boton() const {
    for (QPushButton* b : v_->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8(TEXTO_BOTON_CONCILIAR)) return b;
    return nullptr;
  }
  // Gives null while no result window hangs from the review window. With two of them it would
  // return just one, so a case that reconciles again deletes the previous result first.
  VentanaConciliacion* resultado() const { return v_->findChild<VentanaConciliacion*>(); }
  // Reads one column from top to bottom. The filter hides rows instead of removing them, so
  // solo_visibles is needed to see its effect. A result window must be open.
  std::vector<std::string> columna(int c, bool solo_visibles = false) const {
    std::vector<std::string> textos;
    QTableWidget* t = resultado()->tabla();
    for (int f = 0; f < t->rowCount(); ++f)
      if (!solo_visibles || !t->isRowHidden(f)) textos.push_back(t->item(f, c)->text().toStdString());
    return textos;
  }

  prueba::EntornoAppdata entorno_;
  DialogosGrabados dialogos_;
  std::filesystem::path lista_;
  QPointer<VentanaDocumentos> v_;
  std::string avisado_;
};

TEST_F(VentanaConciliar, ElBotonConciliaAnulaYMuestraLaTablaPorFecha) {
  ASSERT_NE(boton(), nullptr);
  dialogos_.archivos.push_back(lista_);
  QTest::mouseClick(boton(), Qt::LeftButton);
  ASSERT_NE(resultado(), nullptr);
  EXPECT_EQ(dialogos_.titulos_pedidos.back(), TITULO_DIALOGO_LISTA_SAT);
  // Por fecha de emisión: D (02/01), B (10/01), C (15/01), A (20/01).
  EXPECT_EQ(columna(1), (std::vector<std::string>{"02/01/2025", "10/01/2025", "15/01/2025", "20/01/2025"}));
  // In date order: D has no invoice, B is annulled, C differs in its total, and A is missing from
  // the list.
  EXPECT_EQ(columna(0), (std::vector<std::string>{"Falta el XML", "Anulado en la SAT", "Diferencias",
                                                  "No está en la lista"}));
  // Row 2 is invoice C. Its difference is 350.00 - 300.00 = 50.00.
  EXPECT_EQ(columna(5)[2], "HOTEL");
  EXPECT_EQ(columna(6)[2], "300.00");
  EXPECT_EQ(columna(7)[2], "350.00");
  EXPECT_EQ(columna(8)[2], "50.00");
  EXPECT_EQ(columna(6)[0], "");  // sin XML no hay total del XML
  EXPECT_EQ(columna(9)[2], "Gran Total: XML 300.00, SAT 350.00");
  EXPECT_EQ(columna(9)[1], "la SAT lo anuló el 12/01/2025");
  const std::string cabeza = resultado()->encabezado()->text().toStdString();
  EXPECT_NE(cabeza.find("Falta el XML: 1, No está en la lista: 1, Anulado en la SAT: 1, Diferencias: 1"),
            std::string::npos)
      << cabeza;
  // Row E is counted apart, so it does not raise "Falta el XML" to 2.
  EXPECT_NE(cabeza.find("1 fila de la lista es de otro contribuyente"), std::string::npos) << cabeza;
  // The text has to match whole, so a state with no documents, such as "Conciliado" here, is not
  // mentioned.
  EXPECT_EQ(avisado_, "Falta el XML: 1, No está en la lista: 1, Anulado en la SAT: 1, Diferencias: 1");

  // En la revisión, la factura que la SAT anuló queda anulada y sin marcar; las demás, igual.
  const auto& e = *v_->estado;
  ASSERT_EQ(e.datos.size(), 3u);
  EXPECT_EQ(e.datos[1].texto(campo::ESTADO), "anulada");
  EXPECT_EQ(e.seleccionados, (std::vector<char>{1, 0, 1}));
  EXPECT_NE(v_->modelo->data(v_->modelo->index(1, static_cast<int>(revision::Columna::nombre)), Qt::DisplayRole)
                .toString()
                .toStdString()
                .find("(ANULADA)"),
            std::string::npos);
  // La carpeta de la lista queda recordada para la vez siguiente.
  std::ifstream cfg(entorno_.raiz() / "Kestrova" / "config.json");
  // If the configuration had not been written, parse would throw on the empty input and the case
  // would fail as well.
  EXPECT_EQ(nlohmann::json::parse(cfg)["ultima_carpeta_lista_sat"], lista_.parent_path().string());
}

TEST_F(VentanaConciliar, ElFiltroMuestraUnEstadoYExportarEscribeElLibro) {
  dialogos_.archivos.push_back(lista_);
  QTest::mouseClick(boton(), Qt::LeftButton);
  ASSERT_NE(resultado(), nullptr);
  QComboBox* filtro = resultado()->filtro();
  ASSERT_EQ(filtro->count(), 7);
  EXPECT_EQ(filtro->itemText(5).toStdString(), "Diferencias (1)");
  // Entry 5 leaves the row of C alone; entry 0 brings the four rows back.
  filtro->setCurrentIndex(5);
  EXPECT_EQ(columna(0, true), std::vector<std::string>{"Diferencias"});
  filtro->setCurrentIndex(0);
  EXPECT_EQ(columna(0, true).size(), 4u);

  const auto destino = entorno_.raiz() / "conciliacion.xlsx";
  dialogos_.rutas_guardar.push_back(destino);
  QTest::mouseClick(resultado()->exportar(), Qt::LeftButton);
  EXPECT_TRUE(std::filesystem::exists(destino));
  // The list of boxes must have something in it before back() may be called.
  ASSERT_FALSE(dialogos_.cuadros.empty());
  EXPECT_EQ(dialogos_.cuadros.back().tipo, "informacion");
}

TEST_F(VentanaConciliar, ConciliarOtraVezDaLoMismoYOtraListaDeshaceLaAnulacion) {
  dialogos_.archivos.push_back(lista_);
  QTest::mouseClick(boton(), Qt::LeftButton);
  ASSERT_NE(resultado(), nullptr);
  const auto primera = columna(0);
  // Without this, resultado() could find the old window and the comparison would prove nothing.
  delete resultado();
  dialogos_.archivos.push_back(lista_);
  QTest::mouseClick(boton(), Qt::LeftButton);
  ASSERT_NE(resultado(), nullptr);
  // By now the review already holds B as "anulada", and that must not change the outcome of the
  // second pass.
  EXPECT_EQ(columna(0), primera);  // la anulada sigue siendo "Anulado en la SAT"
  delete resultado();
  // Una lista corregida que ya no la anula: vuelve a estar vigente.
  std::ofstream(lista_, std::ios::binary)
      << "Número de Autorización;Fecha de emisión;NIT del emisor;ID del receptor;Gran Total (Moneda Original)\n"
         "B;10/01/2025;4455667;1234567K;200.00\n";
  dialogos_.archivos.push_back(lista_);
  QTest::mouseClick(boton(), Qt::LeftButton);
  ASSERT_NE(resultado(), nullptr);
  // The state returns with the spelling the invoice had at the start, "Vigente", not just with
  // some other value than "anulada".
  EXPECT_EQ(v_->estado->datos[1].texto(campo::ESTADO), "Vigente");
  // B is dated 10/01, before C (15/01) and A (20/01), so it takes row 0.
  EXPECT_EQ(columna(0)[0], "Conciliado");
}

TEST_F(VentanaConciliar, UnaListaQueNoSirveDaUnErrorYNoCambiaNada) {
  std::ofstream(lista_, std::ios::binary) << "Cliente;Monto\nX;1\n";
  dialogos_.archivos.push_back(lista_);
  QTest::mouseClick(boton(), Qt::LeftButton);
  EXPECT_EQ(resultado(), nullptr);
  ASSERT_EQ(dialogos_.cuadros.size(), 1u);
  EXPECT_EQ(dialogos_.cuadros[0].tipo, "error");
  EXPECT_NE(dialogos_.cuadros[0].texto.find("no parece una lista de DTE"), std::string::npos);
  // The three marks set when the window opened are still there.
  EXPECT_EQ(v_->estado->seleccionados, (std::vector<char>{1, 1, 1}));
  EXPECT_EQ(avisado_, "");
}

TEST_F(VentanaConciliar, CancelarElDialogoNoHaceNada) {
  QTest::mouseClick(boton(), Qt::LeftButton);  // sin archivo preparado: cancelado
  EXPECT_EQ(resultado(), nullptr);
  EXPECT_TRUE(dialogos_.cuadros.empty());
}

}  // namespace
}  // namespace kestrova::ui
