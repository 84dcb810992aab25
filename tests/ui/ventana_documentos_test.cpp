// Ventana de revisión: filas, marcas, encabezado, totales, orden y vista previa,
// manejadas como lo haría el usuario (clics reales sobre la lista offscreen).

#include <gtest/gtest.h>

#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "comun/campos.h"
#include "documentos_prueba.h"
#include "entorno_qt.h"
#include "pantalla_prueba.h"
#include "ui/apariencia.h"
#include "ui/dialogos_grabados.h"
#include "ui/modelo_documentos.h"
#include "ui/tiempo_manual.h"
#include "ui/ventana_documentos.h"

namespace kestrova::ui {
namespace {

namespace campo = comun::campo;
using revision::prueba::documento;
using revision::prueba::item;

// Cases call abrir with their own documents, act through clicks and keys, and then read the model,
// the preview and the totals. Dialogs are answered by dialogos and timers run when tiempo is
// advanced, so nothing waits for real time or for a person. Rows are given by their current
// position on screen, which changes after sorting.
class VentanaRevision : public ::testing::Test {
 protected:
  void SetUp() override { prueba::aplicacion(); }
  // Some cases destroy the window themselves; the QPointer is then null and the delete does
  // nothing.
  void TearDown() override {
    delete v.data();
  }

  void abrir(std::vector<comun::Registro> datos, std::vector<comun::Registro> filas = {},
             std::string operacion = "COMPRAS") {
    // Everything the window asks of the outside goes through the two seams: dialogs are recorded
    // in dialogos and delayed work is queued in tiempo.
    v = abrir_ventana_documentos_exportacion(std::move(datos), std::move(filas), {}, {}, std::move(operacion),
                                             dialogos.costura(), nullptr, std::nullopt, {}, tiempo.costura());
    ASSERT_NE(v, nullptr);
    (void)QTest::qWaitForWindowExposed(v);
  }

  // Asks the model for the text the list shows, so formatting and sign are included: a credit note
  // of 100 reads "-100.00".
  QString celda(int fila, revision::Columna c) const {
    return v->modelo->data(v->modelo->index(fila, static_cast<int>(c)), Qt::DisplayRole).toString();
  }
  QString encabezado_marcas() const { return v->modelo->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(); }
  // Follows the current order of the model, so reading the numbers after a click on a heading
  // gives the sorted order.
  std::vector<std::string> columna(revision::Columna c) const {
    std::vector<std::string> textos;
    for (int f = 0; f < v->modelo->rowCount(); ++f) textos.push_back(celda(f, c).toStdString());
    return textos;
  }
  // The second column of the preview holds the description of each line.
  std::vector<std::string> conceptos_vista() const {
    std::vector<std::string> c;
    for (int i = 0; i < v->vista_previa->topLevelItemCount(); ++i)
      c.push_back(v->vista_previa->topLevelItem(i)->text(1).toStdString());
    return c;
  }
  // Clicks in the middle of the heading, away from the edges where a drag would resize the column.
  // A section that starts at 100 and is 60 wide is clicked at 130. The event goes to the viewport
  // because that is the widget that receives the mouse and the one the position refers to.
  void clic_encabezado(revision::Columna c) {
    QHeaderView* h = v->lista->header();
    int x = h->sectionViewportPosition(static_cast<int>(c)) + h->sectionSize(static_cast<int>(c)) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
  }
  // visualRect answers in coordinates of the viewport, so the click has to be sent there and not
  // to the list itself.
  void clic_celda(int fila, revision::Columna c) {
    QRect r = v->lista->visualRect(v->modelo->index(fila, static_cast<int>(c)));
    QTest::mouseClick(v->lista->viewport(), Qt::LeftButton, {}, r.center());
  }

