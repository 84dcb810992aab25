#pragma once
// Archivos .zip de la carpeta, leídos en su lugar con libzip: nada se escribe en el
// disco. Las entradas ".xml" se leen como archivos de la carpeta, en el orden del
// archivo; las demás no se miran, y un .zip dentro de otro no se abre.
//
// Todo fallo del archivo es un comun::FalloDocumento con un texto en castellano (una
// falta de memoria de libzip es std::bad_alloc): abrir_zip y
// listar_zip fallan por el archivo entero (dañado, no es un zip, demasiado grande),
// leer_entrada_zip por una sola entrada. Los tamaños se comprueban con los que
// declara el índice antes de descomprimir, y lo descomprimido nunca pasa de lo
// declarado.

#include <zip.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fel/archivo_normal.h"

namespace kestrova::fel::detalle {

// Límites de seguridad de un archivo .zip, comprobados con los tamaños que declara su
// índice antes de descomprimir nada: una entrada .xml mayor que `entrada`, un archivo
// cuyas entradas .xml suman más que `total`, o una entrada que se expande más de
// `proporcion` veces su tamaño comprimido, son errores. `memoria` acota lo que los
// registros de un mismo .zip ocupan en memoria una vez leídos: un documento pequeño
// con miles de ítems se comprime muy bien y cada ítem es un registro, así que un .zip
// de 1 MB podría pedir gigas sin pasar ninguno de los otros límites.
struct LimitesZip {
  std::uint64_t entrada = LIMITE_ARCHIVO;
  std::uint64_t total = std::uint64_t{1} << 30;
  std::uint64_t proporcion = 200;
  std::uint64_t memoria = std::uint64_t{1} << 30;
};

// Dónde está un .zip: en la carpeta (`ruta`) o ya en memoria (`bytes`, que deben
// vivir mientras se lea el archivo; `propios` los guarda cuando son una copia
// corregida). `memoria_leida` suma lo que ocupan los registros de sus entradas ya
// leídas (desde cualquier hilo); pasado `limite_memoria`, el .zip entero es un error.
struct OrigenZip {
  std::filesystem::path ruta;
  bool en_memoria = false;
  std::string_view bytes;
  std::shared_ptr<const std::string> propios;
  std::uint64_t limite_memoria = LimitesZip{}.memoria;
  mutable std::atomic<std::uint64_t> memoria_leida{0};

  bool excede_memoria() const { return memoria_leida.load(std::memory_order_relaxed) > limite_memoria; }
};

struct CerrarZip {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipAbierto = std::unique_ptr<zip_t, CerrarZip>;

// Abre el archivo para leerlo. Con `revisar`, libzip comprueba además que el índice
// concuerde con las cabeceras de cada entrada (un archivo dañado falla aquí entero).
ZipAbierto abrir_zip(const OrigenZip& origen, bool revisar);

// Una entrada que el lector toma en cuenta.
struct EntradaZip {
  zip_uint64_t indice = 0;
  std::string nombre;  // como la nombra el archivo, en UTF-8
  std::uint64_t tamano = 0;
  std::string fallo;  // no vacío: la entrada es un error (ruta absoluta o con "..")
  std::string omision;  // no vacío: se omite con este motivo (un .zip dentro del .zip)
  std::string aviso;  // no vacío: se lee, pero algo en ella es raro (nombre repetido o mal marcado)
};

// Un .zip abierto para listar sus entradas, tolerando lo que no impide leerlas: dos
// entradas con el mismo nombre, o nombres marcados como UTF-8 que no lo son (libzip
// rechaza el archivo entero por eso). En ese último caso se corrige la marca en una
// copia en memoria y `corregido` trae el origen nuevo, que es de donde hay que leer.
struct ZipParaListar {
  ZipAbierto zip;
  std::shared_ptr<const OrigenZip> corregido;  // nulo: se lee del origen de siempre
  std::vector<zip_uint64_t> nombres_corregidos;  // índices de las entradas corregidas
};
ZipParaListar abrir_zip_para_listar(const OrigenZip& origen, const LimitesZip& limites);

// Las entradas ".xml" (y las que se rechazan o se omiten con su motivo), en el orden
// del archivo. Falla si el archivo entero no se puede leer o si sus entradas ".xml"
// suman más que `limites.total`. Una entrada con el nombre de otra anterior, o una de
// `nombres_corregidos`, lleva su aviso.
std::vector<EntradaZip> listar_zip(zip_t* zip, const LimitesZip& limites,
                                   const std::vector<zip_uint64_t>& nombres_corregidos = {});

// Descomprime una entrada en `buffer` y devuelve sus bytes (valen hasta la siguiente
// lectura con el mismo buffer). Antes de descomprimir comprueba que la entrada sea la
// listada, que no esté cifrada, su tamaño y su proporción de compresión.
std::string_view leer_entrada_zip(zip_t* zip, const EntradaZip& entrada, const LimitesZip& limites,
                                  BufferArchivo& buffer);

// ¿Termina el nombre en ".zip" (en cualquier caso, letras ASCII)?
bool termina_en_zip(std::string_view nombre);
// ¿Termina el nombre en ".xml" (en cualquier caso, letras ASCII)?
bool termina_en_xml(std::string_view nombre);

}  // namespace kestrova::fel::detalle
