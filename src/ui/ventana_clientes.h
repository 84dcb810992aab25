#pragma once
// Ventana "CLIENTES": una columna desplazable de bloques, uno por cliente guardado, cada
// uno con sus cinco campos y sus botones "Guardar" y "Limpiar"; "Agregar Formulario"
// añade un bloque vacío y "Carga Masiva" mezcla un libro "LISTA DE CLIENTES".
//
// Cada clic abre una ventana nueva, no modal, hija de `padre` (se cierra con él) y que se
// destruye al cerrarla. Cada guardado, borrado o carga aplica lo escrito en los bloques a
// la lista recién leída del archivo de configuración, con el archivo bloqueado (lo que otro
// proceso guardó mientras tanto no se pierde; ver clientes/ediciones_ventana.h); los
// cuadros y el diálogo de abrir pasan por `dialogos`.

#include <QWidget>

#include <functional>

#include "ui/dialogos.h"

namespace kestrova::clientes {

// Abre una ventana de clientes nueva y la devuelve ya mostrada. `dialogos` se copia.
// `al_cambiar` (puede ir vacía) se llama cada vez que la ventana guarda la lista de
// clientes (guardar, limpiar, carga masiva), para que las demás ventanas la relean.
QWidget* abrir_clientes(QWidget* padre, const ui::Dialogos& dialogos, std::function<void()> al_cambiar = {});

// La misma ventana con los cuadros de Qt sobre ella (el caso del programa).
QWidget* abrir_clientes(QWidget* padre, std::function<void()> al_cambiar = {});

// Los cuadros de Qt sobre `padre`, con el diálogo de abrir de la carga masiva filtrando
// los tipos "Archivos Excel", "Excel XLSX" y "Excel XLS".
ui::Dialogos dialogos_clientes_qt(QWidget* padre);

}  // namespace kestrova::clientes
