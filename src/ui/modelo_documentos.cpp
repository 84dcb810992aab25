/*
 * Answers a view's requests for cell text, alignment, font, colour and height by reading a shared
 * revision state that it cannot modify. Rows are counted from datos, and each row's mark is looked
 * up at the same index in seleccionados. Nothing here watches that state, so whoever changes it
 * must call a refresh method afterwards. The title of the mark column depends on all the marks
 * together, so refreshing a row or the marks does not update it: that takes
 * refrescar_encabezado_marcar() or reconstruir().
 */
#include "ui/modelo_documentos.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <array>

#include "revision/lista_documentos.h"
#include "revision/seleccion.h"
#include "ui/apariencia.h"

namespace kestrova::ui {

namespace {

// Indexed by column number, so the order must follow revision::Columna. Entry 0 stays empty
// because headerData() builds that title from the marks.
constexpr std::array<const char*, revision::NUM_COLUMNAS> ENCABEZADOS = {
    "", "Fecha", "Nombre", "Tipo de Factura", "Número", "Moneda", "Total", "IVA"};

Qt::Alignment alineacion(revision::Columna c) {
  if (c == revision::Columna::nombre) return Qt::AlignLeft | Qt::AlignVCenter;
  if (c == revision::Columna::total || c == revision::Columna::iva) return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignCenter;
}

constexpr int ALTO_FILA = 24;
constexpr int PUNTOS_LISTA = 10;

// "☑" y "☐" no están en Arial: sin más, Qt los toma de una fuente de respaldo
// cualquiera, pequeños y grises. DejaVu Sans los tiene, en el color del texto.
QFont fuente_marcas() {
  QFont f(QStringLiteral("DejaVu Sans"), PUNTOS_LISTA);
  f.setFamilies({QStringLiteral("DejaVu Sans")});
  return f;
}

// El encabezado "Marcar Todo ☑": el texto en Arial negrita y la casilla de DejaVu.
QFont fuente_encabezado_marcas() {
  QFont f(QStringLiteral("Arial"), PUNTOS_LISTA);
  f.setFamilies({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  f.setBold(true);
  return f;
}

}  // namespace

QString encabezado_marcar(const std::vector<char>& seleccionados) {
  // One zero is enough for the empty box: {1, 0, 1} gives "☐". With no marks at all, all_of is
  // true and the title shows "☑".
  bool todos = std::all_of(seleccionados.begin(), seleccionados.end(), [](char m) { return m != 0; });
  return todos ? QStringLiteral("Marcar Todo ☑") : QStringLiteral("Marcar Todo ☐");
}

ModeloDocumentos::ModeloDocumentos(std::shared_ptr<const revision::EstadoRevision> estado, QObject* padre)
    : QAbstractTableModel(padre), estado_(std::move(estado)) {}

int ModeloDocumentos::rowCount(const QModelIndex& padre) const {
  // A valid parent is a cell, and cells in a table have no children, hence 0.
  return padre.isValid() ? 0 : static_cast<int>(estado_->datos.size());
}

int ModeloDocumentos::columnCount(const QModelIndex& padre) const {
  return padre.isValid() ? 0 : revision::NUM_COLUMNAS;
}

QVariant ModeloDocumentos::data(const QModelIndex& indice, int rol) const {
  if (!indice.isValid() || indice.row() >= rowCount() || indice.column() >= revision::NUM_COLUMNAS) return {};
  auto columna = static_cast<revision::Columna>(indice.column());
  std::size_t k = static_cast<std::size_t>(indice.row());
  switch (rol) {
    case Qt::DisplayRole: {
      // The marks may be fewer than the documents: with 5 documents and 3 marks, rows 3 and 4 show
      // as unmarked instead of reading past the end.
      bool marcado = k < estado_->seleccionados.size() && estado_->seleccionados[k];
      return QString::fromStdString(revision::texto_celda(estado_->datos[k], columna, marcado, estado_->operacion));
    }
    case Qt::TextAlignmentRole: return QVariant(alineacion(columna));
    case Qt::FontRole:
      if (columna == revision::Columna::marcar) return fuente_marcas();
      return {};
    // Un documento anulado se ve apagado: está en la lista, pero empieza sin marcar.
    case Qt::ForegroundRole:
      return revision::es_anulada(estado_->datos[k]) ? QVariant(QColor(QString::fromLatin1(ANULADA_FG))) : QVariant();
    case Qt::SizeHintRole: return QSize(-1, ALTO_FILA);
    default: return {};
  }
}

QVariant ModeloDocumentos::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
  if (orientacion != Qt::Horizontal || seccion < 0 || seccion >= revision::NUM_COLUMNAS) return {};
  if (rol == Qt::TextAlignmentRole) return QVariant(Qt::AlignCenter);
  if (rol == Qt::FontRole && seccion == 0) return fuente_encabezado_marcas();
  if (rol != Qt::DisplayRole) return {};
  if (seccion == 0) return encabezado_marcar(estado_->seleccionados);
  return QString::fromUtf8(ENCABEZADOS[seccion]);
}

void ModeloDocumentos::reconstruir() {
  // The data lives outside the model and has already changed, so the pair encloses nothing; it
  // makes views discard their indexes and ask for the row count again.
  beginResetModel();
  endResetModel();
  refrescar_encabezado_marcar();
}

void ModeloDocumentos::refrescar_fila(int fila) {
  if (fila < 0 || fila >= rowCount()) return;
  // Without a role list, views take every role as changed, so the annulled colour is refreshed
  // too.
  emit dataChanged(index(fila, 0), index(fila, revision::NUM_COLUMNAS - 1));
}

void ModeloDocumentos::refrescar_marcas() {
  const int marcas = static_cast<int>(revision::Columna::marcar);
  // With no rows, the last index would be row -1, which is invalid.
  if (rowCount() > 0) emit dataChanged(index(0, marcas), index(rowCount() - 1, marcas), {Qt::DisplayRole});
}

void ModeloDocumentos::refrescar_encabezado_marcar() { emit headerDataChanged(Qt::Horizontal, 0, 0); }

}  // namespace kestrova::ui
