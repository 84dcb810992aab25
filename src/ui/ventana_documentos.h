#pragma once
// Ventana de revisión de documentos: la lista de los documentos de una lectura con
// su columna de marcas, el orden por columnas, el panel de totales de los marcados,
// la vista previa de ítems del documento seleccionado y la sección de exportación.
//
// Cada lectura abre una ventana nueva, no modal; su estado vive mientras la ventana
// esté abierta y se descarta al cerrarla. Las marcas deciden totales y exportaciones;
// la selección, solo la vista previa.

#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comun/operacion.h"
#include "comun/registro.h"
#include "comun/resultado_conciliacion.h"
#include "comun/resultado_lectura.h"
#include "comun/servicio_banguat.h"
#include "revision/estado_revision.h"
#include "ui/dialogos.h"
#include "ui/tiempo.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRect;
class QScrollArea;
class QTreeView;
class QTreeWidget;
class QVBoxLayout;

namespace kestrova::ui {

class ModeloDocumentos;

// Controles de la sección de exportación (los arma exportacion.h).
struct ControlesExportacion {
  QCheckBox* convertir_usd = nullptr;
  QPushButton* exportar_clasico = nullptr;
  QPushButton* exportar_detalle = nullptr;
  QComboBox* cliente = nullptr;  // nulo cuando no hay clientes guardados
  QPushButton* sin_clientes = nullptr;  // nulo cuando hay clientes
  QComboBox* mes = nullptr;
  QComboBox* anio = nullptr;
  QPushButton* marcar_solo_mes = nullptr;  // "Marcar solo {Mes} {Año}" del mes y año elegidos
  // El folio inicial: se propone solo (el que sigue a los folios ya usados por el cliente
  // en ese libro) mientras el usuario no escriba otro.
  QLineEdit* folio = nullptr;
  bool folio_a_mano = false;
  QPushButton* exportar_pdf = nullptr;
  QPushButton* exportar_excel = nullptr;
  QVBoxLayout* columna_libros = nullptr;  // la del recuadro "Libros", donde va la elección de cliente
  std::vector<std::string> nombres_clientes;
};

// La ventana de revisión. Es dueña de su estado (los documentos, sus marcas y el orden),
// de sus controles (hijos suyos) y de las costuras con que habla con el usuario: los
// cuadros (`dialogos`), los temporizadores (`tiempo`) y el servicio de conversiones. Se
// destruye sola al cerrarla y con su padre. Los controles quedan a la vista de las
// pruebas y de las capturas; el resto del programa usa las funciones de abajo.
class VentanaDocumentos : public QWidget {
  Q_OBJECT

 public:
  // Arma la ventana con `datos` (no vacíos) sin mostrarla. Sin `dialogos`, los cuadros
  // de Qt sobre esta ventana; sin `servicio`, el del archivo de configuración.
  VentanaDocumentos(std::vector<comun::Registro> datos, std::vector<comun::Registro> filas_itemizadas,
                    comun::Operacion operacion, std::optional<Dialogos> dialogos, QWidget* padre,
                    std::optional<comun::ServicioBanguat> servicio, std::string cliente_inicial, Tiempo tiempo);

  QLabel* procedencia = nullptr;  // bajo el encabezado: cliente, operación y carpeta
  QScrollArea* cuerpo = nullptr;
  QTreeView* lista = nullptr;
  ModeloDocumentos* modelo = nullptr;
  QTreeWidget* vista_previa = nullptr;
  QLabel* cantidad_marcados = nullptr;
  QLabel* suma_total = nullptr;
  QLabel* suma_iva = nullptr;
  QPushButton* conciliar = nullptr;  // "Conciliar con la lista de la SAT…", junto al título
  ControlesExportacion exportacion;
  Dialogos dialogos;
  Tiempo tiempo;
  comun::ServicioBanguat servicio;  // el de las conversiones a quetzales
  std::shared_ptr<revision::EstadoRevision> estado;
  std::string cliente_inicial;  // razón social del cliente de la ventana principal (vacía: ninguno)
  // La última columna ordenada y su sentido, que muestra el indicador del encabezado
  // (-1: la lista aún no se ordenó).
  int columna_ordenada = -1;
  bool orden_descendente = false;
  // Los identificadores normalizados del cliente, para la conciliación con la lista de la
  // SAT (vacíos: se toman de los documentos).
  std::vector<std::string> identificadores_cliente;
  std::vector<std::string> anuladas_por_lista;  // lo que la última lista anuló, para conciliar otra vez
  // De qué cliente y de qué carpeta son los documentos (vacíos hasta nombrar_revision).
  std::string cliente_revision;
  std::filesystem::path carpeta_revision;

