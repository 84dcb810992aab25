#pragma once
// Resumen clásico: el bloque "RESUMEN" que cierra cada reporte. A partir de los
// registros de documento de la exportación y de sus filas de ítem calcula 26
// líneas de concepto (documentos, monto con IVA e IVA donde aplican) y los totales.
//
// Los registros llegan como quedaron tras la conversión de moneda y antes de
// cambiar signos: las notas de crédito vienen en positivo y las líneas 1 y 2 las
// niegan aquí. Solo lee sus entradas.

#include <optional>
#include <string>
#include <vector>

#include "comun/registro.h"

namespace kestrova::reportes {

// Un campo vacío (nullopt) es un estado propio, distinto de cero: se escribe como
// celda vacía y no entra en los totales.
struct LineaResumen {
  std::string concepto;  // vacío en las líneas separadoras 9 y 12
  std::optional<long long> documentos;
  std::optional<double> monto;
  std::optional<double> iva;
};

struct ResumenClasico {
  std::vector<LineaResumen> rows;  // siempre 26, en el orden fijo del bloque
  long long total_docs_exportados = 0;
  double total_monto_resumen = 0.0;
  double total_iva_resumen = 0.0;
};

inline constexpr std::size_t LINEAS_RESUMEN = 26;

ResumenClasico _build_resumen_clasico_data(const std::vector<comun::Registro>& df_resumen_base,
                                           const std::vector<comun::Registro>& filas_itemizadas);

}  // namespace kestrova::reportes
