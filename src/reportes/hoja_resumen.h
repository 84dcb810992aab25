#pragma once
// El bloque "RESUMEN" escrito en una hoja del modelo: 31 filas (inicio a inicio+30)
// en las columnas C a F, con sus combinaciones, negritas, bordes y formatos.
// Sobrescribe lo que hubiera en esas celdas; quien llama elige una fila de inicio
// por debajo de su propio contenido. No fija anchos de columna.

#include <vector>

#include "comun/registro.h"
#include "reportes/hoja.h"
#include "reportes/resumen_clasico.h"

namespace kestrova::reportes {

// Columnas y alto del bloque.
inline constexpr int COL_RESUMEN_PRIMERA = 3;  // C
inline constexpr int COL_RESUMEN_ULTIMA = 6;  // F
inline constexpr int FILAS_BLOQUE_RESUMEN = 31;

void escribir_bloque_resumen(Hoja& hoja, const ResumenClasico& datos, int fila_inicial);

// Calcula el resumen de los documentos e ítems y lo escribe desde `start_row`.
void _write_resumen_clasico(Hoja& ws, const std::vector<comun::Registro>& df_resumen_base,
                            const std::vector<comun::Registro>& filas_itemizadas, int start_row);

// La entrada que usan los libros de compras y ventas: hace lo mismo.
inline void _write_resumen_libro_excel(Hoja& ws, const std::vector<comun::Registro>& df_resumen_base,
                                       const std::vector<comun::Registro>& filas_itemizadas, int start_row) {
  _write_resumen_clasico(ws, df_resumen_base, filas_itemizadas, start_row);
}

}  // namespace kestrova::reportes
