#pragma once
// Tipos llanos de la carga masiva de clientes y de las ediciones de la ventana de
// clientes: el cuadro con que una carga se detiene, las filas que saltó, los
// clientes que reemplazó y su resultado; un bloque editado de la ventana; los
// tipos de archivo del diálogo. Los arma el registro de clientes (clientes/) y los
// muestran la ventana de clientes y kestrova-lote, que los piden a revision/.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "comun/cliente.h"

namespace kestrova::comun {

inline constexpr const char* TITULO_DIALOGO_CARGA_MASIVA = "Seleccionar archivo Excel para Carga Masiva";
inline constexpr const char* MENSAJE_SIN_DATOS_LISTA = "No se encontraron datos válidos para cargar.";

// Tipos de archivo del diálogo de abrir: nombre y patrón.
struct TipoArchivo {
  const char* nombre;
  const char* patron;
};
inline constexpr TipoArchivo TIPOS_ARCHIVO_LISTA[3] = {
    {"Archivos Excel", "*.xlsx *.xls"}, {"Excel XLSX", "*.xlsx"}, {"Excel XLS", "*.xls"}};

enum class TipoCuadro { error, advertencia };

struct CuadroCarga {
  TipoCuadro tipo = TipoCuadro::error;
  std::string titulo;
  std::string texto;
  bool operator==(const CuadroCarga&) const = default;
};

// Una fila de datos que la carga saltó.
struct FilaOmitida {
  std::size_t fila = 0;  // número de la fila en la hoja, como lo muestra Excel (encabezados: 1)
  std::string motivo;  // "falta el Nombre Comercial", "el NIT 576K ya venía en la fila 3"...
  bool operator==(const FilaOmitida&) const = default;
};

// Un cliente de la lista que una fila reemplazó en su lugar (valores limpios).
struct ClienteActualizado {
  ClienteForm antes;
  ClienteForm despues;
  bool operator==(const ClienteActualizado&) const = default;
};

struct ResultadoCargaMasiva {
  std::optional<CuadroCarga> cuadro;  // con valor, la carga se detiene ahí y no se guarda nada
  std::vector<ClienteForm> clientes;  // la lista mezclada, para guardar
  std::size_t agregados = 0;
  std::size_t actualizados = 0;
  std::vector<FilaOmitida> omitidas;  // en el orden de la hoja
  std::vector<ClienteActualizado> actualizaciones;  // una por actualizado, en el orden de la hoja
};

// Un bloque de la ventana: el cliente que mostraba al armarse (limpio; sin NIT
// si es un bloque nuevo o uno que el archivo no guarda) y lo escrito ahora (crudo).
struct BloqueEditado {
  ClienteForm original;
  ClienteForm actual;
};

}  // namespace kestrova::comun
