#pragma once
// Un diálogo "Guardar como" de prueba que anota lo que se le pidió y responde
// "cancelado", y la comprobación de una petición de libro .xlsx cancelada.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "comun/resultado.h"
#include "comun/ruta_guardar.h"

namespace kestrova::reportes::prueba {

struct DialogoCancelado {
  std::optional<comun::PeticionGuardar> vista;
  comun::PedirRutaGuardar costura() {
    return [this](const comun::PeticionGuardar& p) {
      vista = p;
      return std::optional<std::filesystem::path>();
    };
  }
};

inline void esperar_cancelado_xlsx(const DialogoCancelado& d, const comun::Resultado& r, const std::string& titulo,
                                   const std::string& nombre) {
  ASSERT_TRUE(d.vista);
  EXPECT_EQ(d.vista->titulo, titulo);
  EXPECT_EQ(d.vista->tipo_nombre, "Archivos de Excel");
  EXPECT_EQ(d.vista->patron, "*.xlsx");
  EXPECT_EQ(d.vista->extension, ".xlsx");
  EXPECT_EQ(d.vista->nombre_inicial, nombre);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.mensaje, "El usuario canceló la operación.");
}

}  // namespace kestrova::reportes::prueba
