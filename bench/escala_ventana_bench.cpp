// La ventana de revisión con los documentos reales que el lector saca de la carpeta
// generada (generador_fel.h), en la plataforma offscreen: abrirla, cada clic en el
// encabezado de cada columna ordenable (ascendente y descendente, alternados) y
// "Marcar Todo" (desmarcar y volver a marcar), cada uno con el repintado de la
// lista. Por columna y sentido se informa el peor de sus clics; al final, las tres
// cifras que importan (abrir, el peor orden, el peor "Marcar Todo"; metas: 500 ms,
// 200 ms y 200 ms) y la memoria residente del proceso tras la lectura y con la
// ventana abierta después de todos los clics.
//
// Opción: --documentos N (200000).

#include <stdlib.h>

#include <QApplication>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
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
constexpr int CLICS_POR_SENTIDO = 3;
constexpr int CLICS_MARCAR = 6;

using Reloj = std::chrono::steady_clock;

double ms_desde(Reloj::time_point t0) { return std::chrono::duration<double, std::milli>(Reloj::now() - t0).count(); }

// Memoria residente del proceso en MB (VmRSS de /proc/self/status; 0 si no se lee).
double rss_mb() {
  std::ifstream estado("/proc/self/status");
  std::string linea;
  while (std::getline(estado, linea))
    if (linea.rfind("VmRSS:", 0) == 0) return std::atof(linea.c_str() + 6) / 1024.0;
  return 0;
}

void repintar(kestrova::ui::VentanaDocumentos& v) {
  v.lista->viewport()->repaint();
  QCoreApplication::processEvents();
}

// Milisegundos de un clic con su repintado.
double clic_ms(kestrova::ui::VentanaDocumentos& v, const std::function<void()>& clic) {
  const auto t0 = Reloj::now();
  clic();
  repintar(v);
  return ms_desde(t0);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int documentos = 200'000;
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
  const double rss_lectura = rss_mb();
  std::printf("Leídos %zu documentos y %zu ítems (memoria residente: %.0f MB)\n", n, r.filas_itemizadas.size(),
              rss_lectura);
  std::fflush(stdout);

  kestrova::ui::DialogosGrabados dialogos;
  const auto t0 = Reloj::now();
  kestrova::ui::VentanaDocumentos* v = kestrova::ui::abrir_ventana_documentos_exportacion(
      std::move(r.datos), std::move(r.filas_itemizadas), r.errores, r.resumen, "COMPRAS", dialogos.costura(), nullptr);
  repintar(*v);
  const double abrir = ms_desde(t0);
  std::printf("Ventana de revisión con %zu documentos: abierta y pintada en %.0f ms\n", n, abrir);

  double peor_orden = 0;
  std::string peor_orden_de;
  for (int c = 0; c < kestrova::revision::NUM_COLUMNAS; ++c) {
    const auto columna = static_cast<kestrova::revision::Columna>(c);
    if (!kestrova::revision::es_columna_ordenable(columna)) continue;
    // El primer clic de una columna ordena de menor a mayor; el siguiente, al revés.
    double peor[2] = {0, 0};
    for (int i = 0; i < 2 * CLICS_POR_SENTIDO; ++i)
      peor[i % 2] = std::max(peor[i % 2], clic_ms(*v, [&] { kestrova::ui::ordenar_tree(*v, columna); }));
    const std::string nombre(kestrova::revision::CLAVES_COLUMNAS[c]);
    std::printf("Ordenar por %-7s ascendente %6.1f ms, descendente %6.1f ms (peor clic)\n", nombre.c_str(), peor[0],
                peor[1]);
    for (int s = 0; s < 2; ++s)
      if (peor[s] > peor_orden) peor_orden = peor[s], peor_orden_de = nombre + (s == 0 ? " ascendente" : " descendente");
  }
  double peor_marcar = 0;
  for (int i = 0; i < CLICS_MARCAR; ++i)
    peor_marcar = std::max(peor_marcar, clic_ms(*v, [&] { kestrova::ui::marcar_todo_tree(*v); }));
  std::printf("Marcar Todo         peor clic %6.1f ms\n", peor_marcar);
  const double rss_ventana = rss_mb();

  std::printf("\nCon %zu documentos:\n", n);
  std::printf("  abrir la ventana       %6.0f ms (meta: 500 ms)\n", abrir);
  std::printf("  peor orden             %6.0f ms, por %s (meta: 200 ms)\n", peor_orden, peor_orden_de.c_str());
  std::printf("  peor Marcar Todo       %6.0f ms (meta: 200 ms)\n", peor_marcar);
  std::printf("  memoria residente      %6.0f MB tras la lectura, %.0f MB con la ventana (%+.0f MB)\n", rss_lectura,
              rss_ventana, rss_ventana - rss_lectura);
  delete v;
  return 0;
}
