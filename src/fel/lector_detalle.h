#pragma once
// Piezas internas del lector que usan sus pruebas y su objetivo de fuzzing. No es parte
// del contrato para el resto del programa: quien lee una carpeta usa fel/lector.h.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "comun/consola.h"
#include "fel/lector.h"
#include "fel/lector_zip.h"

namespace kestrova::fel::detalle {

// Lo mismo que procesar_carpeta_xml, con los límites de los .zip elegidos por quien llama.
ResultadoLectura procesar_carpeta(const std::filesystem::path& ruta_carpeta, std::string_view operacion,
                                  const std::vector<std::string>& clientes, const comun::SalidaConsola& consola,
                                  unsigned hilos, const LimitesZip& limites,
                                  MemoriaLectura memoria = MemoriaLectura::copiar);

// Lo mismo que procesar_archivos_xml_ambas, con los límites de los .zip elegidos por quien llama.
LecturaAmbas procesar_archivos_ambas(const std::vector<std::filesystem::path>& archivos,
                                     const std::vector<std::string>& clientes, const comun::SalidaConsola& consola,
                                     unsigned hilos, const LimitesZip& limites,
                                     MemoriaLectura memoria = MemoriaLectura::copiar);

// Lee un .zip que ya está en memoria como si fuera el único archivo de una carpeta,
// con el nombre `nombre` (anulaciones, repetidos, errores y líneas de consola como
// en la carpeta). Lo usa el fuzzing, que no escribe en el disco.
ResultadoLectura procesar_zip_en_memoria(std::string_view bytes, const std::string& nombre, std::string_view operacion,
                                         const std::vector<std::string>& clientes, const comun::SalidaConsola& consola,
                                         const LimitesZip& limites = {});

}  // namespace kestrova::fel::detalle
