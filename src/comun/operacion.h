#pragma once
// La operación de una corrida: ventas (el cliente es el emisor) o compras (el
// cliente es el receptor). Se lee del texto una sola vez, en los bordes (la
// ventana principal, la línea de órdenes); por dentro solo circula el enum.

#include <optional>
#include <string_view>

namespace kestrova::comun {

enum class Operacion { ventas, compras };

// "VENTAS" o "COMPRAS", recortado y en mayúsculas; cualquier otro texto no es
// una operación y da nada.
std::optional<Operacion> leer_operacion(std::string_view texto);

// La operación de un texto elegido por el usuario: lo que no es "COMPRAS" ni
// "VENTAS" cuenta como ventas (la opción que la ventana principal trae marcada).
Operacion operacion_o_ventas(std::string_view texto);

// "VENTAS" o "COMPRAS".
std::string_view texto_operacion(Operacion operacion);

}  // namespace kestrova::comun