  DialogosGrabados dialogos;
  // Stands still until avanzar is called; a preview refresh left pending by a click does not
  // happen before that.
  TiempoManual tiempo;
  // Becomes null by itself when the window is destroyed, which the closing case checks.
  QPointer<VentanaDocumentos> v;
  prueba::EntornoAppdata entorno;
};

TEST_F(VentanaRevision, SinDocumentosNoAbreYAvisa) {
  auto* w = abrir_ventana_documentos_exportacion({}, {}, {}, {}, "COMPRAS", dialogos.costura(), nullptr);
  EXPECT_EQ(w, nullptr);
  // Comparing the whole list also proves that a single box was shown.
  EXPECT_EQ(dialogos.cuadros,
            (std::vector<CuadroGrabado>{{"advertencia", "Atención", "No hay facturas para mostrar."}}));
}

// La ventana es dueña de lo suyo: al cerrarla se destruyen ella, su modelo y sus
// controles, y un temporizador suyo pendiente ya no corre. Cerrar la ventana de que
// cuelga también la cierra.
TEST_F(VentanaRevision, CerrarLaDestruyeConTodoLoSuyo) {
  // The two turns differ just in who ends the window: its own close, or the destruction of its
  // parent.
  for (bool por_el_padre : {false, true}) {
    auto padre = std::make_unique<QWidget>();
    v = abrir_ventana_documentos_exportacion({documento({{campo::NUMERO_CERTIFICACION, "A"}})}, {}, {}, {}, "COMPRAS",
                                             dialogos.costura(), padre.get(), std::nullopt, {}, tiempo.costura());
    ASSERT_NE(v, nullptr);
    // Guarded pointers to the model, the list and one export control, the pieces that must go
    // along with the window.
    QPointer<QObject> modelo(v->modelo), lista(v->lista), folio(v->exportacion.folio);
    clic_celda(0, revision::Columna::fecha);  // deja pendiente el temporizador de la vista previa
    // Without a pending timer the last step of the loop would check nothing.
    ASSERT_GT(tiempo.pendientes(), 0u);
    if (por_el_padre) padre.reset();
    else v->close();
    // A deferred deletion waits for the event loop, which is not running here, so it is delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(v.isNull() && modelo.isNull() && lista.isNull() && folio.isNull()) << por_el_padre;
    tiempo.avanzar(std::chrono::milliseconds(50));  // sin ventana, no corre nada
  }
}

TEST_F(VentanaRevision, UnDocumentoSeleccionadoConSusItemsYTotales) {
  // The second item carries another certification number, B, and must stay out of the preview of
  // A.
  abrir({documento({{campo::FECHA_EMISION, "2025-01-15T10:30:00-06:00"},
                    {campo::NUMERO_CERTIFICACION, "A"},
                    {campo::NOMBRE_EMISOR, "FERRETERIA"},
                    {campo::NOMBRE_RECEPTOR, "CLIENTE"},
                    {campo::TIPO_FACTURA, "FACT"},
                    {campo::NUMERO, "850478422"},
                    {campo::MONEDA, "GTQ"},
                    {campo::TOTAL, 1234.5},
                    {campo::IVA, 132.27}})},
        {item({{campo::NUMERO_CERTIFICACION, "A"},
               {campo::TIPO_FACTURA, "FACT"},
               {campo::NUMERO, "850478422"},
               {campo::DESCRIPCION, "Cemento"},
               {campo::CANTIDAD_PREVIEW, "2"}}),
         item({{campo::NUMERO_CERTIFICACION, "B"}, {campo::DESCRIPCION, "Ajeno"}})});
  EXPECT_EQ(v->windowTitle(), QStringLiteral("Lista de Documentos para Exportación"));
  EXPECT_EQ(v->modelo->rowCount(), 1);
  // A document that is not annulled starts marked, so the heading shows the full box too.
  EXPECT_EQ(columna(revision::Columna::marcar), std::vector<std::string>{"☑"});
  EXPECT_EQ(columna(revision::Columna::fecha), std::vector<std::string>{"15/01/25"});
  EXPECT_EQ(columna(revision::Columna::nombre), std::vector<std::string>{"FERRETERIA"});
  EXPECT_EQ(columna(revision::Columna::numero), std::vector<std::string>{"850478422"});
  EXPECT_EQ(columna(revision::Columna::total), std::vector<std::string>{"1,234.50"});
  EXPECT_EQ(encabezado_marcas(), QStringLiteral("Marcar Todo ☑"));
  EXPECT_EQ(v->modelo->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Tipo de Factura"));
  // The first row is selected on opening, with no click, and its items are in the preview without
  // advancing the clock.
  EXPECT_TRUE(v->lista->selectionModel()->isRowSelected(0, {}));
  EXPECT_EQ(conceptos_vista(), std::vector<std::string>{"Cemento"});
  EXPECT_EQ(v->vista_previa->topLevelItem(0)->text(0), QStringLiteral("2"));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("1"));
  EXPECT_EQ(v->suma_total->text(), QStringLiteral("1,234.50"));
  EXPECT_EQ(v->suma_iva->text(), QStringLiteral("132.27"));
}

TEST_F(VentanaRevision, NotaDeCreditoNegativaEnListaYSumasPeroNoEnVistaPrevia) {
  abrir({documento({{campo::NUMERO_CERTIFICACION, "N"},
                    {campo::TIPO_FACTURA, "NCRE"},
                    {campo::TOTAL, 100.0},
                    {campo::IVA, 10.71}}),
         documento({{campo::NUMERO_CERTIFICACION, "F"},
                    {campo::TIPO_FACTURA, "FACT"},
                    {campo::TOTAL, 300.0},
                    {campo::IVA, 32.14},
                    {campo::MONEDA, "USD"}})},
        {item({{campo::NUMERO_CERTIFICACION, "N"},
               {campo::TIPO_FACTURA, "NCRE"},
               {campo::TOTAL, 100.0},
               {campo::IVA, 10.71}})});
  EXPECT_EQ(columna(revision::Columna::total), (std::vector<std::string>{"-100.00", "300.00"}));
  EXPECT_EQ(columna(revision::Columna::iva), (std::vector<std::string>{"-10.71", "32.14"}));
  // The credit note subtracts: -100.00 + 300.00 = 200.00, and for the tax -10.71 + 32.14 = 21.43.
  // The dollar amount goes in at face value, with no conversion.
  EXPECT_EQ(v->suma_total->text(), QStringLiteral("200.00"));
  EXPECT_EQ(v->suma_iva->text(), QStringLiteral("21.43"));
  // The preview keeps the amount as stored, positive, and writes a whole number without decimals:
  // 100 and not 100.00.
  EXPECT_EQ(v->vista_previa->topLevelItem(0)->text(4), QStringLiteral("100"));
  EXPECT_EQ(v->vista_previa->topLevelItem(0)->text(5), QStringLiteral("10.71"));
}

TEST_F(VentanaRevision, MarcasConClicYEncabezado) {
  std::vector<comun::Registro> datos;
  for (int i = 0; i < 5; ++i)
    datos.push_back(documento({{campo::NUMERO_CERTIFICACION, std::to_string(i)}, {campo::TOTAL, 10.0 * (i + 1)}}));
  abrir(std::move(datos));
  // The totals are 10, 20, 30, 40 and 50, which add up to 150. Unmarking row 2 takes away 30 and
  // leaves 120.00 with four marked.
  clic_celda(2, revision::Columna::marcar);
  EXPECT_EQ(celda(2, revision::Columna::marcar), QStringLiteral("☐"));
  EXPECT_EQ(encabezado_marcas(), QStringLiteral("Marcar Todo ☐"));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("4"));
  EXPECT_EQ(v->suma_total->text(), QStringLiteral("120.00"));
  EXPECT_EQ(obtener_indices_marcados(*v), (std::vector<std::size_t>{0, 1, 3, 4}));
  // Un clic en otra columna selecciona sin cambiar marcas.
  clic_celda(3, revision::Columna::nombre);
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("4"));
  EXPECT_TRUE(v->lista->selectionModel()->isRowSelected(3, {}));

