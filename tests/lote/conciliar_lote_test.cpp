// kestrova-lote conciliar, y --lista en resumen y libro, de punta a punta: el ejecutable
// real sobre la carpeta de ejemplos y su lista de la SAT (ejemplos/lista_sat_compras.csv).

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "../clientes/carpeta_prueba.h"
#include "clientes/registro_clientes.h"
#include "correr_lote.h"
#include "lectura_excel/lector_excel.h"

namespace kestrova::lote {
namespace {

namespace fs = std::filesystem;

// The next two constants are built from this one, and constants in one file are initialized in the
// order they are written, so it must stay first.
const std::string EJEMPLOS = std::string(KESTROVA_DIR_FUENTES) + "/ejemplos";
const std::string COMPRAS = EJEMPLOS + "/compras";
const std::string LISTA = EJEMPLOS + "/lista_sat_compras.csv";
// La factura de energía: vigente en la carpeta, anulada en la lista.
const std::string ANULADA_EN_LA_SAT = "F9E52B0F-D12F-998B-2E5E-D455C7DE484C";

class ConciliarLote : public clientes::prueba::CarpetaPrueba {
 protected:
  prueba::CorridaLote correr(const std::vector<std::string>& argumentos) {
    return prueba::correr_lote(argumentos, raiz_);
  }
  // Runs the command with the fixed arguments these tests share and appends the extra ones at the
  // end. The ID carries a hyphen while the lists and the other commands use 1234567K, so each
  // match also checks that both spellings are the same taxpayer.
  prueba::CorridaLote conciliar(const std::string& carpeta, const std::string& lista, std::vector<std::string> mas = {}) {
    std::vector<std::string> a = {"conciliar", "--carpeta", carpeta, "--lista", lista, "--operacion", "COMPRAS",
                                  "--id",      "1234567-K"};
    a.insert(a.end(), mas.begin(), mas.end());
    return correr(a);
  }
  // Gives a path inside the test's own folder; it serves for files the program writes and also for
  // the lists a test prepares as input.
  std::string salida(const char* nombre) const { return (raiz_ / nombre).string(); }
};

TEST_F(ConciliarLote, CadaDocumentoConSuEstadoYCodigo4SiAlgoPideAtencion) {
  auto r = conciliar(COMPRAS, LISTA, {"--salida", salida("c.xlsx")});
  // Code 4 is not a failure to run: the JSON and the workbook are still produced, and both are
  // checked below.
  ASSERT_EQ(r.codigo, 4) << r.error;
  const nlohmann::json j = nlohmann::json::parse(r.salida);
  std::map<std::string, std::string> estado_de;
  for (const auto& d : j["documentos"]) estado_de[d["autorizacion"]] = d["estado"];
  // The count goes before the lookups because operator[] on a map inserts an empty entry for a
  // missing key. It agrees with the stderr line further down: 5 + 1 + 1 + 1 + 1 = 9.
  EXPECT_EQ(estado_de.size(), 9u);
  EXPECT_EQ(estado_de["470592F8-C435-1604-566D-DA7A5799B3DA"], "Conciliado");
  EXPECT_EQ(estado_de["86D25922-5800-31D6-28C5-E3C6DF99B201"], "Conciliado");  // nota de crédito en negativo
  EXPECT_EQ(estado_de["3DD2CA24-73F4-5FDA-B6C6-23769D26BF6C"], "Conciliado");  // anulada en las dos
  EXPECT_EQ(estado_de[ANULADA_EN_LA_SAT], "Anulado en la SAT");
  EXPECT_EQ(estado_de["312F2538-9609-B7D9-0AFE-C04B0179B6B0"], "Diferencias");
  EXPECT_EQ(estado_de["27418F74-0281-70D2-A969-748A0D61455A"], "No está en la lista");
  EXPECT_EQ(estado_de["5A1B2C3D-0000-4E5F-8A9B-0C1D2E3F4A5B"], "Falta el XML");
  // El resumen primero, con la cuenta y los totales de cada estado.
  const auto& estados = j["resumen"]["estados"];
  // Six states are reported here although the stderr line names only five, so the summary has an
  // entry even for the state that line leaves out.
  ASSERT_EQ(estados.size(), 6u);
  EXPECT_EQ(estados[0]["estado"], "Conciliado");
  EXPECT_EQ(estados[0]["documentos"], 5);
  EXPECT_EQ(estados[4]["estado"], "Diferencias");
  // Only one document is in this state, so the total is its own SAT amount, 1,052.00, against
  // 1,025.00 in the XML. Totals are kept apart by currency.
  EXPECT_EQ(estados[4]["totales"]["GTQ"]["sat"], 1052.0);
  EXPECT_EQ(j["resumen"]["filas_otros_contribuyentes"], 1);
  EXPECT_EQ(j["resumen"]["desde"], "2025-01-05");
  for (const auto& d : j["documentos"]) {
    if (d["estado"] == "Falta el XML") {
      // Null and not zero: there is no XML to take an amount from, and a zero would look like a
      // real total.
      EXPECT_TRUE(d["total_xml"].is_null());
    }
  }
  // La salida de error: lo que pide atención, con los dos valores, y las cuentas.
  EXPECT_NE(r.error.find("Gran Total: XML 1,025.00, SAT 1,052.00"), std::string::npos) << r.error;
  // The messages write dates day first, while the JSON summary uses year-month-day.
  EXPECT_NE(r.error.find("la SAT lo anuló el 20/01/2025"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("1 fila de la lista es de otro contribuyente"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("Conciliación con la lista de la SAT: Conciliado: 5, Falta el XML: 1, No está en la lista: "
                         "1, Anulado en la SAT: 1, Diferencias: 1\n"),
            std::string::npos)
      << r.error;
  // Reading the workbook back proves that it is a valid file and not just that something was
  // written.
  lectura_excel::HojaLeida h = lectura_excel::leer_primera_hoja(salida("c.xlsx"));
  EXPECT_EQ(h.nombre, "Conciliación");
}

TEST_F(ConciliarLote, TodoConciliadoEsCodigo0) {
  const fs::path carpeta = raiz_ / "una";
  fs::create_directories(carpeta);
  fs::copy_file(COMPRAS + "/fact-ferreteria.xml", carpeta / "fact-ferreteria.xml");
  // The stream is a temporary, so it is closed and flushed at the end of this statement, before
  // the program opens the list. The amount is quoted because its thousands comma would otherwise
  // split it into two columns.
  std::ofstream(raiz_ / "lista.csv", std::ios::binary)
      << "Número de Autorización,Fecha de emisión,NIT del emisor,ID del receptor,Gran Total (Moneda Original)\n"
         "470592F8-C435-1604-566D-DA7A5799B3DA,08/01/2025,4455667,1234567K,\"4,760.00\"\n";
  auto r = conciliar(carpeta.string(), salida("lista.csv"));
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(nlohmann::json::parse(r.salida)["documentos"][0]["estado"], "Conciliado");
}

TEST_F(ConciliarLote, UnaListaQueNoSirveEsCodigo1SinSalida) {
  // The NUL is appended as a separate character because a string built from a literal ends at the
  // first NUL, and the byte would never reach the file.
  std::ofstream(raiz_ / "lista.csv", std::ios::binary) << (std::string("Número de Autorización\n") + '\0');
  auto r = conciliar(COMPRAS, salida("lista.csv"), {"--salida", salida("c.xlsx")});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.salida, "");
  // rfind with position 0 only matches at the start, so the message must begin with this text;
  // what follows it is left open.
  EXPECT_EQ(r.error.rfind("No se pudo leer la lista de la SAT: El archivo CSV no es texto", 0), 0u) << r.error;
  // A list that cannot be used must stop the run before any workbook is created.
  EXPECT_FALSE(fs::exists(salida("c.xlsx")));
}

TEST_F(ConciliarLote, SinListaEsUsoIncorrecto) {
  // Built by hand because the conciliar helper always passes --lista.
  auto r = correr({"conciliar", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--id", "1234567K"});
  EXPECT_EQ(r.codigo, 2);
  EXPECT_NE(r.error.find("--lista"), std::string::npos) << r.error;
}

// Número de Certificación de cada fila de datos de una hoja (columna por su encabezado).
std::vector<std::string> certificaciones(const lectura_excel::HojaLeida& h, std::size_t fila_encabezados,
                                         const std::string& encabezado, std::size_t primera, std::size_t ultima) {
  // The column is found by its heading, so the tests do not depend on the column order. The width
  // is checked first so that no cell beyond it is compared.
  std::size_t col = 0;
  while (col < h.filas.ancho() && h.filas[fila_encabezados][col] != encabezado) ++col;
  std::vector<std::string> out;
  // The last row is exclusive and is also capped by the sheet's size: 1 and 10 give rows 1 to 9 at
  // most.
  for (std::size_t f = primera; f < ultima && f < h.filas.size(); ++f) out.push_back(h.filas[f][col]);
  return out;
}

TEST_F(ConciliarLote, ResumenConListaDejaFueraLoQueLaSatAnulo) {
  // Both runs write the same r.xlsx, so each pass must read it before the next one replaces it.
  for (bool incluir : {false, true}) {
    SCOPED_TRACE(incluir);
    std::vector<std::string> a = {"resumen", "--carpeta", COMPRAS,   "--operacion", "COMPRAS",       "--id", "1234567K",
                                  "--modo",  "clasico",   "--lista", LISTA,         "--salida", salida("r.xlsx")};
    if (incluir) a.push_back("--incluir-anuladas");
    auto r = correr(a);
    ASSERT_EQ(r.codigo, 0) << r.error;
    // The notice is expected in both passes: including the voided invoice does not silence the
    // warning about it.
    EXPECT_NE(r.error.find("Anulado en la SAT: FACT F9E52B0F 3321676803"), std::string::npos) << r.error;
    const auto h = lectura_excel::leer_primera_hoja(salida("r.xlsx"));
    const auto numeros = certificaciones(h, 0, "Número de Certificación", 1, 10);
    const bool esta = std::find(numeros.begin(), numeros.end(), ANULADA_EN_LA_SAT) != numeros.end();
    // One check covers both cases: the voided invoice is in the sheet exactly when the option was
    // given.
    EXPECT_EQ(esta, incluir);
  }
}

TEST_F(ConciliarLote, LibroConListaDejaFueraLoQueLaSatAnulo) {
  // This command receives --nit instead of --id, so the client is saved before it runs.
  ASSERT_TRUE(clientes::save_clientes_form(
      {{"Distribuidora El Quetzal, S.A.", "El Quetzal", "1234567K", "", "Pequeño Contribuyente"}}, {}));
  // The two runs differ only in --lista and in the output file. Comparing their row counts with
  // each other avoids depending on how many heading or total rows the book has.
  auto sin = correr({"libro", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--nit", "1234567K", "--mes", "Enero",
                     "--anio", "2025", "--folio", "1", "--formato", "xlsx", "--salida", salida("sin.xlsx")});
  auto con = correr({"libro", "--carpeta", COMPRAS, "--operacion", "COMPRAS", "--nit", "1234567K", "--mes", "Enero",
                     "--anio", "2025", "--folio", "1", "--formato", "xlsx", "--lista", LISTA, "--salida",
                     salida("con.xlsx")});
  ASSERT_EQ(sin.codigo, 0) << sin.error;
  ASSERT_EQ(con.codigo, 0) << con.error;
  EXPECT_NE(con.error.find("Anulado en la SAT"), std::string::npos) << con.error;
  // Una fila de documento menos: la de la factura que la SAT anuló.
  EXPECT_EQ(lectura_excel::leer_primera_hoja(salida("sin.xlsx")).filas.size(),
            lectura_excel::leer_primera_hoja(salida("con.xlsx")).filas.size() + 1);
}

}  // namespace
}  // namespace kestrova::lote
