// Capturas de pantalla para la documentación: arma la ventana principal con la
// configuración de APPDATA, lee la carpeta dada con el flujo real (el selector de
// carpeta responde esa carpeta) y guarda la ventana principal y la de revisión como
// PNG, y también la de clientes y el diálogo del cierre del mes. Lo corre
// scripts/capturas.sh bajo Xvfb; no es parte del programa.
//
// Uso: capturar_ventanas CARPETA OPERACION DESTINO [REVISAR]
//
// Con REVISAR (una carpeta) guarda además ahí cada ventana en su tamaño mínimo,
// la lista de "Ver errores" y un cuadro y un diálogo de archivo de Qt, para
// revisarlos a ojo; esas capturas no van a la documentación.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QScreen>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>

#include "app/ventana_principal.h"
#include "ui/dialogo_cierre.h"
#include "ui/ventana_documentos.h"
#include "ui/dialogos_grabados.h"
#include "ui/traducciones.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "uso: capturar_ventanas CARPETA OPERACION DESTINO\n");
    return 2;
  }
  kestrova::ui::preparar_entorno_espanol();
  QApplication aplicacion(argc, argv);
  kestrova::ui::instalar_espanol(aplicacion);
  std::filesystem::path destino = argv[3];
  kestrova::ui::DialogosGrabados dialogos;
  dialogos.carpetas.push_back(std::filesystem::path(argv[1]));
  auto v = kestrova::app::construir_ventana_principal(dialogos.costura());
  v->menu_operacion->setCurrentText(QString::fromUtf8(argv[2]));
  (void)QTest::qWaitForWindowExposed(v.get());
  QTest::qWait(500);
  if (!v->grab().save(QString::fromStdString((destino / "ventana_principal_inicio.png").string())))
    return 1;
  kestrova::app::abrir_selector_y_procesar(*v);
  QTest::qWait(500);
  for (const auto& c : dialogos.cuadros) std::fprintf(stderr, "%s: %s\n", c.titulo.c_str(), c.texto.c_str());
  if (!v->grab().save(QString::fromStdString((destino / "ventana_principal.png").string())))
    return 1;
  QWidget* revision = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == v.get() || !w->isVisible()) continue;
    revision = w;
    (void)QTest::qWaitForWindowExposed(w);
    // La lista ordenada por fecha, para que se vea el indicador de orden.
    if (auto* lista = w->findChild<QTreeView*>()) {
      QHeaderView* encabezado = lista->header();
      int x = encabezado->sectionViewportPosition(1) + encabezado->sectionSize(1) / 2;
      QTest::mouseClick(encabezado->viewport(), Qt::LeftButton, {}, QPoint(x, encabezado->height() / 2));
    }
    QTest::qWait(300);
    if (!w->grab().save(QString::fromStdString((destino / "ventana_revision.png").string()))) return 1;
  }
  // La ventana de clientes, abierta con su botón de la fila inferior.
  v->boton_clientes->click();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != QStringLiteral("ventana_clientes") || !w->isVisible()) continue;
    (void)QTest::qWaitForWindowExposed(w);
    QTest::qWait(300);
    if (!w->grab().save(QString::fromStdString((destino / "ventana_clientes.png").string()))) return 1;
    if (argc > 4) {
      std::filesystem::path revisar = argv[4];
      w->resize(w->minimumSizeHint());
      QTest::qWait(300);
      w->grab().save(QString::fromStdString((revisar / "clientes_minima.png").string()));
    }
  }
  // El diálogo del cierre del mes, abierto con su botón, con las carpetas de un mes.
  v->boton_cierre->click();
  if (auto* cierre = v->findChild<kestrova::ui::DialogoCierre*>()) {
    (void)QTest::qWaitForWindowExposed(cierre);
    cierre->mes->setCurrentText(QStringLiteral("Enero"));
    cierre->anio->setCurrentText(QStringLiteral("2025"));
    cierre->carpeta_raiz->setText(QStringLiteral("/home/contadora/Documentos FEL/Enero 2025"));
    cierre->carpeta_salida->setText(QStringLiteral("/home/contadora/Cierres/Enero 2025"));
    cierre->carpeta_listas->setText(QStringLiteral("/home/contadora/Listas SAT/Enero 2025"));
    QTest::qWait(300);
    if (!cierre->grab().save(QString::fromStdString((destino / "cierre_del_mes.png").string()))) return 1;
    cierre->close();
  }
  if (argc > 4) {
    std::filesystem::path revisar = argv[4];
    auto guardar = [&](QWidget* w, const char* nombre) {
      QTest::qWait(300);
      w->grab().save(QString::fromStdString((revisar / nombre).string()));
    };
    if (revision != nullptr) {
      revision->resize(revision->minimumSize());
      guardar(revision, "revision_minima.png");
      // El foco de teclado sobre un botón y sobre una lista desplegable.
      QApplication::setActiveWindow(revision);
      if (auto* b = revision->findChild<QPushButton*>()) b->setFocus(Qt::TabFocusReason);
      guardar(revision, "revision_foco_boton.png");
      if (auto* c = revision->findChild<QComboBox*>()) c->setFocus(Qt::TabFocusReason);
      guardar(revision, "revision_foco_lista.png");
    }
    // El panel del tipo de cambio mientras la consulta del día sigue en curso.
    {
      std::promise<void> soltar;
      std::shared_future<void> suelta = soltar.get_future().share();
      auto consultando = kestrova::app::construir_ventana_principal(dialogos.costura(), kestrova::ui::tiempo_qt(), [suelta] {
        suelta.wait();
        return kestrova::revision::TasaDelDia{};
      });
      guardar(consultando.get(), "principal_consultando.png");
      soltar.set_value();
    }
    QApplication::setActiveWindow(v.get());
    v->seleccionar_carpeta->setFocus(Qt::TabFocusReason);
    guardar(v.get(), "principal_foco.png");
    v->resize(v->minimumSizeHint());
    guardar(v.get(), "principal_minima.png");
    v->errores_ultima_lectura = {"Error en a.xml: documento dañado", "Error en b.xml: no es FEL"};
    guardar(kestrova::app::mostrar_errores(*v), "ver_errores.png");
    QTimer::singleShot(500, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* caja = qobject_cast<QMessageBox*>(w)) {
          caja->grab().save(QString::fromStdString((revisar / "pregunta.png").string()));
          caja->reject();
        }
    });
    QMessageBox::question(v.get(), "Atención", "¿Continuar?");
    QFileDialog dialogo(v.get(), "Guardar", QString(), "Archivos Excel (*.xlsx)");
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.show();
    guardar(&dialogo, "dialogo_guardar.png");
    // El diálogo del cierre al terminar un cierre real de la carpeta dada, con los
    // detalles abiertos, escrito en una carpeta de REVISAR.
    auto* cierre = kestrova::ui::abrir_dialogo_cierre(v.get(), v->servicio, dialogos.costura());
    cierre->mes->setCurrentText(QStringLiteral("Enero"));
    cierre->anio->setCurrentText(QStringLiteral("2025"));
    cierre->carpeta_raiz->setText(QString::fromUtf8(argv[1]));
    cierre->carpeta_salida->setText(QString::fromStdString((revisar / "cierre").string()));
    QEventLoop espera;
    QObject::connect(cierre, &kestrova::ui::DialogoCierre::cierre_terminado, &espera, &QEventLoop::quit);
    cierre->iniciar->click();
    if (cierre->en_curso()) espera.exec();
    cierre->mostrar_detalles->click();
    guardar(cierre, "cierre_terminado.png");
    // Y la pantalla entera: el diálogo sobre la ventana principal, para ver que cabe.
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString((revisar / "cierre_pantalla.png").string()));
  }
  return 0;
}
