/*
 * Drives the two exchange-rate lookups, the rate of the day and the rate for an issue date,
 * against local HTTP or HTTPS servers whose answers the tests choose. The usual path is a
 * responder, a ServidorBanguat built on it, the ServicioBanguat that server hands out, the call
 * under test, and then a look at the returned value and at the requests the server recorded. The
 * day lookup reports trouble through a fallback of today's date, "Actualiza" and "USD", while the
 * date lookup walks back day by day and throws when it runs out. Servers must outlive the calls
 * made to them.
 */
#include "tipo_cambio/tipo_cambio.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "../clientes/carpeta_prueba.h"
#include "servidor_banguat.h"
#include "tipo_cambio/fecha_es.h"

namespace kestrova::tipo_cambio {
namespace {

using namespace std::chrono_literals;
using prueba::mensaje_de;
using prueba::PeticionRecibida;
using prueba::Responder;
using prueba::RespuestaPrueba;
using prueba::ServidorBanguat;

// Captures the answer by value, so the responder can outlive the argument and gives the same reply
// however many requests arrive. Tests of the backward search rely on that repetition.
Responder siempre(RespuestaPrueba r) {
  return [r](const PeticionRecibida&) { return r; };
}

// La fecha de hoy en castellano, tomada antes y después de la llamada: cualquiera
// de las dos vale si la prueba cruza la medianoche.
struct ConHoy {
  TipoCambioDia dia;
  std::string hoy_antes, hoy_despues;
  bool es_hoy() const { return dia.fecha_mostrable == hoy_antes || dia.fecha_mostrable == hoy_despues; }
};

// The order matters: the lookup has to sit between the two readings of the clock. If midnight
// passes during the call, the date it used still equals one of the two.
ConHoy consultar_dia(const ServicioBanguat& servicio) {
  ConHoy r;
  r.hoy_antes = formatear_fecha_es(hoy_local());
  r.dia = obtener_tipo_cambio_banguat(servicio);
  r.hoy_despues = formatear_fecha_es(hoy_local());
  return r;
}

// ---- Tasa del día ----------------------------------------------------------

TEST(TipoCambioDia, LeeValorYFechaDeLaRespuesta) {
  struct Caso {
    // Both are the raw texts placed in the service's answer, so blanks, odd separators and empty
    // strings reach the parser as written.
    std::string fecha, referencia;
    std::string fecha_esperada;  // vacía: la de hoy
    std::string valor_esperado;
  };
  const std::string miercoles = "Miércoles 15 de enero de 2025";
  // Date and value are judged separately, but an unusable value discards the date too. An
  // unreadable date such as 31/02/2025 keeps its rate and shows today. Values come out with five
  // decimals: 7.8 gives 7.80000 and 7.123456 rounds to 7.12346. The row "5,1" separates two
  // readings: as a decimal comma it would be 5.1 and pass, but with the comma dropped it is 51,
  // just above the limit of 50.
  const Caso casos[] = {
      {"15/01/2025", "7.81234", miercoles, "7.81234"},
      {"2025-01-15", "7.81234", miercoles, "7.81234"},
      {"15-01-2025", "7.8", miercoles, "7.80000"},
      {"5/1/2025", "7.8", "Domingo 05 de enero de 2025", "7.80000"},
      {" 15/01/2025 ", " 7.81234 ", miercoles, "7.81234"},
      {"15.01.2025", "7.81234", "", "7.81234"},
      {"31/02/2025", "7.81234", "", "7.81234"},
      {"", "7.81234", "", "7.81234"},
      {"15/01/2025", "7.123456", miercoles, "7.12346"},
      // Los extremos de la banda de lo creíble valen.
      {"15/01/2025", "1", miercoles, "1.00000"},
      {"15/01/2025", "50", miercoles, "50.00000"},
      {"15/01/2025", "5,1", "", "Actualiza"},
      // Sin valor utilizable: la fecha de hoy, no la del servicio, y "Actualiza".
      {"15/01/2025", "", "", "Actualiza"},
      {"15/01/2025", "7.8a", "", "Actualiza"},
      {"15/01/2025", "siete", "", "Actualiza"},
      {"15/01/2025", "1e999", "", "Actualiza"},
      // Un dólar no vale cero ni menos quetzales: eso no es una tasa.
      {"15/01/2025", "0", "", "Actualiza"},
      {"15/01/2025", "0.00000", "", "Actualiza"},
      {"15/01/2025", "-0", "", "Actualiza"},
      {"15/01/2025", "-7.8", "", "Actualiza"},
      {"15/01/2025", "1e-400", "", "Actualiza"},
      // Fuera de la banda de lo creíble: tampoco es una tasa. Las comas se quitan
      // (7,8 se lee 78), pero 78 quetzales por dólar no se cree.
      {"15/01/2025", "7,8", "", "Actualiza"},
      {"15/01/2025", "1,234.5", "", "Actualiza"},
      {"15/01/2025", "780000", "", "Actualiza"},
      {"15/01/2025", "1e-07", "", "Actualiza"},
      {"15/01/2025", "0.99999", "", "Actualiza"},
      {"15/01/2025", "50.00001", "", "Actualiza"},
      {"15/01/2025", "1e308", "", "Actualiza"},
  };
  for (const auto& c : casos) {
    // A new server per row keeps one case's answer from reaching another.
    ServidorBanguat servidor(siempre({200, prueba::respuesta_dia(c.fecha, c.referencia)}));
    ConHoy r = consultar_dia(servidor.servicio());
    SCOPED_TRACE(c.fecha + " | " + c.referencia);
    // An empty expected date is a marker for "today", so it is checked against both clock readings
    // and not compared as text.
    if (c.fecha_esperada.empty()) EXPECT_TRUE(r.es_hoy()) << r.dia.fecha_mostrable;
    else EXPECT_EQ(r.dia.fecha_mostrable, c.fecha_esperada);
    EXPECT_EQ(r.dia.valor_mostrable, c.valor_esperado);
    EXPECT_EQ(r.dia.moneda, "USD");
  }
}

// The returned rate is ignored here; what counts is the request the server recorded.
TEST(TipoCambioDia, EnviaElSobreDeTipoCambioDia) {
  ServidorBanguat servidor(siempre({200, prueba::respuesta_dia("15/01/2025", "7.81234")}));
  obtener_tipo_cambio_banguat(servidor.servicio());
  const auto peticiones = servidor.peticiones();
  // Fatal on purpose: with no request recorded, the index on the next line would read past the
  // end.
  ASSERT_EQ(peticiones.size(), 1u);
  EXPECT_TRUE(prueba::sobre_correcto(peticiones[0], "TipoCambioDia"));
}

// Three documents with the same local names show that matching depends on the namespace URI and on
// the position under CambioDolar, whatever prefix or outer envelope is used.
TEST(TipoCambioDia, ElementosPorEspacioDeNombresNoPorPrefijo) {
  // The prefix tc is bound to the bank's namespace, so these elements are the same ones as in an
  // answer that declares it as the default.
  const std::string con_prefijo =
      "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
      "<tc:TipoCambioDiaResponse xmlns:tc=\"http://www.banguat.gob.gt/variables/ws/\"><tc:TipoCambioDiaResult>"
      "<tc:CambioDolar><tc:VarDolar><tc:fecha>15/01/2025</tc:fecha><tc:referencia>7.81234</tc:referencia>"
      "</tc:VarDolar></tc:CambioDolar></tc:TipoCambioDiaResult></tc:TipoCambioDiaResponse></s:Body></s:Envelope>";
  // Same structure and a believable rate, but another namespace: nothing may match, and the result
  // has to be the fallback although 7.81234 is in the text.
  const std::string otro_espacio =
      "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
      "<TipoCambioDiaResponse xmlns=\"http://otro.example/ws/\"><TipoCambioDiaResult><CambioDolar><VarDolar>"
      "<fecha>15/01/2025</fecha><referencia>7.81234</referencia></VarDolar></CambioDolar></TipoCambioDiaResult>"
      "</TipoCambioDiaResponse></soap:Body></soap:Envelope>";
  // El primer VarDolar que calza, en orden de documento; uno suelto (fuera de
  // CambioDolar) no cuenta.
  const std::string varios =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Envelope xmlns=\"http://www.banguat.gob.gt/variables/ws/\">"
      "<VarDolar><fecha>01/01/2020</fecha><referencia>1.0</referencia></VarDolar>"
      "<CambioDolar><VarDolar><fecha>15/01/2025</fecha><referencia>7.81234</referencia></VarDolar>"
      "<VarDolar><fecha>16/01/2025</fecha><referencia>9.0</referencia></VarDolar></CambioDolar></Envelope>";
  {
    ServidorBanguat servidor(siempre({200, con_prefijo}));
    ConHoy r = consultar_dia(servidor.servicio());
    EXPECT_EQ(r.dia.fecha_mostrable, "Miércoles 15 de enero de 2025");
    EXPECT_EQ(r.dia.valor_mostrable, "7.81234");
  }
  {
    ServidorBanguat servidor(siempre({200, otro_espacio}));
    ConHoy r = consultar_dia(servidor.servicio());
    EXPECT_TRUE(r.es_hoy());
    EXPECT_EQ(r.dia.valor_mostrable, "Actualiza");
  }
  {
    // Both wrong picks would be visible, because 1.0 and 9.0 lie inside the accepted band: the
    // loose VarDolar would give 1.00000 and the second nested one 9.00000.
    ServidorBanguat servidor(siempre({200, varios}));
    ConHoy r = consultar_dia(servidor.servicio());
    EXPECT_EQ(r.dia.fecha_mostrable, "Miércoles 15 de enero de 2025");
    EXPECT_EQ(r.dia.valor_mostrable, "7.81234");
  }
}

// Here the referencia element is absent, where the table above has it present but empty. Both must
// end alike, and the valid date in the answer is dropped along with the missing rate.
TEST(TipoCambioDia, SinReferenciaDaActualizaConLaFechaDeHoy) {
  const std::string sin_referencia =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
      "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<soap:Body><TipoCambioDiaResponse xmlns=\"http://www.banguat.gob.gt/variables/ws/\"><TipoCambioDiaResult>"
      "<CambioDolar><VarDolar><fecha>15/01/2025</fecha></VarDolar></CambioDolar></TipoCambioDiaResult>"
      "</TipoCambioDiaResponse></soap:Body></soap:Envelope>";
  ServidorBanguat servidor(siempre({200, sin_referencia}));
  ConHoy r = consultar_dia(servidor.servicio());
  EXPECT_TRUE(r.es_hoy()) << r.dia.fecha_mostrable;
  EXPECT_EQ(r.dia.valor_mostrable, "Actualiza");
}

TEST(TipoCambioDia, RespuestasGuardadasDelServicio) {
  // Archivo -> (fecha mostrable, valor mostrable).
  const std::map<std::string, std::pair<std::string, std::string>> esperado = {
      {"tipocambiodia-respuesta-2020-04-27.xml", {"Lunes 27 de abril de 2020", "7.70435"}},
      {"tipocambiodia-respuesta-2026-11-09.xml", {"Lunes 09 de noviembre de 2026", "7.63807"}},
      {"tipocambiodia-respuesta-2026-08-17-fixture.xml", {"Lunes 17 de agosto de 2026", "7.61992"}},
  };
  // The names requested are the keys of the map, so the lookups with at() inside the callback find
  // their entry.
  std::vector<std::string> archivos;
  for (const auto& [archivo, _] : esperado) archivos.push_back(archivo);
  const int leidas =
      prueba::con_respuestas_compartidas(archivos, [&](const std::string& archivo, const std::string& cuerpo) {
        ServidorBanguat servidor(siempre({200, cuerpo}));
        ConHoy r = consultar_dia(servidor.servicio());
        EXPECT_EQ(r.dia.fecha_mostrable, esperado.at(archivo).first);
        EXPECT_EQ(r.dia.valor_mostrable, esperado.at(archivo).second);
      });
  // A count of zero means no expectation ran, so the test is reported as skipped and does not pass
  // without having checked anything.
  if (leidas == 0) GTEST_SKIP() << "no está la carpeta compartida de respuestas del servicio";
}

// None of these failures may escape as an exception: the day lookup has to return a complete,
// displayable result whatever the server sends.
TEST(TipoCambioDia, TodoFalloDaLaTernaDeRespaldo) {
  const std::string buena = prueba::respuesta_dia("15/01/2025", "7.81234");
  // Una respuesta válida seguida de 9 MB de espacios: bien formada, pero más de lo
  // que se acepta de un servicio.
  const std::string enorme = buena + std::string(9 * 1024 * 1024, ' ');
  struct Caso {
    const char* nombre;
    RespuestaPrueba respuesta;
  };
  // The 500, 404 and oversized cases carry a body that would parse to 7.81234. Seeing "Actualiza"
  // therefore proves that the status or the size was what rejected them.
  const Caso casos[] = {
      {"estado HTTP 500 con cuerpo válido", {500, buena}},
      {"estado HTTP 404", {404, buena}},
      {"XML mal formado", {200, "<soap:Envelope><soap:Body>"}},
      {"cuerpo vacío", {200, ""}},
      {"falla SOAP", {500, prueba::falla_soap()}},
      {"respuesta demasiado grande", {200, enorme}},
  };
  for (const auto& c : casos) {
    ServidorBanguat servidor(siempre(c.respuesta));
    ConHoy r = consultar_dia(servidor.servicio());
    EXPECT_TRUE(r.es_hoy()) << c.nombre << ": " << r.dia.fecha_mostrable;
    EXPECT_EQ(r.dia.valor_mostrable, "Actualiza") << c.nombre;
    EXPECT_EQ(r.dia.moneda, "USD") << c.nombre;
  }
}

// Covers failures below HTTP: a port that refuses, one that accepts no dialogue, and port 0. The
// 300 ms limit keeps the silent one from holding up the run.
TEST(TipoCambioDia, SinConexionOSinRespuestaDaLaTernaDeRespaldo) {
  prueba::PuertoSinServicio cerrado(prueba::PuertoSinServicio::cerrado);
  prueba::PuertoSinServicio mudo(prueba::PuertoSinServicio::mudo);
  // The elements of the braced list must share one type, hence the explicit std::string around the
  // literal.
  for (const std::string& url : {cerrado.url(), mudo.url(), std::string("http://127.0.0.1:0/x")}) {
    ConHoy r = consultar_dia(prueba::servicio_en(url, 300ms));
    EXPECT_TRUE(r.es_hoy()) << url;
    EXPECT_EQ(r.dia.valor_mostrable, "Actualiza") << url;
  }
}

// A 307 obliges the client to repeat the same method and body at the new address. Comparing the
// second request with the first catches a client that turns the POST into a GET or loses the
// SOAPAction header.
TEST(TipoCambioDia, SigueUnaRedireccionQueConservaElPost) {
  ServidorBanguat servidor([](const PeticionRecibida& p) {
    // Any path but the new one is redirected, so a client that follows correctly makes exactly two
    // requests.
    if (p.ruta != "/nueva/TipoCambio.asmx") return RespuestaPrueba{307, "", {}, 1, "/nueva/TipoCambio.asmx"};
    return RespuestaPrueba{200, prueba::respuesta_dia("15/01/2025", "7.81234")};
  });
  ConHoy r = consultar_dia(servidor.servicio());
  EXPECT_EQ(r.dia.valor_mostrable, "7.81234");
  const auto peticiones = servidor.peticiones();
  ASSERT_EQ(peticiones.size(), 2u);
  EXPECT_EQ(peticiones[1].metodo, "POST");
  EXPECT_EQ(peticiones[1].cuerpo, peticiones[0].cuerpo);
  EXPECT_EQ(peticiones[1].soap_action, peticiones[0].soap_action);
}

TEST(TipoCambioDia, VerificaElCertificadoDelServidor) {
  const std::string buena = prueba::respuesta_dia("15/01/2025", "7.81234");
  ServidorBanguat autofirmado(siempre({200, buena}), ServidorBanguat::https);
  // Guards the meaning of the test: over plain HTTP there would be no certificate to reject.
  ASSERT_EQ(autofirmado.url().rfind("https://", 0), 0u);
  ConHoy r = consultar_dia(autofirmado.servicio());
  EXPECT_EQ(r.dia.valor_mostrable, "Actualiza");
  // La conexión TLS no llega a pedir nada: el certificado se rechaza antes.
  EXPECT_TRUE(autofirmado.peticiones().empty());
}

// The limit covers the total time, not the gap between pieces. Three pieces take about 3 x 150 =
// 450 ms, well under 1500. Twelve need at least 11 x 150 = 1650 ms, so a limit that restarted with
// each piece would wrongly let them finish.
TEST(TipoCambioDia, ElPlazoCubreLaPeticionEntera) {
  // Trozos con pausas de 150 ms, ninguna de las cuales llega al plazo de 1.5 s:
  // tres trozos terminan dentro del plazo; doce no, y la petición se corta aunque
  // los datos sigan llegando.
  const std::string cuerpo = prueba::respuesta_dia("15/01/2025", "7.81234");
  ServidorBanguat dentro(siempre({200, cuerpo, 150ms, 3}));
  EXPECT_EQ(consultar_dia(dentro.servicio(1500ms)).dia.valor_mostrable, "7.81234");
  ServidorBanguat fuera(siempre({200, cuerpo, 150ms, 12}));
  EXPECT_EQ(consultar_dia(fuera.servicio(1500ms)).dia.valor_mostrable, "Actualiza");
}

TEST(TipoCambioPlazos, CadaOperacionUsaSuPropioPlazo) {
  // Cada respuesta llega tras un segundo de silencio: falla la operación cuyo plazo
  // es el corto, y solo ella.
  ServidorBanguat servidor([](const PeticionRecibida& p) {
    // One server handles both operations and tells them apart by the SOAPAction header.
    const bool dia = p.soap_action.find("TipoCambioDia") != std::string::npos;
    return RespuestaPrueba{200,
                           dia ? prueba::respuesta_dia("15/01/2025", "7.81234")
                               : prueba::respuesta_rango(prueba::fecha_consultada(p), "7.7"),
                           1000ms, 1};
  });
  // The limits are changed on a local ServicioBanguat. The one-second silence falls between 150 ms
  // and 10 s, so swapping the two fields inside the code would reverse both results.
  ServicioBanguat dia_corto = servidor.servicio();
  dia_corto.espera_dia = 150ms;
  dia_corto.espera_rango = 10s;
  EXPECT_EQ(obtener_tipo_cambio_banguat(dia_corto).valor_mostrable, "Actualiza");
  EXPECT_EQ(_obtener_tipo_cambio_banguat_fecha("2025-01-15", dia_corto), 7.7);

  ServicioBanguat rango_corto = servidor.servicio();
  rango_corto.espera_dia = 10s;
  rango_corto.espera_rango = 150ms;
  EXPECT_EQ(obtener_tipo_cambio_banguat(rango_corto).valor_mostrable, "7.81234");
  // The date lookup has no fallback value to return: when its limit is too short for the days it
  // asks about, the failure reaches the caller as an exception.
  EXPECT_THROW(_obtener_tipo_cambio_banguat_fecha("2025-01-15", rango_corto), std::runtime_error);
}

// ---- Fecha de emisión a DD/MM/AAAA -----------------------------------------

TEST(FechaDocADdmmaaaa, PartesTalComoVienen) {
  struct Caso {
    const char* fecha;
    const char* esperado;
  };
  // The expected results take the text before the T, trim it, split it at the hyphens and reverse
  // the three parts. There is no padding, digit check or calendar check at this stage: 2025-13-45
  // gives 45/13/2025, and "--" has three empty parts, which gives "//".
  const Caso casos[] = {
      {"2025-01-15T10:30:00-06:00", "15/01/2025"},
      {"2025-01-15", "15/01/2025"},
      {"2025-1-5", "5/1/2025"},
      {"  2025-01-15T00:00:00  ", "15/01/2025"},
      {"2025-13-45T10:00", "45/13/2025"},
      {"ab-cd-ef", "ef/cd/ab"},
      {"--", "//"},
  };
  for (const auto& c : casos) EXPECT_EQ(_fecha_doc_a_ddmmaaaa(c.fecha), c.esperado) << c.fecha;
}

// Blank input has its own message; other bad shapes quote the text exactly as received, which is
// why the padded case shows two spaces after the colon.
TEST(FechaDocADdmmaaaa, Fallos) {
  struct Caso {
    const char* fecha;
    const char* mensaje;
  };
  // What fails is the number of parts. 2025-01 has two, and 2025-01-15-06:00 has four because,
  // without a T, the hyphen of the offset also splits. A leading T leaves nothing before it.
  const Caso casos[] = {
      {"", "Fecha de emisión vacía."},
      {" \t\n", "Fecha de emisión vacía."},
      {"15/01/2025", "Fecha de emisión inválida: 15/01/2025"},
      {" 15/01/2025 ", "Fecha de emisión inválida:  15/01/2025 "},
      {"2025-01", "Fecha de emisión inválida: 2025-01"},
      {"2025-01-15-06:00", "Fecha de emisión inválida: 2025-01-15-06:00"},
      {"T2025-01-15", "Fecha de emisión inválida: T2025-01-15"},
  };
  for (const auto& c : casos) EXPECT_EQ(mensaje_de([&] { _fecha_doc_a_ddmmaaaa(c.fecha); }), c.mensaje) << c.fecha;
}

// ---- Tasa de una fecha de emisión --------------------------------------------

// Fechas que pidió el servidor, en orden; cada sobre revisado.
std::vector<std::string> fechas_pedidas(const ServidorBanguat& servidor) {
  std::vector<std::string> fechas;
  for (const auto& p : servidor.peticiones()) {
    // A non-fatal check, so a bad envelope is reported and the list of dates is still completed
    // for the comparison in the caller.
    EXPECT_TRUE(prueba::sobre_correcto(p, "TipoCambioRango"));
    fechas.push_back(prueba::fecha_consultada(p));
  }
  return fechas;
}

// A null rate stands for a day without data. The search asks for the date itself and seven
// calendar days before it, weekends included, crossing from March into a 28-day February. The
// message repeats the date as given, time and offset included.
TEST(TipoCambioFecha, OchoDiasHaciaAtrasYElMensajeDeFallo) {
  ServidorBanguat servidor(prueba::responder_tasas([](const std::string&) { return std::nullopt; }));
  const std::string fecha = "2025-03-02T10:00:00-06:00";
  EXPECT_EQ(mensaje_de([&] { _obtener_tipo_cambio_banguat_fecha(fecha, servidor.servicio()); }),
            "No se pudo obtener tipo de cambio BANGUAT para la fecha 2025-03-02T10:00:00-06:00 ni para los 7 días "
            "hábiles anteriores.");
  EXPECT_EQ(fechas_pedidas(servidor),
            (std::vector<std::string>{"02/03/2025", "01/03/2025", "28/02/2025", "27/02/2025", "26/02/2025",
                                      "25/02/2025", "24/02/2025", "23/02/2025"}));
}

// The 9.99999 on 29 December is a trap: it would show up if the search went past the first day
// with a rate or walked in the wrong order.
TEST(TipoCambioFecha, PrimerDiaConTasaGanaYEneroRetrocedeADiciembre) {
  // The return type is spelled out because the branches return literals and nullopt, from which no
  // common type can be deduced.
  ServidorBanguat servidor(prueba::responder_tasas([](const std::string& f) -> std::optional<std::string> {
    if (f == "30/12/2024") return "7.70123";
    if (f == "29/12/2024") return "9.99999";
    return std::nullopt;
  }));
  EXPECT_EQ(_obtener_tipo_cambio_banguat_fecha("2025-01-01T08:00:00-06:00", servidor.servicio()), 7.70123);
  EXPECT_EQ(fechas_pedidas(servidor), (std::vector<std::string>{"01/01/2025", "31/12/2024", "30/12/2024"}));
}

// The input has single digits, yet the request carries 05/01/2025: the date sent to the service is
// padded, unlike the plain rearrangement tested above.
TEST(TipoCambioFecha, ElDiaPropioConTasaHaceUnaSolaPeticion) {
  ServidorBanguat servidor(prueba::responder_tasas([](const std::string&) { return "7.8"; }));
  EXPECT_EQ(_obtener_tipo_cambio_banguat_fecha("2025-1-5", servidor.servicio()), 7.8);
  EXPECT_EQ(fechas_pedidas(servidor), std::vector<std::string>{"05/01/2025"});
}

TEST(TipoCambioFecha, RespuestasSinTasaPasanAlDiaAnterior) {
  // The compra of 7.8 is filled in deliberately: it must not stand in for an empty venta.
  const std::string var_venta_vacia =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
      "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<soap:Body><TipoCambioRangoResponse xmlns=\"http://www.banguat.gob.gt/variables/ws/\"><TipoCambioRangoResult>"
      "<Vars><Var><moneda>2</moneda><fecha>15/01/2025</fecha><venta></venta><compra>7.8</compra></Var></Vars>"
      "</TipoCambioRangoResult></TipoCambioRangoResponse></soap:Body></soap:Envelope>";
  // Solo cuenta la primera venta: otra más adelante no la reemplaza.
  std::string primera_vacia = var_venta_vacia;
  // The 7 is the length of "</Vars>", which is put back after the added Var, so the document stays
  // well formed.
  primera_vacia.replace(primera_vacia.find("</Vars>"), 7,
                        "<Var><moneda>2</moneda><fecha>15/01/2025</fecha><venta>7.9</venta></Var></Vars>");
  struct Caso {
    const char* nombre;
    RespuestaPrueba respuesta;
  };
  // Several rows contain 7.8 or 7.9 somewhere in the body. The expected 7.75 comes only from the
  // previous day, so it cannot be confused with a rate taken from the rejected answer.
  const Caso casos[] = {
      {"venta vacía", {200, var_venta_vacia}},
      {"primera venta vacía y otra con tasa", {200, primera_vacia}},
      {"venta en blanco", {200, prueba::respuesta_rango("15/01/2025", "   ")}},
      {"venta con letras", {200, prueba::respuesta_rango("15/01/2025", "N/D")}},
      {"venta cero", {200, prueba::respuesta_rango("15/01/2025", "0")}},
      {"venta negativa", {200, prueba::respuesta_rango("15/01/2025", "-7.8")}},
      {"venta -0", {200, prueba::respuesta_rango("15/01/2025", "-0.0")}},
      {"sin Var", {200, prueba::respuesta_rango_sin_datos()}},
      {"falla SOAP con 500", {500, prueba::falla_soap()}},
      {"falla SOAP con 200", {200, prueba::falla_soap()}},
      {"estado 500 con tasa", {500, prueba::respuesta_rango("15/01/2025", "7.8")}},
      {"XML mal formado", {200, "<Vars><Var><venta>7.8</venta>"}},
  };
  for (const auto& c : casos) {
    // El primer día contesta mal; el segundo tiene tasa.
    ServidorBanguat servidor([&](const PeticionRecibida& p) {
      return prueba::fecha_consultada(p) == "15/01/2025"
                 ? c.respuesta
                 : RespuestaPrueba{200, prueba::respuesta_rango("14/01/2025", "7.75")};
    });
    EXPECT_EQ(_obtener_tipo_cambio_banguat_fecha("2025-01-15T10:30:00-06:00", servidor.servicio()), 7.75) << c.nombre;
    // Two requests mean one per day: a bad answer leads to the day before and is not retried.
    EXPECT_EQ(servidor.peticiones().size(), 2u) << c.nombre;
  }
}

TEST(TipoCambioFecha, LecturaDeLaVenta) {
  struct Caso {
    const char* venta;
    double tasa;
  };
  // A tasa of 0.0 marks the rows where no rate may be accepted. With the commas removed, 7,8
  // becomes 78 and 1,234.5 becomes 1234.5, both above the band.
  const Caso casos[] = {{"7.61933", 7.61933}, {" 7.8 ", 7.8}, {"7.6350", 7.635}, {"7,8", 0.0}, {"1,234.5", 0.0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.venta);
    ServidorBanguat servidor(siempre({200, prueba::respuesta_rango("15/01/2025", c.venta)}));
    ServicioBanguat servicio = servidor.servicio();
    std::vector<std::string> avisos;
    // Captures the list by reference, so it gathers the notices from the whole search and shows
    // whether they were repeated across days.
    servicio.avisar = [&](const std::string& aviso) { avisos.push_back(aviso); };
    if (c.tasa != 0.0) {
      EXPECT_EQ(_obtener_tipo_cambio_banguat_fecha("2025-01-15", servicio), c.tasa);
      EXPECT_TRUE(avisos.empty());
    } else {
      // Las comas se quitan (7,8 se lee 78) y 78 no es creíble: ese día no tiene tasa
      // y se avisa una sola vez, aunque el servicio repita la respuesta los ocho días.
      EXPECT_EQ(mensaje_de([&] { _obtener_tipo_cambio_banguat_fecha("2025-01-15", servicio); }),
                "No se pudo obtener tipo de cambio BANGUAT para la fecha 2025-01-15 ni para los 7 días hábiles "
                "anteriores.");
      ASSERT_EQ(avisos.size(), 1u);
      // Compares only the start of the notice, which leaves the wording of the amount and whatever
      // follows it free to change.
      EXPECT_EQ(avisos[0].rfind("El Banco de Guatemala dio para el 15/01/2025 un tipo de cambio de ", 0), 0u)
          << avisos[0];
    }
  }
}

TEST(TipoCambioFecha, RespuestasGuardadasDelServicio) {
  // Archivo -> (fecha de emisión pedida, la venta del Var de ese día).
  const std::map<std::string, std::pair<std::string, double>> esperado = {
      {"tipocambiorango-respuesta-2026-06-fixture.xml", {"2026-06-05T09:00:00-06:00", 7.61933}},
      {"tipocambiorango-respuesta-2026-08-fixture.xml", {"2026-08-01T09:00:00-06:00", 7.635}}};
  std::vector<std::string> archivos;
  for (const auto& [archivo, _] : esperado) archivos.push_back(archivo);
  const int leidas =
      prueba::con_respuestas_compartidas(archivos, [&](const std::string& archivo, const std::string& cuerpo) {
        // The same file answers whatever day is asked for, so the expected rate has to be found
        // inside it for the requested date.
        ServidorBanguat servidor(siempre({200, cuerpo}));
        const auto& [fecha, tasa] = esperado.at(archivo);
        EXPECT_EQ(_obtener_tipo_cambio_banguat_fecha(fecha, servidor.servicio()), tasa);
      });
  if (leidas == 0) GTEST_SKIP() << "no está la carpeta compartida de respuestas del servicio";
}

// Connection failures count as days without a rate, so the caller gets the same message as when
// the service has no data. With 200 ms per attempt, eight silent days take about 1.6 s.
TEST(TipoCambioFecha, SinConexionOSinRespuestaAgotaLosOchoDias) {
  prueba::PuertoSinServicio cerrado(prueba::PuertoSinServicio::cerrado);
  prueba::PuertoSinServicio mudo(prueba::PuertoSinServicio::mudo);
  for (const std::string& url : {cerrado.url(), mudo.url()}) {
    EXPECT_EQ(mensaje_de([&] { _obtener_tipo_cambio_banguat_fecha("2025-03-02", prueba::servicio_en(url, 200ms)); }),
              "No se pudo obtener tipo de cambio BANGUAT para la fecha 2025-03-02 ni para los 7 días hábiles "
              "anteriores.")
        << url;
  }
}

// The server would give 7.8 for any day, so a date that slipped through would produce a rate. The
// empty request list at the end proves the rejection comes before any network use.
TEST(TipoCambioFecha, FechasQueNoSonDelCalendarioFallanSinConsultar) {
  ServidorBanguat servidor(prueba::responder_tasas([](const std::string&) { return "7.8"; }));
  // These all have three hyphen-separated parts, so the rearrangement alone would accept them; it
  // is the later calendar check that refuses month 13, 31 February, a two-digit year, a letter or
  // year zero.
  for (const char* fecha : {"2025-13-01", "2025-02-31", "25-01-15", "2025-0a-15", "0000-01-01"}) {
    const std::string m = mensaje_de([&] { _obtener_tipo_cambio_banguat_fecha(fecha, servidor.servicio()); });
    // Only the beginning is fixed here, since the message may add detail after the date; the
    // wrong-shape case below is compared whole.
    EXPECT_EQ(m.rfind("Fecha de emisión inválida: " + std::string(fecha), 0), 0u) << m;
  }
  EXPECT_EQ(mensaje_de([&] { _obtener_tipo_cambio_banguat_fecha("", servidor.servicio()); }),
            "Fecha de emisión vacía.");
  EXPECT_EQ(mensaje_de([&] { _obtener_tipo_cambio_banguat_fecha("15/01/2025", servidor.servicio()); }),
            "Fecha de emisión inválida: 15/01/2025");
  EXPECT_TRUE(servidor.peticiones().empty());
}

// Pins the values used when a caller sets nothing, with a longer limit for the date lookup than
// for the day's rate. Converting the constants to std::string makes the comparison one of text.
TEST(ServicioPorOmision, PlazosDelServicio) {
  const ServicioBanguat por_omision;
  EXPECT_EQ(por_omision.url, std::string(URL_BANGUAT));
  EXPECT_EQ(por_omision.espacio, std::string(ESPACIO_BANGUAT));
  EXPECT_EQ(por_omision.espera_dia, 10s);
  EXPECT_EQ(por_omision.espera_rango, 15s);
}

}  // namespace
}  // namespace kestrova::tipo_cambio
