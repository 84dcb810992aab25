/*
 * Turns a list described in memory into a workbook on disk that a test can hand to the reader. A
 * test fills a ListaPrueba, hoja_de_lista lays it out as a sheet, and the CarpetaLista fixture
 * writes that sheet in its own folder and returns the path. The header text links a row's values
 * to their columns, so it must match exactly in both places. A test that needs a cell the list
 * cannot express can change the sheet before writing it.
 */
#pragma once
// Listas de DTE de la SAT para las pruebas: los 33 encabezados reales en su orden, filas
// dadas por encabezado (lo que no se da queda vacío) y un libro .xlsx escrito con nuestro
// escritor, que luego se lee con el lector de verdad.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reportes/escritor_xlsx.h"
#include "reportes/hoja.h"

namespace kestrova::revision::prueba {

inline const std::vector<std::string> ENCABEZADOS_SAT = {
    "Fecha de emisión", "Número de Autorización", "Tipo de DTE (nombre)", "Serie", "Número del DTE",
    "Clasificación emisor", "Exportación", "Ubicación temporal", "NIT del emisor", "Nombre completo del emisor",
    "Código de establecimiento", "Nombre del establecimiento", "ID del receptor", "Nombre completo del receptor",
    "NIT del Certificador", "Nombre completo del Certificador", "Estado", "Moneda", "Gran Total (Moneda Original)",
    "IVA (monto de este impuesto)", "Marca de anulado", "Fecha de anulación", "Petróleo (monto de este impuesto)",
    "Turismo Hospedaje (monto de este impuesto)", "Turismo Pasajes (monto de este impuesto)",
    "Timbre de Prensa (monto de este impuesto)", "Bomberos (monto de este impuesto)",
    "Tasa Municipal (monto de este impuesto)", "Bebidas alcohólicas (monto de este impuesto)",
    "Tabaco (monto de este impuesto)", "Cemento (monto de este impuesto)",
    "Bebidas no Alcohólicas (monto de este impuesto)", "Tarifa Portuaria (monto de este impuesto)"};

// Una fila: encabezado -> valor (texto o número).
using FilaSat = std::map<std::string, reportes::Contenido>;

struct ListaPrueba {
  // A copy for each list, so a test can remove, rename or reorder headers without affecting the
  // others.
  std::vector<std::string> encabezados = ENCABEZADOS_SAT;
  std::vector<std::vector<std::string>> arriba;  // filas de título antes de los encabezados
  std::vector<FilaSat> filas;
};

// Una fila de compras típica del cliente 1234567K (la SAT escribe los montos como números).
inline FilaSat fila_sat(const std::string& autorizacion, double total = 100.0, double iva = 10.71) {
  // The default tax is the 12% contained in the total: 100 × 12 / 112 = 10.71. It is not
  // recalculated, so a test that passes another total must pass its tax as well.
  return FilaSat{{"Fecha de emisión", std::string("2025-01-08T09:14:27-06:00")},
                 {"Número de Autorización", autorizacion},
                 {"Tipo de DTE (nombre)", std::string("Factura")},
                 {"Serie", std::string("470592F8")},
                 {"Número del DTE", std::string("850478422")},
                 {"NIT del emisor", std::string("4455667")},
                 {"Nombre completo del emisor", std::string("FERRETERIA LA ESCUADRA, S.A.")},
                 {"ID del receptor", std::string("1234567K")},
                 {"Nombre completo del receptor", std::string("DISTRIBUIDORA EL QUETZAL")},
                 {"Estado", std::string("Vigente")},
                 {"Moneda", std::string("GTQ")},
                 {"Gran Total (Moneda Original)", total},
                 {"IVA (monto de este impuesto)", iva},
                 {"Marca de anulado", std::string("No")}};
}

inline reportes::Hoja hoja_de_lista(const ListaPrueba& lista) {
  reportes::Hoja hoja;
  hoja.nombre = "Consulta";
  // Rows and columns count from 1, hence the j + 1 below. With two title rows the headers land in
  // row 3 and the data begins in row 4.
  int fila = 1;
  for (const auto& titulo : lista.arriba) {
    for (std::size_t j = 0; j < titulo.size(); ++j) reportes::poner_texto(hoja, fila, static_cast<int>(j) + 1, titulo[j]);
    ++fila;
  }
  for (std::size_t j = 0; j < lista.encabezados.size(); ++j)
    reportes::poner_texto(hoja, fila, static_cast<int>(j) + 1, lista.encabezados[j]);
  for (const FilaSat& f : lista.filas) {
    // Advances before writing because fila still points at the headers, or at the previous data
    // row.
    ++fila;
    for (std::size_t j = 0; j < lista.encabezados.size(); ++j) {
      // The search goes from column to value, so a value whose header is not in the list is
      // silently left out of the sheet.
      auto v = f.find(lista.encabezados[j]);
      // Assigning the content directly keeps its type: amounts stay numbers and the rest stays
      // text.
      if (v != f.end()) reportes::celda(hoja, fila, static_cast<int>(j) + 1).contenido = v->second;
    }
  }
  return hoja;
}

// Carpeta temporal propia de cada prueba.
class CarpetaLista : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plantilla = (std::filesystem::temp_directory_path() / "kestrova-lista-XXXXXX").string();
    // mkdtemp creates the folder and writes the final name over the X characters in this same
    // buffer, so carpeta_ can take it only afterwards.
    ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
    carpeta_ = plantilla;
  }
  void TearDown() override { std::filesystem::remove_all(carpeta_); }

  // A second call with the default name goes to the same path, so a test that needs two lists at
  // once must name them.
  std::filesystem::path escribir(const reportes::Hoja& hoja, const std::string& nombre = "lista.xlsx") {
    const auto ruta = carpeta_ / nombre;
    reportes::escribir_xlsx(hoja, ruta);
    return ruta;
  }
  std::filesystem::path escribir(const ListaPrueba& lista, const std::string& nombre = "lista.xlsx") {
    return escribir(hoja_de_lista(lista), nombre);
  }

  std::filesystem::path carpeta_;
};

}  // namespace kestrova::revision::prueba
