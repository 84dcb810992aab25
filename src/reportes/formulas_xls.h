#pragma once
// Resultados guardados de las fórmulas de la primera hoja de un libro .xls (BIFF8).
// FreeXL lee los valores de las celdas pero deja vacías las de fórmula; aquí se leen los
// registros FORMULA (y el STRING que sigue a un resultado de texto) del flujo "Workbook",
// abierto con libgsf. Un libro BIFF5 o anterior da una lista vacía.
//
// Lanza std::runtime_error con un texto en español cuando el contenedor OLE no se puede
// leer o el flujo pasa del tamaño permitido.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::reportes {

struct ResultadoFormulaXls {
  std::size_t fila = 0;     // desde 0
  std::size_t columna = 0;  // desde 0
  std::string texto;        // con las mismas reglas que las demás celdas
};

// En el orden del archivo; una celda aparece a lo sumo una vez.
std::vector<ResultadoFormulaXls> leer_resultados_formulas_xls(const std::filesystem::path& ruta);

}  // namespace kestrova::reportes
