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

// Runs the real tipo-cambio command against a local fake service and checks exit code, standard
// output, standard error and the requests the service received. A test builds a server with
// servidor_con, writes its address into the configuration with apuntar_a, and only then launches
// the program with correr. Runs within one test share the same folder, so the rate history saved
// by one run is visible to the next. The server's request list also accumulates across runs, so
// the expected counts are running totals: an unchanged count means the answer came from the
// history.
class TipoCambioLote : public clientes::prueba::CarpetaPrueba {
 protected:
  // The address goes into the JSON text as it is, so it must not contain quotes or backslashes.
  void apuntar_a(const std::string& url) { poner_config("{\n  \"tipo_cambio_url\": \"" + url + "\"\n}"); }
  prueba::CorridaLote correr(const std::vector<std::string>& argumentos) {
    return prueba::correr_lote(argumentos, raiz_);
  }
};

// Contesta la tasa del día y, para TipoCambioRango, las tasas de `tasas` por fecha
// (un Var por día del periodo pedido que la tiene).
ServidorBanguat servidor_con(std::map<std::string, std::string> tasas) {
  // The map is captured by value because the handler lives on inside the returned server, after
  // this function's parameter is gone.
  return ServidorBanguat([tasas](const PeticionRecibida& p) {
    // The day's answer is fixed and ignores the map, so tests of the plain command can pass an
    // empty one.
    if (p.soap_action.find("TipoCambioDia") != std::string::npos)
      return RespuestaPrueba{200, tipo_cambio::prueba::respuesta_dia("15/01/2025", "7.81234")};
    // Capturing by reference is enough here: the responder is built and called with p in the same
    // expression, while the captured map is still alive.
    return tipo_cambio::prueba::responder_tasas([&](const std::string& fecha) -> std::optional<std::string> {
      auto t = tasas.find(fecha);
      if (t == tasas.end()) return std::nullopt;
      return t->second;
    })(p);
  });
}

TEST_F(TipoCambioLote, TresTextosDelDiaUnoPorLinea) {
  ServidorBanguat servidor = servidor_con({});
  apuntar_a(servidor.url());
  auto r = correr({"tipo-cambio"});
  EXPECT_EQ(r.codigo, 0) << r.error;
  // The weekday and date come from the server's fixed reply, not from the clock, so the text is
  // the same whenever the test runs.
  EXPECT_EQ(r.salida, "Miércoles 15 de enero de 2025\n7.81234\nUSD\n");
  // An ASSERT, because the next line indexes the first request.
  ASSERT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_TRUE(tipo_cambio::prueba::sobre_correcto(servidor.peticiones()[0], "TipoCambioDia"));
}

TEST_F(TipoCambioLote, SinServicioElDiaMuestraActualiza) {
  tipo_cambio::prueba::PuertoSinServicio cerrado(tipo_cambio::prueba::PuertoSinServicio::cerrado);
  apuntar_a(cerrado.url());
  auto r = correr({"tipo-cambio"});
  // Without the service the plain command still exits with 0 and prints a placeholder for the
  // rate, whereas a date or a period exits with 3.
  EXPECT_EQ(r.codigo, 0) << r.error;
  // The comparison starts at the first line break, leaving the date line unchecked; the ASSERT
  // below keeps substr from throwing if there is no break.
  const auto salto = r.salida.find('\n');
  ASSERT_NE(salto, std::string::npos);
  EXPECT_EQ(r.salida.substr(salto), "\nActualiza\nUSD\n");
  // El motivo, en castellano, aparte.
  EXPECT_EQ(r.error, "No se pudo conectar con el Banco de Guatemala: el servidor no aceptó la conexión.\n");

  r = correr({"tipo-cambio", "--fecha", "2025-03-02T10:00:00-06:00"});
  EXPECT_EQ(r.codigo, 3);
  // The connection reason appears once after the main message, even though the message covers
  // several days.
  EXPECT_EQ(r.error,
            "No se pudo obtener tipo de cambio BANGUAT para la fecha 2025-03-02T10:00:00-06:00 ni para los 7 días "
            "hábiles anteriores.\nNo se pudo conectar con el Banco de Guatemala: el servidor no aceptó la conexión.\n");
  r = correr({"tipo-cambio", "--desde", "01/01/2025", "--hasta", "05/01/2025"});
  EXPECT_EQ(r.codigo, 3);
  EXPECT_EQ(r.error,
            "No se pudo obtener tipo de cambio BANGUAT del 01/01/2025 al 05/01/2025.\nNo se pudo conectar con el "
            "Banco de Guatemala: el servidor no aceptó la conexión.\n");
}

