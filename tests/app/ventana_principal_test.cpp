// Ventana principal y flujo de "Seleccionar Carpeta", con carpetas temporales de
// documentos FEL pequeños, el lector real y el doble de diálogos.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/ventana_principal.h"
#include "clientes/carga_masiva.h"
#include "revision/mes_libro.h"
#include "ui/dialogo_cierre.h"
#include "ui/ventana_documentos.h"
#include "documento_prueba.h"
#include "entorno_qt.h"
#include "pantalla_prueba.h"
#include "servidor_banguat.h"

#include <fstream>

#include <nlohmann/json.hpp>
#include "ui/dialogos_grabados.h"
#include "ui/tiempo_manual.h"

#include <atomic>

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;
using ui::CuadroGrabado;

// Drives the main window the way a user does and checks what comes out. The fixture writes a
// client configuration, builds the window with recorded dialogs and clicks the folder button, so
// data runs from small XML files through the real reader to the summary labels and a revision
// window. Results are read from the labels, from the boxes gathered in dialogos.cuadros, which
// pile up during a test, and from the visible top-level windows. Whatever the window reads while
// it is being built, such as the clients or the address of the rate service, has to be written
// before construir().
const ui::prueba::ClientePrueba QUETZAL{"DISTRIBUIDORA EL QUETZAL", "EL QUETZAL", "1234567K", "", "General"};
const char* ETIQUETA_QUETZAL = "DISTRIBUIDORA EL QUETZAL - NIT 1234567K";

const CuadroGrabado CLIENTE_REQUERIDO{"advertencia", "Cliente requerido",
                                      "Debe seleccionar el cliente que desea procesar.\n\n"
                                      "Verifique que exista en CLIENTES y que tenga NIT guardado."};

// Factura de compra del cliente con el total y el IVA dados.
std::string factura(const std::string& total, const std::string& iva, const std::string& receptor = "1234567K") {
  // The default receiver carries the NIT of QUETZAL, which makes the document a purchase of that
  // client; another NIT turns it into someone else's. The same total and IVA go into the item and
  // into the totals block, so the document agrees with itself. The amounts used by the tests
  // include 12 % IVA: 30000.00 × 12 / 112 gives 3214.29.
  fel::prueba::Documento d;
  d.receptor = "<dte:Receptor IDReceptor=\"" + receptor + "\" NombreReceptor=\"DISTRIBUIDORA EL QUETZAL\"/>";
  d.items = fel::prueba::item("1", "Maquinaria", total, total, fel::prueba::impuesto("IVA", iva));
  d.totales = "<dte:Totales><dte:TotalImpuestos>" + fel::prueba::total_impuesto("IVA", iva) +
              "</dte:TotalImpuestos><dte:GranTotal>" + total + "</dte:GranTotal></dte:Totales>";
  return d.xml();
}

// Ventanas de revisión abiertas (hijas de la principal).
std::vector<QWidget*> ventanas_revision() {
  std::vector<QWidget*> w;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == QStringLiteral("ventana_revision") && t->isVisible()) w.push_back(t);
  return w;
}

class VentanaPrincipalPrueba : public ::testing::Test {
 protected:
  // Qt needs its application object before any widget is created. The window itself is not built
  // here, so that each test can first rewrite the configuration.
  void SetUp() override { ui::prueba::aplicacion(); }

  // Arma la ventana con el servicio del archivo de configuración y espera a que llegue
  // la respuesta del tipo de cambio (un puerto cerrado responde enseguida).
  void construir() {
    v = construir_ventana_principal(dialogos.costura(), tiempo.costura());
    QSignalSpy respuesta(v.get(), &VentanaPrincipal::tipo_cambio_recibido);
    ASSERT_TRUE(respuesta.wait(30000));
    (void)QTest::qWaitForWindowExposed(v.get());
  }
  std::string celda(const char* clave) const { return v->resumen_labels.at(clave)->text().toStdString(); }
  void procesar(const fs::path& carpeta) {
    dialogos.carpetas.push_back(carpeta);
    QTest::mouseClick(v->seleccionar_carpeta, Qt::LeftButton);
  }

  ui::prueba::EntornoAppdata entorno{{QUETZAL}};
  ui::DialogosGrabados dialogos;
  ui::TiempoManual tiempo;
  fel::prueba::CarpetaTemporal carpeta;
  // Declared last so that it is destroyed first: the window goes away while the recorded dialogs
  // it was built with, the folder and the configuration are still alive.
  std::unique_ptr<VentanaPrincipal> v;
};

TEST_F(VentanaPrincipalPrueba, ArmadoInicial) {
  construir();
  QWidget* w = v.get();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Kestrova"));
  EXPECT_EQ(w->size(), QSize(1000, 680));
  ASSERT_NE(v->lista_clientes, nullptr);
  EXPECT_EQ(v->lista_clientes->currentText().toStdString(), ETIQUETA_QUETZAL);
  EXPECT_EQ(v->menu_operacion->currentText(), QStringLiteral("VENTAS"));
  EXPECT_EQ(v->menu_operacion->count(), 2);
  for (const char* clave : {"q_count", "usd_count", "errores"}) EXPECT_EQ(celda(clave), "0");
  for (const char* clave : {"q_total", "q_iva", "usd_total", "usd_iva"}) EXPECT_EQ(celda(clave), "0.00");
  EXPECT_EQ(celda("warn_msg"), "");
  // El servicio de tasas no responde (puerto cerrado): el panel dice "Actualiza", que
  // se puede pulsar, y a su lado por qué.
  EXPECT_EQ(v->tipo_cambio.valor_mostrable, "Actualiza");
  EXPECT_EQ(v->valor_tipo_cambio->text(), QStringLiteral("Actualiza"));
  EXPECT_TRUE(v->valor_tipo_cambio->isEnabled());
  EXPECT_TRUE(v->motivo_sin_tasa->isVisible());
  EXPECT_EQ(v->motivo_sin_tasa->text(), QStringLiteral("Sin conexión con el Banco de Guatemala"));
  EXPECT_TRUE(v->motivo_sin_tasa->toolTip().startsWith(QStringLiteral("No se pudo conectar con el Banco de Guatemala: ")));
  EXPECT_EQ(v->boton_clientes->text(), QStringLiteral("CLIENTES (NITs Autorizados)"));
  // El botón va al lado derecho (este) de su fila, a media altura del panel del tipo de cambio.
  auto* panel = w->findChild<QWidget*>(QStringLiteral("panel_tipo_cambio"));
  ASSERT_NE(panel, nullptr);
  EXPECT_NEAR(v->boton_clientes->geometry().center().y(), panel->geometry().center().y(), 1);
  EXPECT_LT(panel->geometry().right(), v->boton_clientes->geometry().left());
}

