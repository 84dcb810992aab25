// El historial de tasas publicadas (tipos_cambio.json) con el cliente real contra
// un servidor local (127.0.0.1): la segunda exportación no pregunta nada, la tasa de
// hoy nunca se guarda y un archivo dañado se pasa por alto y se rehace. El archivo se
// lee de vuelta con nlohmann, no con el código probado.

#include "tipo_cambio/historial_tasas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../clientes/carpeta_prueba.h"
#include "../comun/proceso_prueba.h"
#include "comun/campos.h"
#include "servidor_banguat.h"
#include "revision/conversion_usd.h"
#include "tipo_cambio/fecha_es.h"
#include "tipo_cambio/tipo_cambio.h"

namespace kestrova::tipo_cambio {
namespace {

// La conversión a quetzales usa este buscador de tasas y este historial.
using revision::convertir_usd_a_gtq;
using revision::Registros;

namespace c = comun::campo;
using clientes::prueba::escribir_archivo;
using clientes::prueba::leer_archivo;
using comun::Registro;
using prueba::ServidorBanguat;

Registro documento(const std::string& fecha, int numero) {
  Registro r = Registro::documento();
  r.poner(c::FECHA_EMISION, fecha);
  r.poner(c::NUMERO_CERTIFICACION, "CERT-" + std::to_string(numero));
  r.poner(c::NUMERO, std::to_string(numero));
  r.poner(c::MONEDA, std::string("USD"));
  r.poner(c::TOTAL, 100.0);
  return r;
}

double total(const Registro& r) { return std::get<double>(r[c::TOTAL]); }

// Fecha de emisión ISO de un día.
std::string iso(Fecha f) {
  const std::string ddmmaaaa = fecha_ddmmaaaa(f);
  return ddmmaaaa.substr(6, 4) + "-" + ddmmaaaa.substr(3, 2) + "-" + ddmmaaaa.substr(0, 2);
}

Fecha mas_dias(Fecha f, int dias) { return Fecha{std::chrono::sys_days{f} + std::chrono::days{dias}}; }

// Todos los días con tasa: 7.8, salvo el 15 de enero de 2025, 7.81.
ServidorBanguat servidor_con_tasas() {
  return ServidorBanguat(prueba::responder_tasas(
      [](const std::string& f) -> std::optional<std::string> { return f == "15/01/2025" ? "7.81" : "7.8"; }));
}

class HistorialTasas : public clientes::prueba::CarpetaPrueba {
 protected:
  std::filesystem::path archivo() const { return raiz_ / "tipos_cambio.json"; }
  ServicioBanguat servicio(const ServidorBanguat& servidor) const {
    ServicioBanguat s = servidor.servicio();
    s.historial = archivo();
    return s;
  }
  // El archivo leído de vuelta, o null si no es JSON.
  nlohmann::ordered_json en_disco() const {
    return nlohmann::ordered_json::parse(leer_archivo(archivo()), nullptr, false);
  }
};

TEST_F(HistorialTasas, LaSegundaExportacionNoPreguntaNada) {
  ServidorBanguat servidor = servidor_con_tasas();
  const Registros docs = {documento("2025-01-31", 1), documento("2025-01-15T10:00:00-06:00", 2)};
  auto [primera, i1] = convertir_usd_a_gtq(docs, {}, servicio(servidor));
  EXPECT_EQ(servidor.peticiones().size(), 1u);
  // Todo el periodo pedido, en orden de fecha: del 8 al 31 de enero.
  const nlohmann::ordered_json j = en_disco();
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j.size(), 24u);
  EXPECT_EQ(j.begin().key(), "08/01/2025");
  EXPECT_EQ(j.at("15/01/2025"), 7.81);
  EXPECT_EQ(std::prev(j.end()).key(), "31/01/2025");

