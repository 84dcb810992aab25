#pragma once
// Libros de compras y de ventas del mes en XLSX: bloque de encabezado con el
// cliente, mes, año y folio inicial; tabla con encabezado de dos niveles y una
// fila por documento (en orden cronológico, reportes/orden_libro.h); fila de
// totales con fórmulas; dos lugares de firma y el resumen clásico debajo. Se
// imprime como el PDF: oficio horizontal, una página de ancho, el encabezado de
// la tabla repetido en cada página.
//
// Sin documentos no se muestra diálogo y se devuelve el aviso. La ruta se pide por
// `pedir_ruta`; cancelar no escribe nada. Nunca lanzan: todo fallo vuelve como
// {false, mensaje}.

#include <string_view>
#include <vector>

#include "comun/cliente.h"
#include "comun/registro.h"
#include "comun/resultado.h"
#include "comun/ruta_guardar.h"
#include "reportes/hoja.h"
#include "comun/pedido_libro.h"

namespace kestrova::reportes {

// El libro del pedido: el de compras o el de ventas según su operación.
comun::Resultado escribir_libro_excel(const comun::PedidoLibro& pedido, const comun::PedirRutaGuardar& pedir_ruta);

// Las mismas escrituras con los argumentos sueltos.
comun::Resultado generar_libro_compras_excel(const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                                             std::string_view anio_sel, long long folio_inicial,
                                             const std::vector<comun::Registro>& datos_sel,
                                             const std::vector<comun::Registro>& filas_itemizadas_sel,
                                             const comun::PedirRutaGuardar& pedir_ruta);

comun::Resultado generar_libro_ventas_excel(const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                                            std::string_view anio_sel, long long folio_inicial,
                                            const std::vector<comun::Registro>& datos_sel,
                                            const std::vector<comun::Registro>& filas_itemizadas_sel,
                                            const comun::PedirRutaGuardar& pedir_ruta);

// La hoja completa del libro (sin diálogo ni escritura). Las filas de documentos
// quedan calculadas dentro de la hoja como filas generadas: la hoja no guarda
// referencias a `datos_sel` ni a `filas_itemizadas_sel`.
Hoja hoja_libro(comun::Operacion clase, const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                std::string_view anio_sel, long long folio_inicial, const std::vector<comun::Registro>& datos_sel,
                const std::vector<comun::Registro>& filas_itemizadas_sel);

}  // namespace kestrova::reportes
