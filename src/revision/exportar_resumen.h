#pragma once
// Exportación del libro de resumen de los documentos elegidos (ya seleccionados y,
// si se pidió, convertidos: revision/preparacion.h), y los textos con que la
// ventana y kestrova-lote informan el resultado. Desde la revisión nunca se
// exporta la lista de errores de la lectura.

#include <string>
#include <string_view>

#include "comun/modo_salida.h"
#include "comun/operacion.h"
#include "comun/resultado.h"
#include "comun/ruta_guardar.h"
#include "revision/conversion_usd.h"

namespace kestrova::revision {

inline constexpr std::string_view TEXTO_RESUMEN_EXPORTADO = "Datos exportados correctamente.";

// Pide la ruta por `pedir_ruta` y escribe el libro. Nunca lanza: todo fallo (el
// diálogo cancelado incluido) vuelve como {false, mensaje}.
comun::Resultado exportar_resumen(const DatosExportar& elegidos, comun::ModoSalida modo, comun::Operacion operacion,
                                  const comun::PedirRutaGuardar& pedir_ruta);

// "No se pudo exportar:\n{mensaje}".
std::string texto_fallo_resumen(std::string_view mensaje);

}  // namespace kestrova::revision
