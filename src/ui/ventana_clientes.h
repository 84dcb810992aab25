#pragma once
// Ventana "CLIENTES": una columna desplazable de bloques, uno por cliente guardado, cada
// uno con sus cinco campos y sus botones "Guardar" y "Limpiar"; "Agregar Formulario"
// añade un bloque vacío y "Carga Masiva" mezcla un libro de Excel con la lista.
//
// Es una ventana propia (no modal) que cuelga de `padre` (se cierra y se destruye con él)
// y se destruye sola al cerrarla; sus bloques son hijos suyos. Cada guardado, borrado o
// carga aplica lo escrito en los bloques a la lista recién leída del archivo de
// configuración, con el archivo bloqueado (lo que otro proceso guardó mientras tanto no
// se pierde; ver clientes/ediciones_ventana.h), y cuando la lista quedó guardada emite
// clientes_cambiaron(). Antes de borrar un cliente guardado, y antes de que una carga
// cambie uno, pregunta. Escape cierra la ventana, preguntando antes si hay ediciones sin
// guardar. Los cuadros y el diálogo de abrir pasan por `dialogos`; el temporizador que
// baja la lista al agregar un bloque, por `tiempo`.

#include <QWidget>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "comun/cliente.h"
#include "ui/dialogos.h"
#include "ui/tiempo.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRect;
class QScrollArea;
class QVBoxLayout;

namespace kestrova::ui {

class VentanaClientes : public QWidget {
  Q_OBJECT

 public:
  // Arma la ventana con la lista guardada (un bloque vacío si no hay clientes), sin
  // mostrarla. El foco queda en el primer campo obligatorio vacío (el primero del
  // primer bloque si todos están llenos). `dialogos` y `tiempo` se copian; sin
  // `dialogos`, los cuadros de Qt sobre esta ventana (dialogos_clientes_qt).
  VentanaClientes(std::optional<Dialogos> dialogos, const Tiempo& tiempo, QWidget* padre = nullptr);

  // Las operaciones de la ventana, las mismas que sus botones. Las posiciones cuentan
  // desde 0; una posición fuera de la lista no hace nada.
  void reconstruir_formularios_clientes(std::vector<comun::ClienteForm> lista);
  void agregar_formulario();
  void guardar_bloque(std::size_t indice);
  void limpiar_bloque(std::size_t indice);
  void carga_masiva_clientes();
  // Los valores de cada bloque tal como se escribieron, en orden.
  std::vector<comun::ClienteForm> obtener_clientes_desde_ui() const;
  // ¿Hay algo escrito que cerrar la ventana perdería? (un bloque cambiado desde que se
  // armó, o uno con datos que el archivo no guarda porque le falta el NIT)
  bool hay_ediciones_sin_guardar() const;

  // Tamaño de la ventana cuando la pantalla lo permite.
  static constexpr int ANCHO = 990;
  static constexpr int ALTO = 675;
  // Encaja la ventana en el área libre `disponible` de la pantalla (ui/encaje_pantalla.h):
  // ANCHO × ALTO si caben, y si no, lo que quepa; la lista de bloques se desplaza. Al
  // armarse lo hace con el área libre de su pantalla.
  void encajar_en_pantalla(const QRect& disponible);

 signals:
  // La lista guardada de clientes cambió (guardar, limpiar o carga masiva logrados).
  void clientes_cambiaron();

 protected:
  void keyPressEvent(QKeyEvent* evento) override;

 private:
  struct Bloque {
    QGroupBox* marco = nullptr;
    std::array<QLineEdit*, 5> entradas{};  // en el orden de los campos del cliente
    QPushButton* guardar = nullptr;
    QPushButton* limpiar = nullptr;
    comun::ClienteForm original;  // lo que mostraba al armarse, limpio
  };

  void armar();
  QScrollArea* crear_area();
  QWidget* crear_barra();
  void crear_bloque(std::size_t indice, const comun::ClienteForm& cliente);
  void actualizar_region();
  void ordenar_tab();
  void poner_tamano_minimo();
  void enfocar_primer_campo_vacio();
  // Guarda las ediciones de los bloques sobre la lista recién leída; `lista` recibe la
  // lista de la ventana para reconstruirla. Falso si no se pudo escribir.
  bool guardar_ediciones(std::vector<comun::ClienteForm>& lista);
  void guardar_sin_vacios();
  // Reconstruye los bloques sin mover la lista y deja el foco en el bloque `indice`.
  void reconstruir_en_su_lugar(const std::vector<comun::ClienteForm>& lista, std::size_t indice);
  // Pregunta antes de borrar el cliente guardado que muestra el bloque (sin preguntar si
  // el bloque no muestra un cliente guardado). Verdadero si se puede seguir.
  bool confirmar_borrado(std::size_t indice);
  // Escape: cierra, preguntando antes si hay ediciones sin guardar.
  void cerrar_con_escape();

  Dialogos dialogos_;
  Tiempo tiempo_;
  QScrollArea* area_ = nullptr;
  QVBoxLayout* columna_ = nullptr;  // donde se apilan los bloques
  QPushButton* carga_ = nullptr;
  QPushButton* agregar_ = nullptr;
  std::vector<Bloque> bloques_ui_;
  QSize minimo_;  // el que pide un bloque entero a la vista
};

// Arma una ventana de clientes nueva y la devuelve ya mostrada.
VentanaClientes* abrir_clientes(QWidget* padre, const Dialogos& dialogos, const Tiempo& tiempo = tiempo_qt());

// La misma ventana con los cuadros de Qt sobre ella (el caso del programa).
VentanaClientes* abrir_clientes(QWidget* padre);

// Los cuadros de Qt sobre `padre`, con el diálogo de abrir de la carga masiva filtrando
// los tipos "Archivos Excel", "Excel XLSX" y "Excel XLS".
Dialogos dialogos_clientes_qt(QWidget* padre);

}  // namespace kestrova::ui
