// kestrova-lote de punta a punta con la lista de clientes: "clientes listar" y
// la opción --nit de "leer". Se corre el ejecutable real con APPDATA apuntando
// a una carpeta propia de cada prueba.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "clientes/carpeta_prueba.h"
#include "clientes/registro_clientes.h"
#include "correr_lote.h"

namespace kestrova::lote {
namespace {

namespace fs = std::filesystem;
using clientes::prueba::leer_archivo;
using comun::ClienteForm;

// The path comes from a build-time macro and the file may not be there, so the test that needs it
// checks for it first and skips otherwise.
const fs::path DOCUMENTO_REAL = fs::path(KESTROVA_DIR_COMPARTIDO) / "fel-reales" / "fact-sat-certificada-01.xml";
// Written without a hyphen; the test below saves the same number as "2873365-7", so finding the
// document also depends on the hyphen being ignored.
constexpr const char* NIT_EMISOR_REAL = "28733657";

class LoteClientes : public clientes::prueba::CarpetaPrueba {
 protected:
  prueba::CorridaLote correr(const std::vector<std::string>& argumentos) {
    return prueba::correr_lote(argumentos, raiz_);
  }

  // ASSERT_TRUE needs a function returning void, hence the signature. A failed save leaves only
  // this helper: the test is marked as failed but its remaining lines still run.
  void guardar(const std::vector<ClienteForm>& lista) { ASSERT_TRUE(clientes::save_clientes_form(lista, {})); }

  // Carpeta con un documento FEL real emitido por NIT_EMISOR_REAL.
  fs::path carpeta_con_documento() {
    fs::path carpeta = raiz_ / "facturas";
    fs::create_directories(carpeta);
    // copy_file without options throws when the target exists, so a test can call this helper only
    // once.
    fs::copy_file(DOCUMENTO_REAL, carpeta / DOCUMENTO_REAL.filename());
    return carpeta;
  }
};

TEST_F(LoteClientes, ListarEscribeUnaEtiquetaPorLineaEnOrden) {
  // Each client covers one rule of the label: "576-k" is printed as 576K, an empty first name
  // gives way to the second, "22 3" loses its space, and a NIT of only blanks leaves the client
  // out. Beta shows that an ID equal to the NIT is still printed.
  guardar({{"Panadería Núñez", "El Pan", "576-k", "", "General"},
           {"", "Solo Comercial", "2", "22 3", "General"},
           {"Sin NIT", "x", " ", "", ""},
           {"Beta", "B", "99", "99", ""}});
  prueba::CorridaLote c = correr({"clientes", "listar"});
  EXPECT_EQ(c.codigo, 0) << c.error;
  EXPECT_EQ(c.salida, "Panadería Núñez - NIT 576K\nSolo Comercial - NIT 2 - ID 223\nBeta - NIT 99 - ID 99\n");
  EXPECT_EQ(c.error, "");
}

TEST_F(LoteClientes, ListarSinClientesOConArchivoDanadoNoEscribeNada) {
  prueba::CorridaLote c = correr({"clientes", "listar"});
  EXPECT_EQ(c.codigo, 0);
  EXPECT_EQ(c.salida, "");
  // Cut-off JSON counts as an empty list with code 0, unlike a configuration that cannot be read
  // at all, which ends with code 1.
  poner_config("{\"clientes_form\": [");
  c = correr({"clientes", "listar"});
  EXPECT_EQ(c.codigo, 0);
  EXPECT_EQ(c.salida, "");
  EXPECT_EQ(leer_archivo(archivo_config()), "{\"clientes_form\": [") << "listar no toca el archivo";
}

TEST_F(LoteClientes, UsoIncorrectoDeClientes) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"clientes"}, {"clientes", "borrar"}}) {
    prueba::CorridaLote c = correr(args);
    EXPECT_EQ(c.codigo, 2) << args.back();
    EXPECT_EQ(c.salida, "");
  }
}

TEST_F(LoteClientes, LeerConNitUsaLosIdentificadoresDelCliente) {
  if (!fs::exists(DOCUMENTO_REAL)) GTEST_SKIP() << "no hay documentos reales en " << DOCUMENTO_REAL;
  fs::path carpeta = carpeta_con_documento();
  // El primero se encuentra por su NIT; el segundo por su ID alterno.
  guardar({{"Emisor", "E", "2873365-7", "", "General"}, {"Otro", "O", "555", NIT_EMISOR_REAL, "General"}});
  for (const char* nit : {" 2873365-7 ", "555"}) {
    prueba::CorridaLote c = correr({"leer", "--carpeta", carpeta.string(), "--operacion", "VENTAS", "--nit", nit});
    // ASSERT rather than EXPECT, because parse throws if a failed run left no JSON.
    ASSERT_EQ(c.codigo, 0) << nit << ": " << c.error;
    auto json = nlohmann::json::parse(c.salida);
    EXPECT_EQ(json["datos"].size(), 1u) << nit;
    EXPECT_EQ(json["resumen"]["errores"], 0) << nit;
  }
}

TEST_F(LoteClientes, LeerConNitDesconocidoEsErrorDeUso) {
  // The folder exists and is empty, so code 2 can only come from the NIT.
  fs::create_directories(raiz_ / "vacia");
  guardar({{"Emisor", "E", "576K", "123", "General"}});
  // Un ID alterno no sirve como NIT, y sin archivo de configuración no hay clientes.
  for (const char* nit : {"999", "123", "  "}) {
    prueba::CorridaLote c =
        correr({"leer", "--carpeta", (raiz_ / "vacia").string(), "--operacion", "VENTAS", "--nit", nit});
    EXPECT_EQ(c.codigo, 2) << nit;
    EXPECT_EQ(c.salida, "") << nit;
    EXPECT_THAT(c.error, ::testing::HasSubstr("NIT")) << nit;
  }
}

TEST_F(LoteClientes, NitEIdNoVanJuntos) {
  fs::create_directories(raiz_ / "vacia");
  guardar({{"Emisor", "E", "576K", "", "General"}});
  // 576K is a saved client, so it is the combination of both options that gets rejected.
  prueba::CorridaLote c = correr(
      {"leer", "--carpeta", (raiz_ / "vacia").string(), "--operacion", "VENTAS", "--nit", "576K", "--id", "576K"});
  EXPECT_EQ(c.codigo, 2);
  EXPECT_EQ(c.salida, "");
}

}  // namespace
}  // namespace kestrova::lote
