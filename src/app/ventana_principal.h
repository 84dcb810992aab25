#pragma once
// Ventana principal: tipo de cambio del día, elección de cliente y operación, el
// botón "Seleccionar Carpeta" que lee la carpeta con el lector FEL, la cuadrícula
// de contadores de la última lectura y el botón de la ventana de clientes.
//
// Vive desde el arranque hasta el final del programa; cerrarla termina el bucle de
// eventos. Cada lectura con documentos abre una ventana de revisión nueva, hija de
// esta, y las anteriores siguen abiertas.

#include <QPointer>

#include <utility>
#include <vector>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "comun/resultado_conciliacion.h"
#include "comun/resultado_lectura.h"
#include "comun/servicio_banguat.h"
#include "revision/servicio_configurado.h"
#include "ui/dialogos.h"

class QComboBox;
class QDialog;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace kestrova::ui {
struct VentanaDocumentos;
}

namespace kestrova::app {

struct VentanaPrincipal {
  std::unique_ptr<QWidget> ventana_principal;
  QComboBox* lista_clientes = nullptr;  // nula cuando no hay clientes guardados
  QLabel* sin_clientes = nullptr;  // "Sin clientes guardados", en lugar de la lista (nula si hay)
  QGridLayout* rejilla_seleccion = nullptr;  // donde van la lista de clientes y el menú de operación
  QComboBox* menu_operacion = nullptr;
  QPushButton* seleccionar_carpeta = nullptr;
  QPushButton* boton_clientes = nullptr;
  QPushButton* ver_errores = nullptr;  // junto al contador de errores; visible si la última lectura tuvo
  std::vector<std::string> errores_ultima_lectura;
  QPointer<QDialog> lista_errores;  // la ventana de "Ver errores", mientras esté abierta
  // Ventanas de revisión abiertas, para refrescar su lista de clientes.
  std::vector<std::pair<QPointer<QWidget>, ui::VentanaDocumentos*>> revisiones;
  QPointer<QLabel> aviso_vigentes;  // desaparece a los 7000 ms
  // Celdas con valores: q_count, q_total, q_iva, usd_count, usd_total, usd_iva,
  // errores, warn_msg (la línea de advertencia), anuladas_msg (los documentos
  // anulados que la revisión deja sin marcar) y conciliacion_msg (las cuentas de la
  // última conciliación con la lista de la SAT). Vacío hasta armar la ventana.
  std::map<std::string, QLabel*> resumen_labels;
  comun::ServicioBanguat servicio;  // armado una vez, al construir la ventana
  revision::TasaDelDia tipo_cambio;
  ui::Dialogos dialogos;
  bool dialogos_de_qt = true;  // las ventanas de revisión abren sus propios cuadros de Qt
  // Abre la ventana de administración de clientes (la conecta esa ventana).
  std::function<void(QWidget* padre)> abrir_clientes;
};

// Etiqueta elegida en la lista de clientes ("" sin clientes).
std::string cliente_procesar_var(const VentanaPrincipal& v);
// Operación elegida en el menú.
std::string operacion_var(const VentanaPrincipal& v);

// Arma la ventana (pide antes el tipo de cambio del día) y la muestra.
// `dialogos` nulo usa los cuadros de Qt sobre la ventana.
std::unique_ptr<VentanaPrincipal> construir_ventana_principal(std::optional<ui::Dialogos> dialogos = std::nullopt);

// Arma y muestra la ventana y corre el bucle de eventos hasta que se cierre.
int mostrar_interfaz_principal();

// Flujo del botón "Seleccionar Carpeta".
void abrir_selector_y_procesar(VentanaPrincipal& v);

// La línea de advertencia de una lectura con `errores` (> 0) archivos que no se leyeron,
// en singular cuando es uno.
std::string texto_advertencia_errores(std::size_t errores);

// Escribe los contadores de una lectura en la cuadrícula y la línea de advertencia.
void actualizar_resumen_ui(VentanaPrincipal& v, const comun::Resumen& resumen);
// La línea "N documentos anulados quedaron sin marcar" (vacía cuando no hay ninguno;
// "1 documento anulado quedó sin marcar").
void actualizar_anuladas_ui(VentanaPrincipal& v, std::size_t anuladas);
// La línea con las cuentas de la última conciliación con la lista de la SAT (vacía sin ella).
void actualizar_conciliacion_ui(VentanaPrincipal& v, const std::optional<comun::Conciliacion>& conciliacion);

// Relee los clientes guardados en la lista "Cliente a procesar:", conservando el
// elegido si sigue existiendo (si no, el primero), y en la elección de cliente del
// recuadro "Libros" de cada ventana de revisión abierta. Lo llama la ventana de
// clientes después de cada guardado.
void refrescar_clientes(VentanaPrincipal& v);

// "Ver errores": una ventana de solo lectura con las líneas de error de la última
// lectura, que se pueden seleccionar y copiar. Devuelve esa ventana (una sola: un
// segundo clic la trae al frente con las líneas al día).
QDialog* mostrar_errores(VentanaPrincipal& v);

}  // namespace kestrova::app