  auto [segunda, i2] = convertir_usd_a_gtq(docs, {}, servicio(servidor));
  EXPECT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_EQ(segunda, primera);
  EXPECT_EQ(total(segunda[1]), 781.0);
  // Una tasa por día suelto también sale del historial.
  EXPECT_EQ(_obtener_tipo_cambio_banguat_fecha("2025-01-20", servicio(servidor)), 7.8);
  EXPECT_EQ(servidor.peticiones().size(), 1u);
}

TEST_F(HistorialTasas, SeMiraAntesQueElServicio) {
  ServidorBanguat servidor = servidor_con_tasas();
  escribir_archivo(archivo(), "{\"15/01/2025\": 7.5}");
  auto [docs, items] = convertir_usd_a_gtq({documento("2025-01-15", 1)}, {}, servicio(servidor));
  EXPECT_EQ(total(docs[0]), 750.0);
  EXPECT_TRUE(servidor.peticiones().empty());
  // Sin historial, el servicio.
  auto [sin, items2] = convertir_usd_a_gtq({documento("2025-01-15", 1)}, {}, servidor.servicio());
  EXPECT_EQ(total(sin[0]), 781.0);
}

TEST_F(HistorialTasas, LaTasaDeHoyNuncaSeGuarda) {
  ServidorBanguat servidor = servidor_con_tasas();
  const Fecha hoy = hoy_guatemala();
  const Registros docs = {documento(iso(hoy), 1), documento(iso(mas_dias(hoy, -1)), 2),
                          documento(iso(mas_dias(hoy, 1)), 3)};
  convertir_usd_a_gtq(docs, {}, servicio(servidor));
  const nlohmann::ordered_json j = en_disco();
  ASSERT_TRUE(j.is_object());
  // Una prueba que cruza la medianoche de Guatemala puede ver "hoy" como ayer.
  const Fecha hoy_despues = hoy_guatemala();
  EXPECT_FALSE(j.contains(fecha_ddmmaaaa(hoy_despues)));
  EXPECT_FALSE(j.contains(fecha_ddmmaaaa(mas_dias(hoy, 1))));
  EXPECT_TRUE(j.contains(fecha_ddmmaaaa(mas_dias(hoy, -1))));
  // Hoy sigue sin estar: la exportación siguiente vuelve a preguntar, una vez.
  convertir_usd_a_gtq(docs, {}, servicio(servidor));
  EXPECT_EQ(servidor.peticiones().size(), 2u);

  // Un historial que dice tener la tasa de hoy no se cree.
  escribir_archivo(archivo(), "{\"" + fecha_ddmmaaaa(hoy) + "\": 1.0}");
  auto [de_hoy, items] = convertir_usd_a_gtq({documento(iso(hoy), 1)}, {}, servicio(servidor));
  EXPECT_EQ(total(de_hoy[0]), 780.0);
  EXPECT_EQ(servidor.peticiones().size(), 3u);
}

TEST_F(HistorialTasas, UnArchivoDanadoSePasaPorAltoYSeRehace) {
  std::string anidado;
  for (int i = 0; i < 5000; ++i) anidado += "{\"a\":";
  const std::string enorme =
      "{\"15/01/2025\": 1.0, \"relleno\": \"" + std::string(TAMANO_MAXIMO_HISTORIAL, 'x') + "\"}";
  struct Caso {
    const char* nombre;
    std::string contenido;
  };
  const Caso casos[] = {
      {"no es JSON", "esto no es un historial"},
      {"cortado", "{\"15/01/2025\": 1.0, \"16/01"},
      {"una lista", "[[\"15/01/2025\", 1.0]]"},
      {"vacío", ""},
      {"anidado sin fin", anidado},
      {"más grande que el tope", enorme},
      // Miembros que no valen: otra forma de fecha, un texto, cero, negativo, infinito.
      {"miembros que no son tasas",
       "{\"15/1/2025\": 1.0, \"2025-01-15\": 1.0, \"15/01/2025\": \"1.0\", \"14/01/2025\": 0, \"13/01/2025\": -7.8,"
       " \"12/01/2025\": 1e999, \"texto\": 1.0}"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    escribir_archivo(archivo(), k.contenido);
    ServidorBanguat servidor = servidor_con_tasas();
    auto [docs, items] = convertir_usd_a_gtq({documento("2025-01-15", 1)}, {}, servicio(servidor));
    EXPECT_EQ(total(docs[0]), 781.0);
    EXPECT_EQ(servidor.peticiones().size(), 1u);
    const nlohmann::ordered_json j = en_disco();
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j.size(), 8u);
    EXPECT_EQ(j.at("15/01/2025"), 7.81);
    EXPECT_EQ(j.at("12/01/2025"), 7.8);
  }
}

TEST_F(HistorialTasas, UnaFifoConSuNombreNoCuelgaNiSeEscribePorDentro) {
  ASSERT_EQ(mkfifo(archivo().c_str(), 0644), 0);
  ServidorBanguat servidor = servidor_con_tasas();
  auto [docs, items] = convertir_usd_a_gtq({documento("2025-01-15", 1)}, {}, servicio(servidor));
  EXPECT_EQ(total(docs[0]), 781.0);
  // El archivo nuevo reemplaza la entrada; nada se escribió a través de la FIFO.
  EXPECT_TRUE(std::filesystem::is_regular_file(archivo()));
  EXPECT_TRUE(en_disco().is_object());
}

TEST_F(HistorialTasas, EscriturasAlMismoTiempoNoPierdenTasas) {
  // Ocho escritores, cada uno con sus propios días, uno por vez: con la lectura,
  // cambio y escritura bajo candado ninguno borra lo que otro acaba de guardar.
  constexpr int ESCRITORES = 8, RONDAS = 15;
  std::vector<std::thread> hilos;
  for (int e = 0; e < ESCRITORES; ++e)
    hilos.emplace_back([&, e] {
      for (int r = 0; r < RONDAS; ++r) {
        const Fecha f =
            mas_dias(Fecha{std::chrono::year{2020}, std::chrono::January, std::chrono::day{1}}, e * 100 + r);
        EXPECT_TRUE(agregar_al_historial(archivo(), {{f, 7.0 + e + r / 100.0}}));
      }
    });
  for (auto& h : hilos) h.join();
  const nlohmann::ordered_json j = en_disco();
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j.size(), static_cast<std::size_t>(ESCRITORES * RONDAS));
  EXPECT_EQ(leer_historial(archivo()).size(), static_cast<std::size_t>(ESCRITORES * RONDAS));
}