  // Un clic en el espacio vacío bajo las filas, en la columna de marcas, no marca nada.
  QRect ultima = v->lista->visualRect(v->modelo->index(4, 0));
  // The horizontal position is that of the marks column, so what must stop the click is the lack
  // of a row under it, not the column.
  QTest::mouseClick(v->lista->viewport(), Qt::LeftButton, {}, QPoint(ultima.center().x(), ultima.bottom() + 30));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("4"));
  EXPECT_EQ(columna(revision::Columna::marcar), (std::vector<std::string>{"☑", "☑", "☐", "☑", "☑"}));

  // Un doble clic son dos clics: la marca cambia dos veces y queda como estaba.
  QRect primera = v->lista->visualRect(v->modelo->index(0, 0));
  // The event enters through the native window, so the centre of the cell is translated from the
  // viewport to the coordinates of the window. Row 0 goes from marked to unmarked and back; if the
  // second press were ignored, it would end unmarked.
  QTest::mouseDClick(v->windowHandle(), Qt::LeftButton, {},
                     v->lista->viewport()->mapTo(v, primera.center()));
  EXPECT_EQ(columna(revision::Columna::marcar), (std::vector<std::string>{"☑", "☑", "☐", "☑", "☑"}));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("4"));

  // One row is still unmarked, so the first click on the heading marks all five; with all of them
  // marked, the second click clears them.
  clic_encabezado(revision::Columna::marcar);
  EXPECT_EQ(encabezado_marcas(), QStringLiteral("Marcar Todo ☑"));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("5"));
  clic_encabezado(revision::Columna::marcar);
  EXPECT_EQ(encabezado_marcas(), QStringLiteral("Marcar Todo ☐"));
  EXPECT_EQ(columna(revision::Columna::marcar), std::vector<std::string>(5, "☐"));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("0"));
  EXPECT_EQ(v->suma_total->text(), QStringLiteral("0.00"));
  EXPECT_EQ(v->suma_iva->text(), QStringLiteral("0.00"));
  // With nothing marked there is no value to go on with, and the user is told through a warning.
  EXPECT_FALSE(validar_seleccion(*v).has_value());
  EXPECT_EQ(dialogos.cuadros.back(), (CuadroGrabado{"advertencia", "Atención", "Seleccione al menos una factura"}));
}

// States alternate, so rows 1 and 3 are annulled and the parity of the row tells what to expect
// from it.
TEST_F(VentanaRevision, AnuladasEmpiezanSinMarcarApagadasYConSuNombre) {
  std::vector<comun::Registro> datos;
  const char* estados[] = {"Vigente", "anulada", "Vigente", "anulada"};
  for (int i = 0; i < 4; ++i)
    datos.push_back(documento({{campo::NUMERO_CERTIFICACION, std::to_string(i)},
                               {campo::NOMBRE_EMISOR, "EMISOR " + std::to_string(i)},
                               {campo::ESTADO, std::string(estados[i])},
                               {campo::TOTAL, 10.0 * (i + 1)}}));
  abrir(std::move(datos));
  EXPECT_EQ(columna(revision::Columna::marcar), (std::vector<std::string>{"☑", "☐", "☑", "☐"}));
  EXPECT_EQ(columna(revision::Columna::nombre),
            (std::vector<std::string>{"EMISOR 0", "(ANULADA) EMISOR 1", "EMISOR 2", "(ANULADA) EMISOR 3"}));
  EXPECT_EQ(encabezado_marcas(), QStringLiteral("Marcar Todo ☐"));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("2"));
  // The sum takes the marked rows 0 and 2: 10 + 30 = 40.00.
  EXPECT_EQ(v->suma_total->text(), QStringLiteral("40.00"));
  EXPECT_EQ(obtener_indices_marcados(*v), (std::vector<std::size_t>{0, 2}));
  // Las filas anuladas se dibujan en un color apagado; las demás con el de la lista.
  for (int f = 0; f < 4; ++f)
    for (int c = 0; c < revision::NUM_COLUMNAS; ++c) {
      // An invalid colour means that the model has no opinion and the list draws with its own. The
      // check covers each column, so the whole row is dimmed and not just the name.
      QVariant color = v->modelo->data(v->modelo->index(f, c), Qt::ForegroundRole);
      if (f % 2 == 1) EXPECT_EQ(color.value<QColor>(), QColor(QString::fromLatin1(ANULADA_FG))) << f << " " << c;
      else EXPECT_FALSE(color.isValid()) << f << " " << c;
    }
  // El contador puede marcar una anulada a propósito.
  clic_celda(1, revision::Columna::marcar);
  // The mark alone decides what is taken: the row is still annulled and yet it counts.
  EXPECT_EQ(obtener_indices_marcados(*v), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("3"));
}

