#pragma once
// El tipo de cambio del día tal como lo muestra la ventana principal: tres textos.
// Tipo llano: lo da el cliente del Banco de Guatemala y lo muestran las ventanas
// y kestrova-lote sin depender de ese cliente.

#include <string>
#include <string_view>

namespace kestrova::comun {

struct TipoCambioDia {
  std::string fecha_mostrable;  // "Miércoles 15 de enero de 2025"
  std::string valor_mostrable;  // "7.81234", o "Actualiza" si no se obtuvo
  std::string moneda;  // siempre "USD"
};

inline constexpr std::string_view TEXTO_SIN_TASA = "Actualiza";

}  // namespace kestrova::comun