TEST_F(VentanaPrincipalPrueba, PanelConLaTasaDelDia) {
  tipo_cambio::prueba::ServidorBanguat servidor([](const tipo_cambio::prueba::PeticionRecibida&) {
    return tipo_cambio::prueba::RespuestaPrueba{200, tipo_cambio::prueba::respuesta_dia("15/01/2025", "7.71234")};
  });
  entorno.escribir_clientes({QUETZAL}, servidor.url());
  construir();
  EXPECT_EQ(servidor.peticiones().size(), 1u);  // se pide una sola vez, al armar la ventana
  EXPECT_EQ(v->fecha_tipo_cambio->text().toStdString(), v->tipo_cambio.fecha_mostrable);
  EXPECT_EQ(v->valor_tipo_cambio->text(), QStringLiteral("7.71234"));
  EXPECT_EQ(v->moneda_tipo_cambio->text(), QStringLiteral("   USD"));
  EXPECT_FALSE(v->valor_tipo_cambio->isEnabled());  // con la tasa no hay nada que volver a pedir
  EXPECT_FALSE(v->motivo_sin_tasa->isVisible());
  EXPECT_EQ(v->tipo_cambio.moneda, "USD");
}

TEST_F(VentanaPrincipalPrueba, SinClientesGuardados) {
  entorno.escribir_clientes({});
  construir();
  // Only one of the two widgets exists at a time: with no clients the combo box is null and the
  // button with the notice takes its place, so code that uses the list has to check it first.
  EXPECT_EQ(v->lista_clientes, nullptr);
  ASSERT_NE(v->sin_clientes, nullptr);
  EXPECT_EQ(v->sin_clientes->text(), QStringLiteral("Sin clientes guardados"));
  EXPECT_EQ(cliente_procesar_var(*v), "");
  procesar(carpeta.ruta());
  // Primero se pide la carpeta, luego se avisa.
  EXPECT_EQ(dialogos.titulos_pedidos, std::vector<std::string>{"Selecciona la carpeta con archivos"});
  EXPECT_EQ(dialogos.cuadros, std::vector<CuadroGrabado>{CLIENTE_REQUERIDO});
}

TEST_F(VentanaPrincipalPrueba, ClienteBorradoDespuesDeArrancar) {
  construir();
  // The client disappears from the configuration while the combo box still shows it. The warning
  // proves that a reading checks the stored clients again and does not rely on the text on screen,
  // which stays as it was because nothing refreshed it.
  entorno.escribir_clientes({});
  procesar(carpeta.ruta());
  EXPECT_EQ(dialogos.cuadros, std::vector<CuadroGrabado>{CLIENTE_REQUERIDO});
  EXPECT_EQ(v->lista_clientes->currentText().toStdString(), ETIQUETA_QUETZAL);
}

TEST_F(VentanaPrincipalPrueba, SelectorDeCarpetaCanceladoOFallido) {
  construir();
  QTest::mouseClick(v->seleccionar_carpeta, Qt::LeftButton);  // sin carpeta: cancelado
  dialogos.error_carpeta = "sin pantalla";
  QTest::mouseClick(v->seleccionar_carpeta, Qt::LeftButton);
  // Cancelar no es un error: solo el selector que no se pudo abrir da su cuadro.
  EXPECT_EQ(dialogos.cuadros, (std::vector<CuadroGrabado>{
                                  {"error", "Error", "No se pudo abrir el selector de carpeta.\n\nsin pantalla"}}));
  EXPECT_TRUE(ventanas_revision().empty());
}

TEST_F(VentanaPrincipalPrueba, DocumentosDeOtrosClientes) {
  construir();
  v->menu_operacion->setCurrentText(QStringLiteral("COMPRAS"));
  // The receiver 7654321 is not the selected client, so the document is readable but not accepted:
  // one warning, counters left at zero and no revision window.
  carpeta.escribir("otro.xml", factura("500.00", "53.57", "7654321"));
  procesar(carpeta.ruta());
  EXPECT_EQ(dialogos.cuadros,
            (std::vector<CuadroGrabado>{{"advertencia", "Atención",
                                         "1) Operación no autorizada: Verifique selección OPERACION.\n\n"
                                         "2) Comuníquese a soporte para agregar CLIENTES."}}));
  EXPECT_EQ(celda("q_count"), "0");
  EXPECT_EQ(celda("q_total"), "0.00");
  EXPECT_TRUE(ventanas_revision().empty());
}

