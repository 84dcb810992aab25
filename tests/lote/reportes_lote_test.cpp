// kestrova-lote resumen y libro de punta a punta: el ejecutable real sobre la
// carpeta de ejemplos, con los libros leídos de vuelta por nuestro lector.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "../clientes/carpeta_prueba.h"
#include "../comun/proceso_prueba.h"
#include "clientes/registro_clientes.h"
#include "correr_lote.h"
#include "lectura_excel/lector_excel.h"
#include "servidor_banguat.h"

namespace kestrova::lote {
namespace {

namespace fs = std::filesystem;
using tipo_cambio::prueba::PeticionRecibida;
using tipo_cambio::prueba::RespuestaPrueba;
using tipo_cambio::prueba::ServidorBanguat;

// Both folders are read in place inside the source tree. Tests that need altered or extra
// documents copy them under raiz_ first, so the examples stay the same for the tests that count
// them.
const std::string COMPRAS = std::string(KESTROVA_DIR_FUENTES) + "/ejemplos/compras";
const std::string VENTAS = std::string(KESTROVA_DIR_FUENTES) + "/ejemplos/ventas";

// Fixture for the tests that run the executable and then open the workbook it wrote. Expected rows
// mostly come from `leidos`, which asks the program's own `leer` order, so adding an example
// document doesn't mean rewriting counts here.
class ReportesLote : public clientes::prueba::CarpetaPrueba {
 protected:
  // The result carries the exit code, standard output and standard error. Check `codigo` before
  // opening a workbook, since a failed run leaves none to read.
  prueba::CorridaLote correr(const std::vector<std::string>& argumentos) {
    return prueba::correr_lote(argumentos, raiz_);
  }
  // Los documentos que lee `leer` para la misma carpeta y cliente; sin
  // `con_anuladas`, solo los vigentes (los que exportan resumen y libro por defecto).
  nlohmann::json leidos(bool con_anuladas = false) {
    // The check is EXPECT and not ASSERT because the method returns a value, and ASSERT only works
    // in functions returning void. If `leer` fails and prints no JSON, the parse below throws and
    // the test still fails.
    auto r = correr({"leer", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--id", "1234567K"});
    EXPECT_EQ(r.codigo, 0) << r.error;
    nlohmann::json todos = nlohmann::json::parse(r.salida)["datos"], elegidos = nlohmann::json::array();
    // The filter keeps the order in which `leer` lists the documents; the classic summary test
    // relies on it to compare row by row.
    for (const auto& d : todos)
      if (con_anuladas || d["Estado"] != "anulada") elegidos.push_back(d);
    return elegidos;
  }
  // Only builds the path, creating nothing. The same name serves for --salida and for reading the
  // book back or checking that it doesn't exist.
  std::string salida(const char* nombre) const { return (raiz_ / nombre).string(); }
};

// Columna de una hoja por su encabezado de la fila 1.
std::size_t columna(const lectura_excel::HojaLeida& h, const std::string& encabezado) {
  // Returns a zero-based index, and the first match if a heading is repeated. The sheet must have
  // at least its heading row, because filas[0] is read without a check.
  for (std::size_t c = 0; c < h.filas[0].size(); ++c)
    if (h.filas[0][c] == encabezado) return c;
  // A missing heading marks the test as failed but doesn't stop it: the caller goes on with column
  // 0, so later mismatches in the same test may be only a consequence of this one.
  ADD_FAILURE() << "sin columna " << encabezado;
  return 0;
}

// Compares the classic summary with `leer` document by document, then checks the fixed distances
// between the table, its totals row and the summary block below.
TEST_F(ReportesLote, ResumenClasicoConTodosLosDocumentos) {
  // Sin --incluir-anuladas la factura anulada de ejemplos/ queda fuera; con ella, dentro.
  for (bool con_anuladas : {false, true}) {
    SCOPED_TRACE(con_anuladas);
    nlohmann::json datos = leidos(con_anuladas);
    // The operation in lower case and the NIT as 1234567-k are deliberate: `leidos` uses COMPRAS
    // and 1234567K, so matching rows also show that both spellings select the same documents.
    std::vector<std::string> argumentos = {"resumen",   "--carpeta", COMPRAS,   "--operacion", "compras",       "--id",
                                           "1234567-k", "--modo",    "clasico", "--salida",    salida("r.xlsx")};
    if (con_anuladas) argumentos.push_back("--incluir-anuladas");
    auto r = correr(argumentos);
    ASSERT_EQ(r.codigo, 0) << r.error;
    EXPECT_EQ(r.salida, "");
    lectura_excel::HojaLeida h = lectura_excel::leer_primera_hoja(salida("r.xlsx"));
    EXPECT_EQ(h.nombre, "Result. por Facturas");
    const std::size_t n = datos.size();
    ASSERT_GT(n, 2u);
    // Ties the examples folder to exactly one cancelled document: without the option n is one less
    // than the full list, with it they are equal. Adding another cancelled example breaks this
    // line.
    ASSERT_EQ(n + (con_anuladas ? 0 : 1), leidos(true).size());
    std::size_t num = columna(h, "Número de Certificación");
    // Row 0 holds the headings, so document i is in row i + 1.
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(h.filas[i + 1][num], datos[i]["Número de Certificación"]) << i;
    // Formulas count rows from 1 while filas counts from 0. With 5 documents they fill sheet rows
    // 2 to 6, the formula is =SUM(V2:V6), and it sits in filas[6], which is sheet row 7.
    const std::string ultima = std::to_string(n + 1);
    EXPECT_EQ(lectura_excel::formula_en(h, n + 1, columna(h, "Total")), "=SUM(V2:V" + ultima + ")");
    // Offsets from the totals row at n + 1: the title comes 3 rows below it and the document count
    // 33 below. With 5 documents those are filas[9] and filas[39].
    EXPECT_EQ(h.filas[n + 4][2], "RESUMEN");
    EXPECT_EQ(h.filas[n + 34][3], std::to_string(n));
  }
}

TEST_F(ReportesLote, ResumenConDetalleOrdenadoPorTotal) {
  auto r = correr({"resumen", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--id", "1234567K", "--modo", "clasico",
                   "--ordenar", "total", "--salida", salida("o.xlsx")});
  ASSERT_EQ(r.codigo, 0) << r.error;
  lectura_excel::HojaLeida h = lectura_excel::leer_primera_hoja(salida("o.xlsx"));
  std::size_t total = columna(h, "Total");
  std::vector<double> totales;
  // Stops at the first row whose Total is a formula, which is the totals row; otherwise figures
  // from the summary block would be mixed with the documents. Empty cells are skipped because stod
  // throws on them, and fabs undoes the negative sign of the notes, so 100, -200, 300 counts as
  // sorted.
  for (std::size_t f = 1; f < h.filas.size() && !lectura_excel::formula_en(h, f, total).size(); ++f)
    if (!h.filas[f][total].empty()) totales.push_back(std::fabs(std::stod(h.filas[f][total])));
  // A list of zero or one element is always sorted, so the order check would prove nothing without
  // this.
  ASSERT_GT(totales.size(), 2u);
  // La ventana ordena por el importe guardado; las notas se escriben luego en negativo.
  EXPECT_TRUE(std::is_sorted(totales.begin(), totales.end()));

  // The same command in the other mode: here the sheet name is enough to tell that the itemised
  // book was produced and not the one by invoice.
  r = correr({"resumen", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--id", "1234567K", "--modo", "con_detalle",
              "--salida", salida("d.xlsx")});
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(lectura_excel::leer_primera_hoja(salida("d.xlsx")).nombre, "Result. por Items");
}

// Separates the two failure codes: 2 when the arguments themselves are not acceptable, 1 when they
// are well formed but the work cannot be done.
TEST_F(ReportesLote, UsoIncorrectoYFallos) {
  std::vector<std::string> base = {"resumen", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--id", "1234567K"};
  // Each call starts from a fresh copy of `base`, so the options of one case don't leak into the
  // next.
  auto con = [&](std::vector<std::string> mas) {
    std::vector<std::string> a = base;
    a.insert(a.end(), mas.begin(), mas.end());
    return correr(a);
  };
  EXPECT_EQ(con({"--modo", "otro", "--salida", salida("x.xlsx")}).codigo, 2);
  EXPECT_EQ(con({"--modo", "clasico", "--ordenar", "marcar", "--salida", salida("x.xlsx")}).codigo, 2);
  EXPECT_EQ(con({"--modo", "clasico"}).codigo, 2);
  // The parent folder doesn't exist and the program is not expected to create it: the arguments
  // are valid, so this is an export failure with code 1.
  auto r = con({"--modo", "clasico", "--salida", salida("no-existe/x.xlsx")});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.error.find("No se pudo exportar:\n"), std::string::npos) << r.error;
  r = correr({"resumen", "--carpeta", salida("sin-carpeta"), "--operacion", "COMPRAS", "--id", "1", "--modo", "clasico",
              "--salida", salida("x.xlsx")});
  EXPECT_EQ(r.codigo, 1);
  // The cases above with a wrong mode or a wrong order also asked for x.xlsx, so this one check
  // covers them as well as the missing input folder.
  EXPECT_FALSE(fs::exists(salida("x.xlsx")));
}

TEST_F(ReportesLote, ConvertirUsdConLaTasaDelServicio) {
  // Answers with the date found in the request itself, so the rate is valid for whatever day the
  // program asks about.
  ServidorBanguat servidor([](const PeticionRecibida& p) {
    return RespuestaPrueba{200, tipo_cambio::prueba::respuesta_rango(tipo_cambio::prueba::fecha_consultada(p), "7.5")};
  });
  // The server has to be running first, because its address is only known then; the configuration
  // must be in place before the program starts.
  poner_config("{\n  \"tipo_cambio_url\": \"" + servidor.url() + "\"\n}");
  auto r = correr({"resumen", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--id", "1234567K", "--modo", "clasico",
                   "--convertir-usd", "--salida", salida("usd.xlsx")});
  ASSERT_EQ(r.codigo, 0) << r.error;
  lectura_excel::HojaLeida h = lectura_excel::leer_primera_hoja(salida("usd.xlsx"));
  std::size_t moneda = columna(h, "Moneda"), total = columna(h, "Total");
  bool visto = false;
  for (std::size_t f = 1; f < h.filas.size(); ++f)
    if (h.filas[f][total] == "10350") visto = true;  // 1380.00 USD a 7.5
  EXPECT_TRUE(visto);
  // Goes through every row, not just the converted one: after conversion no row may still show USD
  // as its currency.
  for (std::size_t f = 1; f < h.filas.size(); ++f) EXPECT_NE(h.filas[f][moneda], "USD") << f;
}

TEST_F(ReportesLote, SinTasaElCodigoEsTresYNoSeEscribeNada) {
  // The service does answer, with status 200, but its range holds no rate. That must end like a
  // failed query, with code 3, and not as a conversion with an invented rate.
  ServidorBanguat servidor([](const PeticionRecibida&) {
    return RespuestaPrueba{200, tipo_cambio::prueba::respuesta_rango_sin_datos()};
  });
  poner_config("{\n  \"tipo_cambio_url\": \"" + servidor.url() + "\"\n}");
  auto r = correr({"resumen", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--id", "1234567K", "--modo", "clasico",
                   "--convertir-usd", "--salida", salida("usd.xlsx")});
  EXPECT_EQ(r.codigo, 3) << r.error;
  EXPECT_NE(r.error.find("No se pudo obtener tipo de cambio"), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(salida("usd.xlsx")));
}

// Un total en dólares que convertido no es finito (1e308 por 7.5) no llega a ningún
// libro como "inf": la exportación falla nombrando el documento, con código 1.
TEST_F(ReportesLote, UnImporteConvertidoImposibleEsUnErrorYNoSeEscribeNada) {
  ServidorBanguat servidor(tipo_cambio::prueba::responder_tasas([](const std::string&) { return "7.5"; }));
  poner_config("{\n  \"tipo_cambio_url\": \"" + servidor.url() + "\"\n}");
  const fs::path carpeta = raiz_ / "usd";
  fs::create_directories(carpeta);
  std::string xml = clientes::prueba::leer_archivo(COMPRAS + "/fact-usd-software.xml");
  const std::string total = "<dte:GranTotal>1380.00</dte:GranTotal>";
  // Without this, a change in the example's total would make replace throw on npos, with a message
  // that explains nothing.
  ASSERT_NE(xml.find(total), std::string::npos);
  // 1e308 still fits in a double, whose maximum is about 1.8e308, so the document itself is read
  // normally. Multiplied by 7.5 it overflows to infinity, which puts the failure in the conversion
  // and not in the reading.
  xml.replace(xml.find(total), total.size(), "<dte:GranTotal>1e308</dte:GranTotal>");
  clientes::prueba::escribir_archivo(carpeta / "fact-usd-software.xml", xml);
  for (const char* modo : {"clasico", "con_detalle"}) {
    auto r = correr({"resumen", "--carpeta", carpeta.string(), "--operacion", "COMPRAS", "--id", "1234567K", "--modo",
                     modo, "--convertir-usd", "--salida", salida("usd.xlsx")});
    EXPECT_EQ(r.codigo, 1) << r.error;
    // Compares the whole of standard error: the message must come alone, with document, date,
    // amount and rate, and be the same in both modes.
    EXPECT_EQ(r.error,
              "No se puede convertir a quetzales FACT 27418F74-923062775, emitido 2025-01-21T10:45:00-06:00: su «Total» "
              "de 1e+308 dólares por la tasa 7.5 no da un importe finito.\n");
    EXPECT_FALSE(fs::exists(salida("usd.xlsx")));
  }
}

// --salida no reemplaza lo que no es un archivo normal, ni los documentos que se
// leen, ni la configuración: lo dice en una frase, con código 1, y no toca nada.
// Un enlace simbólico a un libro anterior se escribe a través de él.
TEST_F(ReportesLote, LaSalidaNoReemplazaEntradasNiLoQueNoEsUnArchivo) {
  // Works on a copy because these cases name an input document as the output: if the refusal ever
  // failed, the damage would stay in the test folder.
  const fs::path docs = raiz_ / "docs";
  fs::copy(COMPRAS, docs);
  fs::create_directories(carpeta_app());
  clientes::prueba::escribir_archivo(archivo_config(), "{}");
  fs::create_directories(raiz_ / "vacia");
  // Nobody reads this pipe, so an ordinary open for writing would wait for a reader. The refusal
  // has to come from looking at the kind of file before opening it.
  ASSERT_EQ(::mkfifo((raiz_ / "fifo").c_str(), 0644), 0);
  const fs::path factura = docs / "fact-usd-software.xml";
  const std::string bytes_factura = clientes::prueba::leer_archivo(factura);
  // The link has another folder, name and extension than the invoice, so comparing path texts
  // would miss it. The expected message names the invoice it leads to, not the link.
  fs::create_symlink(factura, raiz_ / "a-factura.pdf");
  struct Caso {
    fs::path salida;
    std::string motivo;
  };
  const std::string es_factura = "es uno de los documentos que se están leyendo ('" + factura.string() + "')";
  std::vector<Caso> casos = {
      {factura, es_factura},
      {raiz_ / "a-factura.pdf", es_factura},
      {archivo_config(), "es el archivo de configuración de Kestrova, con la lista de clientes"},
      {raiz_ / "vacia/", "es una carpeta"},
      {raiz_ / "fifo", "es una tubería con nombre, no un archivo normal"},
  };
  // Creating a device node normally needs privileges. When the call is refused the case is simply
  // left out and the others still run.
  if (::mknod((raiz_ / "nulo").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    casos.push_back({raiz_ / "nulo", "es un dispositivo, no un archivo normal"});
  for (const Caso& c : casos) {
    for (const char* orden : {"resumen", "libro"}) {
      std::vector<std::string> a = {orden, "--carpeta", docs.string(), "--operacion", "COMPRAS", "--salida",
                                    c.salida.string()};
      // The two orders share the folder, operation and output, but each has its own required
      // options. They must be complete, or the run would end with code 2 before reaching the check
      // on the output.
      if (std::string(orden) == "resumen") {
        a.insert(a.end(), {"--id", "1234567K", "--modo", "clasico"});
      } else {
        a.insert(a.end(), {"--nit", "1234567K", "--mes", "Enero", "--anio", "2025", "--folio", "1", "--formato", "pdf"});
        // `libro` finds the client by its NIT in the saved list, so the client must be registered
        // before the run.
        ASSERT_TRUE(clientes::save_clientes_form({{"Cliente", "C", "1234567K", "", "General"}}, {}));
      }
      // Read after saving the client, since that rewrites the configuration; a copy taken earlier
      // would differ even if the program touched nothing.
      const std::string config = clientes::prueba::leer_archivo(archivo_config());
      auto r = correr(a);
      EXPECT_EQ(r.codigo, 1) << orden << " " << c.salida << " " << r.error;
      EXPECT_EQ(r.error, "No se puede guardar en '" + c.salida.string() + "': " + c.motivo + ".\n") << orden;
      EXPECT_EQ(clientes::prueba::leer_archivo(archivo_config()), config);
    }
  }
  // Checked after all the cases, so it covers every attempt by both orders: same invoice bytes,
  // the link still a link, the pipe still a pipe, and nothing left inside the empty folder.
  EXPECT_EQ(clientes::prueba::leer_archivo(factura), bytes_factura);
  EXPECT_TRUE(fs::is_symlink(raiz_ / "a-factura.pdf"));
  EXPECT_EQ(fs::status(raiz_ / "fifo").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_empty(raiz_ / "vacia"));

  // A través de un enlace: el libro anterior se reemplaza entero y el enlace sigue.
  clientes::prueba::escribir_archivo(raiz_ / "anterior.xlsx", "viejo");
  fs::create_symlink(raiz_ / "anterior.xlsx", raiz_ / "enlace.xlsx");
  auto r = correr({"resumen", "--carpeta", docs.string(), "--operacion", "COMPRAS", "--id", "1234567K", "--modo",
                   "clasico", "--salida", salida("enlace.xlsx")});
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_TRUE(fs::is_symlink(raiz_ / "enlace.xlsx"));
  // Opens the target by its own name. Had the program replaced the link instead of writing through
  // it, this file would still contain "viejo" and couldn't be read as a workbook.
  EXPECT_EQ(lectura_excel::leer_primera_hoja(raiz_ / "anterior.xlsx").nombre, "Result. por Facturas");
}

// The server's request counter is cumulative over the four exports, and goes 1, 2, 2, 3: only the
// run that finds a saved history does without asking.
TEST_F(ReportesLote, ConvertirUsdPreguntaUnaVezYDespuesUsaElHistorial) {
  ServidorBanguat servidor(tipo_cambio::prueba::responder_tasas([](const std::string&) { return "7.5"; }));
  poner_config("{\n  \"tipo_cambio_url\": \"" + servidor.url() + "\"\n}");
  const fs::path historial = carpeta_app() / "tipos_cambio.json";
  auto exportar = [&](const char* nombre, std::vector<std::string> mas) {
    std::vector<std::string> a = {"resumen",  "--carpeta", COMPRAS,   "--operacion",     "COMPRAS",  "--id",
                                  "1234567K", "--modo",    "clasico", "--convertir-usd", "--salida", salida(nombre)};
    a.insert(a.end(), mas.begin(), mas.end());
    auto r = correr(a);
    EXPECT_EQ(r.codigo, 0) << r.error;
    return clientes::prueba::leer_archivo(salida(nombre));
  };
  // Sin historial: pregunta y no deja nada.
  exportar("sin.xlsx", {"--sin-historial"});
  // This run must leave no history behind; if it did, the next export would find the rate there
  // and the counter would stay at 1.
  EXPECT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_FALSE(fs::exists(historial));
  // Con historial: una petición la primera vez, ninguna la segunda.
  exportar("primera.xlsx", {});
  EXPECT_EQ(servidor.peticiones().size(), 2u);
  ASSERT_TRUE(fs::exists(historial));
  // Kept to compare byte by byte at the end, after a run that must not write the file.
  const std::string guardado = clientes::prueba::leer_archivo(historial);
  exportar("segunda.xlsx", {});
  EXPECT_EQ(servidor.peticiones().size(), 2u);
  // Takes the whole Total column as text, summary rows included, so that a rate from the history
  // and one from the service must give identical figures.
  const auto total_usd = [&](const char* nombre) {
    lectura_excel::HojaLeida h = lectura_excel::leer_primera_hoja(salida(nombre));
    std::vector<std::string> totales;
    for (std::size_t f = 1; f < h.filas.size(); ++f) totales.push_back(h.filas[f][columna(h, "Total")]);
    return totales;
  };
  EXPECT_EQ(total_usd("segunda.xlsx"), total_usd("primera.xlsx"));
  EXPECT_EQ(total_usd("segunda.xlsx"), total_usd("sin.xlsx"));
  // --sin-historial tampoco lo toca cuando está.
  exportar("otra.xlsx", {"--sin-historial"});
  // The counter rises although the history exists: the option also stops the program from reading
  // it, not just from writing it.
  EXPECT_EQ(servidor.peticiones().size(), 3u);
  EXPECT_EQ(clientes::prueba::leer_archivo(historial), guardado);
}

// Otro proceso retiene el cerrojo de la configuración (el del historial de tasas) y
// no lo suelta: la exportación no espera para siempre para guardar el historial;
// tras unos segundos sigue sin guardarlo y escribe el libro.
TEST_F(ReportesLote, UnCerrojoQueNadieSueltaNoDetieneLaExportacion) {
  ServidorBanguat servidor(tipo_cambio::prueba::responder_tasas([](const std::string&) { return "7.5"; }));
  poner_config("{\n  \"tipo_cambio_url\": \"" + servidor.url() + "\"\n}");
  kestrova::prueba::CerrojoEnOtroProceso otro(carpeta_app() / "config.json.lock");
  // Without the lock really held by the other process, the export would meet no obstacle and the
  // test wouldn't exercise the wait.
  ASSERT_TRUE(otro.tomado());
  auto r = correr({"resumen", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--id", "1234567K", "--modo", "clasico",
                   "--convertir-usd", "--salida", salida("usd.xlsx")});
  // Failing to save the history is not an export failure: the code is still 0 and the converted
  // book is there.
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_TRUE(fs::exists(salida("usd.xlsx")));
  EXPECT_FALSE(fs::exists(carpeta_app() / "tipos_cambio.json"));
}

TEST_F(ReportesLote, SinRespuestaDelServicioUnaPeticionYNadaEscrito) {
  ServidorBanguat servidor([](const PeticionRecibida&) { return RespuestaPrueba{503, "no disponible"}; });
  poner_config("{\n  \"tipo_cambio_url\": \"" + servidor.url() + "\"\n}");
  auto r = correr({"resumen", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--id", "1234567K", "--modo", "clasico",
                   "--convertir-usd", "--salida", salida("usd.xlsx")});
  EXPECT_EQ(r.codigo, 3) << r.error;
  // rfind with position 0 asks whether the text begins with the phrase, so nothing may be printed
  // before it. The date that follows is left unchecked.
  EXPECT_EQ(r.error.rfind("No se pudo obtener tipo de cambio BANGUAT para la fecha ", 0), 0u) << r.error;
  // One request only: after the 503 the program neither retries nor goes on to ask for other
  // dates.
  EXPECT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_FALSE(fs::exists(salida("usd.xlsx")));
  EXPECT_FALSE(fs::exists(carpeta_app() / "tipos_cambio.json"));
}

// Adds a registered client to the fixture, which `libro` needs because it takes the name and tax
// regime for the heading from the saved list.
class LibroLote : public ReportesLote {
 protected:
  void SetUp() override {
    ReportesLote::SetUp();
    // Saved as 1234567K, while the helper below passes 1234567-k: the lookup has to ignore the
    // hyphen and the case of the letter.
    ASSERT_TRUE(clientes::save_clientes_form(
        {{"Distribuidora El Quetzal, S.A.", "El Quetzal", "1234567K", "", "Pequeño Contribuyente"}}, {}));
  }
  // Fixes the client, January 2025 and the xlsx format. The folio and --salida are not included,
  // so each caller must pass them in `mas`.
  prueba::CorridaLote libro(const std::string& carpeta, const std::string& operacion, std::vector<std::string> mas) {
    std::vector<std::string> a = {"libro", "--carpeta", carpeta,  "--operacion", operacion,   "--nit", "1234567-k",
                                  "--mes", "Enero",     "--anio", "2025",        "--formato", "xlsx"};
    a.insert(a.end(), mas.begin(), mas.end());
    return correr(a);
  }
};

TEST_F(LibroLote, ComprasYVentasEnXlsx) {
  nlohmann::json datos = leidos();  // sin la anulada: el libro la deja fuera
  // The folio comes with spaces and a plus sign; the heading must show it as the plain number 41.
  auto r = libro(COMPRAS, "COMPRAS", {"--folio", " +41 ", "--salida", salida("c.xlsx")});
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.salida, "");
  lectura_excel::HojaLeida c = lectura_excel::leer_primera_hoja(salida("c.xlsx"));
  EXPECT_EQ(c.nombre, "Libro Compras");
  EXPECT_EQ(c.filas[1][3], "Distribuidora El Quetzal, S.A.");
  EXPECT_EQ(c.filas[1][7], "Pequeño Contribuyente");
  EXPECT_EQ(c.filas[1][13], "1234567K");
  EXPECT_EQ(c.filas[5][13], "41");
  // The documents start at filas[9], sheet row 10. With 5 of them they reach sheet row 14, the
  // totals are in filas[14], and the formula is =SUM(N10:N14).
  const std::size_t n = datos.size(), t = 9 + n;  // fila de totales, desde 0
  // Los documentos de la carpeta, cada uno una vez, en orden de fecha (dd/mm/aaaa).
  std::multiset<std::string> numeros_leidos, numeros_libro;
  std::string fecha_anterior;
  for (std::size_t i = 0; i < n; ++i) {
    // The book is sorted by date and `leer` has its own order, so the numbers are compared as
    // multisets: order doesn't matter, but a missing or repeated document does.
    numeros_leidos.insert(datos[i]["Número"].get<std::string>());
    numeros_libro.insert(c.filas[9 + i][3]);
    const std::string& f = c.filas[9 + i][1];
    ASSERT_EQ(f.size(), 10u) << f;
    // Turned round to year, month, day so that comparing texts compares dates: 21/01/2025 becomes
    // 20250121. The length check above keeps substr within the text.
    const std::string fecha = f.substr(6, 4) + f.substr(3, 2) + f.substr(0, 2);
    // Equal dates are allowed, and the first document passes because the empty text comes before
    // any other.
    EXPECT_LE(fecha_anterior, fecha) << i;
    fecha_anterior = fecha;
  }
  EXPECT_EQ(numeros_libro, numeros_leidos);
  EXPECT_EQ(c.filas[t][2], std::to_string(n));
  EXPECT_EQ(lectura_excel::formula_en(c, t, 13), "=SUM(N10:N" + std::to_string(9 + n) + ")");
  EXPECT_EQ(c.filas[t + 4][2], "Firma y Sello");
  EXPECT_EQ(c.filas[t + 7][2], "RESUMEN");

  r = libro(VENTAS, "ventas", {"--folio", "0", "--salida", salida("v.xlsx")});
  ASSERT_EQ(r.codigo, 0) << r.error;
  lectura_excel::HojaLeida v = lectura_excel::leer_primera_hoja(salida("v.xlsx"));
  EXPECT_EQ(v.nombre, "Libro Ventas");
  EXPECT_EQ(v.filas[3][4], "LIBRO DE VENTAS Y SERVICIOS");
  // Folio 0 is valid and must be written, not treated as absent. In the sales book it is in column
  // 12, one to the left of its place in the purchases book.
  EXPECT_EQ(v.filas[5][12], "0");
}

TEST_F(LibroLote, AnuladasFueraSalvoConIncluirAnuladas) {
  // La carpeta del mes: los ejemplos de compras (uno ya anulado por su certificado) y
  // la anulación de otra de sus facturas, en su propio archivo.
  const fs::path carpeta = raiz_ / "mes";
  fs::create_directory(carpeta);
  for (const auto& e : fs::directory_iterator(COMPRAS)) fs::copy_file(e.path(), carpeta / e.path().filename());
  // Read from the original examples, before the new cancellation exists, so the invoice chosen
  // below is one that is still in force.
  const nlohmann::json todos = leidos(true);
  std::string anular, nit_emisor;
  for (const auto& d : todos)
    if (d["Estado"] == "Vigente" && anular.empty()) {
      anular = d["Número de Certificación"];
      nit_emisor = d["NIT del Emisor"];
    }
  ASSERT_FALSE(anular.empty());
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // disk before the program reads the folder.
  std::ofstream(carpeta / "anulacion.xml", std::ios::binary)
      << ("<dte:GTAnulacionDocumento xmlns:dte=\"http://www.sat.gob.gt/dte/fel/0.1.0\"><dte:SAT>"
          "<dte:AnulacionDTE><dte:DatosGenerales NumeroDocumentoAAnular=\"" +
          anular + "\" NITEmisor=\"" + nit_emisor +
          "\" IDReceptor=\"1234567K\" MotivoAnulacion=\"x\"/></dte:AnulacionDTE>"
          "</dte:SAT></dte:GTAnulacionDocumento>");
  for (bool con_anuladas : {false, true}) {
    SCOPED_TRACE(con_anuladas);
    std::vector<std::string> mas = {"--folio", "1", "--salida", salida("a.xlsx")};
    if (con_anuladas) mas.push_back("--incluir-anuladas");
    auto r = libro(carpeta.string(), "COMPRAS", mas);
    ASSERT_EQ(r.codigo, 0) << r.error;
    // The cancellation is announced on standard error in both runs, even when the document is
    // included, and doesn't change the exit code.
    EXPECT_NE(r.error.find("Anulada: "), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(" por anulacion.xml"), std::string::npos) << r.error;
    lectura_excel::HojaLeida c = lectura_excel::leer_primera_hoja(salida("a.xlsx"));
    // Two are left out: the example that was already cancelled and the one cancelled here. With 6
    // documents the book has 4, or 6 with the option; anulacion.xml itself never counts as a
    // document.
    const std::size_t n = con_anuladas ? todos.size() : todos.size() - 2;
    EXPECT_EQ(c.filas.at(9 + n).at(2), std::to_string(n));
  }
  // `leer` informa las anuladas con su Estado.
  auto r = correr({"leer", "--carpeta", carpeta.string(), "--operacion", "COMPRAS", "--id", "1234567K"});
  ASSERT_EQ(r.codigo, 0) << r.error;
  std::size_t anuladas = 0;
  const nlohmann::json leido = nlohmann::json::parse(r.salida);
  for (const auto& d : leido["datos"]) anuladas += d["Estado"] == "anulada" ? 1 : 0;
  EXPECT_EQ(anuladas, 2u);
}

TEST_F(LibroLote, UsoIncorrecto) {
  struct Caso {
    std::vector<std::string> mas;
    const char* mensaje;
  };
  // The last folio is one below the largest signed 64-bit integer, 9223372036854775807: it can be
  // read as a number, yet leaves room for only one more page.
  for (const Caso& c : {Caso{{"--folio", "-1"}, "El folio inicial debe ser un número entero válido."},
                        Caso{{"--folio", "7.0"}, "El folio inicial debe ser un número entero válido."},
                        // Las páginas siguientes ya no tendrían folio que escribir.
                        Caso{{"--folio", "9223372036854775806"}, "El folio inicial debe ser un número entero válido."},
                        Caso{{"--folio", "1", "--mes", "enero"}, ""}, Caso{{"--folio", "1", "--formato", "ods"}, ""}}) {
    std::vector<std::string> mas = c.mas;
    mas.insert(mas.end(), {"--salida", salida("x.xlsx")});
    auto r = libro(COMPRAS, "COMPRAS", mas);
    EXPECT_EQ(r.codigo, 2) << r.error;
    EXPECT_NE(r.error.find(c.mensaje), std::string::npos) << r.error;
  }
  // NIT 999 is not in the saved list. That counts as wrong usage, code 2, like an invalid folio.
  auto r = correr({"libro", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--nit", "999", "--mes", "Enero", "--anio",
                   "2025", "--folio", "1", "--formato", "xlsx", "--salida", salida("x.xlsx")});
  EXPECT_EQ(r.codigo, 2) << r.error;
  EXPECT_FALSE(fs::exists(salida("x.xlsx")));
  // El año es un número de cuatro cifras: nunca se acepta ni se repite "2025x".
  for (const char* anio : {"2025x", "25", "20255", "20 25", "\uFF12\uFF10\uFF12\uFF15"}) {
    // The last year is written with full-width digits: four characters that look like 2025 but are
    // not ASCII digits. The message is compared whole, so the rejected text must not be repeated
    // in it.
    r = correr({"libro", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--nit", "1234567-k", "--mes", "Enero",
                "--anio", anio, "--folio", "1", "--formato", "xlsx", "--salida", salida("x.xlsx")});
    EXPECT_EQ(r.codigo, 2) << anio;
    EXPECT_EQ(r.error, "El año de --anio debe ser un número de cuatro cifras, p. ej. 2025.\n") << anio;
    EXPECT_FALSE(fs::exists(salida("x.xlsx")));
  }
}

TEST_F(LibroLote, SinDocumentosDelClienteNoHayLibro) {
  // The sales examples contain no purchases of this client, so the folder has documents but none
  // to put in the book. The arguments are correct, hence code 1 and not 2.
  auto r = libro(VENTAS, "COMPRAS", {"--folio", "1", "--salida", salida("x.xlsx")});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(
      r.error.find("No se pudo generar el Libro de Compras:\nNo hay facturas seleccionadas para generar el libro."),
      std::string::npos)
      << r.error;
  EXPECT_FALSE(fs::exists(salida("x.xlsx")));
}

// Todos los documentos del cliente están anulados: el libro no se genera y el
// mensaje dice cómo incluirlos.
TEST_F(LibroLote, SiTodosEstanAnuladosSeNombraIncluirAnuladas) {
  // Builds a folder with only cancelled documents in two passes: first the cancellation files,
  // then the invoices that `leer` marks as cancelled.
  const fs::path docs = raiz_ / "docs";
  fs::create_directories(docs);
  for (const auto& e : fs::directory_iterator(COMPRAS)) {
    const std::string xml = clientes::prueba::leer_archivo(e.path());
    if (xml.find("GTAnulacionDocumento") != std::string::npos) fs::copy(e.path(), docs / e.path().filename());
  }
  const nlohmann::json todos = leidos(true);
  for (const auto& d : todos) {
    if (d["Estado"] != "anulada") continue;
    for (const auto& e : fs::directory_iterator(COMPRAS)) {
      const std::string xml = clientes::prueba::leer_archivo(e.path());
      // The certification number appears in the invoice and may also appear in its cancellation
      // file, so the second condition leaves out the cancellations, already copied in the first
      // pass.
      if (xml.find(d["Número de Certificación"].get<std::string>()) != std::string::npos &&
          xml.find("GTAnulacionDocumento") == std::string::npos)
        fs::copy(e.path(), docs / e.path().filename(), fs::copy_options::skip_existing);
    }
  }
  auto r = libro(docs.string(), "COMPRAS", {"--folio", "1", "--salida", salida("x.xlsx")});
  EXPECT_EQ(r.codigo, 1);
  // The singular wording depends on the examples having exactly one cancelled document, as the
  // classic summary test also requires.
  EXPECT_NE(r.error.find("No hay facturas seleccionadas para generar el libro.\nEl único documento del cliente está "
                         "anulado; use --incluir-anuladas para incluirlo en el libro.\n"),
            std::string::npos)
      << r.error;
  EXPECT_FALSE(fs::exists(salida("x.xlsx")));
}

TEST_F(LibroLote, DocumentosDeOtroMesSeRechazanSalvoQueSePermitan) {
  const nlohmann::json datos = leidos();
  // clang-format off
  std::vector<std::string> a = {"libro", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--nit", "1234567-k",
                                "--mes", "Febrero", "--anio", "2025", "--formato", "xlsx", "--folio", "1",
                                "--salida", salida("febrero.xlsx")};
  // clang-format on
  auto r = correr(a);
  // Asking for February when the documents are from January is a valid command, so the refusal has
  // code 1.
  EXPECT_EQ(r.codigo, 1) << r.error;
  EXPECT_FALSE(fs::exists(salida("febrero.xlsx")));
  // The count equals the full list, without the cancelled one: none of the documents that would
  // enter the book is from February, and the cancelled one isn't counted as misplaced.
  EXPECT_NE(r.error.find(std::to_string(datos.size()) + " de los documentos no son de Febrero 2025"), std::string::npos)
      << r.error;
  EXPECT_NE(r.error.find("--permitir-otros-meses"), std::string::npos) << r.error;
  // Cada documento de fuera se nombra con su número y su fecha.
  for (const auto& d : datos) {
    EXPECT_NE(r.error.find(d["Número"].get<std::string>()), std::string::npos) << d["Número"];
    EXPECT_NE(r.error.find("emitido " + d["Fecha y hora de Emisión"].get<std::string>()), std::string::npos);
  }
  // Repeats exactly the same command with the option the message suggested, so the option alone
  // accounts for the change from refusal to a written book.
  a.push_back("--permitir-otros-meses");
  r = correr(a);
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(lectura_excel::leer_primera_hoja(salida("febrero.xlsx")).nombre, "Libro Compras");
}

}  // namespace
}  // namespace kestrova::lote
