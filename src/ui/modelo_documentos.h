#pragma once
// Modelo de tabla de la lista de documentos: ocho columnas sobre los registros y
// las marcas de una ventana de revisión, sin copiarlos. La fila k muestra el
// documento k y su marca k. Las celdas se calculan al pedirlas, así que la lista
// responde igual con decenas de miles de documentos.
//
// Quien cambia el estado avisa con reconstruir() (todo: reinicio del modelo),
// refrescar_fila(k) (una fila, textos nuevos) o refrescar_marcas() (cambiaron marcas
// de cualquier fila: solo su columna, que es lo único que la marca cambia; avisar de
// las ocho columnas obliga a la lista a medir cada celda de cada fila).

#include <QAbstractTableModel>

#include <memory>
#include <vector>

#include "revision/estado_revision.h"

namespace kestrova::ui {

class ModeloDocumentos : public QAbstractTableModel {
 public:
  ModeloDocumentos(std::shared_ptr<const revision::EstadoRevision> estado, QObject* padre);

  int rowCount(const QModelIndex& padre = {}) const override;
  int columnCount(const QModelIndex& padre = {}) const override;
  QVariant data(const QModelIndex& indice, int rol) const override;
  QVariant headerData(int seccion, Qt::Orientation orientacion, int rol) const override;

  void reconstruir();
  void refrescar_fila(int fila);
  void refrescar_marcas();
  void refrescar_encabezado_marcar();

 private:
  std::shared_ptr<const revision::EstadoRevision> estado_;
};

// Título de la columna de marcas según estén todas marcadas o no.
QString encabezado_marcar(const std::vector<char>& seleccionados);

}  // namespace kestrova::ui
