#pragma once
// Revisión previa del contenedor OLE (Compound File) de un .xls antes de dárselo a FreeXL,
// que no acota el largo de los nombres del directorio y con un archivo dañado lee fuera de
// su memoria. Aquí se recorre la cadena del directorio con límites estrictos.
//
// No lee celdas ni decide el formato: un archivo sin la firma OLE pasa sin revisar (FreeXL
// da su propio error). Un directorio roto lanza std::runtime_error con un texto en español.

#include <filesystem>
#include <string_view>

namespace kestrova::reportes {

// Revisa los bytes de un archivo OLE: cabecera, tabla de asignación y directorio.
void revisar_contenedor_ole(std::string_view bytes, const std::filesystem::path& ruta);

// Lee el archivo (hasta el límite de tamaño de los libros) y lo revisa.
void revisar_archivo_ole(const std::filesystem::path& ruta);

}  // namespace kestrova::reportes