TEST_F(VentanaRevision, ClicEnColumnaDeMarcasSeleccionaYLaVistaPreviaLaSigue) {
  abrir({documento({{campo::NUMERO_CERTIFICACION, "A"}}), documento({{campo::NUMERO_CERTIFICACION, "B"}})},
        {item({{campo::NUMERO_CERTIFICACION, "A"}, {campo::DESCRIPCION, "de A"}}),
         item({{campo::NUMERO_CERTIFICACION, "B"}, {campo::DESCRIPCION, "de B"}})});
  EXPECT_EQ(conceptos_vista(), std::vector<std::string>{"de A"});
  // One click does two things: it removes the mark and it selects the row.
  clic_celda(1, revision::Columna::marcar);
  EXPECT_TRUE(v->lista->selectionModel()->isRowSelected(1, {}));
  EXPECT_EQ(celda(1, revision::Columna::marcar), QStringLiteral("☐"));
  // After a click the preview changes when its timer fires, so the clock has to move before
  // looking.
  tiempo.avanzar(std::chrono::milliseconds(50));
  EXPECT_EQ(conceptos_vista(), std::vector<std::string>{"de B"});
  // Con el teclado también cambia la selección y la vista previa.
  v->lista->setFocus();
  // The clock is not advanced here: a change made with the keyboard has to reach the preview at
  // once.
  QTest::keyClick(v->lista, Qt::Key_Up);
  EXPECT_EQ(conceptos_vista(), std::vector<std::string>{"de A"});
}

TEST_F(VentanaRevision, OrdenPorEncabezadosConBanderaPorColumna) {
  // Documents 1 and 3 share the day but not the hour (10:00 and 08:00), and document 2 is five
  // days earlier. This shows whether the date sort looks at the hour and whether it keeps ties in
  // place.
  abrir({documento({{campo::NUMERO, "1"}, {campo::FECHA_EMISION, "2025-01-15T10:00:00"}, {campo::TOTAL, 400.0}}),
         documento({{campo::NUMERO, "2"},
                    {campo::FECHA_EMISION, "2025-01-10T10:00:00"},
                    {campo::TOTAL, 500.0},
                    {campo::TIPO_FACTURA, "NCRE"}}),
         documento({{campo::NUMERO, "3"}, {campo::FECHA_EMISION, "2025-01-15T08:00:00"}, {campo::TOTAL, 50.0}})});
  clic_celda(0, revision::Columna::marcar);  // el documento 1 queda sin marca
  using V = std::vector<std::string>;
  clic_encabezado(revision::Columna::fecha);
  // 1 stays ahead of 3 although its hour is later: the sort compares the day alone.
  EXPECT_EQ(columna(revision::Columna::numero), (V{"2", "1", "3"}));
  clic_encabezado(revision::Columna::fecha);
  // Descending is not the ascending list turned round, which would give 3, 1, 2. The tied
  // documents keep the order they had.
  EXPECT_EQ(columna(revision::Columna::numero), (V{"1", "3", "2"}));
  clic_encabezado(revision::Columna::fecha);
  EXPECT_EQ(columna(revision::Columna::numero), (V{"2", "1", "3"}));
  // La NCRE de 500 (mostrada -500.00) va primero al ordenar por total: por el valor
  // que se ve, no por el guardado.
  clic_encabezado(revision::Columna::total);
  EXPECT_EQ(columna(revision::Columna::numero), (V{"2", "3", "1"}));
  EXPECT_EQ(columna(revision::Columna::total), (V{"-500.00", "50.00", "400.00"}));
  // La bandera de "Fecha" quedó en descendente; los del mismo día conservan el
  // orden que tenían (3 antes que 1).
  clic_encabezado(revision::Columna::fecha);
  // Sorting by total had left 2, 3, 1. The next turn for the date is descending, so 3 and 1 move
  // ahead of 2 without swapping between them.
  EXPECT_EQ(columna(revision::Columna::numero), (V{"3", "1", "2"}));
  // Las marcas siguen a su documento y los totales no cambian.
  EXPECT_EQ(columna(revision::Columna::marcar), (V{"☑", "☐", "☑"}));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("2"));
  // Document 1 is unmarked, so the sum is -500 + 50 = -450.00.
  EXPECT_EQ(v->suma_total->text(), QStringLiteral("-450.00"));
}