// Una tasa increíble (780000, o 7,8 leído 78) es un día sin tasa: se avisa una vez,
// se busca en los días anteriores y nunca llega al historial.
TEST_F(TipoCambioLote, UnaTasaIncreibleNoSeUsaNiSeGuarda) {
  ServidorBanguat servidor = servidor_con({{"02/03/2025", "780000"}, {"01/03/2025", "7,8"}, {"28/02/2025", "7.71"}});
  apuntar_a(servidor.url());
  auto r = correr({"tipo-cambio", "--fecha", "2025-03-02T10:00:00-06:00"});
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.salida, "7.71\n");
  EXPECT_EQ(r.error,
            "El Banco de Guatemala dio para el 02/03/2025 un tipo de cambio de 780000 quetzales por dólar, fuera de lo "
            "creíble (de 1 a 50): ese día cuenta como sin tipo de cambio.\n"
            "El Banco de Guatemala dio para el 01/03/2025 un tipo de cambio de 78 quetzales por dólar, fuera de lo "
            "creíble (de 1 a 50): ese día cuenta como sin tipo de cambio.\n");
  // Only the accepted rate is stored, under the day it belongs to (28/02) and not under the
  // requested one (02/03).
  EXPECT_EQ(clientes::prueba::leer_archivo(carpeta_app() / "tipos_cambio.json"), "{\n  \"28/02/2025\": 7.71\n}\n");
  r = correr({"tipo-cambio", "--desde", "01/03/2025", "--hasta", "02/03/2025"});
  EXPECT_EQ(r.codigo, 3);
  const std::string sin_periodo = "No se pudo obtener tipo de cambio BANGUAT del 01/03/2025 al 02/03/2025.\n";
  // Only the ending is compared, so other text, such as warnings about the rejected rates, may
  // come before it.
  EXPECT_TRUE(r.error.ends_with(sin_periodo)) << r.error;
  EXPECT_EQ(clientes::prueba::leer_archivo(carpeta_app() / "tipos_cambio.json"), "{\n  \"28/02/2025\": 7.71\n}\n");
}

TEST_F(TipoCambioLote, TasaDeUnaFechaEnFormaCorta) {
  ServidorBanguat servidor = servidor_con({{"28/02/2025", "7.7100"}});
  apuntar_a(servidor.url());
  auto r = correr({"tipo-cambio", "--fecha", "2025-03-02T10:00:00-06:00"});
  EXPECT_EQ(r.codigo, 0) << r.error;
  // The service sent 7.7100; trailing zeros are dropped.
  EXPECT_EQ(r.salida, "7.71\n");
  EXPECT_EQ(r.error, "");
  // One request per day going backwards: 02/03 and 01/03 have no rate, 28/02 does, and the search
  // stops there.
  EXPECT_EQ(servidor.peticiones().size(), 3u);
}

TEST_F(TipoCambioLote, SinTasaElMotivoVaALaSalidaDeErrorConCodigo3) {
  ServidorBanguat servidor = servidor_con({});
  apuntar_a(servidor.url());
  struct Caso {
    std::string fecha, mensaje;
  };
  // --fecha expects the ISO form, so 15/01/2025, which is a valid bound for --desde, is invalid
  // here.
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
  // The first case accounts for all 8: the requested date plus 7 earlier ones. The empty and
  // malformed dates add no request.
  EXPECT_EQ(servidor.peticiones().size(), 8u);
}

// Del 30/12/2024 al 05/01/2025, como el servicio: el fin de semana y el 1 de enero
// repiten el último día hábil.
const std::map<std::string, std::string> FIN_DE_ANIO = {
    {"30/12/2024", "7.70123"}, {"31/12/2024", "7.7015"}, {"01/01/2025", "7.7015"}, {"02/01/2025", "7.71"},
    {"03/01/2025", "7.7125"},  {"04/01/2025", "7.7125"}, {"05/01/2025", "7.7125"}};

TEST_F(TipoCambioLote, UnPeriodoEsUnaLineaPorDiaConUnaSolaPeticion) {
  ServidorBanguat servidor = servidor_con(FIN_DE_ANIO);
  apuntar_a(servidor.url());
  const std::string esperado =
      "30/12/2024\t7.70123\n31/12/2024\t7.7015\n01/01/2025\t7.7015\n02/01/2025\t7.71\n03/01/2025\t7.7125\n"
      "04/01/2025\t7.7125\n05/01/2025\t7.7125\n";
  auto r = correr({"tipo-cambio", "--desde", "30/12/2024", "--hasta", "05/01/2025"});
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.salida, esperado);
  // Seven days cost a single range request.
  ASSERT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_TRUE(tipo_cambio::prueba::sobre_rango_correcto(servidor.peticiones()[0], "30/12/2024", "05/01/2025"));

  // La segunda vez sale del historial, también una fecha suelta.
  r = correr({"tipo-cambio", "--desde", "30/12/2024", "--hasta", "05/01/2025"});
  EXPECT_EQ(r.salida, esperado);
  r = correr({"tipo-cambio", "--fecha", "2025-01-04T10:00:00-06:00"});
  EXPECT_EQ(r.salida, "7.7125\n");
  // Still one request after three runs: both the repeated period and the single date were already
  // stored.
  EXPECT_EQ(servidor.peticiones().size(), 1u);
  // Solo falta el 06/01: se pregunta solo por él (no tiene tasa y no sale).
  r = correr({"tipo-cambio", "--desde", "05/01/2025", "--hasta", "06/01/2025"});
  EXPECT_EQ(r.salida, "05/01/2025\t7.7125\n");
  ASSERT_EQ(servidor.peticiones().size(), 2u);
  EXPECT_TRUE(tipo_cambio::prueba::sobre_rango_correcto(servidor.peticiones()[1], "06/01/2025", "06/01/2025"));
  // --sin-historial pregunta todo.
  r = correr({"tipo-cambio", "--desde", "02/01/2025", "--hasta", "03/01/2025", "--sin-historial"});
  EXPECT_EQ(r.salida, "02/01/2025\t7.71\n03/01/2025\t7.7125\n");
  // Both days are in the history, yet the count rises from 2 to 3 because the option bypasses it.
  EXPECT_EQ(servidor.peticiones().size(), 3u);
}