TEST_F(VentanaPrincipalPrueba, SoloArchivosDefectuososYLuegoUnaLecturaSinErrores) {
  construir();
  v->menu_operacion->setCurrentText(QStringLiteral("COMPRAS"));
  // One file is malformed and the other is empty; both count as errors. With nothing valid left,
  // the box appears as well as the warning line in the window.
  carpeta.escribir("roto1.xml", "<no es xml");
  carpeta.escribir("roto2.xml", "");
  procesar(carpeta.ruta());
  EXPECT_EQ(
      dialogos.cuadros,
      (std::vector<CuadroGrabado>{{"advertencia", "Atención", "No se encontraron facturas válidas para mostrar."}}));
  EXPECT_EQ(celda("errores"), "2");
  EXPECT_EQ(celda("warn_msg"),
            "⚠ ATENCIÓN: No se pudieron leer 2 facturas correctamente. Vuelva a descargar los XML y "
            "ejecute el proceso de nuevo.");
  EXPECT_TRUE(ventanas_revision().empty());
  // La línea se corta a 900 píxeles (no más angosta) y se ve entera, sin recortes.
  QLabel* aviso = v->resumen_labels.at("warn_msg");
  // A changed label text only posts a layout request. Delivering it here makes the sizes below the
  // final ones; without it they could still be those from before the reading.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(aviso->width(), 900);
  // The label wraps its text, so the height it needs depends on its width; a smaller height would
  // hide the last line.
  EXPECT_GE(aviso->height(), aviso->heightForWidth(aviso->width()));
  EXPECT_LE(aviso->geometry().bottom(), aviso->parentWidget()->height());
  EXPECT_NEAR(aviso->geometry().center().x(), aviso->parentWidget()->width() / 2, 1);

  fel::prueba::CarpetaTemporal buena;
  // A second reading replaces the figures of the first instead of adding to them: the error count
  // goes from 2 back to 0 and the warning is emptied.
  buena.escribir("f.xml", factura("30000.00", "3214.29"));
  procesar(buena.ruta());
  EXPECT_EQ(celda("errores"), "0");
  EXPECT_EQ(celda("warn_msg"), "");
}

