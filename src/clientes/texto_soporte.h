#pragma once
// El texto de soporte del pie de la ventana principal, tomado del archivo de
// configuración: los miembros de texto "soporte_telefono" y "soporte_correo" de
// config.json. Quien distribuye Kestrova pone allí a quién llamar o escribir; el
// programa no trae ningún teléfono ni correo propio.
//
// Con los dos: "Soporte técnico: TELÉFONO" y el correo en un segundo renglón; con
// uno solo, "Soporte técnico: " y ese; sin ninguno (ausentes, vacíos, solo
// blancos o de otro tipo que texto): TEXTO_SOPORTE_NEUTRO. Cada valor se recorta
// y sus caracteres de control (saltos de línea, tabuladores) cuentan como un
// espacio, así que el pie nunca pasa de dos renglones.

#include <string>

#include <nlohmann/json.hpp>

namespace kestrova::clientes {

inline constexpr const char* CLAVE_SOPORTE_TELEFONO = "soporte_telefono";
inline constexpr const char* CLAVE_SOPORTE_CORREO = "soporte_correo";
inline constexpr const char* TEXTO_SOPORTE_NEUTRO = "Soporte: consulte a su proveedor";

// El texto según una configuración ya leída.
std::string texto_soporte(const nlohmann::ordered_json& cfg);

// El texto según config.json, leído ahora (un archivo ausente o dañado da el neutro).
std::string texto_soporte_configurado();

}  // namespace kestrova::clientes
