// El JSON del cierre del mes, escrito del mismo cierre hecho a mano que el índice y
// leído de vuelta con el módulo json de Python (un lector independiente): los miembros
// en su orden, las cifras de cada cliente y operación, los null de lo que no hubo y los
// totales de todos los clientes.

#include "lote/json_cierre.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "../comun/cierre_prueba.h"

namespace kestrova::lote {
namespace {

using Json = nlohmann::ordered_json;

// El texto pasado por json.load de Python y vuelto a escribir por él.
Json leido_por_python(const std::string& texto) {
  // The template must be a writable array: mkstemp replaces the six X characters in place, and
  // from then on it holds the real path used by the stream, the command and the removal.
  char plantilla[] = "/tmp/kestrova-cierre-json-XXXXXX";
  const int descriptor = ::mkstemp(plantilla);
  EXPECT_GE(descriptor, 0);
  ::close(descriptor);
  // The descriptor only reserved the unique name; the text goes in through a temporary stream that
  // is destroyed at the end of this statement, so it is flushed and closed before Python opens the
  // file.
  std::ofstream(plantilla, std::ios::binary) << texto;
  // Python keeps members in reading order and 12 distinct from 12.0, so order and number types
  // survive the trip. The path goes unquoted because the template has no spaces or shell
  // characters.
  const std::string orden = std::string("/usr/bin/python3 -c 'import json, sys; "
                                        "json.dump(json.load(open(sys.argv[1], encoding=\"utf-8\")), sys.stdout)' ") +
                            plantilla;
  // pclose runs when the pointer is destroyed, on every way out of the function, including the
  // exception that parse may throw.
  std::unique_ptr<FILE, int (*)(FILE*)> tubo(popen(orden.c_str(), "r"), pclose);
  std::string salida;
  char bloque[65536];
  // Reading until fread returns 0 also means Python has closed its output, so the temporary file
  // can be removed afterwards without taking it away from the reader.
  for (std::size_t n; (n = std::fread(bloque, 1, sizeof bloque, tubo.get())) > 0;) salida.append(bloque, n);
  std::remove(plantilla);
  // If Python rejects the text, nothing reaches its standard output. This check then records the
  // offending text before parse throws on the empty string.
  EXPECT_FALSE(salida.empty()) << "Python no pudo leer:\n" << texto;
  return Json::parse(salida);
}

// ordered_json iterates in the order of the text, so comparing this vector checks the order of the
// members as well as their presence.
std::vector<std::string> claves(const Json& objeto) {
  std::vector<std::string> nombres;
  for (const auto& [clave, valor] : objeto.items()) nombres.push_back(clave);
  return nombres;
}

TEST(JsonCierre, LasCifrasDeCadaClienteYOperacion) {
  const Json j = leido_por_python(
      texto_cierre_json(comun::prueba::cierre_de_ejemplo(), "/salida/Enero 2025/Cierre Enero 2025.xlsx"));
  EXPECT_EQ(claves(j),
            (std::vector<std::string>{"mes", "anio", "carpeta", "indice", "clientes", "totales", "sin_cliente"}));
  EXPECT_EQ(j["indice"], "/salida/Enero 2025/Cierre Enero 2025.xlsx");
  EXPECT_EQ(j["mes"], "Enero");
  EXPECT_EQ(j["anio"], 2025);
  EXPECT_EQ(j["carpeta"], "/datos/Enero 2025");
  EXPECT_EQ(j["sin_cliente"], Json::array({"La carpeta «varios» no dice de qué cliente es."}));
  ASSERT_EQ(j["clientes"].size(), 3u);

  const Json& sol = j["clientes"][0];
  EXPECT_EQ(claves(sol), (std::vector<std::string>{"nit", "nombre_comercial", "razon_social", "estado", "motivo",
                                                   "avisos", "compras", "ventas"}));
  // Folios and files exist only per client and operation; the totals checked in the next test
  // carry neither.
  EXPECT_EQ(claves(sol["compras"]),
            (std::vector<std::string>{"documentos", "total", "iva", "total_usd", "iva_usd", "anulados", "repetidos",
                                      "otros_meses", "errores", "conciliacion", "folios", "archivos"}));
  EXPECT_EQ(sol["nit"], "1234567");
  EXPECT_EQ(sol["nombre_comercial"], "ALMACEN EL SOL");
  EXPECT_EQ(sol["razon_social"], "EL SOL, SOCIEDAD ANONIMA");
  EXPECT_EQ(sol["estado"], "limpio");
  EXPECT_EQ(sol["motivo"], "");
  EXPECT_EQ(sol["compras"]["documentos"], 12);
  // nlohmann compares 12 and 12.0 as equal, so the comparison above would accept a decimal; the
  // type needs its own check.
  EXPECT_TRUE(sol["compras"]["documentos"].is_number_integer());
  EXPECT_EQ(sol["compras"]["total"], 11200.5);
  EXPECT_EQ(sol["compras"]["iva"], 1200.05);
  EXPECT_EQ(sol["compras"]["anulados"], 1);
  EXPECT_EQ(sol["compras"]["repetidos"], 2);
  // Without errors the member is an empty array, not null, so a reader can walk it without a
  // special case.
  EXPECT_EQ(sol["compras"]["errores"], Json::array());
  EXPECT_TRUE(sol["compras"]["conciliacion"].is_null());  // no hubo lista de la SAT
  // Comparing ordered_json objects is sensitive to order: primero must come before ultimo.
  EXPECT_EQ(sol["compras"]["folios"], (Json{{"primero", 1}, {"ultimo", 3}}));
  EXPECT_EQ(sol["compras"]["archivos"].size(), 2u);
  // The paths are relative: one file has no folder and the other hangs from the client's own
  // folder.
  EXPECT_EQ(sol["ventas"]["archivos"],
            Json::array({"Cierre anterior.xlsx", "ALMACEN EL SOL (1234567)/Libro de Ventas Enero 2025.pdf"}));

  const Json& luna = j["clientes"][1];
  EXPECT_EQ(luna["estado"], "con_avisos");
  EXPECT_EQ(luna["avisos"].size(), 2u);
  EXPECT_EQ(luna["compras"]["total_usd"], 100.0);
  EXPECT_EQ(luna["compras"]["iva_usd"], 10.71);
  EXPECT_EQ(luna["compras"]["otros_meses"], 1);
  EXPECT_EQ(luna["ventas"]["total"], -150.75);
  // Los seis estados en su orden, como en la conciliación de una carpeta.
  const Json esperada = Json::parse(R"([
    {"estado": "Conciliado", "documentos": 8}, {"estado": "Falta el XML", "documentos": 2},
    {"estado": "No está en la lista", "documentos": 0}, {"estado": "Anulado en la SAT", "documentos": 0},
    {"estado": "Diferencias", "documentos": 1}, {"estado": "Anulado en la SAT, sin XML", "documentos": 0}])");
  // Comparing the whole array fixes the order of the states and requires those with zero documents
  // to be present too.
  EXPECT_EQ(luna["ventas"]["conciliacion"], esperada);

