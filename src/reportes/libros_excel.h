#pragma once
// Libros de compras y de ventas del mes en XLSX: bloque de encabezado con el
// cliente, mes, año y folio inicial; tabla con encabezado de dos niveles y una
// fila por documento (en el orden recibido); fila de totales con fórmulas; dos
// lugares de firma y el resumen clásico debajo.
//
// Sin documentos no se muestra diálogo y se devuelve el aviso. La ruta se pide por
// `pedir_ruta`; cancelar no escribe nada. Nunca lanzan: todo fallo vuelve como
// {false, mensaje}.

#include <string_view>
#include <vector>

#include "clientes/cliente.h"
#include "comun/registro.h"
#include "comun/resultado.h"
#include "comun/ruta_guardar.h"
#include "reportes/hoja.h"

namespace kestrova::reportes {

inline constexpr const char* MENSAJE_SIN_FACTURAS = "No hay facturas seleccionadas para generar el libro.";

enum class ClaseLibro { compras, ventas };

comun::Resultado generar_libro_compras_excel(const clientes::ClienteForm& cliente_sel, std::string_view mes_sel,
                                             std::string_view anio_sel, long long folio_inicial,
                                             const std::vector<comun::Registro>& datos_sel,
                                             const std::vector<comun::Registro>& filas_itemizadas_sel,
                                             const comun::PedirRutaGuardar& pedir_ruta);

comun::Resultado generar_libro_ventas_excel(const clientes::ClienteForm& cliente_sel, std::string_view mes_sel,
                                            std::string_view anio_sel, long long folio_inicial,
                                            const std::vector<comun::Registro>& datos_sel,
                                            const std::vector<comun::Registro>& filas_itemizadas_sel,
                                            const comun::PedirRutaGuardar& pedir_ruta);

// La hoja completa del libro (sin diálogo ni escritura). Las filas de documentos
// quedan calculadas dentro de la hoja como filas generadas: la hoja no guarda
// referencias a `datos_sel` ni a `filas_itemizadas_sel`.
Hoja hoja_libro(ClaseLibro clase, const clientes::ClienteForm& cliente_sel, std::string_view mes_sel,
                std::string_view anio_sel, long long folio_inicial, const std::vector<comun::Registro>& datos_sel,
                const std::vector<comun::Registro>& filas_itemizadas_sel);

}  // namespace kestrova::reportes
