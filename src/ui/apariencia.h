#pragma once
// Constantes de apariencia de todo el programa (colores y fuentes) y la medida de
// anchos "en caracteres". Las fuentes piden Arial por nombre; en Linux la sustituye
// Liberation Sans, que tiene sus mismas medidas.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPushButton>
#include <QString>

#include "ui/teclado.h"

namespace kestrova::ui {

inline constexpr const char* NAVY_BG = "#0B0C3F";
inline constexpr const char* TEXT_FG = "white";
inline constexpr const char* BTN_BG = "#1E1E2B";
inline constexpr const char* BTN_FG = "white";
inline constexpr const char* AVISO_FG = "#ffd166";  // aviso y línea de advertencia
inline constexpr const char* ENCABEZADO_BG = "#3b3d40";  // celdas de encabezado del resumen
inline constexpr const char* PANEL_CAMBIO_BG = "#11154f";  // panel del tipo de cambio
inline constexpr const char* TOTALES_BG = "#b7d99c";  // panel de totales de la revisión
inline constexpr const char* ANULADA_FG = "#9a9a9a";  // filas de documentos anulados en la revisión

// Fuente Arial del tamaño (puntos) y grosor pedidos.
inline QFont arial(int puntos, bool negrita = false) {
  QFont f(QStringLiteral("Arial"), puntos);
  f.setBold(negrita);
  return f;
}

inline QFont BTN_FONT() { return arial(14); }
inline QFont TITLE_FONT() { return arial(18, true); }
inline QFont LABEL_FONT() { return arial(12); }

// Ancho en píxeles de `caracteres` caracteres medios de la fuente.
inline int ancho_caracteres(const QFont& fuente, int caracteres) {
  return QFontMetrics(fuente).averageCharWidth() * caracteres;
}

// Hoja de estilo de los botones oscuros (también al pulsarlos). Sin marco de foco
// propio del estilo: el foco de teclado solo cambia el color del borde.
inline QString estilo_boton_oscuro() {
  return QStringLiteral(
             "QPushButton, QToolButton, QComboBox { background-color: %1; color: %2; border: 1px solid #000000; "
             "padding: 2px 6px; }"
             "QPushButton:pressed, QToolButton:pressed { background-color: %1; color: %2; }"
             "QComboBox QAbstractItemView { background-color: %1; color: %2; selection-background-color: %3; "
             "selection-color: %4; }")
             .arg(BTN_BG, BTN_FG, FOCO_BORDE, ELEMENTO_ACTUAL_FG) +
         estilo_foco(QStringLiteral("QPushButton, QToolButton, QComboBox"));
}

// Botón oscuro (BTN_BG/BTN_FG, también al pulsarlo) de `caracteres` caracteres
// medios de ancho, que se alcanza con Tab y se pulsa con Espacio o Retorno.
inline QPushButton* boton_oscuro(const QString& texto, const QFont& fuente, int caracteres, QWidget* padre) {
  auto* b = new QPushButton(texto, padre);
  b->setFont(fuente);
  b->setStyleSheet(estilo_boton_oscuro());
  accesible_con_teclado(b);
  b->setFixedWidth(ancho_caracteres(fuente, caracteres) + 12);
  return b;
}

}  // namespace kestrova::ui
