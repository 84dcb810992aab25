// Punta a punta: corre el ejecutable kestrova-lote leer sobre una carpeta temporal
// y lee su salida con nlohmann, como lo haría un guion de un despacho contable.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "../fel/documento_prueba.h"

namespace kestrova::lote {
namespace {

using Json = nlohmann::ordered_json;
using fel::prueba::CarpetaTemporal;
using fel::prueba::Documento;
namespace campo = comun::campo;

// The code stays at -1 when the process did not end by a normal exit.
struct Salida {
  int codigo = -1;
  std::string estandar;
  std::string error;
};

// Binary mode keeps the bytes as written; a file that cannot be opened gives an empty string.
std::string contenido(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Inside single quotes the shell interprets nothing, so only the quote itself needs care: it
// closes, adds an escaped quote and reopens, turning l'a into 'l'\''a'. An empty text becomes '',
// which still counts as an argument.
std::string entre_comillas(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The two outputs go to the work folder, separate from the one being read, so they do not mix with
// its documents. Each run truncates them, which lets several runs share one folder.
Salida correr(const CarpetaTemporal& trabajo, const std::vector<std::string>& argumentos) {
  const std::filesystem::path exe = std::filesystem::path(KESTROVA_DIR_BINARIO) / "src/lote/kestrova-lote";
  std::string orden = entre_comillas(exe.string());
  for (const auto& a : argumentos) orden.append(" ").append(entre_comillas(a));
  orden += " >" + entre_comillas((trabajo.ruta() / "salida.txt").string()) + " 2>" +
           entre_comillas((trabajo.ruta() / "error.txt").string());
  // system returns a wait status, not the exit code, so it has to be unpacked with the macros
  // below.
  int estado = std::system(orden.c_str());
  Salida s;
  s.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  s.estandar = contenido(trabajo.ruta() / "salida.txt");
  s.error = contenido(trabajo.ruta() / "error.txt");
  return s;
}

// A final line break adds no empty element, so a single message ending in one gives exactly one
// line.
std::vector<std::string> lineas(const std::string& texto) {
  std::vector<std::string> out;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> claves(const Json& objeto) {
  std::vector<std::string> out;
  for (const auto& [k, v] : objeto.items()) out.push_back(k);
  return out;
}

// Takes the names in the order the array declares them, so the comparisons with claves also fix
// the column order of the output.
template <std::size_t N>
std::vector<std::string> nombres(const std::array<std::string_view, N>& campos) {
  return {campos.begin(), campos.end()};
}

TEST(LoteLeer, EscribeUnSoloObjetoJsonYLosErroresVanALaSalidaDeError) {
  CarpetaTemporal carpeta;
  CarpetaTemporal trabajo;
  Documento d;
  d.datos_generales = R"(<dte:DatosGenerales CodigoMoneda="GTQ" Tipo="NCRE"/>)";
  // 0.30000000000000004 is the double that 3 times 0.1 gives, different from 0.3; writing it with
  // fewer than 17 significant digits would lose the difference. The second item lacks a quantity
  // on purpose.
  d.items = fel::prueba::item("3", "Arena de rio", "0.1", "0.30000000000000004") +
            "<dte:Item><dte:Descripcion>Sin cantidad</dte:Descripcion></dte:Item>";
  d.totales = "<dte:Totales><dte:TotalImpuestos>" + fel::prueba::total_impuesto("IVA", "-0") +
              "</dte:TotalImpuestos><dte:GranTotal>-0.0</dte:GranTotal></dte:Totales>";
  carpeta.escribir("nota.xml", d.xml());
  carpeta.escribir("roto.xml", "<dte:GTDocumento>");
  // Its receiver is not the one requested, so it must add neither a document nor an error: one
  // entry in datos and one in errores are expected from three files.
  Documento ajeno;
  ajeno.receptor = R"(<dte:Receptor IDReceptor="7654321"/>)";
  carpeta.escribir("ajeno.xml", ajeno.xml());

  // The identifier carries spaces, a hyphen and a lowercase letter and must still match 1234567K.
  // The empty one is ignored as long as another is usable, and the operation is accepted in
  // lowercase.
  Salida s = correr(trabajo, {"leer", "--carpeta", carpeta.ruta().string(), "--operacion", "compras", "--id",
                              " 1234567-k ", "--id", ""});
  // A damaged file among the documents does not change the exit code; it is only reported.
  ASSERT_EQ(s.codigo, 0) << s.error;
  Json j = Json::parse(s.estandar);  // un solo objeto: parse falla si sobra algo
  EXPECT_EQ(claves(j), (std::vector<std::string>{"datos", "errores", "resumen", "filas_itemizadas"}));

  ASSERT_EQ(j["datos"].size(), 1u);
  const Json& doc = j["datos"][0];
  EXPECT_EQ(claves(doc), nombres(campo::CAMPOS_DOCUMENTO));
  EXPECT_TRUE(doc[std::string(campo::TOTAL)].is_number_float());
  // -0.0 compares equal to 0.0, so only the sign bit tells them apart.
  EXPECT_TRUE(std::signbit(doc[std::string(campo::TOTAL)].get<double>()));  // -0.0 se conserva
  EXPECT_NE(s.estandar.find("\"Total\": -0.0"), std::string::npos);
  EXPECT_EQ(doc[std::string(campo::CANTIDAD)].get<double>(), 3.0);
  EXPECT_EQ(doc[std::string(campo::TIPO_FACTURA)], "NCRE");
  // The document leaves the unit price as an empty text; the price appears in its itemized rows,
  // where 0.1 is checked below.
  EXPECT_EQ(doc[std::string(campo::PRECIO_UNITARIO)], "");
  EXPECT_EQ(doc[std::string(campo::NIT_RECEPTOR)], "1234567K");

  ASSERT_EQ(j["filas_itemizadas"].size(), 2u);
  const Json& fila = j["filas_itemizadas"][0];
  EXPECT_EQ(claves(fila), nombres(campo::CAMPOS_ITEM));
  EXPECT_EQ(fila[std::string(campo::TOTAL)].get<double>(), 0.30000000000000004);  // ida y vuelta exacta
  EXPECT_EQ(fila[std::string(campo::PRECIO_UNITARIO)].get<double>(), 0.1);
  EXPECT_EQ(fila[std::string(campo::RET_IVA)], "");
  EXPECT_EQ(fila[std::string(campo::CANTIDAD_PREVIEW)], "3");
  const Json& sin_cantidad = j["filas_itemizadas"][1];
  // A missing quantity is an empty text, neither null nor zero.
  EXPECT_EQ(sin_cantidad[std::string(campo::CANTIDAD)], "");
  EXPECT_EQ(sin_cantidad[std::string(campo::CANTIDAD_PREVIEW)], "");

  const Json& resumen = j["resumen"];
  EXPECT_EQ(claves(resumen),
            (std::vector<std::string>{"q_count", "usd_count", "q_total", "usd_total", "q_iva", "usd_iva", "errores"}));
  // Comparing with 1 would also accept 1.0, so the integer type is checked separately.
  for (const char* k : {"q_count", "usd_count", "errores"}) EXPECT_TRUE(resumen[k].is_number_integer()) << k;
  EXPECT_EQ(resumen["q_count"], 1);
  EXPECT_EQ(resumen["usd_count"], 0);
  EXPECT_EQ(resumen["errores"], 1);

  ASSERT_EQ(j["errores"].size(), 1u);
  // rfind with position 0 can only match at the start, so 0 means the message begins with that
  // prefix; the rest is the parser's wording and is left free.
  EXPECT_EQ(j["errores"][0].get<std::string>().rfind("Error en roto.xml: ", 0), 0u);
  EXPECT_EQ(lineas(s.error), (std::vector<std::string>{j["errores"][0].get<std::string>()}));
}

TEST(LoteLeer, NombreDeArchivoQueNoEsUtf8NoRompeLaSalida) {
  CarpetaTemporal carpeta;
  CarpetaTemporal trabajo;
  // The literal is split because a hexadecimal escape takes every hex digit that follows: joined,
  // the a of ana would become part of the byte.
  carpeta.escribir(
      "ma\xF1"
      "ana.xml",
      "<roto");
  Salida s = correr(trabajo, {"leer", "--carpeta", carpeta.ruta().string(), "--operacion", "VENTAS", "--id", "1"});
  ASSERT_EQ(s.codigo, 0) << s.error;
  Json j = Json::parse(s.estandar);
  ASSERT_EQ(j["errores"].size(), 1u);
  // El lector ya escapa el byte que no es UTF-8: el JSON lleva el nombre escapado.
  EXPECT_EQ(j["errores"][0].get<std::string>().rfind("Error en ma\\xf1ana.xml: ", 0), 0u);
}

TEST(LoteLeer, CodigosDeSalida) {
  CarpetaTemporal carpeta;
  CarpetaTemporal trabajo;
  struct Caso {
    std::vector<std::string> argumentos;
    int codigo;
    const char* en_el_error;
  };
  const std::string dir = carpeta.ruta().string();
  // Code 2 is for arguments that are missing or invalid, 1 for a folder that cannot be read and 0
  // for an existing folder, even an empty one. Identifiers such as a space or a lone hyphen count
  // as none given.
  const Caso casos[] = {
      {{"leer", "--carpeta", dir, "--operacion", "VENTAS"}, 2, "--id"},
      {{"leer", "--carpeta", dir, "--operacion", "VENTAS", "--id", " ", "--id", "-"}, 2, "--id"},
      {{"leer", "--carpeta", dir, "--operacion", "OTRA", "--id", "1234567K"}, 2, "--operacion"},
      {{"leer", "--operacion", "VENTAS", "--id", "1234567K"}, 2, "--carpeta"},
      {{"leer", "--carpeta", dir + "/no-existe", "--operacion", "VENTAS", "--id", "1234567K"},
       1,
       "No se pudo leer la carpeta"},
      {{"leer", "--carpeta", dir, "--operacion", "VENTAS", "--id", "1234567K"}, 0, ""},
  };
  for (const auto& c : casos) {
    Salida s = correr(trabajo, c.argumentos);
    EXPECT_EQ(s.codigo, c.codigo) << c.argumentos.back() << ": " << s.error;
    // In the successful case the expected text is empty, which find locates at position 0, so this
    // check passes there whatever the error output says.
    EXPECT_NE(s.error.find(c.en_el_error), std::string::npos) << s.error;
    // A failed run must leave standard output empty, so a script never receives half a JSON
    // object.
    if (c.codigo != 0) {
      EXPECT_EQ(s.estandar, "") << c.argumentos.back();
    }
  }
}

TEST(LoteLeer, CarpetaDeEjemplosDelRepositorio) {
  CarpetaTemporal trabajo;
  const std::string base = std::string(KESTROVA_DIR_FUENTES) + "/ejemplos/";
  Salida compras =
      correr(trabajo, {"leer", "--carpeta", base + "compras", "--operacion", "COMPRAS", "--id", "1234567K"});
  ASSERT_EQ(compras.codigo, 0) << compras.error;
  Json c = Json::parse(compras.estandar);
  EXPECT_EQ(c["errores"].size(), 0u);
  EXPECT_EQ(c["resumen"]["q_count"], 7);  // la del otro cliente no entra
  EXPECT_EQ(c["resumen"]["usd_count"], 1);
  std::vector<std::string> tipos;
  for (const auto& d : c["datos"]) tipos.push_back(d[std::string(campo::TIPO_FACTURA)]);
  // Sorting removes any dependence on the order in which the files are read. The eight types agree
  // with the summary: 7 documents in quetzales plus 1 in dollars.
  std::sort(tipos.begin(), tipos.end());
  EXPECT_EQ(tipos, (std::vector<std::string>{"FACT", "FACT", "FACT", "FACT", "FACT", "FACT", "FPEQ", "NCRE"}));

  Salida ventas = correr(trabajo, {"leer", "--carpeta", base + "ventas", "--operacion", "VENTAS", "--id", "1234567K"});
  ASSERT_EQ(ventas.codigo, 0) << ventas.error;
  Json v = Json::parse(ventas.estandar);
  EXPECT_EQ(v["datos"].size(), 3u);
  EXPECT_EQ(v["errores"].size(), 0u);
}

}  // namespace
}  // namespace kestrova::lote
