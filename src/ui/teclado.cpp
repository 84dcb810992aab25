#include "ui/teclado.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStringList>
#include <QVariant>

namespace kestrova::ui {

namespace {

// Retorno e Intro sobre una lista desplegable la abren y sobre una casilla la
// cambian, como ya lo hace Espacio.
struct RetornoActiva : QObject {
  using QObject::QObject;
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (evento->type() != QEvent::KeyPress) return false;
    auto* tecla = static_cast<QKeyEvent*>(evento);
    if ((tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter) ||
        (tecla->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    if (auto* combo = qobject_cast<QComboBox*>(objeto)) {
      combo->showPopup();
      return true;
    }
    if (auto* casilla = qobject_cast<QCheckBox*>(objeto)) {
      casilla->click();
      return true;
    }
    return false;
  }
};

}  // namespace

QString estilo_foco(const QString& selectores) {
  QStringList reglas;
  for (const QString& s : selectores.split(QLatin1Char(','), Qt::SkipEmptyParts))
    reglas << s.trimmed() + QStringLiteral(":focus");
  return reglas.join(QStringLiteral(", ")) + QStringLiteral(" { border: 1px solid %1; }").arg(FOCO_BORDE);
}

void accesible_con_teclado(QWidget* control) {
  if (control == nullptr) return;
  if (auto* boton = qobject_cast<QPushButton*>(control)) {
    boton->setFocusPolicy(Qt::TabFocus);
    boton->setAutoDefault(true);  // fuera de un diálogo, solo hace que Retorno lo pulse
    return;
  }
  if (qobject_cast<QComboBox*>(control) == nullptr && qobject_cast<QCheckBox*>(control) == nullptr) return;
  control->setFocusPolicy(Qt::TabFocus);
  // Una marca en el control evita instalar el filtro dos veces.
  if (control->property("kestrova_retorno_activa").toBool()) return;
  control->setProperty("kestrova_retorno_activa", true);
  control->installEventFilter(new RetornoActiva(control));
}

}  // namespace kestrova::ui
