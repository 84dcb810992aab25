#pragma once
// Índice del cierre del mes de la oficina, "Cierre {Mes} {Año}.xlsx": una hoja
// "Cierre" con el título, la carpeta del mes y cuántos clientes cerraron de cada
// forma; luego una fila por cliente (NIT, nombres, estado; por compras y por ventas
// los documentos, el Total y el IVA, anulados, repetidos, errores, documentos de
// otros meses, las cuentas de la conciliación y los folios del libro; los archivos
// escritos uno por renglón, bajo el renglón de su carpeta, y las observaciones) y
// una fila de totales con fórmulas.
// Debajo, las carpetas cuyo cliente no se supo y las líneas de error de cada cliente.
// Las columnas de dólares sin convertir y las de cada estado de la conciliación solo
// aparecen cuando algún cliente las tiene.
//
// Se imprime como los otros resúmenes: horizontal (en oficio, como los libros), a
// una página de ancho, con las filas de encabezados fijas y repetidas en cada página
// y cada columna tan ancha como lo que muestra; los textos largos siguen en otro
// renglón y su fila lleva el alto que necesitan. Pide la ruta por `pedir_ruta` (cancelar no escribe nada);
// devuelve {true, ""} al guardar y {false, mensaje} en otro caso, y nunca lanza.
// El archivo se reemplaza de una vez (escritor_xlsx.h).

#include <string>
#include <string_view>

#include "comun/resultado.h"
#include "comun/resultado_cierre.h"
#include "comun/ruta_guardar.h"
#include "reportes/hoja.h"

namespace kestrova::reportes {

inline constexpr const char* NOMBRE_HOJA_INDICE_CIERRE = "Cierre";

// "Cierre Enero 2025.xlsx".
std::string nombre_indice_cierre(std::string_view mes, int anio);

comun::Resultado guardar_indice_cierre(const comun::ResultadoCierre& cierre, const comun::PedirRutaGuardar& pedir_ruta);

// La hoja completa, sin el diálogo ni la escritura.
Hoja hoja_indice_cierre(const comun::ResultadoCierre& cierre);

}  // namespace kestrova::reportes