TEST_F(VentanaRevision, NumeroOrdenaPorValorYLuegoComoTexto) {
  abrir({documento({{campo::NUMERO, "10"}}), documento({{campo::NUMERO, "B-7"}}), documento({{campo::NUMERO, "9"}})});
  clic_encabezado(revision::Columna::numero);
  // As text "10" would come before "9"; here 9 and 10 compare as numbers, and B-7, which is not a
  // number, goes after them.
  EXPECT_EQ(columna(revision::Columna::numero), (std::vector<std::string>{"9", "10", "B-7"}));
  clic_encabezado(revision::Columna::numero);
  // Descending turns the two groups round as well, so the text comes first.
  EXPECT_EQ(columna(revision::Columna::numero), (std::vector<std::string>{"B-7", "10", "9"}));
}

TEST_F(VentanaRevision, VistaPreviaDesdeElRegistroYClavesCompartidas) {
  // The first document has no items, so its single preview line has to come from the record
  // itself. The other two share a certification number, and so both items belong to each of them.
  abrir({documento({{campo::NUMERO_CERTIFICACION, "SIN"},
                    {campo::CANTIDAD, 0.0},
                    {campo::DESCRIPCION, "Resumen"},
                    {campo::DESCUENTOS, 1.5},
                    {campo::TOTAL, 750.0},
                    {campo::IVA, 80.36}}),
         documento({{campo::NUMERO_CERTIFICACION, "DOS"}}), documento({{campo::NUMERO_CERTIFICACION, "DOS"}})},
        {item({{campo::NUMERO_CERTIFICACION, "DOS"}, {campo::DESCRIPCION, "uno"}}),
         item({{campo::NUMERO_CERTIFICACION, "DOS"}, {campo::DESCRIPCION, "dos"}})});
  ASSERT_EQ(v->vista_previa->topLevelItemCount(), 1);
  QTreeWidgetItem* linea = v->vista_previa->topLevelItem(0);
  std::vector<QString> textos;
  for (int c = 0; c < 6; ++c) textos.push_back(linea->text(c));
  // A quantity of 0 and a field that is not present are shown empty. The discount gets two
  // decimals (1.50), while the total of 750 is written without any.
  EXPECT_EQ(textos, (std::vector<QString>{"", "Resumen", "", "1.50", "750", "80.36"}));
  for (int fila : {1, 2}) {
    clic_celda(fila, revision::Columna::fecha);
    tiempo.avanzar(std::chrono::milliseconds(50));
    EXPECT_EQ(conceptos_vista(), (std::vector<std::string>{"uno", "dos"}));
    // Going back to row 0 changes the preview between the two turns. Otherwise row 2 would be
    // checked against lines that row 1 had already left there.
    clic_celda(0, revision::Columna::fecha);
    tiempo.avanzar(std::chrono::milliseconds(50));
    EXPECT_EQ(conceptos_vista(), std::vector<std::string>{"Resumen"});
  }
}

TEST_F(VentanaRevision, NombreDeLaContraparteEnVentas) {
  // In "COMPRAS" the name shown is that of the issuer; in "VENTAS" it is that of the receiver, the
  // other party in both cases.
  abrir({documento({{campo::NOMBRE_EMISOR, "NOSOTROS"}, {campo::NOMBRE_RECEPTOR, "COMPRADOR"}})}, {}, "VENTAS");
  EXPECT_EQ(columna(revision::Columna::nombre), std::vector<std::string>{"COMPRADOR"});
}

