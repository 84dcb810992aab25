/*
 * Holds the steps shared by the commands that export: declaring their options, turning a folder
 * into records ready to write, checking the output path and mapping a rate failure to its exit
 * code. preparar_datos is the centre, and each of its stages works on what the previous one left:
 * the SAT list changes the records read, the selection takes them over, and the conversion gets
 * only what was selected.
 */
#include "lote/preparacion.h"
#include "revision/ruta_salida.h"
#include "revision/seleccion.h"

#include <iostream>
#include <optional>

#include "lote/comandos.h"
#include "lote/lectura_carpeta.h"
#include "revision/conciliacion.h"
#include "revision/lista_documentos.h"
#include "revision/orden_documentos.h"
#include "revision/preparacion.h"
#include "revision/servicio_configurado.h"

namespace kestrova::lote {

namespace {

std::optional<revision::Columna> columna_a_ordenar(const std::string& clave) {
  if (clave.empty()) return std::nullopt;
  std::optional<revision::Columna> columna = revision::columna_por_clave(clave);
  // A column that exists but cannot be sorted by gets the same error as an unknown key. An empty
  // key never gets here, as it means no sorting.
  if (!columna || !revision::es_columna_ordenable(*columna))
    throw ErrorUso("Columna de orden desconocida: " + clave +
                   ". Use fecha, nombre, tipo, numero, moneda, total o iva.");
  return columna;
}

}  // namespace

void agregar_opciones_preparacion(CLI::App& sub, OpcionesPreparacion& o) {
  sub.add_option("--carpeta", o.carpeta, "Carpeta con los archivos .xml")->required();
  // check() tests the value without rewriting it, so "ventas" is accepted and reaches
  // operacion_pedida as typed.
  sub.add_option("--operacion", o.operacion, "VENTAS o COMPRAS")
      ->required()
      ->check(CLI::IsMember({"VENTAS", "COMPRAS"}, CLI::ignore_case));
  agregar_opciones_cliente(sub, o.cliente);
  sub.add_flag("--convertir-usd", o.convertir_usd,
               "Convierte los documentos en USD a GTQ con la tasa del Banco de Guatemala de su fecha");
  agregar_opcion_sin_historial(sub, o.sin_historial);
  sub.add_flag("--incluir-anuladas", o.incluir_anuladas,
               "Exporta también los documentos anulados (sin esto quedan fuera, como en la ventana de revisión)");
  sub.add_option("--ordenar", o.ordenar,
                 "Ordena como la ventana de revisión: fecha, nombre, tipo, numero, moneda, "
                 "total o iva (ascendente)");
  agregar_opcion_lista(sub, o.lista);
}

CLI::Option* agregar_opcion_lista(CLI::App& sub, std::string& lista) {
  return sub.add_option("--lista", lista,
                        "Lista de DTE descargada de la SAT (.xlsx, .xls o .csv): sus anulaciones se aplican a los "
                        "documentos de la carpeta");
}

void agregar_opcion_sin_historial(CLI::App& sub, bool& sin_historial) {
  sub.add_flag("--sin-historial", sin_historial,
               "No usa ni modifica el historial de tasas ya publicadas (tipos_cambio.json): pregunta todo al servicio");
}

comun::ServicioBanguat servicio_de_la_orden(bool sin_historial) {
  comun::ServicioBanguat servicio = revision::servicio_configurado();
  if (sin_historial) servicio.historial.clear();
  return servicio;
}

comun::Operacion operacion_pedida(const OpcionesPreparacion& o) { return comun::operacion_o_ventas(o.operacion); }

DatosPreparados preparar_datos(const OpcionesPreparacion& o) {
  // Building the criterion first makes a wrong --ordenar key stop the command before any file is
  // read.
  const revision::CriterioSeleccion criterio{operacion_pedida(o), columna_a_ordenar(o.ordenar), o.incluir_anuladas};
  std::optional<revision::ListaSat> lista;
  if (!o.lista.empty()) lista = revision::leer_lista_sat(o.lista, criterio.operacion, identificadores_cliente(o.cliente));
  comun::ResultadoLectura leidos = leer_carpeta_del_cliente(o.carpeta, criterio.operacion, o.cliente);
  if (lista) {
    const revision::ConciliacionAplicada r =
        revision::conciliar(leidos.datos, leidos.filas_itemizadas, *lista, criterio.operacion);
    for (const std::string& linea : revision::lineas_conciliacion(r.conciliacion)) std::cerr << linea << '\n';
  }
  // Must stay between the reconciliation and the move below: earlier it would miss the
  // cancellations taken from the list, later `leidos` would already be emptied. If 1 document came
  // cancelled and the list cancels 2 more, the count is 3. With --incluir-anuladas nothing is left
  // out, so it is 0.
  const std::size_t anuladas_fuera = o.incluir_anuladas ? 0 : revision::contar_anuladas(leidos.datos);
  revision::DatosExportar elegidos = revision::seleccion_de_lectura(std::move(leidos), criterio);
  if (!o.convertir_usd) return {std::move(elegidos.first), std::move(elegidos.second), anuladas_fuera};
  try {
    auto [datos, filas] = revision::convertir_usd_a_gtq(std::move(elegidos), servicio_de_la_orden(o.sin_historial));
    return {std::move(datos), std::move(filas), anuladas_fuera};
  } catch (const revision::ImporteNoConvertible&) {
    // The first handler that matches wins, so this one must stay ahead of the std::runtime_error
    // one, which would turn the failure into code 3.
    throw;  // la tasa sí se obtuvo: es un fallo de la exportación (código 1)
  } catch (const std::runtime_error& e) {
    // Any other std::runtime_error from building the service or converting ends up here as a rate
    // failure. A std::bad_alloc is not one and goes on to main.
    throw ErrorTipoCambio(revision::texto_fallo_tasa(e));
  }
}

comun::PedirRutaGuardar salida_comprobada(const std::string& salida, const std::string& carpeta,
                                          const std::string& lista) {
  revision::EntradasDeLaCorrida entradas{carpeta, {}};
  if (!lista.empty()) entradas.archivos.push_back(lista);
  revision::comprobar_ruta_salida(salida, entradas);
  // The lambda captures `entradas` by copy because the returned function is used after this one
  // has ended, when a reference to the local would dangle.
  return revision::con_ruta_comprobada(comun::ruta_fija(salida), [entradas] { return entradas; });
}

// Commands that may convert need this wrapper: main has no handler for ErrorTipoCambio and would
// catch it as a std::exception, giving code 1 in place of 3.
int con_codigo_tipo_cambio(const std::function<int()>& accion) {
  try {
    return accion();
  } catch (const ErrorTipoCambio& e) {
    std::cerr << e.what() << '\n';
    return SALIDA_TIPO_CAMBIO;
  }
}

}  // namespace kestrova::lote
