/*
 * Reconciles the documents of a review window with a list read from a file, and shows the result
 * in a window of its own. conciliar_revision drives the run: it asks for the list, reads it,
 * replaces the annulments of the previous list with the new ones, refreshes the review window and
 * hands the result to a new VentanaConciliacion. That window keeps its own copy of the result and
 * only displays, filters and exports it. Table row i stands for conciliacion_.documentos[i], and
 * the filter relies on that, so rows are hidden and not removed or sorted.
 */
#include "ui/ventana_conciliacion.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>
#include <set>

#include "comun/campos.h"
#include "comun/nit.h"
#include "comun/numeros.h"
#include "revision/conciliacion.h"
#include "revision/entorno_aplicacion.h"
#include "ui/apariencia.h"
#include "ui/cursor_espera.h"
#include "ui/guardia.h"
#include "ui/ventana_documentos.h"

namespace kestrova::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The order must match the column numbers written out in llenar_tabla; a new column needs a change
// here, there and in COLUMNAS.
constexpr const char* ENCABEZADOS[VentanaConciliacion::COLUMNAS] = {
    "Estado", "Fecha", "Tipo", "Serie", "Número", "Contraparte", "Total XML", "Total SAT", "Diferencia", "Detalle"};

QTableWidgetItem* celda_texto(const std::string& texto) {
  auto* c = new QTableWidgetItem(q(texto));
  c->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return c;
}

// A missing amount leaves the cell empty, which keeps it distinct from an amount of zero, which
// goes through formato_monto.
QTableWidgetItem* celda_monto(std::optional<double> monto) {
  auto* c = celda_texto(monto ? comun::formato_monto(*monto) : std::string());
  c->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return c;
}

// The first line is fixed; period, rows of other taxpayers and unreadable rows each add a line
// only when present. With one entry in avisos the last line starts "1 fila", with three "3 filas".
std::string texto_encabezado(const comun::Conciliacion& c) {
  std::string texto = std::string(TITULO_VENTANA_CONCILIACION) + ": " + comun::texto_cuentas(c);
  if (!c.desde.empty())
    texto += "\nPeríodo de la lista: " + comun::fecha_visible(c.desde) + " a " + comun::fecha_visible(c.hasta);
  if (c.filas_otros_contribuyentes > 0) texto.append("\n").append(comun::texto_filas_otros(c.filas_otros_contribuyentes));
  if (!c.avisos.empty())
    texto.append("\n").append(std::to_string(c.avisos.size()))
        .append(c.avisos.size() == 1 ? " fila de la lista no se pudo leer (ver el libro de Excel)"
                                     : " filas de la lista no se pudieron leer (ver el libro de Excel)");
  return texto;
}

// Los identificadores con que se filtran las filas de la lista: los del cliente si la
// ventana los conoce; si no, los que traen sus documentos (el receptor en compras, el
// emisor en ventas), que son del cliente.
std::vector<std::string> identificadores_de_la_revision(const VentanaDocumentos& v) {
  if (!v.identificadores_cliente.empty()) return v.identificadores_cliente;
  // The set keeps one copy of each NIT after normalizing, so many documents of one client give one
  // identifier. Documents without a NIT add nothing, and the result can be empty.
  std::set<std::string> ids;
  const auto campo =
      v.estado->operacion == comun::Operacion::ventas ? comun::campo::NIT_EMISOR : comun::campo::NIT_RECEPTOR;
  for (const comun::Registro& d : v.estado->datos) {
    std::string nit = comun::normalizar_nit(d.texto(campo));
    if (!nit.empty()) ids.insert(std::move(nit));
  }
  return {ids.begin(), ids.end()};
}

}  // namespace