TEST_F(VentanaRevision, NueveFilasVisiblesSeisEnLaVistaPreviaYTotalesBajoSusColumnas) {
  std::vector<comun::Registro> datos;
  // Twelve documents and eight items are more than the nine and six rows that must fit, so both
  // lists are full when they are measured. All share the key A, so whichever document is selected
  // has the eight items.
  for (int i = 0; i < 12; ++i) datos.push_back(documento({{campo::NUMERO_CERTIFICACION, "A"}, {campo::TOTAL, 1.0}}));
  std::vector<comun::Registro> filas(8, item({{campo::NUMERO_CERTIFICACION, "A"}, {campo::DESCRIPCION, "x"}}));
  abrir(std::move(datos), std::move(filas));
  // Layout work is posted as an event; delivering it here makes the sizes read below the final
  // ones.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(v->lista->visualRect(v->modelo->index(0, 0)).height(), 24);
  // Nine rows of 24 pixels need 216 of height, without counting the heading.
  EXPECT_GE(v->lista->viewport()->height(), 9 * 24);
  EXPECT_EQ(v->vista_previa->visualItemRect(v->vista_previa->topLevelItem(0)).height(), 20);
  // Six lines of 20 pixels need 120.
  EXPECT_GE(v->vista_previa->viewport()->height(), 6 * 20);
  // La casilla de conversión deja 10 píxeles libres debajo, antes de los recuadros.
  QWidget* bloque = v->exportacion.exportar_clasico->parentWidget()->parentWidget();
  // geometry() is relative to the parent, so the two positions can be compared only if both
  // widgets have the same one.
  ASSERT_EQ(bloque->parentWidget(), v->exportacion.convertir_usd->parentWidget());
  // QRect::bottom() is the last pixel inside the rectangle, hence the extra 1. With the box ending
  // at 99 and the block starting at 110, 110 - 99 - 1 leaves 10 free pixels.
  EXPECT_GE(bloque->geometry().top() - v->exportacion.convertir_usd->geometry().bottom() - 1, 10);
  // Las celdas de las sumas ocupan el ancho de las columnas Total e IVA de la lista,
  // también en la ventana más angosta. Con la ventana de 1200 el panel no hace el cuerpo
  // más ancho que su vista: la sección de exportación cabe; con 900 el cuerpo se
  // desplaza de lado.
  QHeaderView* h = v->lista->header();
  // These are the largest and the smallest width that the rule for the window size gives.
  for (auto [ancho, cabe] : {std::pair{1200, true}, std::pair{900, false}}) {
    v->resize(ancho, 560);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (cabe) {
      EXPECT_LE(v->cuerpo->widget()->width(), v->cuerpo->viewport()->width()) << ancho;
    }
    for (auto [suma, c] :
         {std::pair{v->suma_total, revision::Columna::total}, std::pair{v->suma_iva, revision::Columna::iva}}) {
      int seccion = static_cast<int>(c);
      // The heading and the sum have different parents, so both left edges are taken to the
      // coordinates of the window before comparing them.
      QPoint izquierda = h->viewport()->mapTo(v, QPoint(h->sectionViewportPosition(seccion), 0));
      QPoint celda = suma->parentWidget()->mapTo(v, suma->geometry().topLeft());
      EXPECT_EQ(celda.x(), izquierda.x()) << ancho << " " << seccion;
      // Together with the equal left edge, the equal width makes the sum cover exactly its column.
      EXPECT_EQ(suma->width(), h->sectionSize(seccion)) << ancho << " " << seccion;
    }
  }
}

// Tres documentos sin ítems, para las pruebas de teclado.
std::vector<comun::Registro> tres_documentos() {
  // Each total is 10, so the sum tells how many are marked: 20.00 means two.
  std::vector<comun::Registro> d;
  for (const char* n : {"1", "2", "3"})
    d.push_back(documento({{campo::NUMERO_CERTIFICACION, n}, {campo::NUMERO, n}, {campo::TOTAL, 10.0}}));
  return d;
}

TEST_F(VentanaRevision, EspacioMarcaLaFilaActualYCtrlAMarcaTodas) {
  abrir(tres_documentos());
  // The current cell is in the name column, so Space has to act on the row and not depend on
  // standing in the marks column.
  v->lista->setCurrentIndex(v->modelo->index(1, 2));
  QTest::keyClick(v->lista, Qt::Key_Space);
  EXPECT_EQ(v->estado->seleccionados, (std::vector<char>{1, 0, 1}));
  EXPECT_EQ(celda(1, revision::Columna::marcar), QStringLiteral("☐"));
  EXPECT_EQ(encabezado_marcas(), QStringLiteral("Marcar Todo ☐"));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("2"));
  EXPECT_EQ(v->suma_total->text(), QStringLiteral("20.00"));
  // Las flechas mueven la fila actual (y la vista previa) sin tocar las marcas.
  QTest::keyClick(v->lista, Qt::Key_Down);
  // The arrow leaves the current row at 2, so the next Space must change that one and not row 1
  // again.
  EXPECT_EQ(v->lista->currentIndex().row(), 2);
  EXPECT_EQ(v->estado->seleccionados, (std::vector<char>{1, 0, 1}));
  QTest::keyClick(v->lista, Qt::Key_Space);
  EXPECT_EQ(v->estado->seleccionados, (std::vector<char>{1, 0, 0}));
  // Ctrl+A hace lo del encabezado: con alguna sin marcar, marca todas; con todas, las quita.
  QTest::keyClick(v->lista, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(v->estado->seleccionados, (std::vector<char>{1, 1, 1}));
  EXPECT_EQ(encabezado_marcas(), QStringLiteral("Marcar Todo ☑"));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("3"));
  QTest::keyClick(v->lista, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(v->estado->seleccionados, (std::vector<char>{0, 0, 0}));
  EXPECT_EQ(v->cantidad_marcados->text(), QStringLiteral("0"));
}

