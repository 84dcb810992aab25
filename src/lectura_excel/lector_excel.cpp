/*
 * Picks the reader for a workbook by its lowercased extension alone, without looking at the
 * contents, and rejects other extensions with an error naming the file.
 */
#include "lectura_excel/lector_excel.h"

#include <stdexcept>
#include <string>

#include "comun/texto.h"

namespace kestrova::lectura_excel {

HojaLeida leer_primera_hoja(const std::filesystem::path& ruta) {
  std::string extension = comun::minusculas(ruta.extension().string());
  if (extension == ".xlsx") return leer_primera_hoja_xlsx(ruta);
  if (extension == ".xls") return leer_primera_hoja_xls(ruta);
  throw std::runtime_error("El archivo debe ser un libro de Excel .xlsx o .xls: " + ruta.filename().string());
}

}  // namespace kestrova::lectura_excel
