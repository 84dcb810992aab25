#pragma once
// Libros de compras y de ventas en PDF: páginas horizontales de oficio con el
// folio arriba a la derecha (folio_inicial en la primera, y de uno en uno) y, al
// final, una página vertical con el resumen clásico y sin folio.
//
// Las dos entradas piden la ruta por la costura del diálogo de guardar, arman las
// filas del libro en orden cronológico (reportes/orden_libro.h) y llaman al
// renderizador común, que las imprime en el orden en que las recibe. Devuelven {true, ""} cuando el
// archivo quedó escrito; {false, texto} si no hay documentos, si el folio inicial
// no es válido (reportes/folio_libro.h), si el usuario cancela o si algo falla, y
// entonces el archivo que hubiera en el destino queda intacto. Solo leen sus
// entradas; no muestran mensajes.
//
// Un texto del documento que no cabe en su celda (un nombre de miles de
// caracteres, una serie larguísima) se corta con "…" para que ninguna fila pase de
// una página; el libro de Excel lo lleva completo. Un importe no se corta: si no
// es un número finito o no cabe en su celda, el libro no se genera y el texto del
// fallo nombra el documento y la columna (o la suma, o el concepto del resumen).

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "comun/cliente.h"
#include "comun/registro.h"
#include "comun/resultado.h"
#include "comun/ruta_guardar.h"
#include "pdf/maquetacion.h"
#include "reportes/filas_libro.h"
#include "comun/pedido_libro.h"

namespace kestrova::pdf {

// Textos de una fila de encabezado de la tabla del libro, uno por columna.
using TextosEncabezado = std::array<std::string, 13>;

// El libro del pedido: el de compras o el de ventas según su operación.
comun::Resultado escribir_libro_pdf(const comun::PedidoLibro& pedido, const comun::PedirRutaGuardar& pedir_ruta);

// Las mismas escrituras con los argumentos sueltos.
comun::Resultado generar_libro_compras_pdf(const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                                           std::string_view anio_sel, long long folio_inicial,
                                           const std::vector<comun::Registro>& datos_sel,
                                           const std::vector<comun::Registro>& filas_itemizadas_sel,
                                           const comun::PedirRutaGuardar& pedir_ruta);

comun::Resultado generar_libro_ventas_pdf(const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                                          std::string_view anio_sel, long long folio_inicial,
                                          const std::vector<comun::Registro>& datos_sel,
                                          const std::vector<comun::Registro>& filas_itemizadas_sel,
                                          const comun::PedirRutaGuardar& pedir_ruta);

// Arma y escribe el documento en `archivo_destino`: datos del cliente, título, mes,
// la tabla de 13 columnas con sus dos filas de encabezado (repetidas en cada
// página), la fila de totales, "Firma y Sello" y la página del resumen clásico
// calculado de datos_sel y filas_itemizadas_sel.
comun::Resultado _generar_pdf_libro_base(const std::filesystem::path& archivo_destino, const std::string& titulo,
                                         const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                                         std::string_view anio_sel, long long folio_inicial,
                                         const std::vector<comun::Registro>& datos_sel,
                                         const std::vector<comun::Registro>& filas_itemizadas_sel,
                                         const std::vector<reportes::FilaLibro>& filas_detalle,
                                         const TextosEncabezado& encabezados_grupo_1,
                                         const TextosEncabezado& encabezados_grupo_2);

// Gancho de las páginas horizontales: "FOLIO: {folio_inicial + página - 1}" en
// Helvetica-Bold 11, terminando 60 puntos antes del borde derecho, con la línea
// base 44 puntos bajo el borde superior. Si falla, la página queda sin folio.
void _dibujar_folio(PaginaEnCurso& pagina, long long folio_inicial);

}  // namespace kestrova::pdf
