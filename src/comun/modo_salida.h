#pragma once
// Los dos modos del libro de resumen: una fila por documento ("clasico", hoja
// "Result. por Facturas") o una por ítem ("con_detalle", hoja "Result. por Items").
// Se lee del texto una sola vez, en kestrova-lote; por dentro solo circula el enum.

#include <optional>
#include <string_view>

namespace kestrova::comun {

enum class ModoSalida { clasico, con_detalle };

// "clasico" o "con_detalle".
constexpr std::string_view texto_modo_salida(ModoSalida modo) {
  return modo == ModoSalida::con_detalle ? "con_detalle" : "clasico";
}

// El modo de su texto exacto; cualquier otro texto da nada.
constexpr std::optional<ModoSalida> leer_modo_salida(std::string_view texto) {
  if (texto == "clasico") return ModoSalida::clasico;
  if (texto == "con_detalle") return ModoSalida::con_detalle;
  return std::nullopt;
}

}  // namespace kestrova::comun
