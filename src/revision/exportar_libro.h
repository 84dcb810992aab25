#pragma once
// Exportación de un libro de compras o de ventas: el único lugar que elige el
// escritor según el formato (Excel o PDF) y la operación del pedido, y que da los
// textos con que la ventana y kestrova-lote informan el resultado.

#include <optional>
#include <string>
#include <string_view>

#include "comun/operacion.h"
#include "comun/resultado.h"
#include "comun/ruta_guardar.h"
#include "comun/pedido_libro.h"

namespace kestrova::revision {

enum class FormatoLibro { excel, pdf };

// "xlsx" o "pdf" (los nombres de la línea de órdenes); otro texto da nada.
std::optional<FormatoLibro> formato_libro_por_nombre(std::string_view nombre);

// "Libro de Compras" / "Libro de Ventas", con " PDF" detrás para el formato PDF.
std::string nombre_libro(FormatoLibro formato, comun::Operacion operacion);

// Escribe el libro del pedido. Nunca lanza: un escritor que falla sin devolver
// resultado se informa como un resultado fallido con el texto de su fallo.
comun::Resultado exportar_libro(FormatoLibro formato, const comun::PedidoLibro& pedido,
                                const comun::PedirRutaGuardar& pedir_ruta);

// "{nombre} generado correctamente." y "No se pudo generar el {nombre}:\n{mensaje}".
std::string texto_libro_generado(FormatoLibro formato, comun::Operacion operacion);
std::string texto_fallo_libro(FormatoLibro formato, comun::Operacion operacion, std::string_view mensaje);

}  // namespace kestrova::revision
