#pragma once
// Ventana principal: tipo de cambio del día, elección de cliente y operación, el
// botón "Seleccionar Carpeta" que lee la carpeta con el lector FEL, la cuadrícula
// de contadores de la última lectura, el botón del cierre del mes de varios clientes
// y el de la ventana de clientes.
//
// Vive desde el arranque hasta el final del programa; cerrarla termina el bucle de
// eventos. Cada lectura con documentos abre una ventana de revisión nueva, hija de
// esta, y las anteriores siguen abiertas.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comun/resultado_conciliacion.h"
#include "comun/resultado_lectura.h"
#include "comun/servicio_banguat.h"
#include "revision/servicio_configurado.h"
#include "ui/dialogos.h"
#include "ui/encaje_pantalla.h"
#include "ui/tiempo.h"

class QComboBox;
class QDialog;
class QGridLayout;
class QLabel;
class QPushButton;
class QRect;

namespace kestrova::app {

// Pide el tipo de cambio del día; corre fuera del hilo de las ventanas y nunca falla.
using ConsultarTasaDelDia = std::function<revision::TasaDelDia()>;

// La ventana principal. Es dueña de sus controles (hijos suyos) y de la lectura en
// curso; las ventanas de revisión y de clientes que abre son hijas suyas y se cierran
// con ella. Los controles quedan a la vista de las pruebas y de la herramienta de
// capturas; el resto del programa usa las funciones de abajo.
//
// El tipo de cambio del día no detiene la ventana: se muestra enseguida con
// "Consultando…" y la tasa llega después, de un hilo aparte; sin tasa, "Actualiza"
// se puede pulsar para volver a consultar y a su lado se dice por qué no la hay.
class VentanaPrincipal : public QWidget {
  Q_OBJECT

 public:
  // `dialogos` nulo: los cuadros de Qt sobre la ventana. `consultar` vacía: el servicio
  // del archivo de configuración.
  VentanaPrincipal(std::optional<ui::Dialogos> dialogos, ui::Tiempo tiempo, ConsultarTasaDelDia consultar);
  ~VentanaPrincipal() override;

  // Empieza una consulta del tipo de cambio del día en segundo plano (nada si ya hay
  // una en curso) y muestra "Consultando…" mientras dura.
  void consultar_tipo_cambio();
  // Muestra la tasa (o "Actualiza" con su motivo) en el panel.
  void mostrar_tipo_cambio(const revision::TasaDelDia& tasa);
  bool consultando_tipo_cambio() const { return consultando_; }

  // Tamaño de la ventana cuando la pantalla lo permite.
  static constexpr int ANCHO = 1000;
  static constexpr int ALTO = 680;
  // Encaja la ventana en el área libre `disponible` de la pantalla (ui/encaje_pantalla.h):
  // ANCHO × ALTO si caben, y si no, lo que quepa, con el cuerpo desplazable. Al armarse
  // lo hace con el área libre de su pantalla.
  void encajar_en_pantalla(const QRect& disponible);

  ui::CuerpoDesplazable* cuerpo = nullptr;  // todo lo de la ventana, desplazable si no cabe
  QComboBox* lista_clientes = nullptr;  // nula cuando no hay clientes guardados
  QLabel* sin_clientes = nullptr;  // "Sin clientes guardados", en lugar de la lista (nula si hay)
  QGridLayout* rejilla_seleccion = nullptr;  // donde van la lista de clientes y el menú de operación
  QComboBox* menu_operacion = nullptr;
  QPushButton* seleccionar_carpeta = nullptr;
  QPushButton* boton_clientes = nullptr;
  QPushButton* boton_cierre = nullptr;  // "Cierre del mes…": abre el diálogo del cierre de varios clientes
  QPushButton* ver_errores = nullptr;  // junto al contador de errores; visible si la última lectura tuvo
  std::vector<std::string> errores_ultima_lectura;
  QPointer<QDialog> lista_errores;  // la ventana de "Ver errores", mientras esté abierta
  QPointer<QLabel> aviso_vigentes;  // desaparece a los 7000 ms
  // El panel del tipo de cambio: la fecha, el valor ("Actualiza" se pulsa para volver a
  // consultar), la moneda y, sin tasa, por qué.
  QLabel* fecha_tipo_cambio = nullptr;
  QPushButton* valor_tipo_cambio = nullptr;
  QLabel* moneda_tipo_cambio = nullptr;
  QLabel* motivo_sin_tasa = nullptr;
  // Celdas con valores: q_count, q_total, q_iva, usd_count, usd_total, usd_iva,
  // errores, warn_msg (la línea de advertencia), anuladas_msg (los documentos
  // anulados que la revisión deja sin marcar) y conciliacion_msg (las cuentas de la
  // última conciliación con la lista de la SAT). Vacío hasta armar la ventana.
  std::map<std::string, QLabel*> resumen_labels;
  comun::ServicioBanguat servicio;  // armado una vez, al construir la ventana
  revision::TasaDelDia tipo_cambio;  // lo último que mostró el panel
  ui::Dialogos dialogos;
  ui::Tiempo tiempo;
  bool dialogos_de_qt = true;  // las ventanas de revisión abren sus propios cuadros de Qt
  // Abre la ventana de administración de clientes (la conecta esa ventana).
  std::function<void(QWidget* padre)> abrir_clientes;

