#pragma once
// Costura del diálogo "Guardar como": cada escritor pide su ruta a través de esta
// función. La interfaz gráfica pasa un QFileDialog, la línea de órdenes una ruta
// fija y las pruebas una ruta temporal o nullopt (que significa "cancelado").

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrova::comun {

struct PeticionGuardar {
  std::string titulo;  // título del diálogo
  std::string tipo_nombre;  // nombre del tipo de archivo ("Archivos de Excel")
  std::string patron;  // patrón del tipo ("*.xlsx")
  std::string extension;  // extensión por defecto (".xlsx")
  std::string nombre_inicial;  // nombre sugerido
};

using PedirRutaGuardar = std::function<std::optional<std::filesystem::path>(const PeticionGuardar& peticion)>;

// Una costura que siempre responde la misma ruta (línea de órdenes, pruebas).
inline PedirRutaGuardar ruta_fija(std::filesystem::path ruta) {
  return [ruta = std::move(ruta)](const PeticionGuardar&) { return std::optional(ruta); };
}

}  // namespace kestrova::comun
