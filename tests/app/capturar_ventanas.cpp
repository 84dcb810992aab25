// Capturas de pantalla para la documentación: arma la ventana principal con la
// configuración de APPDATA, lee la carpeta dada con el flujo real (el selector de
// carpeta responde esa carpeta) y guarda la ventana principal y la de revisión como
// PNG. Lo corre scripts/capturas.sh bajo Xvfb; no es parte del programa.
//
// Uso: capturar_ventanas CARPETA OPERACION DESTINO

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/ventana_principal.h"
#include "ui/dialogos_grabados.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "uso: capturar_ventanas CARPETA OPERACION DESTINO\n");
    return 2;
  }
  QApplication aplicacion(argc, argv);
  std::filesystem::path destino = argv[3];
  kestrova::ui::DialogosGrabados dialogos;
  dialogos.carpetas.push_back(std::filesystem::path(argv[1]));
  auto v = kestrova::app::construir_ventana_principal(dialogos.costura());
  v->menu_operacion->setCurrentText(QString::fromUtf8(argv[2]));
  (void)QTest::qWaitForWindowExposed(v->ventana_principal.get());
  QTest::qWait(500);
  if (!v->ventana_principal->grab().save(QString::fromStdString((destino / "ventana_principal_inicio.png").string())))
    return 1;
  kestrova::app::abrir_selector_y_procesar(*v);
  QTest::qWait(500);
  for (const auto& c : dialogos.cuadros) std::fprintf(stderr, "%s: %s\n", c.titulo.c_str(), c.texto.c_str());
  if (!v->ventana_principal->grab().save(QString::fromStdString((destino / "ventana_principal.png").string())))
    return 1;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == v->ventana_principal.get() || !w->isVisible()) continue;
    (void)QTest::qWaitForWindowExposed(w);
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
  }
  return 0;
}
