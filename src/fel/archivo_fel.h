#pragma once
// Un archivo FEL: sus bytes se leen (solo archivos normales, mirando primero si el
// comienzo puede ser XML, para no cargar entero un PDF o un zip) y se pasan al
// documento (fel/documento_fel.h). Es el camino por archivo que usan la carpeta, las
// pruebas y el fuzzing.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fel/archivo_normal.h"
#include "fel/documento_fel.h"
#include "fel/resultado_lectura.h"

namespace kestrova::fel {

// Lee un solo archivo ya cargado en memoria y anexa su documento (si es del
// cliente) a `resultado`; una anulación no anexa nada (se aplica al leer la carpeta).
// Lanza ante cualquier fallo del archivo, sin tocar `resultado`.
void procesar_bytes_fel(std::string_view bytes, bool ventas, const std::vector<std::string>& clientes,
                        ResultadoLectura& resultado);

// Igual, con el contexto del analizador que se reutiliza de un archivo al siguiente.
void procesar_bytes_fel(AnalizadorXml& analizador, std::string_view bytes, bool ventas,
                        const std::vector<std::string>& clientes, ResultadoLectura& resultado);

namespace detalle {

// Lee un archivo normal en `buffer` y devuelve sus bytes (valen hasta la siguiente
// lectura con el mismo buffer). Un archivo que no puede ser XML se rechaza sin
// cargarlo entero. Lanza comun::FalloDocumento con el motivo en castellano.
std::string_view leer_archivo(const std::filesystem::path& ruta, BufferArchivo& buffer);

// procesar_bytes_fel con lo que el archivo aporta además de su documento.
Aporte leer_bytes(AnalizadorXml& analizador, std::string_view bytes, bool ventas,
                  const std::vector<std::string>& clientes, ResultadoLectura& resultado);

// Igual, para las dos operaciones a la vez (leer_documento_ambas).
AportesAmbas leer_bytes_ambas(AnalizadorXml& analizador, std::string_view bytes,
                              const std::vector<std::string>& clientes, ResultadoLectura& ventas,
                              ResultadoLectura& compras);

}  // namespace detalle

}  // namespace kestrova::fel
