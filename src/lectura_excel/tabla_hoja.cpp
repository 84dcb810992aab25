#include "lectura_excel/tabla_hoja.h"

#include <algorithm>

#include "lectura_excel/lector_excel.h"

namespace kestrova::lectura_excel {

namespace {

void exigir_dentro_de_excel(std::size_t filas, std::size_t columnas) {
  if (filas > LIMITE_FILAS_HOJA || columnas > LIMITE_COLUMNAS_HOJA) {
    throw std::runtime_error("La hoja pasa del tamaño máximo de Excel (1,048,576 filas y 16,384 columnas).");
  }
}

}  // namespace

std::runtime_error error_hoja_grande() {
  return std::runtime_error("La hoja es demasiado grande para leerla (más de " + std::to_string(LIMITE_CELDAS_HOJA) +
                            " celdas).");
}

void poner_celda(TablaHoja& tabla, std::size_t fila, std::size_t columna, std::string valor) {
  exigir_dentro_de_excel(fila + 1, columna + 1);
  if (tabla.filas.size() <= fila) tabla.filas.resize(fila + 1);
  auto& f = tabla.filas[fila];
  if (f.size() <= columna) {
    if (f.empty()) f.reserve(std::max(tabla.ancho, columna + 1));  // las filas suelen medir lo mismo
    tabla.ancho = std::max(tabla.ancho, columna + 1);
    tabla.celdas += columna + 1 - f.size();
    if (tabla.celdas > LIMITE_CELDAS_HOJA) throw error_hoja_grande();
    f.resize(columna + 1);
  }
  f[columna] = std::move(valor);
}

void ampliar_tabla(TablaHoja& tabla, std::size_t filas, std::size_t columnas) {
  exigir_dentro_de_excel(filas, columnas);
  tabla.filas_minimas = std::max(tabla.filas_minimas, filas);
  tabla.ancho_minimo = std::max(tabla.ancho_minimo, columnas);
}

std::vector<std::vector<std::string>> tabla_rectangular(TablaHoja&& tabla) {
  std::size_t ancho = tabla.ancho_minimo;
  for (const auto& f : tabla.filas) ancho = std::max(ancho, f.size());
  const std::size_t alto = std::max(tabla.filas.size(), tabla.filas_minimas);
  if (ancho != 0 && alto > LIMITE_CELDAS_HOJA / ancho) throw error_hoja_grande();
  tabla.filas.resize(alto);
  for (auto& f : tabla.filas) f.resize(ancho);
  return std::move(tabla.filas);
}

}  // namespace kestrova::lectura_excel
