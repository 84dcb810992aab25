#pragma once
// Comprobación de un libro XLSX recién escrito: cada parte XML del zip debe
// terminar con el cierre de su elemento raíz. libxlsxwriter escribe las partes en
// archivos temporales sin revisar los errores de escritura; si el disco se llena o
// se alcanza un tope de tamaño, empaqueta partes cortadas y dice que todo salió
// bien. Esta lectura de vuelta es la que descubre ese libro roto.

#include <filesystem>

namespace kestrova::reportes {

// Lanza std::runtime_error con un texto en español si el archivo no es un zip
// legible o si alguna parte .xml o .rels está incompleta.
void comprobar_partes_completas(const std::filesystem::path& libro);

}  // namespace kestrova::reportes