TEST_F(VentanaRevision, TabRecorreLaVentanaEnOrdenYEspacioORetornoActivan) {
  // Written before abrir, so that the client is already on disk when the window is built.
  entorno.escribir_clientes({{"DISTRIBUIDORA EL QUETZAL", "EL QUETZAL", "1234567K", "", "General"}});
  abrir(tres_documentos());
  // Keyboard focus belongs to the active window; without one, focusWidget() could be null and
  // there would be nobody to send Tab to.
  QApplication::setActiveWindow(v);
  v->lista->setFocus(Qt::TabFocusReason);
  const ControlesExportacion& x = v->exportacion;
  // clang-format off
  const std::vector<QWidget*> esperado = {x.convertir_usd, x.exportar_clasico, x.exportar_detalle, v->vista_previa,
                                          x.cliente,       x.mes,              x.anio,             x.folio,
                                          x.exportar_pdf,  x.exportar_excel,   v->conciliar,       v->lista};
  // clang-format on
  std::vector<QWidget*> recorrido;
  // Each Tab goes to whoever has the focus at that moment, starting from the list. The twelfth one
  // returns to the list, which proves that the tour is closed and that no control is skipped or
  // traps the focus.
  for (std::size_t i = 0; i < esperado.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    recorrido.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(recorrido, esperado);
  // Espacio y Retorno cambian la casilla; pulsan los botones (aquí, sin ruta: cancelado).
  QTest::keyClick(x.convertir_usd, Qt::Key_Space);
  EXPECT_TRUE(x.convertir_usd->isChecked());
  QTest::keyClick(x.convertir_usd, Qt::Key_Return);
  EXPECT_FALSE(x.convertir_usd->isChecked());
  for (Qt::Key tecla : {Qt::Key_Space, Qt::Key_Return}) {
    // The count is taken before each key, so one more request means that this key pressed the
    // button once.
    const std::size_t pedidos = dialogos.guardados.size();
    QTest::keyClick(x.exportar_clasico, tecla);
    EXPECT_EQ(dialogos.guardados.size(), pedidos + 1);  // se pidió la ruta; cancelar no muestra nada
    EXPECT_TRUE(dialogos.cuadros.empty());
  }
  // Retorno sobre una lista desplegable la abre.
  for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Space}) {
    QTest::keyClick(x.mes, tecla);
    EXPECT_NE(QApplication::activePopupWidget(), nullptr) << tecla;
    EXPECT_TRUE(x.mes->view()->isVisible()) << tecla;
    // The popup must be closed before the second key; left open, it would receive the key or make
    // the check pass by itself.
    x.mes->hidePopup();
  }
  // Ninguno se queda con el foco por un clic del ratón: el foco solo se dibuja al usar el teclado.
  for (QWidget* w : std::initializer_list<QWidget*>{x.exportar_clasico, x.cliente, x.mes, x.convertir_usd})
    EXPECT_EQ(w->focusPolicy(), Qt::TabFocus);
}

TEST_F(VentanaRevision, IndicadorDeOrdenEnElUltimoEncabezadoOrdenado) {
  abrir(tres_documentos());
  QHeaderView* h = v->lista->header();
  // The documents keep the order they arrived in, so no arrow is drawn until the first sort.
  EXPECT_FALSE(h->isSortIndicatorShown());
  // The heading to click, then the section and the direction that the arrow must show afterwards.
  struct Paso {
    revision::Columna clic;
    int seccion;
    Qt::SortOrder orden;
  };
  for (const Paso& p :
       {Paso{revision::Columna::fecha, 1, Qt::AscendingOrder}, Paso{revision::Columna::fecha, 1, Qt::DescendingOrder},
        Paso{revision::Columna::marcar, 1, Qt::DescendingOrder},  // marcar no ordena
        Paso{revision::Columna::total, 6, Qt::AscendingOrder}, Paso{revision::Columna::fecha, 1, Qt::AscendingOrder}}) {
    // The steps build on each other. Two clicks on the date leave it descending, and the click on
    // the marks must not alter that. After sorting by total, the date takes its own next turn,
    // ascending, and does not continue from the direction of the total.
    clic_encabezado(p.clic);
    EXPECT_TRUE(h->isSortIndicatorShown());
    EXPECT_EQ(h->sortIndicatorSection(), p.seccion);
    EXPECT_EQ(h->sortIndicatorOrder(), p.orden);
  }
}

