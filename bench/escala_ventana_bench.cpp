// La ventana de revisión con 50 000 documentos reales que el lector saca de la
// carpeta generada (generador_fel.h), en la plataforma offscreen: cada clic en el
// encabezado de cada columna ordenable (dos por columna: ascendente y descendente)
// y "Marcar Todo" dos veces (desmarcar y volver a marcar), cada uno con el repintado
// de la lista. Se informa el peor de cinco clics de cada clase (meta: 200 ms).
//
// Opción: --documentos N (50000).

#include <stdlib.h>

#include <QApplication>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fel/lector.h"
#include "generador_fel.h"
#include "ui/dialogos_grabados.h"
#include "revision/lista_documentos.h"
#include "revision/orden_documentos.h"
#include "ui/ventana_documentos.h"

namespace {

constexpr std::uint32_t SEMILLA = 20250131;
constexpr int CLICS = 5;

void repintar(kestrova::ui::VentanaDocumentos& v) {
  v.lista->viewport()->repaint();
  QCoreApplication::processEvents();
}

// Milisegundos del peor de CLICS clics (cada uno con su repintado).
double peor_clic_ms(kestrova::ui::VentanaDocumentos& v, const std::function<void()>& clic) {
  double peor = 0;
  for (int i = 0; i < CLICS; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    clic();
    repintar(v);
    peor = std::max(peor, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return peor;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int documentos = 50'000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--documentos") documentos = std::max(1, std::atoi(argv[i + 1]));
  QApplication aplicacion(argc, argv);

  const auto carpeta = kestrova::bench::carpeta_generada(SEMILLA, documentos);
  kestrova::fel::ResultadoLectura r = kestrova::fel::procesar_carpeta_xml(carpeta, "COMPRAS", {"1234567K"}, nullptr);
  // El 80 % de los archivos es del cliente: la lista se completa hasta tantos
  // documentos como archivos repitiendo los leídos (copias exactas, como un mismo
  // documento descargado dos veces).
  r.datos.reserve(static_cast<std::size_t>(std::max<int>(documentos, static_cast<int>(r.datos.size()))));
  for (std::size_t i = 0; r.datos.size() < static_cast<std::size_t>(documentos); ++i) r.datos.push_back(r.datos[i]);
  const std::size_t n = r.datos.size();
  kestrova::ui::DialogosGrabados dialogos;
  const auto t0 = std::chrono::steady_clock::now();
  kestrova::ui::VentanaDocumentos* v = kestrova::ui::abrir_ventana_documentos_exportacion(
      std::move(r.datos), std::move(r.filas_itemizadas), r.errores, r.resumen, "COMPRAS", dialogos.costura(), nullptr);
  repintar(*v);
  std::printf("Ventana de revisión con %zu documentos: abierta y pintada en %.0f ms\n", n,
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());

  for (int c = 0; c < kestrova::revision::NUM_COLUMNAS; ++c) {
    const auto columna = static_cast<kestrova::revision::Columna>(c);
    if (!kestrova::revision::es_columna_ordenable(columna)) continue;
    const double ms = peor_clic_ms(*v, [&] { kestrova::ui::ordenar_tree(*v, columna); });
    std::printf("Ordenar por %-7s peor clic %6.1f ms (meta: 200 ms)\n",
                std::string(kestrova::revision::CLAVES_COLUMNAS[c]).c_str(), ms);
  }
  const double ms = peor_clic_ms(*v, [&] { kestrova::ui::marcar_todo_tree(*v); });
  std::printf("Marcar Todo         peor clic %6.1f ms (meta: 200 ms)\n", ms);
  delete v;
  return 0;
}