VentanaConciliacion::VentanaConciliacion(comun::Conciliacion conciliacion, Dialogos dialogos, QWidget* padre)
    : QWidget(padre, Qt::Window), conciliacion_(std::move(conciliacion)), dialogos_(std::move(dialogos)) {
  // The window frees itself on closing, so a pointer to it, such as the one conciliar_revision
  // returns, is valid only until then.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QString::fromUtf8(TITULO_VENTANA_CONCILIACION));
  auto* columna = new QVBoxLayout(this);
  encabezado_ = new QLabel(q(texto_encabezado(conciliacion_)), this);
  encabezado_->setFont(arial(12, true));
  encabezado_->setWordWrap(true);
  columna->addWidget(encabezado_);

  auto* fila = new QHBoxLayout;
  fila->addWidget(new QLabel(QStringLiteral("Mostrar:"), this));
  filtro_ = new QComboBox(this);
  filtro_->addItem(QStringLiteral("Todos"));
  for (comun::EstadoConciliacion e : comun::ESTADOS_CONCILIACION)
    filtro_->addItem(q(std::string(comun::texto_estado(e)) + " (" +
                       std::to_string(conciliacion_.cuenta(e).documentos) + ")"));
  fila->addWidget(filtro_);
  fila->addStretch(1);
  exportar_ = boton_oscuro(QStringLiteral("Exportar Excel"), arial(11, true), 16, this);
  fila->addWidget(exportar_);
  columna->addLayout(fila);

  tabla_ = new QTableWidget(this);
  tabla_->setColumnCount(COLUMNAS);
  QStringList encabezados;
  for (const char* e : ENCABEZADOS) encabezados << QString::fromUtf8(e);
  tabla_->setHorizontalHeaderLabels(encabezados);
  tabla_->verticalHeader()->setVisible(false);
  tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabla_->horizontalHeader()->setStretchLastSection(true);
  columna->addWidget(tabla_, 1);
  llenar_tabla();

  // Connected only after the table is filled: adding the first item to the combo box already
  // changes its index, and aplicar_filtro would then run with tabla_ still null.
  connect(filtro_, &QComboBox::currentIndexChanged, this, protegido([this](int) { aplicar_filtro(); }));
  connect(exportar_, &QPushButton::clicked, this, protegido([this] { exportar_excel(); }));
  resize(1250, 600);
}

void VentanaConciliacion::llenar_tabla() {
  const auto& docs = conciliacion_.documentos;
  // The rows must exist before setItem can place cells in them.
  tabla_->setRowCount(static_cast<int>(docs.size()));
  for (int i = 0; i < static_cast<int>(docs.size()); ++i) {
    const comun::DocumentoConciliado& d = docs[static_cast<std::size_t>(i)];
    tabla_->setItem(i, 0, celda_texto(std::string(comun::texto_estado(d.estado))));
    tabla_->setItem(i, 1, celda_texto(comun::fecha_visible(d.fecha)));
    tabla_->setItem(i, 2, celda_texto(d.tipo));
    tabla_->setItem(i, 3, celda_texto(d.serie));
    tabla_->setItem(i, 4, celda_texto(d.numero));
    tabla_->setItem(i, 5, celda_texto(d.contraparte));
    tabla_->setItem(i, 6, celda_monto(d.total_xml));
    tabla_->setItem(i, 7, celda_monto(d.total_sat));
    tabla_->setItem(i, 8, celda_monto(comun::diferencia(d)));
    tabla_->setItem(i, 9, celda_texto(d.detalle));
    // El detalle (qué difiere, cuándo se anuló) y la autorización, al pasar el ratón.
    const QString ayuda = q(comun::linea_documento(d));
    // item() returns null for a cell that was not set, so all ten columns have to be filled before
    // this loop.
    for (int c = 0; c < COLUMNAS; ++c) tabla_->item(i, c)->setToolTip(ayuda);
    if (comun::pide_atencion(d.estado)) tabla_->item(i, 0)->setForeground(QColor(QStringLiteral("#b00020")));
  }
  tabla_->resizeColumnsToContents();
}

