#pragma once
// Piezas internas del lector que usan sus pruebas, su objetivo de fuzzing y la
// lectura de archivos .zip. No es parte del contrato para el resto del programa:
// quien lee una carpeta usa fel/lector.h.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/consola.h"
#include "comun/plataforma.h"
#include "fel/lector.h"

namespace kestrova::fel::detalle {

// Un texto para la consola en una sola línea y sin nada que la terminal interprete:
// saltos de línea (\n, \r, U+0085, U+2028, U+2029), caracteres de control (también
// el ESC de las secuencias de la terminal y los de control C1) y bytes que no son
// UTF-8 se escriben escapados (\n, \r, \xHH, \u2028). El tabulador y el resto quedan igual.
std::string en_una_linea(std::string_view texto);

// Memoria de lectura que pasa de un archivo al siguiente: crece hasta el mayor
// archivo leído y no se rellena de ceros antes de cada lectura.
struct BufferArchivo {
  std::unique_ptr<char[]> datos;
  std::size_t capacidad = 0;

  char* al_menos(std::size_t n) {
    if (n > capacidad) {
      std::unique_ptr<char[]> nuevo = std::make_unique_for_overwrite<char[]>(n);
      if (datos) std::memcpy(nuevo.get(), datos.get(), capacidad);
      datos = std::move(nuevo);
      capacidad = n;
    }
    return datos.get();
  }
};

// Abre `ruta` en `archivo` si es un archivo normal. Una carpeta, un enlace roto o
// una tubería con nombre son un fallo del archivo (std::runtime_error con el motivo
// en castellano), nunca una espera.
void abrir_archivo_normal(std::optional<comun::ArchivoLectura>& archivo, const std::filesystem::path& ruta);

// Mayor archivo (o entrada de un .zip) que se carga en memoria: el analizador XML
// recibe el tamaño como int.
inline constexpr std::uint64_t LIMITE_ARCHIVO = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

// Límites de seguridad de un archivo .zip, comprobados con los tamaños que declara su
// índice antes de descomprimir nada: una entrada .xml mayor que `entrada`, un archivo
// cuyas entradas .xml suman más que `total`, o una entrada que se expande más de
// `proporcion` veces su tamaño comprimido, son errores.
struct LimitesZip {
  std::uint64_t entrada = LIMITE_ARCHIVO;
  std::uint64_t total = std::uint64_t{1} << 30;
  std::uint64_t proporcion = 200;
};

// Lo mismo que procesar_carpeta_xml, con los límites de los .zip elegidos por quien llama.
ResultadoLectura procesar_carpeta(const std::filesystem::path& ruta_carpeta, std::string_view operacion,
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
