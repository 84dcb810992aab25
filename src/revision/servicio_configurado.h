#pragma once
// El servicio de tipo de cambio según el archivo de configuración, para los
// bordes de cada programa (la ventana principal y kestrova-lote), que lo arman una
// vez y lo pasan hacia abajo; tipo_cambio/ nunca lee la configuración.
//
// Aquí están también, con sus nombres de siempre, las entradas que buscan el
// servicio por su cuenta en cada llamada: delgadas sobre las formas que lo reciben
// (tipo_cambio/tipo_cambio.h, tipo_cambio/conversion_usd.h), que son las que usa
// el resto del código y las pruebas.

#include <filesystem>
#include <string_view>

#include "tipo_cambio/conversion_usd.h"
#include "tipo_cambio/servicio_banguat.h"
#include "tipo_cambio/tipo_cambio.h"

namespace kestrova::revision {

// El miembro de texto "tipo_cambio_url" del archivo de configuración, cuando está
// y no es vacío (recortado), reemplaza el punto de acceso. No hay variables de
// entorno que lo cambien. El historial de tasas publicadas es
// ruta_historial_tasas(); quien no quiera usarlo (kestrova-lote --sin-historial)
// vacía el miembro `historial` del resultado. Los avisos de tasas descartadas por
// increíbles van a la salida de error, una línea cada uno.
tipo_cambio::ServicioBanguat servicio_configurado();

// "tipos_cambio.json" en la carpeta de la aplicación, junto a config.json.
std::filesystem::path ruta_historial_tasas();

tipo_cambio::TipoCambioDia obtener_tipo_cambio_banguat();
double _obtener_tipo_cambio_banguat_fecha(std::string_view fecha_emision);
tipo_cambio::DatosExportar _aplicar_conversion_usd_gtq(const tipo_cambio::Registros& datos_sel,
                                                       const tipo_cambio::Registros& filas_itemizadas_sel,
                                                       bool convertir_usd);

}  // namespace kestrova::revision
