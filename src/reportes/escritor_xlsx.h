#pragma once
// Escritura de una hoja del modelo (hoja.h) como libro XLSX de una sola hoja, con
// libxlsxwriter. El archivo se escribe en un temporal de la carpeta de destino y
// solo al terminar bien reemplaza al destino: un fallo no deja un libro a medias
// ni toca el archivo que ya estaba.
//
// Un fallo lanza std::runtime_error con un texto en español seguido del texto de
// libxlsxwriter o del sistema.

#include <filesystem>

#include "reportes/hoja.h"

namespace kestrova::reportes {

void escribir_xlsx(const Hoja& hoja, const std::filesystem::path& destino);

}  // namespace kestrova::reportes
