// La conversión con una sola petición de rango contra el procedimiento de ocho días
// de siempre, día por día: los dos contra el mismo servidor local (127.0.0.1) y con
// los mismos datos, y cada documento debe salir con la misma tasa (o las dos
// búsquedas con el mismo fallo).

#include "tipo_cambio/busqueda_tasas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <stdexcept>

#include "comun/campos.h"
#include "servidor_banguat.h"
#include "revision/conversion_usd.h"
#include "tipo_cambio/fecha_es.h"
#include "tipo_cambio/redondeo.h"
#include "tipo_cambio/tipo_cambio.h"

namespace kestrova::tipo_cambio {
namespace {

// La conversión a quetzales usa este buscador de tasas y este historial.
using revision::convertir_con_tasas;
using revision::convertir_usd_a_gtq;
using revision::Registros;

using namespace std::chrono_literals;
namespace c = comun::campo;
using comun::Registro;
using prueba::mensaje_de;
using prueba::PeticionRecibida;
using prueba::Responder;
using prueba::RespuestaPrueba;
using prueba::ServidorBanguat;

Fecha dia(int a, unsigned m, unsigned d) {
  return Fecha{std::chrono::year{a}, std::chrono::month{m}, std::chrono::day{d}};
}

// Un calendario como el del servicio, de noviembre de 2024 a marzo de 2025: cada día
// hábil con su tasa; el fin de semana y los feriados (el 1 de enero) repiten la
// del último día hábil. Los huecos no tienen nada: del 3 al 6 de febrero (cuatro
// días) y del 10 al 20 de febrero (once, más que los siete días hacia atrás).
std::map<std::string, std::string> calendario() {
  std::map<std::string, std::string> tasas;
  std::string ultima;
  int n = 0;
  for (auto d = std::chrono::sys_days{dia(2024, 11, 1)}; d <= std::chrono::sys_days{dia(2025, 3, 31)};
       d += std::chrono::days{1}) {
    const Fecha f{d};
    const std::chrono::weekday wd{d};
    if (wd != std::chrono::Saturday && wd != std::chrono::Sunday && f != dia(2025, 1, 1))
      ultima = std::to_string(7.7 + 0.00137 * ++n).substr(0, 7);
    const bool hueco =
        (dia(2025, 2, 3) <= f && f <= dia(2025, 2, 6)) || (dia(2025, 2, 10) <= f && f <= dia(2025, 2, 20));
    if (!hueco) tasas[fecha_ddmmaaaa(f)] = ultima;
  }
  return tasas;
}

// Cómo contesta el servidor a un periodo de varios días (a un día suelto siempre
// contesta con `tasas`, como el servicio).
struct Servicio {
  std::map<std::string, std::string> tasas = calendario();
  std::set<std::string> faltan_en_rango;  // días que el periodo no trae
  bool rango_ilegible = false;  // el periodo contesta algo que no es XML
};

Responder responder(const Servicio& s) {
  return [s](const PeticionRecibida& p) {
    const std::string desde = prueba::fecha_consultada(p), hasta = prueba::fecha_final_consultada(p);
    const bool periodo = desde != hasta;
    if (periodo && s.rango_ilegible) return RespuestaPrueba{200, "<Vars><Var><fecha>"};
    return prueba::responder_tasas([&](const std::string& f) -> std::optional<std::string> {
      if (periodo && s.faltan_en_rango.count(f) > 0) return std::nullopt;
      auto t = s.tasas.find(f);
      if (t == s.tasas.end()) return std::nullopt;
      return t->second;
    })(p);
  };
}

Registro documento(const std::string& fecha, int numero) {
  Registro r = Registro::documento();
  r.poner(c::FECHA_EMISION, fecha);
  r.poner(c::NUMERO_CERTIFICACION, "CERT-" + std::to_string(numero));
  r.poner(c::NUMERO, std::to_string(numero));
  r.poner(c::MONEDA, std::string("USD"));
  r.poner(c::TOTAL, 100.0);
  r.poner(c::IVA, 10.71);
  return r;
}

Registros documentos(const std::vector<std::string>& fechas) {
  Registros docs;
  for (std::size_t i = 0; i < fechas.size(); ++i) docs.push_back(documento(fechas[i], static_cast<int>(i) + 1));
  return docs;
}

// Resultado de una conversión: los documentos, o el texto del fallo.
struct Conversion {
  Registros docs;
  std::string fallo;
  std::size_t peticiones = 0;
  bool operator==(const Conversion& o) const { return docs == o.docs && fallo == o.fallo; }
};

template <class F>
Conversion convertir(const Servicio& s, F&& f) {
  ServidorBanguat servidor(responder(s));
  Conversion r;
  try {
    r.docs = f(servidor.servicio()).first;
  } catch (const std::exception& e) {
    r.fallo = e.what();
  }
  r.peticiones = servidor.peticiones().size();
  return r;
}

Conversion por_dia(const Servicio& s, const Registros& docs) {
  return convertir(s, [&](const ServicioBanguat& servicio) {
    return convertir_con_tasas(docs, {},
                               [&](const std::string& f) { return _obtener_tipo_cambio_banguat_fecha(f, servicio); });
  });
}

Conversion por_rango(const Servicio& s, const Registros& docs) {
  return convertir(s, [&](const ServicioBanguat& servicio) { return convertir_usd_a_gtq(docs, {}, servicio); });
}

std::vector<std::string> enero_entero() {
  std::vector<std::string> fechas;
  for (int d = 31; d >= 1; --d)
    fechas.push_back("2025-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "T10:00:00-06:00");
  return fechas;
}

TEST(BusquedaPorRango, MismaTasaQueElProcedimientoDiaPorDia) {
  struct Caso {
    const char* nombre;
    std::vector<std::string> fechas;
    Servicio servicio;
    std::size_t peticiones;  // las de la búsqueda por rango
  };
  Servicio faltan;
  faltan.faltan_en_rango = {"15/01/2025", "18/01/2025", "19/01/2025", "17/01/2025", "10/01/2025"};
  Servicio ilegible;
  ilegible.rango_ilegible = true;
  Servicio sin_primero;
  sin_primero.tasas.erase("01/01/2025");
  Servicio venta_cero;
  venta_cero.tasas["15/01/2025"] = "0";
  venta_cero.tasas["14/01/2025"] = "-7.8";
  const Caso casos[] = {
      {"un mes entero", enero_entero(), {}, 1},
      {"fin de semana", {"2025-01-18", "2025-01-19T23:59:00-06:00", "2025-01-20"}, {}, 1},
      {"primero de enero", {"2025-01-01T08:00:00-06:00", "2025-01-02"}, {}, 1},
      // El 1 de enero se pide solo (tampoco tiene) y se retrocede a diciembre.
      {"primero de enero sin tasa", {"2025-01-01T08:00:00-06:00", "2025-01-02"}, sin_primero, 1 + 1},
      // Los días del hueco se piden solos una vez cada uno: el 5, 4 y 3; luego el 6.
      {"hueco de cuatro días", {"2025-02-05", "2025-02-06", "2025-02-07"}, {}, 1 + 4},
      // El 4 y el 3 solos, luego los ocho días del 18 al 11, y falla el 18.
      {"hueco más largo que los siete días", {"2025-02-04", "2025-02-18", "2025-02-21"}, {}, 1 + 2 + 8},
      {"mismo día con horas distintas", {"2025-01-15T08:00:00-06:00", "2025-01-15T18:00:00-06:00", "2025-1-15"}, {}, 1},
      {"meses y años distintos", {"2025-03-03", "2024-12-31", "2025-01-01"}, {}, 1},
      // El 15 y el 19 se piden solos y tienen tasa; el 17, 18 y 10 no hacen falta.
      {"días que el rango no trae", {"2025-01-15", "2025-01-19", "2025-01-20"}, faltan, 1 + 2},
      // Todo día por día: el 15 y el 16 tienen tasa, el 12 es domingo con la del viernes.
      {"respuesta del rango ilegible", {"2025-01-15", "2025-01-16", "2025-01-12"}, ilegible, 1 + 3},
      // El 15 y el 14 no tienen tasa creíble: el rango ya los respondió así y no se
      // vuelven a pedir; gana el 13.
      {"ventas no positivas", {"2025-01-15"}, venta_cero, 1},
      {"fecha que no se lee", {"2025-01-15", "15/01/2025"}, {}, 1},
      {"fuera del calendario del servicio", {"2023-06-01"}, {}, 1 + 8},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    const Registros docs = documentos(k.fechas);
    const Conversion esperada = por_dia(k.servicio, docs);
    const Conversion obtenida = por_rango(k.servicio, docs);
    EXPECT_EQ(obtenida.fallo, esperada.fallo);
    EXPECT_TRUE(obtenida == esperada);
    EXPECT_EQ(obtenida.peticiones, k.peticiones);
  }
}

TEST(BusquedaPorRango, UnMesEsUnaSolaPeticionDelSeptimoDiaAnteriorAlUltimo) {
  ServidorBanguat servidor(responder({}));
  const Registros docs = documentos(enero_entero());
  auto [convertidos, items] = convertir_usd_a_gtq(docs, {}, servidor.servicio());
  ASSERT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_TRUE(prueba::sobre_rango_correcto(servidor.peticiones()[0], "25/12/2024", "31/01/2025"));
  // El 1 de enero repite la del 31 de diciembre, como en el servicio.
  const auto tasas = calendario();
  EXPECT_EQ(tasas.at("01/01/2025"), tasas.at("31/12/2024"));
  EXPECT_EQ(std::get<double>(convertidos.back()[c::TOTAL]), redondear_6(100.0 * std::stod(tasas.at("01/01/2025"))));
  EXPECT_EQ(std::get<double>(convertidos.front()[c::TOTAL]), redondear_6(100.0 * std::stod(tasas.at("31/01/2025"))));
}

TEST(BusquedaPorRango, SinRespuestaTerminaEnLaPrimeraPeticionConLaFechaMasAntigua) {
  const std::vector<std::string> fechas = {"2025-01-20T10:00:00-06:00", "2025-01-03T09:00:00-06:00",
                                           "2025-01-03T11:00:00-06:00", "2025-01-31"};
  const std::string esperado =
      "No se pudo obtener tipo de cambio BANGUAT para la fecha 2025-01-03T09:00:00-06:00 ni para los 7 días hábiles "
      "anteriores.";
  struct Caso {
    const char* nombre;
    RespuestaPrueba respuesta;
  };
  const Caso casos[] = {
      {"plazo vencido", {200, prueba::respuesta_rango("03/01/2025", "7.8"), 1500ms, 1}},
      {"estado HTTP 500", {500, prueba::respuesta_rango("03/01/2025", "7.8")}},
      {"estado HTTP 404", {404, ""}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    ServidorBanguat servidor([&](const PeticionRecibida&) { return k.respuesta; });
    EXPECT_EQ(mensaje_de([&] { convertir_usd_a_gtq(documentos(fechas), {}, servidor.servicio(300ms)); }), esperado);
    EXPECT_EQ(servidor.peticiones().size(), 1u);
  }
  prueba::PuertoSinServicio cerrado(prueba::PuertoSinServicio::cerrado);
  prueba::PuertoSinServicio mudo(prueba::PuertoSinServicio::mudo);
  for (const std::string& url : {cerrado.url(), mudo.url()})
    EXPECT_EQ(mensaje_de([&] { convertir_usd_a_gtq(documentos(fechas), {}, prueba::servicio_en(url, 300ms)); }),
              esperado)
        << url;
}

TEST(BusquedaPorRango, UnaFechaIlegibleAntesQueLasDemasFallaSinConsultar) {
  ServidorBanguat servidor(responder({}));
  EXPECT_EQ(mensaje_de([&] {
              convertir_usd_a_gtq(documentos({"", "2025-01-15"}), {}, servidor.servicio());
            }),
            "Fecha de emisión vacía.");
  EXPECT_TRUE(servidor.peticiones().empty());
}

TEST(BusquedaPorRango, LeeCadaVarDeLaRespuesta) {
  const std::string espacio(ESPACIO_BANGUAT);
  // Formas de fecha del servicio, un Var sin fecha legible, uno repetido (vale el
  // primero), ventas que no son tasa.
  const std::string cuerpo = prueba::respuesta_rango_varios({{"05/06/2026", "7.61933"},
                                                             {"2026-06-06", "7,620.68"},
                                                             {"07-06-2026", "7.62068"},
                                                             {"31/06/2026", "7.7"},
                                                             {"05/06/2026", "9.9"},
                                                             {"08/06/2026", "0"},
                                                             {"09/06/2026", "-7.6"},
                                                             {"10/06/2026", "N/D"},
                                                             {"11/06/2026", "1e999"}});
  TasasPorDia inverosimiles;
  const TasasPorDia tasas = leer_tasas_rango(cuerpo, espacio, &inverosimiles);
  EXPECT_EQ(tasas, (TasasPorDia{{dia(2026, 6, 5), 7.61933}, {dia(2026, 6, 7), 7.62068}}));
  // Números fuera de la banda de lo creíble: se leyeron, pero no son tasa.
  EXPECT_EQ(inverosimiles, (TasasPorDia{{dia(2026, 6, 6), 7620.68}, {dia(2026, 6, 8), 0.0}, {dia(2026, 6, 9), -7.6}}));
  EXPECT_TRUE(leer_tasas_rango("<Vars><Var>", espacio).empty());
  EXPECT_TRUE(leer_tasas_rango(prueba::respuesta_rango_sin_datos(), espacio).empty());
  EXPECT_TRUE(leer_tasas_rango(prueba::falla_soap(), espacio).empty());
  EXPECT_TRUE(leer_tasas_rango(cuerpo, "http://otro.example/").empty());

  const int leidas = prueba::con_respuestas_compartidas(
      {"tipocambiorango-respuesta-2026-06-fixture.xml"}, [&](const std::string&, const std::string& guardada) {
        EXPECT_EQ(leer_tasas_rango(guardada, espacio),
                  (TasasPorDia{{dia(2026, 6, 5), 7.61933}, {dia(2026, 6, 6), 7.62068}}));
      });
  if (leidas == 0) GTEST_SKIP() << "no está la carpeta compartida de respuestas del servicio";
}

}  // namespace
}  // namespace kestrova::tipo_cambio
