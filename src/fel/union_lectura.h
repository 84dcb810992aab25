#pragma once
// La unión de lo leído, en el orden de la carpeta: cada unidad (fel/unidad_lectura.h)
// se suma al resultado como si se hubiera leído ahí mismo; un documento cuyo número
// de autorización ya se leyó es un error "Documento repetido" (gana el primero), y las
// anulaciones se guardan para aplicarlas al final, cuando la carpeta entera está leída.
// Dos documentos con el mismo número pero otro emisor, receptor, tipo, fecha o total
// no son una copia: los dos quedan como errores (ninguno entra), sea cual sea el orden
// de la carpeta, para que el contador decida. Una anulación cuyo emisor, fecha del
// documento o receptor no son los del documento que nombra no anula nada.
// Las líneas de la consola salen por `consola`, desde el hilo que une.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "comun/consola.h"
#include "fel/resultado_lectura.h"
#include "fel/unidad_lectura.h"

namespace kestrova::fel::detalle {

// Lo que se va uniendo en el orden de la carpeta: el resultado, los números de
// autorización ya leídos (el primero gana), las anulaciones por aplicar y de qué
// archivo vino cada registro.
struct Union {
  ResultadoLectura& resultado;
  const comun::SalidaConsola& consola;
  MemoriaLectura memoria = MemoriaLectura::copiar;

  struct Leido {
    std::string nombre;
    std::size_t primera_fila = 0;
    std::size_t filas = 0;
    Resumen parcial;  // lo que sumó al resumen, por si hay que sacarlo
    bool descartado = false;  // comparte número con otro documento distinto
  };
  struct Anulacion {
    std::string numero;
    std::string nombre;
    DocumentoAnulado anulado;
  };
  std::unordered_map<std::string, std::size_t> por_autorizacion;  // clave -> índice en `leidos`
  std::vector<Leido> leidos;  // uno por registro de resultado.datos
  std::vector<Anulacion> anulaciones;
  std::size_t descartados = 0;
  const OrigenZip* zip_rechazado = nullptr;  // el último .zip que pasó su límite de memoria

  Union(ResultadoLectura& r, const comun::SalidaConsola& c, MemoriaLectura m) : resultado(r), consola(c), memoria(m) {}

  void linea(std::string texto) const {
    if (consola) consola(texto);
  }
  void error(std::string texto) {
    linea(texto);
    resultado.errores.push_back(std::move(texto));
  }
};

// Une lo de una unidad al resultado. Sus registros pasan al resultado (copiados o
// traspasados, según `memoria`), pero sus listas quedan en la unidad: las libera su
// dueño, que sabe en qué hilo conviene hacerlo (fel/hilos_lectura.h).
void unir(Union& u, Unidad& a);

// Al final, con la carpeta entera leída: cada anulación marca "anulada" su documento
// (y sus filas de ítem), esté antes o después de ella en la carpeta; y el resumen
// cuenta los errores.
void terminar_union(Union& u);

}  // namespace kestrova::fel::detalle