TEST_F(VentanaPrincipalPrueba, LecturaNormalAbreLaRevision) {
  construir();
  v->menu_operacion->setCurrentText(QStringLiteral("COMPRAS"));
  carpeta.escribir("a.xml", factura("30000.00", "3214.29"));
  carpeta.escribir("roto.xml", "<x");
  procesar(carpeta.ruta());
  EXPECT_TRUE(dialogos.cuadros.empty());
  EXPECT_EQ(celda("q_count"), "1");
  EXPECT_EQ(celda("q_total"), "30,000.00");
  EXPECT_EQ(celda("q_iva"), "3,214.29");
  EXPECT_EQ(celda("errores"), "1");
  EXPECT_NE(celda("warn_msg").find("No se pudo leer 1 factura correctamente"), std::string::npos);
  auto revisiones = ventanas_revision();
  ASSERT_EQ(revisiones.size(), 1u);
  EXPECT_EQ(revisiones[0]->parentWidget(), v.get());
  auto* lista = revisiones[0]->findChild<QTreeView*>();
  ASSERT_NE(lista, nullptr);
  EXPECT_EQ(lista->model()->rowCount(), 1);
  // El título y el encabezado dicen de quién son los documentos.
  const QString nombre_carpeta = QString::fromStdString(carpeta.ruta().filename().string());
  EXPECT_EQ(revisiones[0]->windowTitle(), QStringLiteral("Lista de Documentos para Exportación — %1 — COMPRAS — %2")
                                              .arg(QString::fromUtf8(ETIQUETA_QUETZAL), nombre_carpeta));
  auto* procedencia = revisiones[0]->findChild<QLabel*>(QStringLiteral("procedencia_revision"));
  ASSERT_NE(procedencia, nullptr);
  EXPECT_EQ(procedencia->text(), QStringLiteral("%1 · COMPRAS · Carpeta: %2")
                                     .arg(QString::fromUtf8(ETIQUETA_QUETZAL),
                                          QString::fromStdString(carpeta.ruta().string())));
  // Leer otra vez la misma carpeta trae al frente su ventana en lugar de abrir otra encima.
  procesar(carpeta.ruta());
  EXPECT_EQ(ventanas_revision().size(), 1u);
  // Otra carpeta abre otra ventana, escalonada respecto de la primera, que sigue abierta.
  fel::prueba::CarpetaTemporal otra;
  otra.escribir("b.xml", factura("100.00", "10.71"));
  procesar(otra.ruta());
  auto dos = ventanas_revision();
  ASSERT_EQ(dos.size(), 2u);
  QWidget* nueva = dos[0] == revisiones[0] ? dos[1] : dos[0];
  EXPECT_NE(nueva->pos(), revisiones[0]->pos());
  EXPECT_TRUE(nueva->windowTitle().endsWith(QString::fromStdString(otra.ruta().filename().string())));
  EXPECT_EQ(v->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(VentanaPrincipalPrueba, AnuladasQuedanSinMarcarYSeDiceCuantas) {
  construir();
  v->menu_operacion->setCurrentText(QStringLiteral("COMPRAS"));
  EXPECT_EQ(celda("anuladas_msg"), "");
  for (int i = 0; i < 3; ++i) {
    fel::prueba::Documento d;
    // The number given here identifies the document, and the cancellation files below name it. Of
    // AUT-0, AUT-1 and AUT-2 the first and the last are cancelled, so three are counted, two start
    // unmarked and the cancellation files are not taken for errors.
    d.certificacion = fel::prueba::certificacion("AUT-" + std::to_string(i));
    carpeta.escribir("f" + std::to_string(i) + ".xml", d.xml());
  }
  carpeta.escribir("anula-0.xml", fel::prueba::anulacion("AUT-0"));
  carpeta.escribir("anula-2.xml", fel::prueba::anulacion("AUT-2"));
  procesar(carpeta.ruta());
  // Los contadores siguen contando los tres documentos; la línea dice cuántos quedan sin marcar.
  EXPECT_EQ(celda("q_count"), "3");
  EXPECT_EQ(celda("errores"), "0");
  EXPECT_EQ(celda("anuladas_msg"), "2 documentos anulados quedaron sin marcar");
  auto revisiones = ventanas_revision();
  ASSERT_EQ(revisiones.size(), 1u);
  auto* lista = revisiones[0]->findChild<QTreeView*>();
  ASSERT_NE(lista, nullptr);
  int sin_marcar = 0;
  // Column 0 shows the mark as text, so the empty box character is what tells an unmarked row.
  for (int f = 0; f < lista->model()->rowCount(); ++f)
    sin_marcar += lista->model()->index(f, 0).data().toString() == QStringLiteral("☐") ? 1 : 0;
  EXPECT_EQ(sin_marcar, 2);
  // Una lectura sin anuladas borra la línea.
  fs::remove(carpeta.ruta() / "anula-0.xml");
  fs::remove(carpeta.ruta() / "anula-2.xml");
  procesar(carpeta.ruta());
  EXPECT_EQ(celda("anuladas_msg"), "");
}

TEST_F(VentanaPrincipalPrueba, RepetidosTienenSuLineaYNoSonErrores) {
  // Dos copias de una factura y un archivo dañado: la copia no es un error que pida
  // descargar de nuevo; va en su propia línea, en singular o en plural.
  construir();
  v->menu_operacion->setCurrentText(QStringLiteral("COMPRAS"));
  carpeta.escribir("factura.xml", factura("100.00", "10.71"));
  carpeta.escribir("factura (1).xml", factura("100.00", "10.71"));
  procesar(carpeta.ruta());
  EXPECT_EQ(celda("q_count"), "1");
  EXPECT_EQ(celda("errores"), "0");
  EXPECT_EQ(celda("warn_msg"), "");
  EXPECT_EQ(celda("repetidos_msg"), "1 documento repetido: se contó una vez");
  EXPECT_TRUE(v->ver_errores->isVisible()) << "la línea del repetido se puede ver";
  carpeta.escribir("factura (2).xml", factura("100.00", "10.71"));
  carpeta.escribir("danado.xml", "<dte:GTDocumento");
  procesar(carpeta.ruta());
  EXPECT_EQ(celda("errores"), "1");
  EXPECT_NE(celda("warn_msg").find("No se pudo leer 1 factura correctamente"), std::string::npos);
  EXPECT_EQ(celda("repetidos_msg"), "2 documentos repetidos: se contaron una vez");
  fs::remove(carpeta.ruta() / "factura (1).xml");
  fs::remove(carpeta.ruta() / "factura (2).xml");
  fs::remove(carpeta.ruta() / "danado.xml");
  procesar(carpeta.ruta());
  EXPECT_EQ(celda("repetidos_msg"), "");
}

TEST_F(VentanaPrincipalPrueba, CarpetaQueNoSePuedeListarNoMuestraCuadroYRestauraElCursor) {
  construir();
  procesar(carpeta.ruta() / "no-existe");
  EXPECT_TRUE(dialogos.cuadros.empty());
  EXPECT_EQ(v->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(VentanaPrincipalPrueba, ElAvisoDeFelVigentesDesaparece) {
  construir();
  ASSERT_FALSE(v->aviso_vigentes.isNull());
  EXPECT_EQ(v->aviso_vigentes->text(), QStringLiteral("Tomar en cuenta que estás procesando solo FEL Vigentes"));
  tiempo.avanzar(std::chrono::milliseconds(6999));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(v->aviso_vigentes.isNull());
  tiempo.avanzar(std::chrono::milliseconds(1));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(v->aviso_vigentes.isNull());
}

// Con un servicio que acepta la conexión y nunca contesta, la ventana ya está a la vista
// con "Consultando…" cuando vuelve de armarse: nada espera a la red.
TEST_F(VentanaPrincipalPrueba, UnServicioQueNuncaContestaNoDetieneLaVentana) {
  tipo_cambio::prueba::PuertoSinServicio mudo(tipo_cambio::prueba::PuertoSinServicio::mudo);
  entorno.escribir_clientes({QUETZAL}, mudo.url());
  v = construir_ventana_principal(dialogos.costura(), tiempo.costura());
  EXPECT_TRUE(v->isVisible());
  EXPECT_TRUE(v->consultando_tipo_cambio());
  EXPECT_EQ(v->valor_tipo_cambio->text(), QStringLiteral("Consultando…"));
  EXPECT_FALSE(v->valor_tipo_cambio->isEnabled());
  // En el panel no queda ninguna caja vacía junto a "Consultando…": lo que aún no tiene
  // texto (la fecha, la moneda, el motivo) no se pinta.
  for (QLabel* l : v->valor_tipo_cambio->parentWidget()->findChildren<QLabel*>())
    if (l->isVisible()) {
      EXPECT_FALSE(l->text().trimmed().isEmpty()) << l->objectName().toStdString();
    }
  // La ventana atiende mientras tanto: un clic en el botón de clientes se procesa.
  int clientes_abiertos = 0;
  v->abrir_clientes = [&](QWidget*) { ++clientes_abiertos; };
  QTest::mouseClick(v->boton_clientes, Qt::LeftButton);
  EXPECT_EQ(clientes_abiertos, 1);
  EXPECT_TRUE(v->consultando_tipo_cambio());
  v.reset();  // cerrarla con la consulta en curso no espera ni deja nada colgado
}

// "Actualiza" se pulsa (clic o tecla) para volver a consultar; mientras tanto dice
// "Consultando…", y la respuesta nueva reemplaza a la anterior.
TEST_F(VentanaPrincipalPrueba, ActualizaVuelveAConsultar) {
  std::atomic<int> consultas = 0;
  auto consultar = [&consultas] {
    revision::TasaDelDia t;
    t.fecha_mostrable = "Lunes 2 de junio de 2025";
    t.moneda = "USD";
    if (++consultas < 3) {
      t.valor_mostrable = "Actualiza";
      t.motivo_sin_tasa = "No se pudo conectar con el Banco de Guatemala: nadie atiende en esa dirección.";
      t.sin_conexion = true;
    } else {
      t.valor_mostrable = "7.70000";
    }
    return t;
  };
  v = construir_ventana_principal(dialogos.costura(), tiempo.costura(), consultar);
  QSignalSpy respuestas(v.get(), &VentanaPrincipal::tipo_cambio_recibido);
  ASSERT_TRUE(respuestas.wait(30000));
  EXPECT_EQ(v->valor_tipo_cambio->text(), QStringLiteral("Actualiza"));
  QTest::mouseClick(v->valor_tipo_cambio, Qt::LeftButton);
  EXPECT_EQ(v->valor_tipo_cambio->text(), QStringLiteral("Consultando…"));
  EXPECT_FALSE(v->motivo_sin_tasa->isVisible());
  ASSERT_TRUE(respuestas.wait(30000));
  EXPECT_EQ(consultas.load(), 2);
  EXPECT_EQ(v->motivo_sin_tasa->text(), QStringLiteral("Sin conexión con el Banco de Guatemala"));
  QTest::keyClick(v->valor_tipo_cambio, Qt::Key_Return);
  ASSERT_TRUE(respuestas.wait(30000));
  EXPECT_EQ(consultas.load(), 3);
  EXPECT_EQ(v->valor_tipo_cambio->text(), QStringLiteral("7.70000"));
  EXPECT_FALSE(v->valor_tipo_cambio->isEnabled());
  EXPECT_FALSE(v->motivo_sin_tasa->isVisible());
}

TEST_F(VentanaPrincipalPrueba, CerrarLaPrincipalTerminaAunqueHayaRevisionesAbiertas) {
  construir();
  v->menu_operacion->setCurrentText(QStringLiteral("COMPRAS"));
  carpeta.escribir("a.xml", factura("100.00", "10.71"));
  procesar(carpeta.ruta());
  ASSERT_EQ(ventanas_revision().size(), 1u);
  QWidget* w = v.get();
  QTimer::singleShot(0, w, [w] { w->close(); });
  // Red de seguridad: si el bucle no terminara solo, se corta con otro código.
  QObject red;
  QTimer::singleShot(20000, &red, [] { QApplication::exit(7); });
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(VentanaPrincipalPrueba, ResumenSinCeldasNoHaceNada) {
  construir();
  v->resumen_labels.clear();
  actualizar_resumen_ui(*v, comun::Resumen{3, 0, 30000.0, 0.0, 0.125, 0.0, 0});
  EXPECT_TRUE(v->resumen_labels.empty());
}

// Recorre la ventana con Tab desde el foco actual: los controles que lo reciben, en orden.
std::vector<QWidget*> recorrido_tab(std::size_t pasos) {
  std::vector<QWidget*> r;
  for (std::size_t i = 0; i < pasos; ++i) {
    // Each key goes to the widget that has the focus at that moment, so every step starts where
    // the previous one ended. The caller must have activated a window and given the focus to one
    // of its controls, or there would be no widget to send the key to.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    r.push_back(QApplication::focusWidget());
  }
  return r;
}

TEST_F(VentanaPrincipalPrueba, TabEnOrdenNaturalYEspacioORetornoActivan) {
  construir();
  int clientes_abiertos = 0;
  v->abrir_clientes = [&](QWidget*) { ++clientes_abiertos; };
  QApplication::setActiveWindow(v.get());
  v->lista_clientes->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(recorrido_tab(6), (std::vector<QWidget*>{v->menu_operacion, v->boton_cierre, v->seleccionar_carpeta,
                                                     v->valor_tipo_cambio, v->boton_clientes, v->lista_clientes}));
  // Tras una lectura con errores, "Ver errores" entra en su lugar, junto al contador.
  v->menu_operacion->setCurrentText(QStringLiteral("COMPRAS"));
  carpeta.escribir("roto.xml", "<x");
  procesar(carpeta.ruta());
  QApplication::setActiveWindow(v.get());
  v->seleccionar_carpeta->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(recorrido_tab(3), (std::vector<QWidget*>{v->ver_errores, v->valor_tipo_cambio, v->boton_clientes}));
  for (Qt::Key tecla : {Qt::Key_Space, Qt::Key_Return}) {
    SCOPED_TRACE(tecla);
    const int antes = clientes_abiertos;
    QTest::keyClick(v->boton_clientes, tecla);
    EXPECT_EQ(clientes_abiertos, antes + 1);
    const std::size_t pedidos = dialogos.titulos_pedidos.size();
    const std::size_t cuadros = dialogos.cuadros.size();
    QTest::keyClick(v->seleccionar_carpeta, tecla);  // sin carpeta preparada: cancelado, sin cuadro
    EXPECT_EQ(dialogos.titulos_pedidos.size(), pedidos + 1);
    EXPECT_EQ(dialogos.cuadros.size(), cuadros);
    QTest::keyClick(v->menu_operacion, tecla);
    EXPECT_TRUE(v->menu_operacion->view()->isVisible());
    v->menu_operacion->hidePopup();
  }
  for (QWidget* w : std::initializer_list<QWidget*>{v->lista_clientes, v->menu_operacion, v->seleccionar_carpeta,
                                                    v->ver_errores, v->boton_cierre, v->boton_clientes})
    EXPECT_EQ(w->focusPolicy(), Qt::TabFocus);  // un clic no les deja el foco dibujado
}

// "Cierre del mes…" abre un solo diálogo del cierre, hijo de la ventana, con los
// clientes guardados; pulsarlo otra vez lo trae al frente.
TEST_F(VentanaPrincipalPrueba, CierreDelMesAbreUnSoloDialogo) {
  construir();
  EXPECT_EQ(v->boton_cierre->text(), QStringLiteral("Cierre del mes…"));
  QTest::mouseClick(v->boton_cierre, Qt::LeftButton);
  auto abiertos = v->findChildren<ui::DialogoCierre*>();
  ASSERT_EQ(abiertos.size(), 1);
  ui::DialogoCierre* cierre = abiertos.front();
  EXPECT_TRUE(cierre->isVisible());
  EXPECT_FALSE(cierre->isModal());
  ASSERT_EQ(cierre->clientes->count(), 1);
  EXPECT_EQ(cierre->clientes->item(0)->checkState(), Qt::Checked);
  QApplication::setActiveWindow(v.get());
  v->boton_cierre->setFocus(Qt::TabFocusReason);
  QTest::keyClick(v->boton_cierre, Qt::Key_Return);
  EXPECT_EQ(v->findChildren<ui::DialogoCierre*>(), QList<ui::DialogoCierre*>{cierre});
  // Un cliente nuevo guardado aparece marcado; el desmarcado sigue desmarcado.
  cierre->clientes->item(0)->setCheckState(Qt::Unchecked);
  entorno.escribir_clientes({QUETZAL, {"FERRETERIA EL AGUILA", "EL AGUILA", "9876543", "", "General"}});
  refrescar_clientes(*v);
  ASSERT_EQ(cierre->clientes->count(), 2);
  EXPECT_EQ(cierre->clientes->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(cierre->clientes->item(1)->text(), QStringLiteral("EL AGUILA - NIT 9876543"));
  EXPECT_EQ(cierre->clientes->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(cierre->cuenta_clientes->text(), QStringLiteral("1 de 2 clientes marcados"));
  // Sin diálogos de Qt: el selector de carpetas es el de la ventana.
  QTest::mouseClick(cierre->elegir_raiz, Qt::LeftButton);
  EXPECT_EQ(dialogos.titulos_pedidos, std::vector<std::string>{"Seleccionar la carpeta del mes"});
  cierre->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(v->findChildren<ui::DialogoCierre*>().isEmpty());  // se borra al cerrarse
}

TEST_F(VentanaPrincipalPrueba, VerErroresMuestraLasLineasDeLaUltimaLectura) {
  construir();
  v->menu_operacion->setCurrentText(QStringLiteral("COMPRAS"));
  EXPECT_FALSE(v->ver_errores->isVisible());
  carpeta.escribir("roto1.xml", "<no es xml");
  carpeta.escribir("roto2.xml", "");
  carpeta.escribir("a.xml", factura("100.00", "10.71"));
  procesar(carpeta.ruta());
  ASSERT_TRUE(v->ver_errores->isVisible());
  EXPECT_EQ(v->ver_errores->text(), QStringLiteral("Ver errores"));
  QTest::mouseClick(v->ver_errores, Qt::LeftButton);
  ASSERT_FALSE(v->lista_errores.isNull());
  QDialog* lista = v->lista_errores;
  EXPECT_TRUE(lista->isVisible());
  EXPECT_FALSE(lista->isModal());
  auto* texto = lista->findChild<QPlainTextEdit*>();
  ASSERT_NE(texto, nullptr);
  EXPECT_TRUE(texto->isReadOnly());
  EXPECT_TRUE(texto->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  QStringList lineas = texto->toPlainText().split('\n');
  // Three files were read but only the two broken ones leave a line; the valid invoice adds none.
  ASSERT_EQ(lineas.size(), 2);
  for (const QString& l : lineas) EXPECT_TRUE(l.startsWith(QStringLiteral("Error en roto"))) << l.toStdString();
  // Joins the stored errors with line breaks between them and none at the end, to compare the
  // whole text and its order with what is shown.
  EXPECT_EQ(lineas.join('\n').toStdString(), [&] {
    std::string t;
    for (const auto& e : v->errores_ultima_lectura) t += (t.empty() ? "" : "\n") + e;
    return t;
  }());
  auto* copiar = lista->findChild<QPushButton*>(QStringLiteral("copiar_errores"));
  ASSERT_NE(copiar, nullptr);
  // Emptied first so that text left over from before cannot make the check pass without the button
  // having copied anything.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(copiar, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), texto->toPlainText());
  // Un segundo clic usa la misma ventana; una lectura sin errores la deja vacía y
  // esconde el botón.
  QTest::mouseClick(v->ver_errores, Qt::LeftButton);
  EXPECT_EQ(v->lista_errores.data(), lista);
  fel::prueba::CarpetaTemporal buena;
  buena.escribir("f.xml", factura("30000.00", "3214.29"));
  procesar(buena.ruta());
  EXPECT_FALSE(v->ver_errores->isVisible());
  // The text box found earlier is still valid because the error window is kept and only emptied.
  EXPECT_EQ(texto->toPlainText(), QString());
}

TEST_F(VentanaPrincipalPrueba, RecuerdaLaUltimaCarpetaLeida) {
  construir();
  // Reads the file from disk on each call, so the tests see what was really saved. The ordered
  // variant keeps the members in file order, and so the comparison of dumps below also notices a
  // change of order.
  const auto config = [&] {
    std::ifstream f(entorno.raiz() / "Kestrova" / "config.json");
    return nlohmann::ordered_json::parse(f);
  };
  const nlohmann::ordered_json antes = config();
  carpeta.escribir("a.xml", factura("100.00", "10.71"));
  procesar(carpeta.ruta());
  ASSERT_EQ(dialogos.carpetas_propuestas.size(), 1u);
  EXPECT_EQ(dialogos.carpetas_propuestas[0], fs::path());
  nlohmann::ordered_json despues = config();
  EXPECT_EQ(despues["ultima_carpeta_entrada"], carpeta.ruta().string());
  // The new member is removed after being checked; what remains must match, text for text, the
  // configuration taken before the reading.
  despues.erase("ultima_carpeta_entrada");
  EXPECT_EQ(despues.dump(), antes.dump());  // los demás miembros, iguales y en su orden
  // La siguiente vez se propone esa carpeta; cancelar no la cambia.
  QTest::mouseClick(v->seleccionar_carpeta, Qt::LeftButton);
  ASSERT_EQ(dialogos.carpetas_propuestas.size(), 2u);
  EXPECT_EQ(dialogos.carpetas_propuestas[1], carpeta.ruta());
  EXPECT_EQ(config()["ultima_carpeta_entrada"], carpeta.ruta().string());
  // Una carpeta recordada que ya no existe no se propone.
  fel::prueba::CarpetaTemporal otra;
  // This folder has no documents and is remembered all the same. It is then deleted, and the next
  // selector must propose an empty path instead of one that is gone.
  procesar(otra.ruta());
  const fs::path borrada = otra.ruta();
  fs::remove_all(borrada);
  QTest::mouseClick(v->seleccionar_carpeta, Qt::LeftButton);
  EXPECT_EQ(dialogos.carpetas_propuestas.back(), fs::path());
}

TEST_F(VentanaPrincipalPrueba, RefrescarClientesConservaElElegidoYAlcanzaLasRevisiones) {
  const ui::prueba::ClientePrueba NUEVO{"COMERCIAL LOS ALTOS", "LOS ALTOS", "576K", "", "General"};
  construir();
  v->menu_operacion->setCurrentText(QStringLiteral("COMPRAS"));
  carpeta.escribir("a.xml", factura("100.00", "10.71"));
  procesar(carpeta.ruta());
  ASSERT_EQ(ventanas_revision().size(), 1u);
  QPointer<QWidget> revision = ventanas_revision()[0];
  auto cliente_libros = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return revision->findChild<QComboBox*>(QStringLiteral("cliente_libros"));
  };
  ASSERT_NE(cliente_libros(), nullptr);
  EXPECT_EQ(cliente_libros()->count(), 1);
  QSignalSpy avisos(v.get(), &VentanaPrincipal::clientes_cambiaron);
  entorno.escribir_clientes({NUEVO, QUETZAL});
  refrescar_clientes(*v);
  ASSERT_NE(v->lista_clientes, nullptr);
  ASSERT_EQ(v->lista_clientes->count(), 2);
  EXPECT_EQ(v->lista_clientes->itemText(0).toStdString(), "COMERCIAL LOS ALTOS - NIT 576K");
  EXPECT_EQ(v->lista_clientes->currentText().toStdString(), ETIQUETA_QUETZAL);
  EXPECT_EQ(cliente_libros()->count(), 2);
  EXPECT_EQ(avisos.count(), 1);
  // Sin el elegido queda el primero; sin ninguno, "Sin clientes guardados".
  entorno.escribir_clientes({NUEVO});
  refrescar_clientes(*v);
  EXPECT_EQ(v->lista_clientes->currentText().toStdString(), "COMERCIAL LOS ALTOS - NIT 576K");
  entorno.escribir_clientes({});
  refrescar_clientes(*v);
  EXPECT_EQ(v->lista_clientes, nullptr);
  ASSERT_NE(v->sin_clientes, nullptr);
  EXPECT_TRUE(v->sin_clientes->isVisible());
  EXPECT_EQ(cliente_procesar_var(*v), "");
  EXPECT_EQ(cliente_libros(), nullptr);
  EXPECT_NE(revision->findChild<QPushButton*>(QStringLiteral("sin_clientes_libros")), nullptr);
  // Una revisión cerrada ya no se toca.
  delete revision.data();
  entorno.escribir_clientes({QUETZAL});
  refrescar_clientes(*v);
  ASSERT_NE(v->lista_clientes, nullptr);
  EXPECT_EQ(cliente_procesar_var(*v), ETIQUETA_QUETZAL);
  EXPECT_TRUE(v->lista_clientes->isVisible());
}

TEST_F(VentanaPrincipalPrueba, EnSuTamanoMinimoYPorOmisionTodoSeVe) {
  construir();
  QWidget* w = v.get();
  v->menu_operacion->setCurrentText(QStringLiteral("COMPRAS"));
  carpeta.escribir("roto.xml", "<x");
  procesar(carpeta.ruta());  // con errores: también se ve "Ver errores" y la línea de advertencia
  std::vector<QWidget*> controles = {v->lista_clientes, v->menu_operacion, v->seleccionar_carpeta, v->boton_clientes,
                                     v->boton_cierre,   v->ver_errores};
  for (const auto& [clave, celda] : v->resumen_labels) controles.push_back(celda);
  for (QSize tam : {QSize(1000, 680), QSize(1, 1)}) {
    w->resize(tam);  // Qt no la deja más chica que su mínimo
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    SCOPED_TRACE(std::to_string(w->width()) + "x" + std::to_string(w->height()));
    for (QWidget* c : controles) {
      ASSERT_NE(c, nullptr);
      QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
      EXPECT_TRUE(w->rect().contains(r)) << c->metaObject()->className();
    }
  }
}

// En la pantalla de la prueba (KESTROVA_PANTALLA_PRUEBA; ctest la corre también en
// cada pantalla de los contadores) y en cada área libre con barra de tareas, la ventana
// cabe entera y cada control se alcanza desplazando el cuerpo. Donde hay lugar, tiene su
// tamaño de siempre, 1000 × 680, sin barra de desplazamiento.
TEST_F(VentanaPrincipalPrueba, CabeEnCadaPantallaYCadaControlSeAlcanza) {
  construir();
  carpeta.escribir("roto.xml", "<x");
  procesar(carpeta.ruta());  // con errores: también se ve "Ver errores" y la línea de advertencia
  std::vector<QWidget*> controles = {v->lista_clientes,   v->menu_operacion,   v->seleccionar_carpeta,
                                     v->boton_clientes,   v->ver_errores,      v->fecha_tipo_cambio,
                                     v->valor_tipo_cambio, v->moneda_tipo_cambio, v->boton_cierre};
  for (const auto& [clave, celda] : v->resumen_labels) controles.push_back(celda);
  const auto comprobar = [&](const QRect& libre) {
    SCOPED_TRACE(std::to_string(libre.width()) + "x" + std::to_string(libre.height()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(ui::prueba::cabe_en(*v, libre)) << v->width() << "x" << v->height();
    for (QWidget* c : controles) {
      ASSERT_NE(c, nullptr);
      EXPECT_TRUE(ui::prueba::se_alcanza(v->cuerpo, c)) << c->metaObject()->className();
    }
    if (libre.width() >= 1000 + ui::MARCO_SISTEMA_ANCHO && libre.height() >= 680 + ui::MARCO_SISTEMA_ALTO) {
      EXPECT_EQ(v->size(), QSize(1000, 680));
      EXPECT_EQ(v->cuerpo->verticalScrollBar()->maximum(), 0);
    }
  };
  comprobar(v->screen()->availableGeometry());  // como quedó al armarse
  for (const auto& p : ui::prueba::PANTALLAS) {
    SCOPED_TRACE(p.nombre);
    v->encajar_en_pantalla(p.libre);
    comprobar(p.libre);
  }
}

// El pie de soporte: el texto neutro sin datos y lo que diga config.json con ellos.
TEST_F(VentanaPrincipalPrueba, ElPieDeSoporteSaleDeLaConfiguracion) {
  const auto pie = [&] {
    QStringList textos;
    for (QLabel* l : v->findChildren<QLabel*>())
      if (l->text().startsWith(QStringLiteral("Soporte"))) textos << l->text();
    return textos;
  };
  construir();
  EXPECT_EQ(pie(), QStringList{QStringLiteral("Soporte: consulte a su proveedor")});
  const fs::path archivo = entorno.raiz() / "Kestrova" / "config.json";
  nlohmann::ordered_json cfg = nlohmann::ordered_json::parse(std::ifstream(archivo));
  cfg["soporte_telefono"] = "+502 5555-0100";
  cfg["soporte_correo"] = "ayuda@despacho.example";
  std::ofstream(archivo) << cfg.dump(2);
  construir();
  EXPECT_EQ(pie(), QStringList{QStringLiteral("Soporte técnico: +502 5555-0100\nayuda@despacho.example")});
}

// Cada cuenta que las ventanas muestran, con 1 en singular y con otro número en plural.
TEST(CuentasEnSingularYPlural, TablaDeTextos) {
  struct Caso {
    std::string uno, dos;
  };
  const Caso casos[] = {
      {texto_advertencia_errores(1),
       "⚠ ATENCIÓN: No se pudo leer 1 factura correctamente. Vuelva a descargar el XML y ejecute el proceso de nuevo."},
      {texto_advertencia_errores(2),
       "⚠ ATENCIÓN: No se pudieron leer 2 facturas correctamente. Vuelva a descargar los XML y ejecute el proceso de "
       "nuevo."},
      {revision::pregunta_dolares_sin_convertir(1),
       "1 documento está en dólares y no se convertirá a quetzales. ¿Continuar?"},
      {revision::pregunta_dolares_sin_convertir(2),
       "2 documentos están en dólares y no se convertirán a quetzales. ¿Continuar?"},
      {revision::pregunta_otros_meses(1, "Enero", "2025"),
       "1 de los documentos marcados no es de Enero 2025. ¿Generar el libro de todos modos?"},
      {revision::pregunta_otros_meses(2, "Enero", "2025"),
       "2 de los documentos marcados no son de Enero 2025. ¿Generar el libro de todos modos?"},
      {clientes::texto_carga_completada(1, 1), "Carga completada: 1 agregado y 1 actualizado."},
      {clientes::texto_carga_completada(2, 0), "Carga completada: 2 agregados y 0 actualizados."},
  };
  for (const Caso& c : casos) EXPECT_EQ(c.uno, c.dos);
}

TEST_F(VentanaPrincipalPrueba, AnuladasSinMarcarEnSingularYPlural) {
  construir();
  actualizar_anuladas_ui(*v, 1);
  EXPECT_EQ(celda("anuladas_msg"), "1 documento anulado quedó sin marcar");
  actualizar_anuladas_ui(*v, 3);
  EXPECT_EQ(celda("anuladas_msg"), "3 documentos anulados quedaron sin marcar");
  actualizar_anuladas_ui(*v, 0);
  EXPECT_EQ(celda("anuladas_msg"), "");
}

}  // namespace
}  // namespace kestrova::app
