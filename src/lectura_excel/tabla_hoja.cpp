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

std::runtime_error error_hoja_pesada() {
  return std::runtime_error("La hoja guarda demasiado texto para leerla (más de " +
                            std::to_string(LIMITE_BYTES_HOJA / (1024 * 1024)) + " MB entre sus cadenas y sus celdas).");
}

std::size_t bytes_de_texto(std::size_t largo) {
  // Un std::string guarda hasta 15 bytes dentro de sí mismo; más, en memoria aparte.
  const std::string vacio;
  return sizeof(std::string) + (largo > vacio.capacity() ? largo + 1 : 0);
}

void gastar_bytes(std::size_t& usados, std::size_t bytes) {
  if (bytes > LIMITE_BYTES_HOJA || usados > LIMITE_BYTES_HOJA - bytes) throw error_hoja_pesada();
  usados += bytes;
}

namespace {

// La celda (fila, columna) existe y cabe en los límites; devuelve su texto.
std::string& preparar_celda(TablaHoja& tabla, std::size_t fila, std::size_t columna) {
  exigir_dentro_de_excel(fila + 1, columna + 1);
  if (tabla.filas.size() <= fila) {
    gastar_bytes(tabla.bytes, (fila + 1 - tabla.filas.size()) * sizeof(std::vector<std::string>));
    tabla.filas.resize(fila + 1);
  }
  auto& f = tabla.filas[fila];
  if (f.size() <= columna) {
    tabla.ancho = std::max(tabla.ancho, columna + 1);
    tabla.celdas += columna + 1 - f.size();
    if (tabla.celdas > LIMITE_CELDAS_HOJA) throw error_hoja_grande();
    const std::size_t antes = f.capacity();
    if (columna + 1 > antes) {
      // Como crecería el vector solo, pero contado antes de reservar.
      const std::size_t reserva = f.empty() ? std::max(tabla.ancho, columna + 1) : std::max(columna + 1, 2 * antes);
      gastar_bytes(tabla.bytes, (reserva - antes) * sizeof(std::string));
      f.reserve(reserva);  // las filas suelen medir lo mismo
    }
    f.resize(columna + 1);
  }
  return f[columna];
}

}  // namespace

void poner_celda(TablaHoja& tabla, std::size_t fila, std::size_t columna, std::string&& valor) {
  std::string& celda = preparar_celda(tabla, fila, columna);
  gastar_bytes(tabla.bytes, bytes_de_texto(valor.size()) - sizeof(std::string));
  celda = std::move(valor);
}

void poner_celda(TablaHoja& tabla, std::size_t fila, std::size_t columna, std::string_view valor) {
  std::string& celda = preparar_celda(tabla, fila, columna);
  gastar_bytes(tabla.bytes, bytes_de_texto(valor.size()) - sizeof(std::string));
  celda.assign(valor);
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
  // Las celdas y filas que faltan para el rectángulo, antes de reservarlas.
  std::size_t faltan = 0;
  for (const auto& f : tabla.filas) faltan += ancho - std::min(ancho, f.capacity());
  faltan += (alto - tabla.filas.size()) * ancho;
  gastar_bytes(tabla.bytes,
               faltan * sizeof(std::string) + (alto - tabla.filas.size()) * sizeof(std::vector<std::string>));
  tabla.filas.resize(alto);
  for (auto& f : tabla.filas) {
    if (f.capacity() < ancho) f.reserve(ancho);
    f.resize(ancho);
  }
  return std::move(tabla.filas);
}

}  // namespace kestrova::lectura_excel