  const Json& nube = j["clientes"][2];
  EXPECT_EQ(nube["estado"], "fallido");
  EXPECT_EQ(nube["motivo"], "No se pudo escribir el libro de compras: no queda espacio en el disco.");
  EXPECT_EQ(nube["compras"]["errores"].size(), 2u);
  // A client without folios gets null instead of an object, so readers must test for it before
  // asking for primero.
  EXPECT_TRUE(nube["compras"]["folios"].is_null());
  EXPECT_TRUE(nube["ventas"]["folios"].is_null());
}

TEST(JsonCierre, LosTotalesSumanTodosLosClientes) {
  // The search runs on the raw text and would also match a figure such as -0.05, so the example
  // closing must not contain one.
  const std::string texto = texto_cierre_json(comun::prueba::cierre_de_ejemplo(), "");
  // El cero negativo de una nota de crédito en cero se escribe sin signo.
  EXPECT_EQ(texto.find("-0.0"), std::string::npos);
  const Json j = leido_por_python(texto);
  const Json& compras = j["totales"]["compras"];
  EXPECT_EQ(claves(compras), (std::vector<std::string>{"documentos", "total", "iva", "total_usd", "iva_usd", "anulados",
                                                       "repetidos", "otros_meses", "errores", "conciliacion"}));
  // The first client contributes 12 of the 16 documents, so the other two add 4.
  EXPECT_EQ(compras["documentos"], 16);
  // The totals are sums of doubles, which may differ from the literal in the last bits; hence the
  // tolerant comparison.
  EXPECT_DOUBLE_EQ(compras["total"].get<double>(), 11500.5);
  EXPECT_DOUBLE_EQ(compras["iva"].get<double>(), 1232.19);
  EXPECT_EQ(compras["total_usd"], 100.0);
  EXPECT_EQ(compras["errores"], 2);  // en los totales, cuántas líneas
  // The first client has null here, so the total must skip it and still add the counts of those
  // that had a list.
  EXPECT_EQ(compras["conciliacion"][0], (Json{{"estado", "Conciliado"}, {"documentos", 3}}));
  const Json& ventas = j["totales"]["ventas"];
  EXPECT_EQ(ventas["documentos"], 39);
  EXPECT_DOUBLE_EQ(ventas["total"].get<double>(), 55849.5);
  EXPECT_EQ(ventas["conciliacion"][1], (Json{{"estado", "Falta el XML"}, {"documentos", 2}}));

  // Sin ningún cliente con lista, los totales tampoco traen conciliación.
  comun::ResultadoCierre sin_listas = comun::prueba::cierre_de_ejemplo();
  // Position 1 is the client whose sales reconciliation was checked above; without it no list
  // remains for sales and the total must become null, not six zeros.
  sin_listas.clientes.erase(sin_listas.clientes.begin() + 1);
  EXPECT_TRUE(leido_por_python(texto_cierre_json(sin_listas, ""))["totales"]["ventas"]["conciliacion"].is_null());
}

TEST(JsonCierre, TextosConComillasYSaltosSiguenSiendoJson) {
  comun::ResultadoCierre cierre = comun::prueba::cierre_de_ejemplo();
  // These literals hold a real quote, line break and backslash, and the next one a real tab.
  // Python's reader refuses raw control characters inside a string, so a missing escape fails
  // there.
  cierre.clientes[0].nombre_comercial = "EL \"SOL\"\nDE ORO\\";
  cierre.sin_cliente = {"La carpeta «a\tb» no dice de qué cliente es."};
  const Json j = leido_por_python(texto_cierre_json(cierre, ""));
  EXPECT_EQ(j["clientes"][0]["nombre_comercial"], "EL \"SOL\"\nDE ORO\\");
  EXPECT_EQ(j["sin_cliente"][0], "La carpeta «a\tb» no dice de qué cliente es.");
}

}  // namespace
}  // namespace kestrova::lote
