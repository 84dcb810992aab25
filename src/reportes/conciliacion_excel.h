#pragma once
// Libro de la conciliación con la lista de la SAT: una hoja "Conciliación" con el título,
// el período de la lista, las cuentas y totales por estado arriba y luego una fila por
// documento (el estado primero), con los encabezados de la tabla fijos al desplazarse, los
// anchos de columna según lo que traen y lista para imprimir en horizontal, a una página de
// ancho. Los avisos de las filas de la lista que no se leyeron van al final.
//
// Pide la ruta por `pedir_ruta`; cancelar no escribe nada. Devuelve {true, ""} al guardar y
// {false, mensaje} en cualquier otro caso; nunca lanza. El archivo se reemplaza de una vez
// (escritor_xlsx.h).

#include <string>

#include "comun/resultado.h"
#include "comun/resultado_conciliacion.h"
#include "comun/ruta_guardar.h"
#include "reportes/hoja.h"

namespace kestrova::reportes {

inline constexpr const char* NOMBRE_HOJA_CONCILIACION = "Conciliación";
inline constexpr const char* NOMBRE_SUGERIDO_CONCILIACION = "Conciliación con la SAT.xlsx";

// Encabezados de la tabla de documentos, en orden.
inline constexpr const char* COLUMNAS_CONCILIACION[] = {
    "Estado", "Fecha de emisión", "Tipo", "Serie", "Número", "Número de Autorización", "NIT de la contraparte",
    "Contraparte", "Moneda", "Total XML", "Total SAT", "Diferencia", "Detalle"};

comun::Resultado guardar_conciliacion_excel(const comun::Conciliacion& conciliacion,
                                            const comun::PedirRutaGuardar& pedir_ruta);

// La hoja completa, sin el diálogo ni la escritura.
Hoja hoja_conciliacion(const comun::Conciliacion& conciliacion);

}  // namespace kestrova::reportes
