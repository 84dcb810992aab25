#pragma once
// Encaje de una ventana en la pantalla: cada ventana tiene su tamaño de siempre cuando el
// área libre de la pantalla (sin la barra de tareas) lo permite, y si no, se achica hasta
// caber en ella, marco y barra de título incluidos; lo que entonces no quepa a la vista
// se alcanza desplazando su cuerpo. Nunca queda un pedazo de ventana fuera del área libre.

#include <QRect>
#include <QScrollArea>
#include <QSize>

class QWidget;

namespace kestrova::ui {

// Lo que el sistema agrega alrededor de una ventana: el marco y la barra de título.
inline constexpr int MARCO_SISTEMA_ANCHO = 16;
inline constexpr int MARCO_SISTEMA_ALTO = 40;

// El área libre de la pantalla de `ventana` (la de su padre si aún no tiene, o la
// principal); sin pantalla conocida, la de una de 1200 × 760.
QRect area_libre(const QWidget* ventana);

// Da a `ventana` el tamaño `preferido` y el mínimo `minimo`, los dos recortados a lo que
// cabe en `disponible` con el marco del sistema, y la centra en `disponible`.
void encajar_en_area(QWidget& ventana, QSize preferido, QSize minimo, const QRect& disponible);

// El cuerpo de una ventana que se desplaza cuando no cabe: pide para sí el mínimo que su
// contenido necesita para verse entero (y se actualiza cuando el contenido cambia, un
// aviso que aparece, por ejemplo), pero nunca más que `tope`; por debajo de eso, el
// contenido se desplaza.
class CuerpoDesplazable : public QScrollArea {
 public:
  explicit CuerpoDesplazable(QWidget* padre = nullptr);
  void poner_tope(QSize tope);
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  QSize tope_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
};

// El tamaño más grande que cabe en `disponible` con el marco del sistema.
QSize tamano_maximo_en(const QRect& disponible);

}  // namespace kestrova::ui
