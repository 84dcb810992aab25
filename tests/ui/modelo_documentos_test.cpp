// El modelo de la lista de revisión avisa de lo que cambia, y nada más: al cambiar
// marcas, solo su columna en todas las filas (con cientos de miles de filas, avisar
// de las ocho columnas hace que la lista mida cada celda).

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

#include "comun/campos.h"
#include "documentos_prueba.h"
#include "entorno_qt.h"
#include "revision/estado_revision.h"
#include "ui/modelo_documentos.h"

namespace kestrova::ui {
namespace {

namespace campo = comun::campo;

TEST(ModeloDocumentos, CambiarMarcasAvisaSoloSuColumnaEnTodasLasFilas) {
  prueba::aplicacion();
  auto estado = std::make_shared<revision::EstadoRevision>();
  std::vector<comun::Registro> datos;
  for (const char* e : {"Vigente", "anulada", "Vigente"})
    datos.push_back(revision::prueba::documento({{campo::ESTADO, e}, {campo::TOTAL, 10.0}}));
  revision::iniciar_revision(*estado, std::move(datos), {}, comun::Operacion::compras);
  ModeloDocumentos modelo(estado, nullptr);
  QSignalSpy avisos(&modelo, &QAbstractItemModel::dataChanged);

  estado->seleccionados = {0, 1, 0};
  modelo.refrescar_marcas();
  ASSERT_EQ(avisos.count(), 1);
  const auto desde = avisos[0][0].value<QModelIndex>(), hasta = avisos[0][1].value<QModelIndex>();
  EXPECT_EQ(desde, modelo.index(0, 0));
  EXPECT_EQ(hasta, modelo.index(2, 0));
  EXPECT_EQ(avisos[0][2].value<QList<int>>(), QList<int>{Qt::DisplayRole});
  for (int fila = 0; fila < 3; ++fila)
    EXPECT_EQ(modelo.data(modelo.index(fila, 0), Qt::DisplayRole).toString(),
              fila == 1 ? QStringLiteral("☑") : QStringLiteral("☐"));

  // Sin filas no hay nada que avisar.
  auto vacio = std::make_shared<revision::EstadoRevision>();
  ModeloDocumentos sin_filas(vacio, nullptr);
  QSignalSpy ninguno(&sin_filas, &QAbstractItemModel::dataChanged);
  sin_filas.refrescar_marcas();
  EXPECT_EQ(ninguno.count(), 0);
}

}  // namespace
}  // namespace kestrova::ui
