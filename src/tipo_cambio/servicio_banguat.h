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
#include <string>
#include <string_view>

#include "comun/servicio_banguat.h"
#include "tipo_cambio/fallo_tipo_cambio.h"

namespace kestrova::tipo_cambio {

// La descripción del servicio (punto de acceso, espacio, plazos, historial) es el
// tipo llano comun::ServicioBanguat, que arman los bordes del programa.
using comun::ESPACIO_BANGUAT;
using comun::ServicioBanguat;
using comun::URL_BANGUAT;

inline constexpr std::string_view ESPACIO_SOAP = "http://schemas.xmlsoap.org/soap/envelope/";

// Más que esto no es una respuesta del servicio (el historial completo de
// TipoCambioRango ronda 0.7 MB): se corta para que un servidor hostil no agote la memoria.
inline constexpr std::size_t TAMANO_MAXIMO_RESPUESTA = 8 * 1024 * 1024;

// Sobre SOAP 1.1 en UTF-8: declaración XML, soap:Envelope con los prefijos xsi, xsd
// y soap, soap:Body y dentro un único elemento `operacion` sin prefijo que declara
// el espacio del servicio como espacio por omisión. `contenido` va tal cual dentro
// de ese elemento; vacío da un elemento que se cierra solo.
std::string sobre_soap(std::string_view operacion, std::string_view espacio, std::string_view contenido);

// Envía el sobre de `operacion` y devuelve el cuerpo de la respuesta (bytes tal cual).
std::string enviar_operacion(const ServicioBanguat& servicio, std::string_view operacion, std::string_view contenido,
                             std::chrono::milliseconds espera);

}  // namespace kestrova::tipo_cambio
