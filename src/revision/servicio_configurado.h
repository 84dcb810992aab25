#pragma once
// El servicio de tipo de cambio según el archivo de configuración, para los
// bordes de cada programa (la ventana principal y kestrova-lote), que lo arman una
// vez y lo pasan hacia abajo; tipo_cambio/ nunca lee la configuración.
//
// Aquí están también, con sus nombres de siempre, las entradas que buscan el
// servicio por su cuenta en cada llamada: delgadas sobre las formas que lo reciben
// (tipo_cambio_del_dia, tasa_de_emision y revision/conversion_usd.h), que son las
// que usan las ventanas, kestrova-lote y las pruebas.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "comun/servicio_banguat.h"
#include "revision/conversion_usd.h"

namespace kestrova::revision {

// El miembro de texto "tipo_cambio_url" del archivo de configuración, cuando está
// y no es vacío (recortado), reemplaza el punto de acceso. No hay variables de
// entorno que lo cambien. El historial de tasas publicadas es
// ruta_historial_tasas(); quien no quiera usarlo (kestrova-lote --sin-historial)
// vacía el miembro `historial` del resultado. Los avisos de tasas descartadas por
// increíbles van a la salida de error, una línea cada uno.
comun::ServicioBanguat servicio_configurado();

// "tipos_cambio.json" en la carpeta de la aplicación, junto a config.json.
std::filesystem::path ruta_historial_tasas();

// El tipo de cambio del día como lo muestran la ventana principal y kestrova-lote
// tipo-cambio: los tres textos y, cuando no hay tasa, la frase que dice por qué
// ("No se pudo conectar con el Banco de Guatemala: …"); vacía cuando la hay.
struct TasaDelDia {
  std::string fecha_mostrable;  // "Miércoles 15 de enero de 2025"
  std::string valor_mostrable;  // "7.81234", o "Actualiza" si no se obtuvo
  std::string moneda;  // siempre "USD"
  std::string motivo_sin_tasa;
  bool sin_conexion = false;  // sin tasa porque el servicio no respondió (no porque no la tenga)
};

// Nunca falla: sin tasa da (fecha de hoy, "Actualiza", "USD") y su motivo.
TasaDelDia tipo_cambio_del_dia(const comun::ServicioBanguat& servicio);

// La tasa que se aplica a un documento con esa fecha de emisión (la del día o la
// de alguno de los siete anteriores); lanza std::runtime_error con el texto para
// el usuario cuando no la hay.
double tasa_de_emision(std::string_view fecha_emision, const comun::ServicioBanguat& servicio);

// El texto para la consola de una tasa que no se obtuvo (de tasa_de_emision o de
// una conversión): what() y, si no se pudo hablar con el servicio y what() no lo
// dice, una segunda línea con el motivo.
std::string texto_fallo_tasa(const std::exception& fallo);

// Lo que la ventana dice de una conversión que no obtuvo una tasa. Si el servicio no
// respondió: "No se pudo conectar con el Banco de Guatemala: {motivo}." y `sin_conexion`;
// si respondió sin tasa (u otro fallo), el texto del fallo con sus fechas escritas
// DD/MM/AAAA ("… para la fecha 15/01/2025 ni para …").
struct FalloConversion {
  std::string texto;
  bool sin_conexion = false;
};
FalloConversion fallo_de_conversion(const std::exception& fallo);

TasaDelDia obtener_tipo_cambio_banguat();
double _obtener_tipo_cambio_banguat_fecha(std::string_view fecha_emision);
DatosExportar _aplicar_conversion_usd_gtq(const Registros& datos_sel, const Registros& filas_itemizadas_sel,
                                          bool convertir_usd);

}  // namespace kestrova::revision
