#pragma once
// El servicio de tipo de cambio según el archivo de configuración, para los
// bordes de cada programa (la ventana principal y kestrova-lote), que lo arman una
// vez y lo pasan hacia abajo; tipo_cambio/ nunca lee la configuración.
//
// Aquí están también, con sus nombres de siempre, las entradas que buscan el
// servicio por su cuenta en cada llamada: delgadas sobre las formas que lo reciben
// (tipo_cambio_del_dia, tasa_de_emision y revision/conversion_usd.h), que son las
// que usan las ventanas, kestrova-lote y las pruebas.

#include <filesystem>
#include <string_view>

#include "comun/servicio_banguat.h"
#include "comun/tipo_cambio_dia.h"
#include "revision/conversion_usd.h"

namespace kestrova::revision {

// El miembro de texto "tipo_cambio_url" del archivo de configuración, cuando está
// y no es vacío (recortado), reemplaza el punto de acceso. No hay variables de
// entorno que lo cambien. El historial de tasas publicadas es
// ruta_historial_tasas(); quien no quiera usarlo (kestrova-lote --sin-historial)
// vacía el miembro `historial` del resultado.
comun::ServicioBanguat servicio_configurado();

// "tipos_cambio.json" en la carpeta de la aplicación, junto a config.json.
std::filesystem::path ruta_historial_tasas();

// Los tres textos del día (la ventana principal y kestrova-lote tipo-cambio);
// nunca falla: sin tasa da (fecha de hoy, "Actualiza", "USD").
comun::TipoCambioDia tipo_cambio_del_dia(const comun::ServicioBanguat& servicio);

// La tasa que se aplica a un documento con esa fecha de emisión (la del día o la
// de alguno de los siete anteriores); lanza std::runtime_error con el texto para
// el usuario cuando no la hay.
double tasa_de_emision(std::string_view fecha_emision, const comun::ServicioBanguat& servicio);

comun::TipoCambioDia obtener_tipo_cambio_banguat();
double _obtener_tipo_cambio_banguat_fecha(std::string_view fecha_emision);
DatosExportar _aplicar_conversion_usd_gtq(const Registros& datos_sel, const Registros& filas_itemizadas_sel,
                                          bool convertir_usd);

}  // namespace kestrova::revision
