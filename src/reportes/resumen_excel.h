#pragma once
// Libro de resumen: los documentos elegidos, una fila por documento (modo
// "clasico", hoja "Result. por Facturas") o una por ítem ("con_detalle", hoja
// "Result. por Items"), con las notas de crédito en negativo y en rojo, una fila
// de totales con fórmulas, la lista de errores si se da y el resumen clásico.
// Cada columna toma el ancho de lo que muestra (con un tope); la fila de
// encabezados queda fija y con filtro, y la hoja se imprime horizontal, a una
// página de ancho.
//
// Pide la ruta por `pedir_ruta`; cancelar no escribe nada. Devuelve {true, ""} al
// guardar y {false, mensaje} en cualquier otro caso; nunca lanza. Respeta el
// orden de los documentos recibidos. La operación solo decide el nombre
// sugerido; sin ella el nombre no la lleva ("Resultado por facturas.xlsx").

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/modo_salida.h"
#include "comun/operacion.h"
#include "comun/registro.h"
#include "comun/resultado.h"
#include "comun/ruta_guardar.h"
#include "reportes/hoja.h"

namespace kestrova::reportes {

comun::Resultado guardar_excel(const std::vector<comun::Registro>& datos, const std::vector<std::string>& errores,
                               const std::vector<comun::Registro>& filas_itemizadas, comun::ModoSalida modo_salida,
                               std::optional<comun::Operacion> operacion, const comun::PedirRutaGuardar& pedir_ruta);

// La hoja completa del libro de resumen (sin el diálogo ni la escritura). Sus
// filas de datos quedan como filas generadas que leen `datos` o `filas_itemizadas`
// al escribirse: esos vectores deben seguir vivos y sin cambios mientras se use la
// hoja.
Hoja hoja_libro_resumen(const std::vector<comun::Registro>& datos, const std::vector<std::string>& errores,
                        const std::vector<comun::Registro>& filas_itemizadas, comun::ModoSalida modo_salida);

// Nombre sugerido: "Resultado por facturas-Compras.xlsx", "Resultado por items.xlsx"...
std::string nombre_sugerido_resumen(comun::ModoSalida modo_salida, std::optional<comun::Operacion> operacion);

// Encabezado de la fila 1 -> número de columna.
using ColumnasPorEncabezado = std::map<std::string, int, std::less<>>;

// Fila de totales (=SUM por columna sumada) bajo las filas de datos. Devuelve la
// fila de totales, o `data_end_row` cuando no hay filas de datos.
int _append_totals_row(Hoja& ws, const ColumnasPorEncabezado& headers, int data_start_row, int data_end_row);

// Regla de signo de las filas de notas de crédito: ausente sigue ausente
// (nullopt); un texto que recortado queda vacío da el texto vacío; un número, o un
// texto que se lee como decimal (sin quitar comas), da menos su valor absoluto;
// cualquier otro valor queda igual.
std::optional<comun::Valor> _to_negative(const comun::Valor* v);

}  // namespace kestrova::reportes
