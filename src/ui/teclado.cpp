#include "ui/teclado.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QPushButton>
#include <QStringList>
#include <QStyledItemDelegate>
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

// Cómo se ve, en la lista abierta de una lista desplegable, el elemento actual (el
// elegido al abrirla, luego el que está bajo el ratón o al que llevan las flechas: la
// lista de Qt lo mueve con el ratón): el ámbar del foco con texto oscuro, sobre
// cualquier fondo de lista y con cualquier estilo de Qt. Los demás elementos, con el
// fondo y el texto de la lista; ninguno se pinta solo por estar bajo el ratón, así que
// nunca hay dos marcados a la vez.
QString estilo_elementos_lista() {
  return QStringLiteral(
             "QAbstractItemView::item { padding: 2px 6px; }"
             "QAbstractItemView::item:selected { background-color: %1; color: %2; }")
      .arg(FOCO_BORDE, ELEMENTO_ACTUAL_FG);
}

void elemento_actual_visible(QComboBox* combo) {
  // El delegado de menú que usan algunos estilos (Fusion) pinta a su manera y no
  // atiende la hoja de estilo de los elementos; el de vistas de elementos sí.
  if (combo->itemDelegate()->metaObject() != &QStyledItemDelegate::staticMetaObject)
    combo->setItemDelegate(new QStyledItemDelegate(combo));
  combo->view()->setStyleSheet(estilo_elementos_lista());
}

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
  if (auto* combo = qobject_cast<QComboBox*>(control)) elemento_actual_visible(combo);
  // Una marca en el control evita instalar el filtro dos veces.
  if (control->property("kestrova_retorno_activa").toBool()) return;
  control->setProperty("kestrova_retorno_activa", true);
  control->installEventFilter(new RetornoActiva(control));
}

}  // namespace kestrova::ui