TEST_F(HistorialTasas, UnaPeticionQueVenceSuPlazoTerminaSinEscribirNada) {
  using namespace std::chrono_literals;
  ServidorBanguat servidor([](const prueba::PeticionRecibida& p) {
    return prueba::RespuestaPrueba{200, prueba::respuesta_rango(prueba::fecha_consultada(p), "7.8"), 1500ms, 1};
  });
  ServicioBanguat s = servicio(servidor);
  s.espera_rango = 300ms;
  EXPECT_EQ(
      prueba::mensaje_de([&] {
        convertir_usd_a_gtq({documento("2025-01-20", 1), documento("2025-01-10", 2)}, {}, s);
      }),
      "No se pudo obtener tipo de cambio BANGUAT para la fecha 2025-01-10 ni para los 7 días hábiles anteriores.");
  EXPECT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(archivo()));
}

TEST_F(HistorialTasas, LoQueYaEstaNoCambiaYSoloSeEscribeLoNuevo) {
  escribir_archivo(archivo(), "{\"15/01/2025\": 7.5}");
  const Fecha f15{std::chrono::year{2025}, std::chrono::January, std::chrono::day{15}};
  EXPECT_TRUE(agregar_al_historial(archivo(), {{f15, 9.0}}));
  EXPECT_EQ(leer_archivo(archivo()), "{\"15/01/2025\": 7.5}");
  EXPECT_TRUE(agregar_al_historial(archivo(), {{mas_dias(f15, 1), 7.6}, {hoy_guatemala(), 7.7}}));
  EXPECT_EQ(leer_archivo(archivo()), "{\n  \"15/01/2025\": 7.5,\n  \"16/01/2025\": 7.6\n}\n");
}

// Tasas increíbles plantadas en el historial (a mano o por una versión anterior):
// no se usan, se pregunta al servicio, y el siguiente guardado las quita.
TEST_F(HistorialTasas, UnaTasaIncreiblePlantadaNoSeUsaYDesaparece) {
  escribir_archivo(archivo(),
                   "{\"15/01/2025\": 1e308, \"14/01/2025\": 5e-324, \"13/01/2025\": 780000, \"12/01/2025\": 1e-07, "
                   "\"11/01/2025\": 78, \"10/01/2025\": 50.5, \"09/01/2025\": 0.99}");
  EXPECT_TRUE(leer_historial(archivo()).empty());
  ServidorBanguat servidor = servidor_con_tasas();
  auto [docs, items] = convertir_usd_a_gtq({documento("2025-01-15", 1)}, {}, servicio(servidor));
  EXPECT_EQ(total(docs[0]), 781.0);
  EXPECT_EQ(servidor.peticiones().size(), 1u);
  const nlohmann::ordered_json j = en_disco();
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j.at("15/01/2025"), 7.81);
  for (const auto& [dia, tasa] : j.items()) EXPECT_EQ(tasa, dia == "15/01/2025" ? 7.81 : 7.8) << dia;
  // Ni se añaden.
  const Fecha f{std::chrono::year{2025}, std::chrono::January, std::chrono::day{2}};
  const std::string antes = leer_archivo(archivo());
  EXPECT_TRUE(agregar_al_historial(archivo(), {{f, 780000.0}, {mas_dias(f, 1), 1e-07}, {mas_dias(f, 2), 1e308}}));
  EXPECT_EQ(leer_archivo(archivo()), antes);
}

