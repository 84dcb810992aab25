#pragma once
// Conciliación con la lista de la SAT desde la ventana de revisión: el botón
// "Conciliar con la lista de la SAT…", que pide la lista (el diálogo abre en la carpeta
// de la última lista), aplica enseguida sus anulaciones a la revisión (esos documentos
// quedan en gris y sin marcar) y abre la ventana del resultado.
//
// La ventana del resultado muestra una fila por documento, por fecha de emisión
// (estado, fecha, tipo, serie, número, contraparte, los dos totales, la diferencia y el
// detalle; la línea entera, con la autorización, como ayuda emergente), las cuentas por estado en su
// encabezado, un filtro por estado y "Exportar Excel" con el libro de la conciliación.
// Todo el trabajo lo hace revision/conciliacion.h; aquí solo se muestra.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "comun/resultado_conciliacion.h"
#include "ui/dialogos.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kestrova::ui {

class VentanaDocumentos;

inline constexpr const char* TEXTO_BOTON_CONCILIAR = "Conciliar con la lista de la SAT…";
inline constexpr const char* TITULO_DIALOGO_LISTA_SAT = "Seleccionar la lista de DTE descargada de la SAT";
inline constexpr const char* TITULO_VENTANA_CONCILIACION = "Conciliación con la lista de la SAT";

class VentanaConciliacion : public QWidget {
  Q_OBJECT

 public:
  // Columnas de la tabla, en orden.
  static constexpr int COLUMNAS = 10;

  VentanaConciliacion(comun::Conciliacion conciliacion, Dialogos dialogos, QWidget* padre);

  const comun::Conciliacion& conciliacion() const { return conciliacion_; }
  QLabel* encabezado() const { return encabezado_; }
  QTableWidget* tabla() const { return tabla_; }
  // "Todos" y luego cada estado, en el orden de siempre.
  QComboBox* filtro() const { return filtro_; }
  QPushButton* exportar() const { return exportar_; }

 private:
  void llenar_tabla();
  void aplicar_filtro();
  void exportar_excel();

  comun::Conciliacion conciliacion_;
  Dialogos dialogos_;
  QLabel* encabezado_ = nullptr;
  QTableWidget* tabla_ = nullptr;
  QComboBox* filtro_ = nullptr;
  QPushButton* exportar_ = nullptr;
};

// El botón de la ventana de revisión, conectado a conciliar_revision.
QPushButton* crear_boton_conciliar(VentanaDocumentos& v, QWidget* padre);

// Lo que hace el botón: pide la lista, concilia los documentos de la revisión, deja sin
// marcar lo que la SAT anuló y abre la ventana del resultado (que devuelve; nula si se
// canceló o la lista no sirvió, con su frase en un cuadro de error).
VentanaConciliacion* conciliar_revision(VentanaDocumentos& v);

}  // namespace kestrova::ui
