// kestrova-lote en castellano: la ayuda de cada orden, los errores de uso (con
// su código 2 y sin nada en la salida estándar) y --version. Se corre el
// ejecutable real.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fel/documento_prueba.h"
#include "correr_lote.h"
#include "ordenes_lote.h"

namespace kestrova::lote {
namespace {

using fel::prueba::CarpetaTemporal;

// Textos de CLI11 en inglés que no deben llegar al usuario.
const char* const INGLES[] = {"Usage",     "Options",         "OPTIONS",     "Subcommand",  "SUBCOMMAND",   "REQUIRED",
                              "Excludes",  "Needs",           "Positionals", "Print this",  "help message", "TEXT",
                              "Run with",  "required",        "not in",      "Expected",    "excludes",     "requires",
                              "arguments", "Could not",       "At Most",     "At least",    "was given",    "expected",
                              "(Env",      "Display program", "following",   "argument was"};

// The search is case-sensitive and by substring, which is why INGLES holds pairs such as "Options"
// and "OPTIONS". EXPECT_EQ lets the loop go on after a match, so one run reports each English word
// left in the text, with the whole text beside it.
void sin_ingles(const std::string& texto, const std::string& donde) {
  for (const char* palabra : INGLES)
    EXPECT_EQ(texto.find(palabra), std::string::npos) << donde << ": «" << palabra << "» en\n" << texto;
}

// Each case runs the executable once and compares its whole error output, not fragments, so the
// order of the lines and the final newline count too.
TEST(LoteAyuda, ErroresDeUsoEnCastellanoConCodigo2) {
  CarpetaTemporal trabajo;
  const std::string dir = trabajo.ruta().string();
  // `argumentos` is what follows the executable's name; `error` is the complete text expected on
  // the error output.
  struct Caso {
    std::vector<std::string> argumentos;
    std::string error;
  };
  // One run can report several mistakes, and the closing help line names the deepest order that
  // was recognised. With "leer --carpet DIR", the misspelt option is unknown, so DIR is left over
  // as an extra argument and --carpeta is still missing: three messages, then the help line for
  // "leer". A lone "--" must give the same text as no arguments.
  const Caso casos[] = {
      {{},
       "Falta la orden: use una de estas: leer, tipo-cambio, clientes, resumen, libro, conciliar o cierre\n"
       "Para ver la ayuda: kestrova-lote --help\n"},
      {{"leer", "--operacion", "VENTAS", "--id", "1"},
       "Falta la opción obligatoria --carpeta\nPara ver la ayuda: kestrova-lote leer --help\n"},
      {{"leer", "--carpeta", dir, "--operacion", "OTRA", "--id", "1"},
       "Valor no válido para --operacion: OTRA (se espera VENTAS o COMPRAS)\n"
       "Para ver la ayuda: kestrova-lote leer --help\n"},
      {{"leer", "--carpeta", dir, "--operacion", "VENTAS", "--id", "1", "--bogus"},
       "Opción desconocida: --bogus\nPara ver la ayuda: kestrova-lote leer --help\n"},
      {{"--bogus"},
       "Opción desconocida: --bogus\n"
       "Falta la orden: use una de estas: leer, tipo-cambio, clientes, resumen, libro, conciliar o cierre\n"
       "Para ver la ayuda: kestrova-lote --help\n"},
      {{"--"},
       "Falta la orden: use una de estas: leer, tipo-cambio, clientes, resumen, libro, conciliar o cierre\n"
       "Para ver la ayuda: kestrova-lote --help\n"},
      {{"leerr"},
       "Orden desconocida: leerr (use una de estas: leer, tipo-cambio, clientes, resumen, libro, conciliar o cierre)\n"
       "Para ver la ayuda: kestrova-lote --help\n"},
      {{"leer", "--carpet", dir, "--operacion", "VENTAS", "--id", "1"},
       "Opción desconocida: --carpet\nArgumento de más: " + dir +
           "\nFalta la opción obligatoria --carpeta\nPara ver la ayuda: kestrova-lote leer --help\n"},
      {{"leer", "--carpeta"}, "Falta el valor de --carpeta\nPara ver la ayuda: kestrova-lote leer --help\n"},
      {{"leer", "--carpeta", dir, "--carpeta", dir, "--operacion", "VENTAS", "--id", "1"},
       "La opción --carpeta admite un solo valor y recibió 2\nPara ver la ayuda: kestrova-lote leer --help\n"},
      {{"leer", "--carpeta", dir, "--operacion", "VENTAS", "--id", "1", "--nit", "2"},
       "No se puede usar --id junto con --nit\nPara ver la ayuda: kestrova-lote leer --help\n"},
      {{"clientes"},
       "Falta la orden: use una de estas: listar o importar\n"
       "Para ver la ayuda: kestrova-lote clientes --help\n"},
      {{"clientes", "importar"},
       "Falta el argumento obligatorio ARCHIVO\nPara ver la ayuda: kestrova-lote clientes importar --help\n"},
      {{"clientes", "listar", "de-mas"},
       "Argumento de más: de-mas\nPara ver la ayuda: kestrova-lote clientes listar --help\n"},
      {{"resumen", "--convertir-usd=quizas"},
       "Valor no válido para --convertir-usd: quizas\nPara ver la ayuda: kestrova-lote resumen --help\n"},
      {{"libro", "--mes", "Ene"},
       "Valor no válido para --mes: Ene (se espera Enero, Febrero, Marzo, Abril, Mayo, Junio, Julio, Agosto, "
       "Septiembre, Octubre, Noviembre o Diciembre)\nPara ver la ayuda: kestrova-lote libro --help\n"},
      {{"tipo-cambio", "--fecha"}, "Falta el valor de --fecha\nPara ver la ayuda: kestrova-lote tipo-cambio --help\n"},
  };
  for (const Caso& c : casos) {
    const prueba::CorridaLote corrida = prueba::correr_lote(c.argumentos, trabajo.ruta());
    // Joined only to label failures; the case without arguments leaves it empty.
    std::string orden;
    for (const auto& a : c.argumentos) orden += " " + a;
    EXPECT_EQ(corrida.codigo, 2) << orden;
    EXPECT_EQ(corrida.error, c.error) << orden;
    // Usage errors must leave standard output empty, so that whoever reads the result from there
    // never receives a message instead.
    EXPECT_EQ(corrida.salida, "") << orden;
  }
}

TEST(LoteAyuda, VersionDelProyecto) {
  CarpetaTemporal trabajo;
  const prueba::CorridaLote c = prueba::correr_lote({"--version"}, trabajo.ruta());
  EXPECT_EQ(c.codigo, 0);
  // KESTROVA_VERSION is a string literal given by the build; the comparison is exact, so a single
  // line with nothing around it is required.
  EXPECT_EQ(c.salida, std::string("kestrova-lote ") + KESTROVA_VERSION + "\n");
  EXPECT_EQ(c.error, "");
}

TEST(LoteAyuda, CadaOrdenTieneAyudaEnCastellanoYUnEjemploAlPie) {
  CarpetaTemporal trabajo;
  const std::vector<prueba::OrdenAnunciada> ordenes = prueba::ordenes_anunciadas(trabajo.ruta());
  // A lower bound lets new orders be added without touching this test, while a list that came back
  // too short stops here instead of letting the loop below pass with little or nothing checked.
  ASSERT_GE(ordenes.size(), 8u);  // la aplicación, sus cinco órdenes y las dos de "clientes"
  for (const prueba::OrdenAnunciada& o : ordenes) {
    // The application itself has an empty path; a nested order has its words separated by spaces,
    // so "clientes importar" becomes "kestrova-lote clientes importar".
    const std::string nombre = o.ruta.empty() ? "kestrova-lote" : "kestrova-lote " + o.ruta;
    sin_ingles(o.ayuda, nombre + " --help");
    EXPECT_NE(o.ayuda.find("Uso: " + nombre + " [OPCIONES]"), std::string::npos) << o.ayuda;
    // The help option has to come right after the heading, and the column spacing is part of the
    // comparison: changing the width of the help columns breaks this check.
    EXPECT_NE(o.ayuda.find("\nOpciones:\n  -h,--help                   Muestra esta ayuda y termina\n"),
              std::string::npos)
        << o.ayuda;
    if (!o.ordenes.empty()) {
      EXPECT_NE(o.ayuda.find("\nÓrdenes:\n"), std::string::npos) << o.ayuda;
    }
    // Only the application must offer --version, and it is exempt from the example required of
    // each order below.
    if (o.ruta.empty()) {
      EXPECT_NE(o.ayuda.find("  --version                   Muestra la versión y termina\n"), std::string::npos);
      continue;
    }
    // Al pie, un ejemplo de la orden que solo usa opciones de esa orden.
    const std::size_t pie = o.ayuda.rfind("\nEjemplo:\n  " + nombre);
    // This must be fatal: with npos, the sum in the next line would wrap around to 11 and cut an
    // unrelated piece of the help.
    ASSERT_NE(pie, std::string::npos) << nombre << " no tiene un ejemplo al pie de su ayuda:\n" << o.ayuda;
    // "\nEjemplo:\n  " takes 12 characters (1 + 8 + 1 + 2), so the cut text starts exactly at the
    // command name.
    const std::string ejemplo = o.ayuda.substr(pie + 12);
    // The search above matches a prefix, so "leer" would also be found in "leerr"; the character
    // after the name proves that the name ends there.
    EXPECT_TRUE(ejemplo[nombre.size()] == ' ' || ejemplo[nombre.size()] == '\n') << ejemplo;
    // The first newline being the last character means that the example is a single line and that
    // nothing follows it.
    EXPECT_EQ(ejemplo.find('\n'), ejemplo.size() - 1) << "el ejemplo debe ser lo último:\n" << o.ayuda;
    std::istringstream palabras(ejemplo);
    for (std::string p; palabras >> p;) {
      // Only long options are checked; values and order names are skipped. The word is compared
      // whole, so an example written as --opcion=valor would fail: the value has to go after a
      // space.
      if (p.rfind("--", 0) != 0) continue;
      bool conocida = false;
      for (const prueba::OpcionAnunciada& op : o.opciones)
        for (const std::string& n : op.nombres) conocida = conocida || n == p;
      EXPECT_TRUE(conocida) << "el ejemplo de " << nombre << " usa " << p << ", que la orden no tiene";
    }
  }
}

// Cualquier opción con un valor imposible y otra que no existe: siempre un error
// de uso en castellano, también para las opciones que se agreguen después.
TEST(LoteAyuda, TodaOpcionMalUsadaDaUnErrorEnCastellano) {
  CarpetaTemporal trabajo;
  // Each line of the error output must start with one of these, including the closing help line. A
  // new kind of message needs its beginning added here.
  const char* const COMIENZOS[] = {"Valor no válido para ",
                                   "Falta la opción obligatoria ",
                                   "Falta el argumento obligatorio ",
                                   "Falta el valor de ",
                                   "Falta la orden: ",
                                   "Opción desconocida: ",
                                   "Orden desconocida: ",
                                   "Argumento de más: ",
                                   "No se puede usar ",
                                   "La opción ",
                                   "Para ver la ayuda: "};
  for (const prueba::OrdenAnunciada& o : prueba::ordenes_anunciadas(trabajo.ruta())) {
    for (const prueba::OpcionAnunciada& op : o.opciones) {
      // A flag takes no following value, and a positional has no option name to write before it.
      if (!op.con_valor || op.posicional) continue;
      std::vector<std::string> argumentos = prueba::partir(o.ruta, ' ');
      // The application's own options go without an order in front, so its empty path must not
      // contribute even an empty argument.
      if (o.ruta.empty()) argumentos.clear();
      // The unknown option guarantees a usage error even where the option accepts any text as its
      // value. The value ends in "ñ" as UTF-8 bytes, so messages that repeat it also handle
      // non-ASCII text.
      argumentos.insert(argumentos.end(), {op.nombres.back(), "valor-imposible-\xC3\xB1", "--opcion-que-no-existe"});
      const prueba::CorridaLote c = prueba::correr_lote(argumentos, trabajo.ruta());
      const std::string donde = o.ruta + " " + op.nombres.back();
      EXPECT_EQ(c.codigo, 2) << donde << ": " << c.error;
      EXPECT_EQ(c.salida, "") << donde;
      sin_ingles(c.error, donde);
      for (const std::string& linea : prueba::lineas_de(c.error)) {
        bool conocido = false;
        // Searching backwards from position 0 can only match at the start of the line, so this is
        // a prefix test.
        for (const char* comienzo : COMIENZOS) conocido = conocido || linea.rfind(comienzo, 0) == 0;
        EXPECT_TRUE(conocido) << donde << ": " << linea;
      }
    }
  }
}

}  // namespace
}  // namespace kestrova::lote
