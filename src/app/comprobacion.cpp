/*
 * Recognises the check option and, when asked, opens the main window, waits until it is really on
 * screen and reports its title and icon path. The option is looked up before the QApplication
 * exists, but the check itself needs one. Its result, 0 or 1, becomes the exit code.
 */
#include "app/comprobacion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <ostream>

#include "app/ventana_principal.h"
#include "revision/entorno_aplicacion.h"

namespace kestrova::app {

namespace {
// Lo más que se espera a que el sistema de ventanas muestre la ventana.
constexpr int ESPERA_MAXIMA_MS = 10000;
}  // namespace

bool pide_comprobar_instalacion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], OPCION_COMPROBAR_INSTALACION) == 0) return true;
  return false;
}

int comprobar_instalacion(std::ostream& salida, std::ostream& errores) {
  auto v = construir_ventana_principal();
  QWidget* w = v.get();
  QElapsedTimer reloj;
  reloj.start();
  // isVisible() is true right after show(); only isExposed() tells that the window system displays
  // it. No event loop runs yet, so processEvents() must deliver that news.
  while (!(w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed()) &&
         reloj.elapsed() < ESPERA_MAXIMA_MS) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  if (!w->isVisible() || w->windowHandle() == nullptr || !w->windowHandle()->isExposed()) {
    errores << "La ventana principal no llegó a mostrarse." << std::endl;
    return 1;
  }
  const std::string icono = revision::ruta_icono().string();
  salida << "Ventana principal: " << w->windowTitle().toStdString() << "\n";
  salida << "Ícono: " << icono << std::endl;
  if (w->windowIcon().isNull()) {
    errores << "No se pudo cargar el ícono del programa: " << icono << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace kestrova::app
