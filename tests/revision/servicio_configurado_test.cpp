// El servicio de tipo de cambio según el archivo de configuración y las entradas
// que lo buscan por su cuenta, contra un servidor local en 127.0.0.1.
#include "revision/servicio_configurado.h"

#include <gtest/gtest.h>

#include <string>

#include "../clientes/carpeta_prueba.h"
#include "comun/campos.h"
#include "servidor_banguat.h"

namespace kestrova::revision {
namespace {

namespace c = comun::campo;
using tipo_cambio::prueba::PeticionRecibida;
using tipo_cambio::prueba::RespuestaPrueba;
using tipo_cambio::prueba::ServidorBanguat;

class ServicioConfigurado : public clientes::prueba::CarpetaPrueba {};

TEST_F(ServicioConfigurado, TipoCambioUrlReemplazaElPuntoDeAcceso) {
  ServidorBanguat servidor([](const PeticionRecibida& p) {
    if (p.soap_action.find("TipoCambioDia") != std::string::npos)
      return RespuestaPrueba{200, tipo_cambio::prueba::respuesta_dia("15/01/2025", "7.81234")};
    return tipo_cambio::prueba::responder_tasas([](const std::string&) { return "7.8"; })(p);
  });
  poner_config("{\n  \"clientes_form\": [],\n  \"tipo_cambio_url\": \"" + servidor.url() + "\"\n}");
  EXPECT_EQ(servicio_configurado().url, servidor.url());
  EXPECT_EQ(obtener_tipo_cambio_banguat().valor_mostrable, "7.81234");
  EXPECT_EQ(_obtener_tipo_cambio_banguat_fecha("2025-01-15T10:30:00-06:00"), 7.8);
  // La tasa de un día pasado queda en el historial, junto a config.json.
  EXPECT_EQ(servicio_configurado().historial, carpeta_app() / "tipos_cambio.json");
  EXPECT_EQ(clientes::prueba::leer_archivo(carpeta_app() / "tipos_cambio.json"), "{\n  \"15/01/2025\": 7.8\n}\n");

  // La casilla de conversión sin servicio explícito usa el mismo de la configuración,
  // con su historial: la fecha ya está ahí y no se pregunta otra vez.
  comun::Registro doc = comun::Registro::documento();
  doc.poner(c::FECHA_EMISION, std::string("2025-01-15T10:30:00-06:00"));
  doc.poner(c::MONEDA, std::string("USD"));
  doc.poner(c::TOTAL, 100.0);
  auto [docs, items] = _aplicar_conversion_usd_gtq({doc}, {}, true);
  EXPECT_EQ(std::get<double>(docs[0][c::TOTAL]), 780.0);
  auto [sin_convertir, items2] = _aplicar_conversion_usd_gtq({doc}, {}, false);
  EXPECT_EQ(sin_convertir[0], doc);
  EXPECT_EQ(servidor.peticiones().size(), 2u);
}

TEST_F(ServicioConfigurado, SinMiembroDeTextoUsaElDelBanco) {
  for (const std::string& cfg : {std::string("{}"), std::string("{\"tipo_cambio_url\": 5}"),
                                 std::string("{\"tipo_cambio_url\": \"  \"}"), std::string("no es json")}) {
    poner_config(cfg);
    EXPECT_EQ(servicio_configurado().url, std::string(tipo_cambio::URL_BANGUAT)) << cfg;
    EXPECT_EQ(servicio_configurado().espacio, std::string(tipo_cambio::ESPACIO_BANGUAT)) << cfg;
  }
}

}  // namespace
}  // namespace kestrova::revision
