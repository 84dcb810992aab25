#pragma once
// Costura del tiempo de las ventanas: los temporizadores de una sola vez (el aviso que
// desaparece, la vista previa que se rellena tras un clic, la lista que baja al agregar
// un bloque) y la fecha de hoy (la lista de años de los libros). Las ventanas la reciben
// al armarse y nunca llaman a QTimer ni a QDate::currentDate por su cuenta: el programa
// usa tiempo_qt() y las pruebas TiempoManual (ui/tiempo_manual.h), que hace pasar el
// tiempo a voluntad, sin esperar a un reloj de verdad.

#include <QDate>
#include <QObject>

#include <chrono>
#include <functional>

namespace kestrova::ui {

struct Tiempo {
  using Accion = std::function<void()>;
  // Corre `accion` en el hilo de las ventanas pasado `retraso`, solo si `contexto` sigue
  // vivo entonces (una ventana cerrada no recibe sus temporizadores pendientes).
  std::function<void(std::chrono::milliseconds retraso, QObject* contexto, Accion accion)> despues;
  // La fecha de hoy según el reloj local.
  std::function<QDate()> hoy;
};

// Los temporizadores de Qt (QTimer::singleShot) y el reloj de la máquina.
Tiempo tiempo_qt();

}  // namespace kestrova::ui
