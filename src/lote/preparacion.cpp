#include "lote/preparacion.h"

#include <iostream>
#include <optional>

#include "comun/texto.h"
#include "lote/comandos.h"
#include "lote/lectura_carpeta.h"
#include "revision/servicio_configurado.h"
#include "tipo_cambio/conversion_usd.h"
#include "tipo_cambio/fallo_tipo_cambio.h"
#include "revision/lista_documentos.h"
#include "revision/orden_documentos.h"
#include "revision/seleccion.h"

namespace kestrova::lote {

namespace {

std::optional<revision::Columna> columna_a_ordenar(const std::string& clave) {
  if (clave.empty()) return std::nullopt;
  std::optional<revision::Columna> columna = revision::columna_por_clave(clave);
  if (!columna || !revision::es_columna_ordenable(*columna))
    throw ErrorUso("Columna de orden desconocida: " + clave +
                   ". Use fecha, nombre, tipo, numero, moneda, total o iva.");
  return columna;
}

}  // namespace

void agregar_opciones_preparacion(CLI::App& sub, OpcionesPreparacion& o) {
  sub.add_option("--carpeta", o.carpeta, "Carpeta con los archivos .xml")->required();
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
}

void agregar_opcion_sin_historial(CLI::App& sub, bool& sin_historial) {
  sub.add_flag("--sin-historial", sin_historial,
               "No usa ni modifica el historial de tasas ya publicadas (tipos_cambio.json): pregunta todo al servicio");
}

tipo_cambio::ServicioBanguat servicio_de_la_orden(bool sin_historial) {
  tipo_cambio::ServicioBanguat servicio = revision::servicio_configurado();
  if (sin_historial) servicio.historial.clear();
  return servicio;
}

comun::Operacion operacion_pedida(const OpcionesPreparacion& o) { return comun::operacion_o_ventas(o.operacion); }

DatosPreparados preparar_datos(const OpcionesPreparacion& o) {
  std::optional<revision::Columna> columna = columna_a_ordenar(o.ordenar);
  fel::ResultadoLectura leidos = leer_carpeta_del_cliente(o.carpeta, o.operacion, o.cliente);
  if (columna) revision::ordenar_documentos(leidos.datos, *columna, false, operacion_pedida(o));
  // Los documentos que la ventana deja marcados al abrirse (todos menos los anulados,
  // o todos con --incluir-anuladas), y con ellos sus filas de ítem en el orden de
  // lectura: lo mismo que da la selección de la ventana.
  std::vector<char> marcas =
      o.incluir_anuladas ? std::vector<char>(leidos.datos.size(), 1) : revision::marcas_iniciales(leidos.datos);
  auto [elegidos, filas_elegidas] = revision::_filtrar_seleccionados(leidos.datos, leidos.filas_itemizadas,
                                                                     revision::obtener_indices_marcados(marcas));
  try {
    auto [datos, filas] = o.convertir_usd ? tipo_cambio::convertir_usd_a_gtq(elegidos, filas_elegidas,
                                                                             servicio_de_la_orden(o.sin_historial))
                                          : tipo_cambio::DatosExportar{std::move(elegidos), std::move(filas_elegidas)};
    return {std::move(datos), std::move(filas)};
  } catch (const tipo_cambio::TasaNoObtenida& e) {
    throw ErrorTipoCambio(tipo_cambio::texto_con_motivo(e));
  } catch (const std::runtime_error& e) {
    throw ErrorTipoCambio(e.what());
  }
}

int con_codigo_tipo_cambio(const std::function<int()>& accion) {
  try {
    return accion();
  } catch (const ErrorTipoCambio& e) {
    std::cerr << e.what() << '\n';
    return SALIDA_TIPO_CAMBIO;
  }
}

}  // namespace kestrova::lote
