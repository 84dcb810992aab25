#pragma once
// El diálogo "Cierre del mes…" de la ventana principal: el mes y el año, la carpeta
// del mes (una subcarpeta o .zip por cliente, o todos los documentos juntos), la
// carpeta de salida, los clientes guardados que se cierran (una lista de casillas,
// todas marcadas al abrir), la carpeta opcional de las listas de la SAT, la
// conversión de dólares a quetzales y los formatos de los libros.
//
// "Iniciar cierre" corre el cierre fuera del hilo de las ventanas: el diálogo
// muestra qué cliente va (n de N) y cuántos documentos lleva, y nunca se congela.
// "Cancelar" (o Escape, o cerrar el diálogo mientras corre) pide detenerse: los
// clientes que ya empezaron terminan con todos sus archivos, los demás no empiezan,
// nada queda a medio escribir, y el diálogo sigue abierto para decir qué quedó. Al terminar dice cuántos clientes se cerraron, cuántos con
// avisos y cuántos fallaron (las líneas, en "Mostrar detalles…") y abre el índice
// del cierre con el programa del sistema. El trabajo lo hace revision/cierre_mes.h;
// aquí solo se elige y se muestra.

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "comun/resultado_cierre.h"
#include "comun/servicio_banguat.h"
#include "revision/cierre_mes.h"
#include "revision/entorno_aplicacion.h"
#include "ui/dialogos.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace kestrova::ui {

inline constexpr const char* TEXTO_BOTON_CIERRE = "Cierre del mes…";
inline constexpr const char* TITULO_DIALOGO_CIERRE = "Cierre del mes";

// Quien hace el cierre: por omisión revision::cerrar_mes con el servicio del tipo de
// cambio dado. Corre en otro hilo; avisa su avance por `avisar` (desde ese hilo) y
// mira `cancelar` entre pasos.
using HacerCierre = std::function<revision::CierreHecho(
    const revision::PedidoCierre& pedido, const revision::AvisoAvance& avisar, const revision::PedirCancelar& cancelar)>;

// El diálogo. Es dueño de sus controles (hijos suyos) y del hilo del cierre en curso,
// que al destruirse cancela y espera. Los controles quedan a la vista de las pruebas.
class DialogoCierre : public QDialog {
  Q_OBJECT

 public:
  // `dialogos` nulo: los cuadros de Qt sobre este diálogo. `hacer` vacía:
  // revision::cerrar_mes con `servicio`.
  DialogoCierre(std::optional<Dialogos> dialogos, comun::ServicioBanguat servicio, QWidget* padre,
                HacerCierre hacer = {});
  ~DialogoCierre() override;

  // Lo elegido en el formulario, tal como se pediría el cierre.
  revision::PedidoCierre pedido() const;
  bool en_curso() const { return hilo_ != nullptr; }
  // El último cierre hecho (también uno cancelado); nada antes del primero o si falló entero.
  const std::optional<revision::CierreHecho>& hecho() const { return hecho_; }

  QComboBox* mes = nullptr;
  QComboBox* anio = nullptr;
  QLineEdit* carpeta_raiz = nullptr;
  QPushButton* elegir_raiz = nullptr;
  QLineEdit* carpeta_salida = nullptr;
  QPushButton* elegir_salida = nullptr;
  // Una fila por cliente guardado con NIT: el NIT en Qt::UserRole y "{nombre} ({NIT})" en Qt::UserRole + 1.
  QListWidget* clientes = nullptr;
  QLabel* cuenta_clientes = nullptr;  // "3 de 4 clientes marcados"
  QPushButton* marcar_todos = nullptr;
  QPushButton* desmarcar_todos = nullptr;
  QLineEdit* carpeta_listas = nullptr;  // vacía: sin listas de la SAT
  QPushButton* elegir_listas = nullptr;
  QCheckBox* convertir_usd = nullptr;
  QCheckBox* formato_xlsx = nullptr;
  QCheckBox* formato_pdf = nullptr;
  QProgressBar* progreso = nullptr;
  QLabel* estado = nullptr;  // el avance en curso, o lo último que pasó
  QLabel* resumen = nullptr;  // el resumen del último cierre
  QPushButton* mostrar_detalles = nullptr;  // "Mostrar detalles…" / "Ocultar detalles"
  QPlainTextEdit* detalles = nullptr;  // las líneas del último cierre, de solo lectura
  QPushButton* iniciar = nullptr;
  QPushButton* cancelar = nullptr;
  QPushButton* cerrar = nullptr;

 signals:
  // El cierre en curso terminó (completo, cancelado o con un fallo) y ya se mostró.
  void cierre_terminado();

 public slots:
  // "Iniciar cierre": revisa el formulario (un aviso ante el primer problema) y
  // empieza el cierre. Nada si ya hay uno en curso.
  void iniciar_cierre();
  // "Cancelar": pide al cierre en curso que se detenga tras el paso que está dando.
  void cancelar_cierre();
  // Relee los clientes guardados (la ventana de clientes guardó): los desmarcados siguen
  // desmarcados y los nuevos llegan marcados. El cierre en curso no cambia.
  void refrescar_clientes();
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* evento) override;

 private:
  void elegir_carpeta(QLineEdit* campo, const std::string& titulo, revision::CarpetaCierre cual);
  void marcar(bool marcadas);
  void contar_marcados();
  void mostrar_avance(const revision::AvanceCierre& avance);
  void terminar(std::optional<revision::CierreHecho> hecho, const std::string& fallo);
  void habilitar_formulario(bool habilitado);

  Dialogos dialogos_;
  HacerCierre hacer_;
  QThread* hilo_ = nullptr;  // el cierre en curso
  std::atomic<bool> cancelado_{false};
  std::optional<revision::CierreHecho> hecho_;
  // Los clientes marcados al iniciar el cierre en curso: NIT y cómo se nombran en la lista.
  std::vector<std::pair<std::string, std::string>> pedidos_;
  std::string periodo_;  // "Enero 2025", el del cierre en curso
};

// Abre el diálogo sobre `padre` (no modal; se borra al cerrarse), o trae al frente el
// que ya está abierto. `dialogos` nulo: los cuadros de Qt.
DialogoCierre* abrir_dialogo_cierre(QWidget* padre, comun::ServicioBanguat servicio,
                                    std::optional<Dialogos> dialogos = std::nullopt, HacerCierre hacer = {});

}  // namespace kestrova::ui