TEST_F(VentanaRevision, CasillasDeMarcaEnDejaVuAlTamanoDeLaLista) {
  abrir(tres_documentos());
  // Column 0 holds the boxes and is the one that gets its own font.
  QFont celda = qvariant_cast<QFont>(v->modelo->data(v->modelo->index(0, 0), Qt::FontRole));
  EXPECT_EQ(celda.families().value(0), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(celda.pointSize(), v->lista->font().pointSize());
  QFont encabezado = qvariant_cast<QFont>(v->modelo->headerData(0, Qt::Horizontal, Qt::FontRole));
  EXPECT_TRUE(encabezado.families().contains(QStringLiteral("DejaVu Sans")));
  EXPECT_TRUE(encabezado.bold());
  // La fuente elegida tiene de verdad las dos casillas (no se toman de una de respaldo).
  EXPECT_EQ(QFontInfo(celda).family(), QStringLiteral("DejaVu Sans"));
  for (char32_t c : {U'☑', U'☐'}) EXPECT_TRUE(QFontMetrics(celda).inFontUcs4(c)) << static_cast<unsigned>(c);
  // Las demás columnas siguen con la fuente de la lista.
  EXPECT_FALSE(v->modelo->data(v->modelo->index(0, 2), Qt::FontRole).isValid());
}

// En cada pantalla de las que usan los contadores (1024 × 768, 1280 × 720, 1366 × 768
// y 1920 × 1080 al 150 %, que son 1280 × 720 puntos) la ventana cabe entera en el área
// libre y cada control se alcanza: desplazando el cuerpo queda dentro de la ventana,
// entero. Las ocho columnas de la lista se ven enteras, IVA incluida.
TEST_F(VentanaRevision, CabeEnCadaPantallaYCadaControlSeAlcanza) {
  entorno.escribir_clientes({{"DISTRIBUIDORA EL QUETZAL", "EL QUETZAL", "1234567K", "", "General"}});
  std::vector<comun::Registro> datos;
  // Amounts in the millions make the Total and IVA columns as demanding as real ones, and twelve
  // rows fill the list.
  for (int i = 0; i < 12; ++i)
    datos.push_back(documento(
        {{campo::NUMERO_CERTIFICACION, std::to_string(i)}, {campo::TOTAL, 1234567.89}, {campo::IVA, 132275.13}}));
  abrir(std::move(datos));
  QWidget* w = v;
  const ControlesExportacion& x = v->exportacion;
  // clang-format off
  std::vector<QWidget*> controles = {v->cantidad_marcados, v->suma_total, v->suma_iva, v->vista_previa,
                                     x.convertir_usd, x.exportar_clasico, x.exportar_detalle, x.cliente, x.mes,
                                     x.anio, x.folio, x.exportar_pdf, x.exportar_excel};
  // clang-format on
  for (const auto& p : prueba::PANTALLAS) {
    // Adds the name of the screen to any failure inside this turn.
    SCOPED_TRACE(p.nombre);
    // First the size given by the general rule and then the adjustment to the free area. The same
    // window goes through all the screens, so it must be able to shrink and to grow.
    auto [ancho, alto] = tamano_ventana_revision(p.libre.width(), p.libre.height() + 40);
    w->resize(ancho, alto);
    encajar_revision(*v, p.libre);
    // The new sizes are not applied until the pending layout requests are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // La ventana, con su marco, dentro del área libre.
    EXPECT_TRUE(prueba::cabe_en(*w, p.libre))
        << w->pos().x() << "," << w->pos().y() << " " << w->width() << "x" << w->height();
    // A minimum larger than the window would mean that the content does not let it be as small as
    // the screen needs.
    EXPECT_LE(w->minimumWidth(), w->width());
    EXPECT_LE(w->minimumHeight(), w->height());
    QWidget* vista = v->cuerpo->viewport();
    for (QWidget* c : controles) {
      ASSERT_NE(c, nullptr);
      EXPECT_TRUE(prueba::se_alcanza(v->cuerpo, c)) << c->metaObject()->className();
    }
    // La lista puede ser más ancha que la vista: cada una de sus columnas, IVA incluida,
    // se alcanza desplazando el cuerpo de lado.
    QHeaderView* h = v->lista->header();
    for (int c = 0; c < revision::NUM_COLUMNAS; ++c) {
      // The position of the column is carried from the heading to the list and from there to the
      // content of the body, because ensureVisible expects coordinates of that content.
      const QPoint en_lista = h->viewport()->mapTo(v->lista, QPoint(h->sectionViewportPosition(c), 0));
      const QPoint en_cuerpo = v->lista->mapTo(v->cuerpo->widget(), en_lista);
      // The right edge is brought into view first and then the left one. When the column fits in
      // the view, the second scroll keeps the right edge visible too.
      v->cuerpo->ensureVisible(en_cuerpo.x() + h->sectionSize(c), en_cuerpo.y(), 4, 0);
      v->cuerpo->ensureVisible(en_cuerpo.x(), en_cuerpo.y(), 4, 0);
      // Calculated after scrolling, since the scroll moves the list relative to the view.
      const QPoint izquierda = v->lista->mapTo(vista, en_lista);
      // One pixel of height is enough: what matters is that the column fits from side to side.
      EXPECT_TRUE(vista->rect().contains(QRect(izquierda, QSize(h->sectionSize(c), 1))))
          << "columna " << c;
    }
    // The list has nothing to scroll sideways on its own, so the body is the one place where the
    // user moves across the columns.
    EXPECT_EQ(v->lista->horizontalScrollBar()->maximum(), 0);
    EXPECT_GE(v->lista->header()->sectionSize(static_cast<int>(revision::Columna::nombre)), 360);
  }
}

TEST(TamanoVentanaRevision, ReglaDePantalla) {
  // The three results agree with 92 % of the width and 82 % of the height, held between 900 x 560
  // and 1200 x 760. Here 1920 x 1080 would give about 1766 x 885, so both stop at the upper limit.
  EXPECT_EQ(tamano_ventana_revision(1920, 1080), std::make_pair(1200, 760));
  // Between the limits the percentages show: 1100 x 0.92 = 1012 and 800 x 0.82 = 656.
  EXPECT_EQ(tamano_ventana_revision(1100, 800), std::make_pair(1012, 656));
  // 800 x 600 would give 736 x 492, so the lower limit wins. The width of 900 is then larger than
  // the screen itself, so this size alone does not guarantee that the window fits.
  EXPECT_EQ(tamano_ventana_revision(800, 600), std::make_pair(900, 560));
}

}  // namespace
}  // namespace kestrova::ui
