/*
 * Hands the two halves of the chosen data to the Excel writer, with an empty argument between
 * them, and prefixes a failure's message with a fixed line.
 */
#include "revision/exportar_resumen.h"

#include "reportes/resumen_excel.h"

namespace kestrova::revision {

comun::Resultado exportar_resumen(const DatosExportar& elegidos, comun::ModoSalida modo, comun::Operacion operacion,
                                  const comun::PedirRutaGuardar& pedir_ruta) {
  return reportes::guardar_excel(elegidos.first, {}, elegidos.second, modo, operacion, pedir_ruta);
}

std::string texto_fallo_resumen(std::string_view mensaje) {
  std::string t = "No se pudo exportar:\n";
  t.append(mensaje);
  return t;
}

}  // namespace kestrova::revision