// El servicio responde 1e308 y 5e-324 para los dos primeros días: cuentan como sin
// tasa (se avisa una vez cada uno), el documento toma la del día anterior y nada
// increíble llega al historial.
TEST_F(HistorialTasas, UnaTasaIncreibleDelServicioEsUnDiaSinTasa) {
  ServidorBanguat servidor(prueba::responder_tasas([](const std::string& f) -> std::optional<std::string> {
    if (f == "15/01/2025") return "1e308";
    if (f == "14/01/2025") return "5e-324";
    return "7.8";
  }));
  std::vector<std::string> avisos;
  ServicioBanguat s = servicio(servidor);
  s.avisar = [&](const std::string& aviso) { avisos.push_back(aviso); };
  auto [docs, items] = convertir_usd_a_gtq({documento("2025-01-15", 1), documento("2025-01-15T09:00:00-06:00", 2)},
                                           {}, s);
  EXPECT_EQ(total(docs[0]), 780.0);
  EXPECT_EQ(total(docs[1]), 780.0);
  EXPECT_EQ(servidor.peticiones().size(), 1u);
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_EQ(avisos[0],
            "El Banco de Guatemala dio para el 14/01/2025 un tipo de cambio de 5e-324 quetzales por dólar, fuera de lo "
            "creíble (de 1 a 50): ese día cuenta como sin tipo de cambio.");
  EXPECT_EQ(avisos[1].rfind("El Banco de Guatemala dio para el 15/01/2025 un tipo de cambio de 1e+308 ", 0), 0u)
      << avisos[1];
  const nlohmann::ordered_json j = en_disco();
  ASSERT_TRUE(j.is_object());
  EXPECT_FALSE(j.contains("15/01/2025"));
  EXPECT_FALSE(j.contains("14/01/2025"));
  EXPECT_EQ(j.at("13/01/2025"), 7.8);
}

// El servicio contesta a cada día con un Var de otra fecha: ese Var no responde por
// el día pedido (ni se guarda como tasa de ese día), igual que en una respuesta de
// rango. Solo la búsqueda que llega a la fecha del Var la toma.
TEST_F(HistorialTasas, UnVarDeOtraFechaNoRespondePorElDiaPedido) {
  ServidorBanguat otra_fecha([](const prueba::PeticionRecibida&) {
    return prueba::RespuestaPrueba{200, prueba::respuesta_rango("19/01/2025", "7.95")};
  });
  const ServicioBanguat s = servicio(otra_fecha);
  EXPECT_EQ(prueba::mensaje_de([&] { _obtener_tipo_cambio_banguat_fecha("2025-01-18", s); }),
            "No se pudo obtener tipo de cambio BANGUAT para la fecha 2025-01-18 ni para los 7 días hábiles anteriores.");
  EXPECT_EQ(otra_fecha.peticiones().size(), 8u);
  EXPECT_FALSE(std::filesystem::exists(archivo()));
  EXPECT_EQ(_obtener_tipo_cambio_banguat_fecha("2025-01-20", s), 7.95);
  EXPECT_EQ(otra_fecha.peticiones().size(), 8u + 2u);
  EXPECT_EQ(leer_archivo(archivo()), "{\n  \"19/01/2025\": 7.95\n}\n");
}

// Otro proceso retiene el cerrojo del historial y no lo suelta: la conversión no
// espera más que su plazo, sigue con las tasas que ya tiene y no guarda el historial.
TEST_F(HistorialTasas, UnCerrojoQueOtroProcesoNoSueltaSoloSaltaElGuardado) {
  using namespace std::chrono_literals;
  ServidorBanguat servidor = servidor_con_tasas();
  ServicioBanguat s = servicio(servidor);
  s.cerrojo_historial = raiz_ / "config.json.lock";
  s.espera_cerrojo = 100ms;
  kestrova::prueba::CerrojoEnOtroProceso otro(s.cerrojo_historial);
  ASSERT_TRUE(otro.tomado());
  auto [docs, items] = convertir_usd_a_gtq({documento("2025-01-15", 1)}, {}, s);
  EXPECT_EQ(total(docs[0]), 781.0);
  EXPECT_FALSE(std::filesystem::exists(archivo()));
  otro.soltar();
  convertir_usd_a_gtq({documento("2025-01-15", 1)}, {}, s);
  EXPECT_TRUE(en_disco().is_object());
}

}  // namespace
}  // namespace kestrova::tipo_cambio