 signals:
  // La lista guardada de clientes cambió: la ventana ya refrescó la suya y las de
  // revisión abiertas refrescan la de su recuadro "Libros".
  void clientes_cambiaron();
  // Llegó la respuesta de una consulta del tipo de cambio (ya mostrada).
  void tipo_cambio_recibido();

 private:
  // Lo que comparten la ventana y el hilo de una consulta: si la ventana se destruye
  // antes, el hilo ya no le entrega nada.
  struct Entrega {
    std::mutex candado;
    bool abierta = true;
  };
  std::shared_ptr<Entrega> entrega_ = std::make_shared<Entrega>();
  ConsultarTasaDelDia consultar_;
  bool consultando_ = false;
};

// Etiqueta elegida en la lista de clientes ("" sin clientes).
std::string cliente_procesar_var(const VentanaPrincipal& v);
// Operación elegida en el menú.
std::string operacion_var(const VentanaPrincipal& v);

// Arma la ventana y la muestra enseguida; el tipo de cambio del día llega después.
// `dialogos` nulo usa los cuadros de Qt sobre la ventana; `consultar` vacía, el
// servicio del archivo de configuración.
std::unique_ptr<VentanaPrincipal> construir_ventana_principal(std::optional<ui::Dialogos> dialogos = std::nullopt,
                                                              ui::Tiempo tiempo = ui::tiempo_qt(),
                                                              ConsultarTasaDelDia consultar = {});

// Arma y muestra la ventana y corre el bucle de eventos hasta que se cierre.
int mostrar_interfaz_principal();

// Flujo del botón "Seleccionar Carpeta".
void abrir_selector_y_procesar(VentanaPrincipal& v);

// La línea de advertencia de una lectura con `errores` (> 0) archivos que no se leyeron,
// en singular cuando es uno.
std::string texto_advertencia_errores(std::size_t errores);

// Escribe los contadores de una lectura en la cuadrícula y la línea de advertencia.
// `repetidos` de los errores de la lectura son documentos repetidos: no cuentan como
// errores, y tienen su propia línea bajo la cuadrícula.
void actualizar_resumen_ui(VentanaPrincipal& v, const comun::Resumen& resumen, std::size_t repetidos = 0);
// La línea "N documentos anulados quedaron sin marcar" (vacía cuando no hay ninguno;
// "1 documento anulado quedó sin marcar").
void actualizar_anuladas_ui(VentanaPrincipal& v, std::size_t anuladas);
// La línea con las cuentas de la última conciliación con la lista de la SAT (vacía sin ella).
void actualizar_conciliacion_ui(VentanaPrincipal& v, const std::optional<comun::Conciliacion>& conciliacion);

// Relee los clientes guardados en la lista "Cliente a procesar:", conservando el
// elegido si sigue existiendo (si no, el primero), y emite clientes_cambiaron(), con
// que cada ventana de revisión abierta refresca su recuadro "Libros". Lo llama la
// ventana de clientes después de cada guardado.
void refrescar_clientes(VentanaPrincipal& v);

// "Ver errores": una ventana de solo lectura con las líneas de error de la última
// lectura, que se pueden seleccionar y copiar. Devuelve esa ventana (una sola: un
// segundo clic la trae al frente con las líneas al día).
QDialog* mostrar_errores(VentanaPrincipal& v);

}  // namespace kestrova::app
