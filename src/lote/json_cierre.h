#pragma once
// El cierre del mes como JSON, con las mismas cifras que el índice de Excel:
// {"mes", "anio", "carpeta", "indice", "clientes": [...], "totales": {"compras",
// "ventas"}, "sin_cliente": [...]}; "indice" es la ruta del libro del índice (vacía si
// no se pudo escribir). Cada cliente lleva "nit", "nombre_comercial",
// "razon_social", "estado" ("limpio", "con_avisos", "fallido"), "motivo",
// "avisos" y, por "compras" y "ventas": "documentos", "total", "iva", "total_usd",
// "iva_usd", "anulados", "repetidos", "otros_meses", "errores" (sus líneas),
// "conciliacion" (null sin lista; si no, [{"estado", "documentos"}] en el orden de
// siempre, como en `conciliar`), "folios" (null o {"primero", "ultimo"}) y
// "archivos". Los totales suman cada operación de todos los clientes, con los
// errores como cuenta y la conciliación solo si algún cliente tuvo lista. Los
// importes son números (sin ceros negativos) y las cuentas, enteros.

#include <string>
#include <string_view>

#include "comun/resultado_cierre.h"
#include "lote/salida_json.h"

namespace kestrova::lote {

// Escribe el objeto en `j` (sin el salto de línea final).
void escribir_cierre_json(EscritorJson& j, const comun::ResultadoCierre& cierre, std::string_view indice);

// El documento completo, con su salto de línea final.
std::string texto_cierre_json(const comun::ResultadoCierre& cierre, std::string_view indice);

}  // namespace kestrova::lote
