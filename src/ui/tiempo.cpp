/*
 * Builds a Tiempo whose two functions delegate to Qt's single-shot timer and the machine's current
 * date.
 */
#include "ui/tiempo.h"

#include <QTimer>

namespace kestrova::ui {

Tiempo tiempo_qt() {
  Tiempo t;
  t.despues = [](std::chrono::milliseconds retraso, QObject* contexto, Tiempo::Accion accion) {
    QTimer::singleShot(retraso, contexto, std::move(accion));
  };
  t.hoy = [] { return QDate::currentDate(); };
  return t;
}

}  // namespace kestrova::ui
