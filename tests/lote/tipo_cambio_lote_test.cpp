// kestrova-lote tipo-cambio de punta a punta: el ejecutable real, con APPDATA en
// una carpeta propia cuyo config.json apunta "tipo_cambio_url" a un servidor local.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "../clientes/carpeta_prueba.h"
#include "correr_lote.h"
#include "servidor_banguat.h"

namespace kestrova::lote {
namespace {

using tipo_cambio::prueba::PeticionRecibida;
using tipo_cambio::prueba::RespuestaPrueba;
using tipo_cambio::prueba::ServidorBanguat;

class TipoCambioLote : public clientes::prueba::CarpetaPrueba {
 protected:
  void apuntar_a(const std::string& url) { poner_config("{\n  \"tipo_cambio_url\": \"" + url + "\"\n}"); }
  prueba::CorridaLote correr(const std::vector<std::string>& argumentos) {
    return prueba::correr_lote(argumentos, raiz_);
  }
};

// Contesta la tasa del día y, para TipoCambioRango, las tasas de `tasas` por fecha.
ServidorBanguat servidor_con(std::map<std::string, std::string> tasas) {
  return ServidorBanguat([tasas](const PeticionRecibida& p) {
    if (p.soap_action.find("TipoCambioDia") != std::string::npos)
      return RespuestaPrueba{200, tipo_cambio::prueba::respuesta_dia("15/01/2025", "7.81234")};
    const std::string fecha = tipo_cambio::prueba::fecha_consultada(p);
    auto t = tasas.find(fecha);
    return RespuestaPrueba{200, t == tasas.end() ? tipo_cambio::prueba::respuesta_rango_sin_datos()
                                                 : tipo_cambio::prueba::respuesta_rango(fecha, t->second)};
  });
}

TEST_F(TipoCambioLote, TresTextosDelDiaUnoPorLinea) {
  ServidorBanguat servidor = servidor_con({});
  apuntar_a(servidor.url());
  auto r = correr({"tipo-cambio"});
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.salida, "Miércoles 15 de enero de 2025\n7.81234\nUSD\n");
  ASSERT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_TRUE(tipo_cambio::prueba::sobre_correcto(servidor.peticiones()[0], "TipoCambioDia"));
}

TEST_F(TipoCambioLote, SinServicioElDiaMuestraActualiza) {
  tipo_cambio::prueba::PuertoSinServicio cerrado(tipo_cambio::prueba::PuertoSinServicio::cerrado);
  apuntar_a(cerrado.url());
  auto r = correr({"tipo-cambio"});
  EXPECT_EQ(r.codigo, 0) << r.error;
  const auto salto = r.salida.find('\n');
  ASSERT_NE(salto, std::string::npos);
  EXPECT_EQ(r.salida.substr(salto), "\nActualiza\nUSD\n");
}

TEST_F(TipoCambioLote, TasaDeUnaFechaEnFormaCorta) {
  ServidorBanguat servidor = servidor_con({{"28/02/2025", "7.7100"}});
  apuntar_a(servidor.url());
  auto r = correr({"tipo-cambio", "--fecha", "2025-03-02T10:00:00-06:00"});
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.salida, "7.71\n");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(servidor.peticiones().size(), 3u);
}

TEST_F(TipoCambioLote, SinTasaElMotivoVaALaSalidaDeErrorConCodigo3) {
  ServidorBanguat servidor = servidor_con({});
  apuntar_a(servidor.url());
  struct Caso {
    std::string fecha, mensaje;
  };
  const Caso casos[] = {
      {"2025-03-02T10:00:00-06:00",
       "No se pudo obtener tipo de cambio BANGUAT para la fecha 2025-03-02T10:00:00-06:00 ni para los 7 días hábiles "
       "anteriores.\n"},
      {"", "Fecha de emisión vacía.\n"},
      {"15/01/2025", "Fecha de emisión inválida: 15/01/2025\n"},
  };
  for (const auto& c : casos) {
    auto r = correr({"tipo-cambio", "--fecha", c.fecha});
    EXPECT_EQ(r.codigo, 3) << c.fecha;
    EXPECT_EQ(r.salida, "") << c.fecha;
    EXPECT_EQ(r.error, c.mensaje);
  }
  EXPECT_EQ(servidor.peticiones().size(), 8u);
}

}  // namespace
}  // namespace kestrova::lote
