#pragma once
// Cursor de espera sobre una ventana mientras exista el objeto: se restaura al
// salir del flujo por cualquier camino, también por una excepción. Al ponerlo se
// procesan los eventos pendientes (sin los del usuario) para que se vea antes de
// que empiece la espera. Una ventana nula no hace nada.

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace kestrova::ui {

class CursorEspera {
 public:
  explicit CursorEspera(QWidget* w) : ventana_(w) {
    if (!ventana_) return;
    ventana_->setCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  ~CursorEspera() {
    if (ventana_) ventana_->unsetCursor();
  }
  CursorEspera(const CursorEspera&) = delete;
  CursorEspera& operator=(const CursorEspera&) = delete;

 private:
  QPointer<QWidget> ventana_;
};

}  // namespace kestrova::ui
