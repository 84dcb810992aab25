#include "ui/encaje_pantalla.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kestrova::ui {

QRect area_libre(const QWidget* ventana) {
  QScreen* pantalla = nullptr;
  for (const QWidget* w = ventana; w != nullptr && pantalla == nullptr; w = w->parentWidget()) pantalla = w->screen();
  if (pantalla == nullptr) pantalla = QGuiApplication::primaryScreen();
  if (pantalla == nullptr || pantalla->availableGeometry().isEmpty()) return {0, 0, 1200, 760};
  return pantalla->availableGeometry();
}

QSize tamano_maximo_en(const QRect& disponible) {
  // Nunca menos que una ventana diminuta pero usable, aunque el área libre sea aún menor.
  return {std::max(320, disponible.width() - MARCO_SISTEMA_ANCHO), std::max(240, disponible.height() - MARCO_SISTEMA_ALTO)};
}

void encajar_en_area(QWidget& ventana, QSize preferido, QSize minimo, const QRect& disponible) {
  if (disponible.isEmpty()) return;
  const QSize maximo = tamano_maximo_en(disponible);
  const int ancho_max = maximo.width();
  const int alto_max = maximo.height();
  ventana.setMinimumSize(std::min(minimo.width(), ancho_max), std::min(minimo.height(), alto_max));
  ventana.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const int ancho = std::clamp(preferido.width(), ventana.minimumWidth(), ancho_max);
  const int alto = std::clamp(preferido.height(), ventana.minimumHeight(), alto_max);
  ventana.resize(ancho, alto);
  // Centrada en el área libre, nunca más arriba ni más a la izquierda que ella.
  ventana.move(disponible.left() + std::max(0, (disponible.width() - MARCO_SISTEMA_ANCHO - ancho) / 2),
               disponible.top() + std::max(0, (disponible.height() - MARCO_SISTEMA_ALTO - alto) / 2));
}

CuerpoDesplazable::CuerpoDesplazable(QWidget* padre) : QScrollArea(padre) {}

void CuerpoDesplazable::poner_tope(QSize tope) {
  tope_ = tope;
  updateGeometry();
}

QSize CuerpoDesplazable::minimumSizeHint() const {
  const QWidget* contenido = widget();
  if (contenido == nullptr) return QScrollArea::minimumSizeHint();
  QSize minimo = contenido->minimumSizeHint();
  // Un texto que se parte en renglones pide más alto cuanto más angosto.
  if (contenido->hasHeightForWidth()) minimo.setHeight(std::max(minimo.height(), contenido->heightForWidth(minimo.width())));
  const int marco = 2 * frameWidth();
  return (minimo + QSize(marco, marco)).boundedTo(tope_);
}

bool CuerpoDesplazable::eventFilter(QObject* objeto, QEvent* evento) {
  // El contenido cambió de forma: el mínimo que se pide también.
  if (objeto == widget() && evento->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(objeto, evento);
}

}  // namespace kestrova::ui
