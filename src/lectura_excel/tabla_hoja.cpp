#include "lectura_excel/tabla_hoja.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "lectura_excel/hoja_leida.h"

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

void agregar_cadena_compartida(TablaHoja& tabla, std::string&& cadena) {
  if (tabla.textos.size() != tabla.compartidas + 1) {
    throw std::logic_error("Las cadenas compartidas van antes que los textos de las celdas.");
  }
  gastar_bytes(tabla.bytes, bytes_de_texto(cadena.size()));
  tabla.textos.push_back(std::move(cadena));
  ++tabla.compartidas;
}

namespace {

// La celda (fila, columna) existe y cabe en los límites; devuelve su índice de texto.
std::uint32_t& preparar_celda(TablaHoja& tabla, std::size_t fila, std::size_t columna) {
  exigir_dentro_de_excel(fila + 1, columna + 1);
  if (tabla.filas.size() <= fila) {
    gastar_bytes(tabla.bytes, (fila + 1 - tabla.filas.size()) * sizeof(std::vector<std::uint32_t>));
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
      gastar_bytes(tabla.bytes, (reserva - antes) * sizeof(std::uint32_t));
      f.reserve(reserva);  // las filas suelen medir lo mismo
    }
    f.resize(columna + 1);  // 0: el texto vacío
  }
  return f[columna];
}

}  // namespace

void poner_celda(TablaHoja& tabla, std::size_t fila, std::size_t columna, std::string&& valor) {
  std::uint32_t& celda = preparar_celda(tabla, fila, columna);
  if (valor.empty()) {
    celda = 0;
    return;
  }
  gastar_bytes(tabla.bytes, bytes_de_texto(valor.size()));
  // Cada texto cuesta al menos sizeof(std::string): el límite de bytes corta mucho antes
  // de que un índice de 32 bits no alcance.
  if (tabla.textos.size() > std::numeric_limits<std::uint32_t>::max()) throw error_hoja_pesada();
  celda = static_cast<std::uint32_t>(tabla.textos.size());
  tabla.textos.push_back(std::move(valor));
}

void poner_cadena_compartida(TablaHoja& tabla, std::size_t fila, std::size_t columna, std::size_t indice) {
  if (indice >= tabla.compartidas) throw std::logic_error("La celda apunta a una cadena compartida que no existe.");
  preparar_celda(tabla, fila, columna) = static_cast<std::uint32_t>(indice + 1);
}

void ampliar_tabla(TablaHoja& tabla, std::size_t filas, std::size_t columnas) {
  exigir_dentro_de_excel(filas, columnas);
  tabla.filas_minimas = std::max(tabla.filas_minimas, filas);
  tabla.ancho_minimo = std::max(tabla.ancho_minimo, columnas);
}

TablaCeldas tabla_rectangular(TablaHoja&& tabla) {
  std::size_t ancho = tabla.ancho_minimo;
  for (const auto& f : tabla.filas) ancho = std::max(ancho, f.size());
  const std::size_t alto = std::max(tabla.filas.size(), tabla.filas_minimas);
  if (ancho != 0 && alto > LIMITE_CELDAS_HOJA / ancho) throw error_hoja_grande();
  // El arreglo rectangular, antes de reservarlo; las filas sueltas se sueltan al pasarlas.
  gastar_bytes(tabla.bytes, alto * ancho * sizeof(std::uint32_t));
  std::vector<std::uint32_t> celdas(alto * ancho);  // 0: el texto vacío
  for (std::size_t i = 0; i < tabla.filas.size(); ++i) {
    std::copy(tabla.filas[i].begin(), tabla.filas[i].end(), celdas.begin() + static_cast<std::ptrdiff_t>(i * ancho));
    std::vector<std::uint32_t>().swap(tabla.filas[i]);
  }
  return TablaCeldas(std::move(tabla.textos), std::move(celdas), alto, ancho);
}

}  // namespace kestrova::lectura_excel
