// El pie de soporte de la ventana principal sale de config.json; sin datos, un
// texto neutro que no nombra a nadie.

#include "clientes/texto_soporte.h"

#include <gtest/gtest.h>

#include <string>

#include "carpeta_prueba.h"

namespace kestrova::clientes {
namespace {

// Feeds a table of config.json texts to texto_soporte_configurado and compares the whole footer it
// returns. Each row must pass through poner_config before the call, while the last test skips that
// step to cover an absent file.
struct CasoSoporte {
  // Becomes the test name's suffix, so GoogleTest needs it unique and made of letters and digits.
  const char* nombre;
  const char* config;  // el texto de config.json
  const char* esperado;
};

class TextoSoporte : public prueba::CarpetaPrueba, public ::testing::WithParamInterface<CasoSoporte> {};

TEST_P(TextoSoporte, SaleDeLaConfiguracion) {
  poner_config(GetParam().config);
  EXPECT_EQ(texto_soporte_configurado(), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TextoSoporte,
    ::testing::Values(
        CasoSoporte{"TelefonoYCorreo",
                    R"({"soporte_telefono": "+502 5555-0100", "soporte_correo": "ayuda@despacho.example"})",
                    "Soporte técnico: +502 5555-0100\nayuda@despacho.example"},
        CasoSoporte{"SoloTelefono", R"({"soporte_telefono": " 5555-0100 "})", "Soporte técnico: 5555-0100"},
        CasoSoporte{"SoloCorreo", R"({"soporte_correo": "ayuda@despacho.example", "soporte_telefono": "  "})",
                    "Soporte técnico: ayuda@despacho.example"},
        CasoSoporte{"SaltosYSeparadoresNoAgreganRenglones",
                    "{\"soporte_telefono\": \"5555\\n0100\\u2028x\", \"soporte_correo\": \"a\\tb\\u0085c\"}",
                    "Soporte técnico: 5555 0100 x\na b c"},
        CasoSoporte{"NumeroEnLugarDeTexto", R"({"soporte_telefono": 55550100, "soporte_correo": ["x"]})",
                    TEXTO_SOPORTE_NEUTRO},
        CasoSoporte{"SinMiembros", R"({"clientes": []})", TEXTO_SOPORTE_NEUTRO},
        CasoSoporte{"ArchivoDanado", "{no es JSON", TEXTO_SOPORTE_NEUTRO},
        CasoSoporte{"NoEsUnObjeto", "[1, 2]", TEXTO_SOPORTE_NEUTRO}),
    [](const auto& info) { return std::string(info.param.nombre); });

using SoporteSinConfiguracion = prueba::CarpetaPrueba;

TEST_F(SoporteSinConfiguracion, SinArchivoElTextoEsNeutro) {
  // Spelled out rather than using TEXTO_SOPORTE_NEUTRO, so changing the constant's wording fails
  // here.
  EXPECT_EQ(texto_soporte_configurado(), "Soporte: consulte a su proveedor");
}

}  // namespace
}  // namespace kestrova::clientes