// Index 0, or -1 for no choice, shows every row. With index 2, only rows whose state equals
// ESTADOS_CONCILIACION[1] stay visible.
void VentanaConciliacion::aplicar_filtro() {
  const int elegido = filtro_->currentIndex();
  for (int i = 0; i < tabla_->rowCount(); ++i) {
    const auto estado = conciliacion_.documentos[static_cast<std::size_t>(i)].estado;
    tabla_->setRowHidden(i, elegido > 0 && comun::ESTADOS_CONCILIACION[static_cast<std::size_t>(elegido - 1)] != estado);
  }
}

void VentanaConciliacion::exportar_excel() {
  // The whole result is exported, including rows the filter hides. A cancelled dialog comes back
  // as a failure with MENSAJE_CANCELADO and shows no box.
  comun::Resultado r = revision::exportar_conciliacion(conciliacion_, dialogos_.pedir_ruta_guardar);
  if (r.ok) dialogos_.informacion("Éxito", "Archivo guardado correctamente.");
  else if (r.mensaje != comun::MENSAJE_CANCELADO) dialogos_.error("Error", "No se pudo exportar:\n" + r.mensaje);
}

QPushButton* crear_boton_conciliar(VentanaDocumentos& v, QWidget* padre) {
  auto* boton = boton_oscuro(QString::fromUtf8(TEXTO_BOTON_CONCILIAR), arial(10, true), 38, padre);
  VentanaDocumentos* p = &v;
  // The click handler keeps a plain pointer to v and is disconnected when padre is destroyed, so v
  // must live at least as long as padre.
  QObject::connect(boton, &QPushButton::clicked, padre, protegido([p] { conciliar_revision(*p); }));
  return boton;
}

VentanaConciliacion* conciliar_revision(VentanaDocumentos& v) {
  std::optional<std::filesystem::path> ruta = v.dialogos.elegir_archivo(TITULO_DIALOGO_LISTA_SAT);
  if (!ruta) return nullptr;
  // Remembered before reading, so the folder is kept even if the list turns out to be unreadable.
  // A bare file name has no folder to remember.
  if (ruta->has_parent_path()) revision::recordar_carpeta_lista_sat(ruta->parent_path());
  revision::EstadoRevision& e = *v.estado;
  revision::ConciliacionAplicada r;
  {
    CursorEspera espera(&v);
    revision::ListaSat lista;
    try {
      // Reading comes before any change to the review: if it throws, the records, the marks and
      // anuladas_por_lista stay as they were.
      lista = revision::leer_lista_sat(*ruta, e.operacion, identificadores_de_la_revision(v));
    } catch (const std::exception& fallo) {
      v.dialogos.error("Error", fallo.what());
      return nullptr;
    }
    // Con la lista nueva ya leída, lo que anuló la anterior vuelve a estar como se leyó.
    revision::deshacer_anulaciones_de_lista(e.datos, e.filas_itemizadas, v.anuladas_por_lista);
    r = revision::conciliar(e.datos, e.filas_itemizadas, lista, e.operacion);
    // Kept in the review window so that the next run can undo exactly these annulments.
    v.anuladas_por_lista = r.autorizaciones_anuladas;
  }
  // Lo que la SAT anuló queda como un anulado más: sin marcar y en gris.
  for (std::size_t k : r.anulados) e.seleccionados[k] = 0;
  // The records and marks have changed, so the list, the totals and the preview are all redrawn
  // from the updated state.
  repoblar_tree(v);
  actualizar_fila_resumen(v);
  actualizar_preview_concepto(v);
  // Must precede the next line, which moves r.conciliacion away.
  emit v.conciliada(r.conciliacion);
  // As a child of v, the result window is destroyed with the review if it has not been closed
  // before.
  auto* ventana = new VentanaConciliacion(std::move(r.conciliacion), v.dialogos, &v);
  ventana->show();
  return ventana;
}

}  // namespace kestrova::ui
