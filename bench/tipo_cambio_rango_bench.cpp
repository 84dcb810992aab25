// Una exportación de un mes contra un servicio lento: 5,000 documentos en dólares
// repartidos en los 31 días de enero, y un servidor local (127.0.0.1) que tarda
// 300 ms en contestar cada petición, como el servicio en un mal día. Antes: la
// búsqueda día por día (una petición por fecha distinta, y más hacia atrás si hace
// falta). Después: una sola petición TipoCambioRango para todo el mes, y ninguna la
// segunda vez con el historial de tasas. Cada medición informa sus peticiones por
// exportación; la razón de tiempos sale de comparar las filas.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "comun/campos.h"
#include "revision/conversion_usd.h"
#include "tipo_cambio/fecha_es.h"
#include "tipo_cambio/servicio_banguat.h"
#include "tipo_cambio/tipo_cambio.h"

namespace {

namespace c = kestrova::comun::campo;
namespace tc = kestrova::tipo_cambio;
using kestrova::comun::Registro;

constexpr int DOCUMENTOS = 5000;
constexpr int DIAS = 31;
constexpr auto DEMORA = std::chrono::milliseconds{300};

// Contesta cada TipoCambioRango, tras DEMORA, con un Var por día del periodo pedido.
class ServicioLento {
 public:
  ServicioLento() {
    servidor_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      ++peticiones_;
      std::this_thread::sleep_for(DEMORA);
      std::smatch ini, fin;
      std::regex_search(req.body, ini, std::regex("<fechainit>([^<]*)</fechainit>"));
      std::regex_search(req.body, fin, std::regex("<fechafin>([^<]*)</fechafin>"));
      res.set_content(respuesta(ini[1], fin[1]), "text/xml; charset=utf-8");
    });
    puerto_ = servidor_.bind_to_any_port("127.0.0.1");
    hilo_ = std::thread([this] { servidor_.listen_after_bind(); });
    while (!servidor_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ServicioLento() {
    servidor_.stop();
    hilo_.join();
  }
  tc::ServicioBanguat servicio() const {
    tc::ServicioBanguat s;
    s.url = "http://127.0.0.1:" + std::to_string(puerto_) + "/variables/ws/TipoCambio.asmx";
    return s;
  }
  int peticiones() const { return peticiones_; }

 private:
  static std::string respuesta(const std::string& desde, const std::string& hasta) {
    std::string r =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><TipoCambioRangoResponse "
        "xmlns=\"http://www.banguat.gob.gt/variables/ws/\"><TipoCambioRangoResult><Vars>";
    const auto a = tc::leer_fecha(desde, tc::FormaFecha::dia_mes_anio_barra);
    const auto b = tc::leer_fecha(hasta, tc::FormaFecha::dia_mes_anio_barra);
    if (a && b)
      for (auto d = std::chrono::sys_days{*a}; d <= std::chrono::sys_days{*b}; d += std::chrono::days{1}) {
        const std::string venta = "7.6" + std::to_string(1000 + static_cast<unsigned>(tc::Fecha{d}.day()));
        r += "<Var><moneda>2</moneda><fecha>" + tc::fecha_ddmmaaaa(tc::Fecha{d}) + "</fecha><venta>" + venta +
             "</venta><compra>" + venta + "</compra></Var>";
      }
    return r + "</Vars></TipoCambioRangoResult></TipoCambioRangoResponse></soap:Body></soap:Envelope>";
  }

  httplib::Server servidor_;
  int puerto_ = 0;
  std::thread hilo_;
  std::atomic<int> peticiones_{0};
};

kestrova::revision::Registros documentos_del_mes() {
  kestrova::revision::Registros docs;
  for (int i = 0; i < DOCUMENTOS; ++i) {
    Registro d = Registro::documento();
    const int dia = 1 + i % DIAS;
    d.poner(c::FECHA_EMISION, "2025-01-" + std::string(dia < 10 ? "0" : "") + std::to_string(dia) + "T10:00:00-06:00");
    d.poner(c::NUMERO_CERTIFICACION, "CERT-" + std::to_string(i));
    d.poner(c::NUMERO, std::to_string(i));
    d.poner(c::MONEDA, std::string("USD"));
    d.poner(c::TOTAL, 1120.0 + i);
    d.poner(c::IVA, 120.0 + i * 0.12);
    docs.push_back(std::move(d));
  }
  return docs;
}

template <class Convertir>
void medir(benchmark::State& state, Convertir&& convertir) {
  const kestrova::revision::Registros docs = documentos_del_mes();
  ServicioLento servidor;
  int antes = 0;
  for (auto _ : state) {
    antes = servidor.peticiones();
    benchmark::DoNotOptimize(convertir(docs, servidor.servicio()));
  }
  state.counters["peticiones"] = benchmark::Counter(servidor.peticiones() - antes);
  state.SetItemsProcessed(state.iterations() * DOCUMENTOS);
}

void BM_MesDiaPorDia(benchmark::State& state) {
  medir(state, [](const kestrova::revision::Registros& docs, const tc::ServicioBanguat& servicio) {
    return kestrova::revision::convertir_con_tasas(
        docs, {}, [&](const std::string& fecha) { return tc::_obtener_tipo_cambio_banguat_fecha(fecha, servicio); });
  });
}
BENCHMARK(BM_MesDiaPorDia)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_MesUnaPeticionDeRango(benchmark::State& state) {
  medir(state, [](const kestrova::revision::Registros& docs, const tc::ServicioBanguat& servicio) {
    return kestrova::revision::convertir_usd_a_gtq(docs, {}, servicio);
  });
}
BENCHMARK(BM_MesUnaPeticionDeRango)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// La segunda exportación y las siguientes: el mes ya está en el historial.
void BM_MesDesdeElHistorial(benchmark::State& state) {
  const std::filesystem::path carpeta =
      std::filesystem::temp_directory_path() / ("kestrova-bench-tasas-" + std::to_string(getpid()));
  std::filesystem::create_directories(carpeta);
  const std::filesystem::path historial = carpeta / "tipos_cambio.json";
  bool primera = true;
  medir(state, [&](const kestrova::revision::Registros& docs, tc::ServicioBanguat servicio) {
    servicio.historial = historial;
    if (primera) {  // llena el historial fuera de la medición
      state.PauseTiming();
      kestrova::revision::convertir_usd_a_gtq(docs, {}, servicio);
      state.ResumeTiming();
      primera = false;
    }
    return kestrova::revision::convertir_usd_a_gtq(docs, {}, servicio);
  });
  std::error_code ec;
  std::filesystem::remove_all(carpeta, ec);
}
BENCHMARK(BM_MesDesdeElHistorial)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