TEST_F(TipoCambioLote, UnaFechaAprendidaQuedaEnElHistorialSalvoSinHistorial) {
  ServidorBanguat servidor = servidor_con({{"28/02/2025", "7.7100"}});
  apuntar_a(servidor.url());
  auto r = correr({"tipo-cambio", "--fecha", "2025-03-02T10:00:00-06:00", "--sin-historial"});
  EXPECT_EQ(r.salida, "7.71\n");
  // With --sin-historial the learned rate is not written either, so the file does not exist yet.
  EXPECT_FALSE(std::filesystem::exists(carpeta_app() / "tipos_cambio.json"));
  EXPECT_EQ(servidor.peticiones().size(), 3u);
  r = correr({"tipo-cambio", "--fecha", "2025-03-02T10:00:00-06:00"});
  // Three more requests, 3 + 3 = 6, because the previous run left nothing to reuse.
  EXPECT_EQ(servidor.peticiones().size(), 6u);
  EXPECT_EQ(clientes::prueba::leer_archivo(carpeta_app() / "tipos_cambio.json"), "{\n  \"28/02/2025\": 7.71\n}\n");
  // Los dos días sin tasa se vuelven a preguntar; el 28 ya no.
  r = correr({"tipo-cambio", "--fecha", "2025-03-02T10:00:00-06:00"});
  EXPECT_EQ(r.salida, "7.71\n");
  // Only 02/03 and 01/03 are asked again, 6 + 2 = 8; days without a rate are not remembered.
  EXPECT_EQ(servidor.peticiones().size(), 8u);
}

TEST_F(TipoCambioLote, UnPeriodoSinNadaDelServicioSaleConCodigo3) {
  ServidorBanguat servidor = servidor_con({});
  tipo_cambio::prueba::PuertoSinServicio cerrado(tipo_cambio::prueba::PuertoSinServicio::cerrado);
  // Two ways of getting nothing: a service that answers without rates, and a port that refuses the
  // connection.
  for (const std::string& url : {servidor.url(), cerrado.url()}) {
    apuntar_a(url);
    auto r = correr({"tipo-cambio", "--desde", "01/01/2025", "--hasta", "05/01/2025"});
    EXPECT_EQ(r.codigo, 3) << url;
    EXPECT_EQ(r.salida, "") << url;
    // rfind from position 0 checks for a prefix, since a connection reason may follow this line.
    EXPECT_EQ(r.error.rfind("No se pudo obtener tipo de cambio BANGUAT del 01/01/2025 al 05/01/2025.\n", 0), 0u)
        << r.error;
  }
  // Only the first address reaches this server, and with one request: an empty period is not
  // retried with earlier days.
  EXPECT_EQ(servidor.peticiones().size(), 1u);
}

TEST_F(TipoCambioLote, UnPeriodoMalEscritoEsUsoIncorrecto) {
  // The server has rates for 01/01 to 05/01, so a failure below cannot be blamed on missing data.
  ServidorBanguat servidor = servidor_con(FIN_DE_ANIO);
  apuntar_a(servidor.url());
  // In order: each bound without the other, an ISO date where dd/mm/yyyy is expected, a day that
  // does not exist, reversed bounds, and --fecha mixed with a period.
  const std::vector<std::vector<std::string>> casos = {
      {"tipo-cambio", "--desde", "01/01/2025"},
      {"tipo-cambio", "--hasta", "01/01/2025"},
      {"tipo-cambio", "--desde", "2025-01-01", "--hasta", "05/01/2025"},
      {"tipo-cambio", "--desde", "01/01/2025", "--hasta", "31/02/2025"},
      {"tipo-cambio", "--desde", "05/01/2025", "--hasta", "01/01/2025"},
      {"tipo-cambio", "--fecha", "2025-01-01", "--desde", "01/01/2025", "--hasta", "05/01/2025"},
  };
  for (const auto& a : casos) {
    auto r = correr(a);
    // Code 2 marks wrong usage, as opposed to 3 for a rate that could not be obtained. Indexing
    // a[2] needs at least three arguments in each case.
    EXPECT_EQ(r.codigo, 2) << a[2] << " " << r.error;
    EXPECT_EQ(r.salida, "") << a[2];
  }
  // The arguments are rejected before anything is asked of the service.
  EXPECT_TRUE(servidor.peticiones().empty());
}

}  // namespace
}  // namespace kestrova::lote