 public slots:
  // Relee los nombres de clientes guardados y los pone en la elección de cliente del
  // recuadro "Libros", conservando la elegida si sigue existiendo. Sin clientes, el
  // botón "Sin clientes guardados" toma el lugar de la lista, y al revés.
  void refrescar_clientes_libros();

 signals:
  // Se aplicó una lista de la SAT a esta revisión (ya se ven sus anulaciones).
  void conciliada(const comun::Conciliacion& conciliacion);

 protected:
  // Teclas de la lista: Espacio cambia la marca de la fila actual y Ctrl+A hace lo que
  // el clic en el encabezado de las marcas. Las flechas siguen siendo de la lista.
  bool eventFilter(QObject* objeto, QEvent* evento) override;
};

// Abre la ventana (hija de `padre`, que puede ser nulo) y vuelve enseguida. Sin
// documentos muestra "No hay facturas para mostrar." y devuelve nulo. `errores`
// y `resumen` se aceptan y no se usan. Sin `dialogos`, los cuadros son los de Qt
// sobre esta misma ventana. Las conversiones usan `servicio`; sin él, el del
// archivo de configuración al abrir la ventana. El recuadro "Libros" empieza con
// `cliente_inicial` elegido (la razón social del cliente de la ventana principal)
// si está entre los guardados. El puntero vale mientras la ventana exista.
VentanaDocumentos* abrir_ventana_documentos_exportacion(std::vector<comun::Registro> datos,
                                                        std::vector<comun::Registro> filas_itemizadas,
                                                        const std::vector<std::string>& errores,
                                                        const comun::Resumen& resumen, std::string operacion,
                                                        std::optional<Dialogos> dialogos, QWidget* padre,
                                                        std::optional<comun::ServicioBanguat> servicio = std::nullopt,
                                                        std::string cliente_inicial = {},
                                                        Tiempo tiempo = tiempo_qt());

// Ajusta el tamaño y el lugar de la ventana al área libre `disponible` de la pantalla
// (coordenadas de escritorio, sin la barra de tareas): nunca más grande que ella y
// centrada en ella; lo que no quepa a la vista se alcanza desplazando el cuerpo.
void encajar_revision(VentanaDocumentos& v, const QRect& disponible);

// El título y el encabezado de la ventana nombran el cliente, la operación y la carpeta
// de la lectura ("Lista de Documentos para Exportación — CLIENTE — COMPRAS — enero").
void nombrar_revision(VentanaDocumentos& v, const std::string& cliente, const std::filesystem::path& carpeta);

// La ventana de revisión abierta (hija directa de `padre`) que muestra esa carpeta de
// ese cliente y esa operación, o nula.
VentanaDocumentos* revision_abierta(QWidget* padre, const std::string& cliente, comun::Operacion operacion,
                                   const std::filesystem::path& carpeta);

// Pone `ventana` un poco más abajo y a la derecha de `anterior`, para que no la tape
// entera; si así se saldría de la pantalla, en la esquina de arriba a la izquierda.
void escalonar_revision(QWidget* ventana, const QWidget* anterior);

// Operaciones de la ventana (las usan sus eventos, la sección de exportación y las pruebas).
void repoblar_tree(VentanaDocumentos& v);
void refrescar_fila(VentanaDocumentos& v, int idx);
void actualizar_fila_resumen(VentanaDocumentos& v);
void ordenar_tree(VentanaDocumentos& v, revision::Columna columna);
void marcar_todo_tree(VentanaDocumentos& v);
void click_tree(VentanaDocumentos& v, const QModelIndex& indice);
// Cambia la marca de la fila `fila` (Espacio en la lista, clic en la columna de marcas).
void alternar_marca(VentanaDocumentos& v, int fila);
void actualizar_preview_concepto(VentanaDocumentos& v);
std::vector<std::size_t> obtener_indices_marcados(const VentanaDocumentos& v);
// Las posiciones marcadas; sin ninguna avisa "Seleccione al menos una factura" y da nada.
std::optional<std::vector<std::size_t>> validar_seleccion(VentanaDocumentos& v);

// Tamaño de la ventana para una pantalla dada (ancho, alto).
std::pair<int, int> tamano_ventana_revision(int ancho_pantalla, int alto_pantalla);

// Ancho mínimo de la ventana: el que pide su contenido para que nada quede cortado
// (los anchos fijos de las columnas y del panel de totales), nunca menos de 900.
int ancho_minimo_revision(const VentanaDocumentos& v);

// La costura de diálogos de una ventana de revisión: "Guardar como" propone la
// última carpeta donde se guardó una exportación y recuerda la que se elija.
Dialogos recordando_carpeta_exportacion(Dialogos dialogos);

}  // namespace kestrova::ui
