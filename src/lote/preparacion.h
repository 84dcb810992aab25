#pragma once
// Pasos comunes de las órdenes que exportan (resumen y libro): leer la carpeta
// del cliente, ordenar como la ventana de revisión (--ordenar), tomar todos los
// documentos con sus ítems y convertir los dólares a quetzales (--convertir-usd).
// El orden de los pasos es el de la ventana: se ordena sobre los importes leídos
// y se convierte después, sobre las copias que se exportan.
//
// Fallos: ErrorUso para opciones inválidas, ErrorTipoCambio cuando no se obtiene
// una tasa (código 3), std::runtime_error si la carpeta no se puede leer o si un
// importe convertido no es un número finito o se redondea a cero (código 1).

#include <CLI/CLI.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "comun/operacion.h"
#include "comun/registro.h"
#include "comun/ruta_guardar.h"
#include "lote/opciones_cliente.h"
#include "comun/servicio_banguat.h"

namespace kestrova::lote {

struct ErrorTipoCambio : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OpcionesPreparacion {
  std::string carpeta;
  std::string operacion;
  OpcionesCliente cliente;
  bool convertir_usd = false;
  bool sin_historial = false;  // --sin-historial: ni lee ni escribe tipos_cambio.json
  std::string ordenar;  // clave de columna de la ventana de revisión; vacía: sin ordenar
  bool incluir_anuladas = false;  // sin esto, los documentos anulados no se exportan
  std::string lista;  // --lista: la lista de DTE de la SAT cuyas anulaciones se aplican antes
};

struct DatosPreparados {
  std::vector<comun::Registro> datos;
  std::vector<comun::Registro> filas_itemizadas;
  std::size_t anuladas_fuera = 0;  // documentos anulados que quedaron fuera (sin --incluir-anuladas)
};

// --carpeta, --operacion, las opciones del cliente, --convertir-usd,
// --sin-historial, --ordenar, --incluir-anuladas y --lista.
void agregar_opciones_preparacion(CLI::App& subcomando, OpcionesPreparacion& opciones);

// --lista ARCHIVO: la lista de DTE descargada de la SAT (.xlsx, .xls o .csv).
CLI::Option* agregar_opcion_lista(CLI::App& subcomando, std::string& lista);

// --sin-historial: la orden no usa ni toca el historial de tasas publicadas.
void agregar_opcion_sin_historial(CLI::App& subcomando, bool& sin_historial);

// El servicio de tipo de cambio de la configuración, armado una vez para la orden;
// con `sin_historial`, sin el historial de tasas.
comun::ServicioBanguat servicio_de_la_orden(bool sin_historial);

// La operación de --operacion (la opción solo admite VENTAS y COMPRAS).
comun::Operacion operacion_pedida(const OpcionesPreparacion& opciones);

// Lee, ordena, selecciona y convierte (con el servicio de tipo de cambio de la
// configuración, armado una vez para la orden). Con --lista, la lista de la SAT se lee
// antes que la carpeta (una lista que no sirve detiene la orden con su frase, código 1),
// sus anulaciones se aplican a lo leído y las líneas de la conciliación van a la salida
// de error, así un libro nunca cuenta callado un documento anulado. Se eligen los documentos que la
// ventana de revisión deja marcados al abrirse: todos menos los anulados (con
// --incluir-anuladas, todos). Las líneas de error por archivo van a la
// salida de error; la lista de errores no se exporta (igual que en la ventana).
DatosPreparados preparar_datos(const OpcionesPreparacion& opciones);

// La costura "Guardar como" de --salida: la ruta se comprueba ya, antes de leer
// nada (revision/ruta_salida.h: lanza RutaSalidaRechazada, código 1), y otra vez
// al escribir. Se protegen los documentos de `carpeta`, el archivo `lista` (si se
// da) y los archivos del programa.
comun::PedirRutaGuardar salida_comprobada(const std::string& salida, const std::string& carpeta,
                                          const std::string& lista);

// Ejecuta una acción de exportación y traduce sus fallos a códigos de salida:
// ErrorTipoCambio -> 3 (con su mensaje en la salida de error); lo demás sigue.
int con_codigo_tipo_cambio(const std::function<int()>& accion);

}  // namespace kestrova::lote
