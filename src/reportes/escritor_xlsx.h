#pragma once
// Escritura de una hoja del modelo (hoja.h) como libro XLSX de una sola hoja, con
// libxlsxwriter. El archivo se escribe en un temporal de la carpeta de destino y
// solo al terminar bien reemplaza al destino: un fallo no deja un libro a medias
// ni toca el archivo que ya estaba.
//
// Las filas van en orden, las generadas pedidas una a una, y libxlsxwriter (en su
// modo de memoria constante) pasa cada fila a un temporal propio en esa misma
// carpeta: la memoria no crece con el largo de la hoja. Los textos quedan en cada
// celda, no en una tabla compartida; lo que se ve en el libro es lo mismo.
//
// Un fallo lanza std::runtime_error con un texto en español seguido del texto de
// libxlsxwriter o del sistema.

#include <filesystem>
#include <functional>

#include "comun/resultado.h"
#include "comun/ruta_guardar.h"
#include "reportes/hoja.h"

namespace kestrova::reportes {

void escribir_xlsx(const Hoja& hoja, const std::filesystem::path& destino);

// Pide la ruta con `peticion` y, si no se canceló, escribe ahí la hoja que arma
// `armar` (no se arma nada si se cancela). Cancelar da comun::MENSAJE_CANCELADO; un
// fallo al armar o al escribir, su mensaje; la falta de memoria no es un fallo del
// archivo y sigue su camino.
comun::Resultado guardar_hoja_pedida(const comun::PeticionGuardar& peticion, const comun::PedirRutaGuardar& pedir_ruta,
                                     const std::function<Hoja()>& armar);

}  // namespace kestrova::reportes
