#pragma once
// Manejo con el teclado de botones, listas desplegables y casillas: toman el foco
// con Tab (y no con el clic, para que usar el ratón no deje dibujado el foco) y se
// activan con Espacio y con Retorno/Intro: el botón se pulsa, la casilla cambia y
// la lista desplegable se abre. El foco se dibuja con el borde del color de foco
// (estilo_foco), sin cambiar tamaños ni colores del control.

#include <QString>

class QWidget;

namespace kestrova::ui {

// Color del borde del control que tiene el foco: el ámbar de los avisos. Es también el
// fondo del elemento actual de una lista desplegable abierta, con texto ELEMENTO_ACTUAL_FG.
inline constexpr const char* FOCO_BORDE = "#ffd166";
inline constexpr const char* ELEMENTO_ACTUAL_FG = "#0B0C3F";

// Reglas de hoja de estilo que dibujan el foco de los selectores dados
// ("QPushButton", "QComboBox"...) como un borde de 1 píxel en FOCO_BORDE.
QString estilo_foco(const QString& selectores);

// Prepara `control` (QPushButton, QComboBox, QCheckBox; otro tipo se deja igual). La
// lista abierta de un QComboBox muestra además su elemento actual y el que está bajo
// el ratón en ámbar, con cualquier estilo.
// Se llama al crearlo; se puede llamar más de una vez.
void accesible_con_teclado(QWidget* control);

}  // namespace kestrova::ui
