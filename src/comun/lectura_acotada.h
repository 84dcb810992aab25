#pragma once
// Lectura entera de los archivos pequeños que el programa guarda para sí mismo
// (historial de tasas, folios usados): solo un archivo regular de a lo sumo
// `tope` bytes. Abrir nunca espera, así que una tubería con ese nombre no cuelga
// el programa; un archivo que crece mientras se lee también se rechaza.

#include <cstddef>
#include <filesystem>
#include <string>

namespace kestrova::comun {

// Los bytes del archivo; vacío si falta, no es regular, pasa de `tope` o no se
// puede leer. Solo lanza std::bad_alloc: la falta de memoria no es un fallo del
// archivo.
std::string leer_archivo_acotado(const std::filesystem::path& archivo, std::size_t tope);

}  // namespace kestrova::comun
