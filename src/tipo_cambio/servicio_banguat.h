#pragma once
// Cliente SOAP 1.1 del servicio de tipo de cambio del Banco de Guatemala.
//
// enviar_operacion hace un POST al punto de acceso con "Content-Type: text/xml;
// charset=utf-8" y "SOAPAction" = espacio del servicio + operación, entre comillas,
// y devuelve el cuerpo de la respuesta. Falla (TasaNoObtenida, con la clase del
// fallo y su frase en castellano) ante todo lo que impide tener una respuesta
// completa: sin conexión, plazo vencido, estado HTTP de error, respuesta demasiado
// grande. No guarda estado entre llamadas.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "tipo_cambio/fallo_tipo_cambio.h"

namespace kestrova::tipo_cambio {

inline constexpr std::string_view URL_BANGUAT = "https://www.banguat.gob.gt/variables/ws/TipoCambio.asmx";
inline constexpr std::string_view ESPACIO_BANGUAT = "http://www.banguat.gob.gt/variables/ws/";
inline constexpr std::string_view ESPACIO_SOAP = "http://schemas.xmlsoap.org/soap/envelope/";

// Más que esto no es una respuesta del servicio (el historial completo de
// TipoCambioRango ronda 0.7 MB): se corta para que un servidor hostil no agote la memoria.
inline constexpr std::size_t TAMANO_MAXIMO_RESPUESTA = 8 * 1024 * 1024;

// Dónde está el servicio y cuánto se le espera. El plazo vale para establecer la
// conexión y para cada espera de datos, y es también el tope de la petición entera
// (de la conexión al último byte): un servidor que gotea un byte de cuando en
// cuando nunca retiene al programa más que un plazo.
//
// `historial`: el archivo de tasas publicadas que el borde del programa pone a
// disposición (vacío: sin historial; ver tipo_cambio/historial_tasas.h). Solo lo
// usan las búsquedas por fecha de emisión; la tasa del día nunca se guarda. Se
// cambia bajo el cerrojo `cerrojo_historial` (el de la configuración, que también
// pone el borde); vacío: "{historial}.lock".
//
// `avisar`: recibe, una vez por día y por búsqueda, el aviso de una tasa que el
// servicio dio pero que está fuera de BANDA_TASAS (tipo_cambio/banda_tasas.h) y
// por eso no se usa; vacío: no se avisa. La tasa del día no avisa por aquí: lo
// dice su clase de fallo.
struct ServicioBanguat {
  std::string url{URL_BANGUAT};
  std::string espacio{ESPACIO_BANGUAT};
  std::chrono::milliseconds espera_dia{10'000};  // TipoCambioDia
  std::chrono::milliseconds espera_rango{15'000};  // TipoCambioRango
  std::filesystem::path historial{};
  std::filesystem::path cerrojo_historial{};
  std::function<void(const std::string& aviso)> avisar{};
};

// Sobre SOAP 1.1 en UTF-8: declaración XML, soap:Envelope con los prefijos xsi, xsd
// y soap, soap:Body y dentro un único elemento `operacion` sin prefijo que declara
// el espacio del servicio como espacio por omisión. `contenido` va tal cual dentro
// de ese elemento; vacío da un elemento que se cierra solo.
std::string sobre_soap(std::string_view operacion, std::string_view espacio, std::string_view contenido);

// Envía el sobre de `operacion` y devuelve el cuerpo de la respuesta (bytes tal cual).
std::string enviar_operacion(const ServicioBanguat& servicio, std::string_view operacion, std::string_view contenido,
                             std::chrono::milliseconds espera);

}  // namespace kestrova::tipo_cambio
