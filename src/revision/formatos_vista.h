#pragma once
// Formatos de la vista previa de ítems y las líneas que muestra: seis textos por
// línea (cantidad, concepto, precio unitario, descuento, total, IVA). Los importes
// se muestran tal como están guardados: una nota de crédito no se niega aquí.

#include <array>
#include <string>

#include "comun/registro.h"
#include "comun/valor.h"

namespace kestrova::revision {

// Importe: ausente o en blanco da ""; sin comas y leído como número, un entero va
// sin decimales ni separadores (750, -20, 1500) y el resto con dos decimales y
// comas de miles (750.50, 1,000.25). Un texto que no es número se muestra igual.
std::string _fmt_preview_num(const comun::Valor* valor);

// Cantidad: ausente, texto vacío o el número cero dan ""; un texto se muestra
// recortado, tal como lo escribió el documento (1.000000); un número en su forma
// decimal más corta, sin exponente ni ceros finales (3, 2.5, 0.0000001).
std::string _fmt_preview_cantidad(const comun::Valor* valor);

using LineaVistaPrevia = std::array<std::string, 6>;

// Línea de una fila de ítem, o de un registro de documento cuando el documento no
// tiene filas (la cantidad sumada, la descripción y sus importes).
LineaVistaPrevia linea_vista_previa(const comun::Registro& fila);

}  // namespace kestrova::revision
