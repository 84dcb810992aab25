// Respuestas hostiles del servicio de tipo de cambio desde un servidor local
// (127.0.0.1, puerto efímero): una respuesta que nunca termina, sea a chorro o gota a
// gota, se corta y cuenta como sin tasa, tanto para la tasa del día como para la de
// una fecha de emisión. Gota a gota, ninguna espera llega al plazo: lo que la corta
// es el tope de la petición entera, que es su plazo, y una conversión entera hace
// una sola petición así.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "comun/campos.h"
#include "comun/registro.h"
#include "revision/conversion_usd.h"
#include "tipo_cambio/servicio_banguat.h"
#include "tipo_cambio/tipo_cambio.h"

namespace kestrova::tipo_cambio {
namespace {

// La conversión a quetzales usa este buscador de tasas y este historial.
using revision::convertir_usd_a_gtq;

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Contesta 200 y un cuerpo que empieza como una respuesta SOAP y nunca se cierra:
// trozos de `trozo` bytes con `pausa` entre uno y otro, hasta que el cliente cuelga.
class ServidorSinFin {
 public:
  ServidorSinFin(std::size_t trozo, std::chrono::milliseconds pausa) {
    servidor_.Post(".*", [this, trozo, pausa](const httplib::Request&, httplib::Response& r) {
      ++peticiones_;
      r.set_chunked_content_provider("text/xml; charset=utf-8",
                                     [this, trozo, pausa](std::size_t desde, httplib::DataSink& sink) {
                                       const std::string inicio =
                                           "<?xml version=\"1.0\"?><soap:Envelope "
                                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
                                       const std::string datos = desde == 0 ? inicio : std::string(trozo, ' ');
                                       if (detener_ || !sink.is_writable() || !sink.write(datos.data(), datos.size()))
                                         return false;
                                       std::this_thread::sleep_for(pausa);
                                       return !detener_;
                                     });
    });
    puerto_ = servidor_.bind_to_any_port("127.0.0.1");
    hilo_ = std::thread([this] { servidor_.listen_after_bind(); });
    while (!servidor_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~ServidorSinFin() {
    detener_ = true;
    servidor_.stop();
    hilo_.join();
  }

  int peticiones() const { return peticiones_; }

  ServicioBanguat servicio(std::chrono::milliseconds espera) const {
    ServicioBanguat s;
    s.url = "http://127.0.0.1:" + std::to_string(puerto_) + "/variables/ws/TipoCambio.asmx";
    s.espera_dia = espera;
    s.espera_rango = espera;
    return s;
  }

 private:
  httplib::Server servidor_;
  int puerto_ = 0;
  std::thread hilo_;
  std::atomic<bool> detener_{false};
  std::atomic<int> peticiones_{0};
};

using Reloj = std::chrono::steady_clock;

std::chrono::milliseconds desde(Reloj::time_point inicio) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Reloj::now() - inicio);
}

struct Caso {
  const char* nombre;
  std::size_t trozo;
  std::chrono::milliseconds pausa;
};
const Caso CASOS[] = {
    {"a chorro", 64 * 1024, 0ms},  // se corta por tamaño
    {"gota a gota", 1, 50ms},  // cada espera es corta: se corta por el tope de la petición
};

TEST(TipoCambioHostil, UnaRespuestaQueNuncaTerminaDaActualiza) {
  for (const Caso& c : CASOS) {
    SCOPED_TRACE(c.nombre);
    ServidorSinFin servidor(c.trozo, c.pausa);
    const TipoCambioDia dia = obtener_tipo_cambio_banguat(servidor.servicio(300ms));
    EXPECT_EQ(dia.valor_mostrable, TEXTO_SIN_TASA);
    EXPECT_EQ(dia.moneda, "USD");
  }
}

TEST(TipoCambioHostil, UnaRespuestaQueNuncaTerminaAgotaLosOchoDias) {
  for (const Caso& c : CASOS) {
    SCOPED_TRACE(c.nombre);
    ServidorSinFin servidor(c.trozo, c.pausa);
    try {
      _obtener_tipo_cambio_banguat_fecha("2025-03-02T10:00:00-06:00", servidor.servicio(200ms));
      ADD_FAILURE() << "no falló";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr("ni para los 7 días hábiles anteriores."));
    }
  }
}

// Un byte cada 50 ms durante un plazo de 1 s: antes la petición seguía hasta tres
// plazos. La cota de la prueba (dos plazos) es holgada: solo separa un plazo de tres.
TEST(TipoCambioHostil, UnaRespuestaQueGoteaNoDuraMasQueSuPlazo) {
  ServidorSinFin servidor(1, 50ms);
  const auto inicio = Reloj::now();
  EXPECT_EQ(obtener_tipo_cambio_banguat(servidor.servicio(1000ms)).valor_mostrable, TEXTO_SIN_TASA);
  EXPECT_LT(desde(inicio), 2000ms);
  EXPECT_EQ(servidor.peticiones(), 1);
}

TEST(TipoCambioHostil, UnaConversionContraUnServidorQueGoteaEsUnaSolaPeticion) {
  ServidorSinFin servidor(1, 50ms);
  std::vector<comun::Registro> docs;
  for (int d = 1; d <= 28; ++d) {
    comun::Registro r = comun::Registro::documento();
    r.poner(comun::campo::FECHA_EMISION, "2025-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d));
    r.poner(comun::campo::NUMERO, std::to_string(d));
    r.poner(comun::campo::MONEDA, std::string("USD"));
    r.poner(comun::campo::TOTAL, 1.0);
    docs.push_back(std::move(r));
  }
  const auto inicio = Reloj::now();
  try {
    convertir_usd_a_gtq(docs, {}, servidor.servicio(1000ms));
    ADD_FAILURE() << "no falló";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "No se pudo obtener tipo de cambio BANGUAT para la fecha 2025-02-01 ni para los 7 días "
                 "hábiles anteriores.");
  }
  EXPECT_LT(desde(inicio), 2000ms);
  EXPECT_EQ(servidor.peticiones(), 1);
}

}  // namespace
}  // namespace kestrova::tipo_cambio
