// Lista de clientes: limpieza al guardar y al leer, migración de la lista
// antigua, valores de otro tipo escritos a mano, etiquetas, búsquedas e
// identificadores. Todo contra un config.json real en una carpeta propia.

#include "clientes/registro_clientes.h"

#include <gmock/gmock.h>

#include <vector>

#include "carpeta_prueba.h"

namespace kestrova::clientes {
namespace {

using prueba::leer_archivo;
using ::testing::ElementsAre;

}  // namespace

// GoogleTest finds this by argument-dependent lookup, which does not search unnamed namespaces.
// That is why the one above is closed first and reopened afterwards.
void PrintTo(const ClienteForm& c, std::ostream* os) {
  *os << "{" << c.nombre_razon_social << " | " << c.nombre_comercial << " | " << c.nit << " | " << c.id << " | "
      << c.regimen << "}";
}

namespace {

const AvisoError SIN_AVISO;

// The defaults matter in comparisons: a client read without a regimen needs an explicit "" as
// fifth argument, because leaving it out means "General".
ClienteForm cliente(std::string razon, std::string comercial, std::string nit, std::string id = "",
                    std::string regimen = "General") {
  return {std::move(razon), std::move(comercial), std::move(nit), std::move(id), std::move(regimen)};
}

// Keeps order and repeats, so a comparison with the result also notices a duplicate or a client
// out of place.
std::vector<std::string> nits(const std::vector<ClienteForm>& lista) {
  std::vector<std::string> r;
  for (const auto& c : lista) r.push_back(c.nit);
  return r;
}

class RegistroClientes : public prueba::CarpetaPrueba {};

// Comparing bytes fixes what a comparison of parsed JSON would miss: member order, two-space
// indentation, accents written directly rather than as escapes, and no newline at the end.
TEST_F(RegistroClientes, ArchivoNuevoConDosClientesByteAByte) {
  ASSERT_TRUE(
      save_clientes_form({cliente("Panadería Núñez, S.A.", "El Pan de Ávila", " 576-k ", "", "Pequeño Contribuyente"),
                          cliente("Óptica Peña", "Visión Clara", "1234567-8", "12 3", "General")},
                         SIN_AVISO));
  // " 576-k " is stored as "576K" and the ID "12 3" as "123". The plain "clientes" array repeats
  // the cleaned NITs in the same order.
  const std::string esperado =
      "{\n"
      "  \"clientes_form\": [\n"
      "    {\n"
      "      \"nombre_razon_social\": \"Panadería Núñez, S.A.\",\n"
      "      \"nombre_comercial\": \"El Pan de Ávila\",\n"
      "      \"nit\": \"576K\",\n"
      "      \"id\": \"\",\n"
      "      \"regimen\": \"Pequeño Contribuyente\"\n"
      "    },\n"
      "    {\n"
      "      \"nombre_razon_social\": \"Óptica Peña\",\n"
      "      \"nombre_comercial\": \"Visión Clara\",\n"
      "      \"nit\": \"12345678\",\n"
      "      \"id\": \"123\",\n"
      "      \"regimen\": \"General\"\n"
      "    }\n"
      "  ],\n"
      "  \"clientes\": [\n"
      "    \"576K\",\n"
      "    \"12345678\"\n"
      "  ]\n"
      "}";
  EXPECT_EQ(leer_archivo(archivo_config()), esperado);
}

// Five clients go in and two remain. "576-K" and "576 k" both clean to the "576K" of the first
// client, so the first one wins. The client with a blank NIT is dropped even though it has an ID.
TEST_F(RegistroClientes, GuardarNormalizaYDescartaSinNitORepetidos) {
  ASSERT_TRUE(save_clientes_form(
      {cliente("  Primero  ", "P", " 576-k ", "12 3"), cliente("Sin NIT", "Con todo", "  ", "999", "General"),
       cliente("Segundo", "S", "576-K"), cliente("Tercero", "T", "576 k"), cliente("Cuarto", "C", "99-1", "-")},
      SIN_AVISO));
  auto lista = load_clientes_form();
  // Has to be an ASSERT, since the lines below index the list.
  ASSERT_EQ(lista.size(), 2u);
  // Los nombres se guardan como llegan (sin recortar); NIT e ID normalizados.
  EXPECT_EQ(lista[0], cliente("  Primero  ", "P", "576K", "123"));
  // The ID "-" has nothing left once the hyphen is removed, so it is stored empty.
  EXPECT_EQ(lista[1], cliente("Cuarto", "C", "991", ""));
  EXPECT_THAT(load_config()["clientes"], ElementsAre("576K", "991"));
}

// Both arrays have to be emptied. An empty "clientes_form" makes reading fall back to "clientes",
// so NITs left there would bring deleted clients back.
TEST_F(RegistroClientes, ListaVaciaGuardaDosArreglosVacios) {
  ASSERT_TRUE(save_clientes_form({}, SIN_AVISO));
  EXPECT_EQ(leer_archivo(archivo_config()), "{\n  \"clientes_form\": [],\n  \"clientes\": []\n}");
  EXPECT_TRUE(load_clientes_form().empty());
}

// "clientes" already exists and is replaced where it stands, between the URL and "extra".
// "clientes_form" is new, so it goes at the end. The empty array and the 2.5 come out unchanged.
TEST_F(RegistroClientes, OtrosMiembrosSeConservanEnSuSitio) {
  poner_config(R"({"tipo_cambio_url": "http://127.0.0.1:1/x", "clientes": ["1"], "extra": [], "n": 2.5})");
  ASSERT_TRUE(save_clientes_form({cliente("A", "B", "77")}, SIN_AVISO));
  const std::string esperado =
      "{\n"
      "  \"tipo_cambio_url\": \"http://127.0.0.1:1/x\",\n"
      "  \"clientes\": [\n"
      "    \"77\"\n"
      "  ],\n"
      "  \"extra\": [],\n"
      "  \"n\": 2.5,\n"
      "  \"clientes_form\": [\n"
      "    {\n"
      "      \"nombre_razon_social\": \"A\",\n"
      "      \"nombre_comercial\": \"B\",\n"
      "      \"nit\": \"77\",\n"
      "      \"id\": \"\",\n"
      "      \"regimen\": \"General\"\n"
      "    }\n"
      "  ]\n"
      "}";
  EXPECT_EQ(leer_archivo(archivo_config()), esperado);
}

// The JSON is cut off after the bracket, so nothing can be recovered from it. Reading gives an
// empty list, and saving starts again without "tipo_cambio_url", which survives only in the copy
// of the damaged file.
TEST_F(RegistroClientes, GuardarTrasLecturaDanadaDejaSoloLosDosMiembros) {
  poner_config("{\"tipo_cambio_url\": \"x\", \"clientes_form\": [");
  EXPECT_TRUE(load_clientes_form().empty());
  ASSERT_TRUE(save_clientes_form({cliente("A", "B", "77")}, SIN_AVISO));
  auto cfg = load_config();
  std::vector<std::string> claves;
  for (auto it = cfg.begin(); it != cfg.end(); ++it) claves.push_back(it.key());
  EXPECT_THAT(claves, ElementsAre("clientes_form", "clientes"));
  EXPECT_THAT(nits(load_clientes_form()), ElementsAre("77"));
  // The test reads before saving and twice after it, yet there must be exactly one copy, holding
  // the damaged bytes as they were.
  int copias = 0;
  for (const auto& e : std::filesystem::directory_iterator(carpeta_app()))
    if (e.path().filename().string().starts_with("config.json.danado-")) {
      ++copias;
      EXPECT_EQ(leer_archivo(e.path()), "{\"tipo_cambio_url\": \"x\", \"clientes_form\": [");
    }
  EXPECT_EQ(copias, 1);
}

TEST_F(RegistroClientes, LecturaLimpiaYMigra) {
  struct Caso {
    const char* nombre;
    const char* json;
    std::vector<std::string> nits;
  };
  // In the old list, "576-k" and " 576K " are one NIT, the number 123 becomes text, "9 9" becomes
  // "99", and blanks, true, null and the nested array are skipped. Migration depends on
  // "clientes_form" being empty or not an array. If it has elements but none with a NIT, the
  // result is empty and "clientes" is not consulted.
  const std::vector<Caso> casos = {
      {"sin archivo de clientes", "{}", {}},
      {"lista antigua",
       R"({"clientes": ["576-k", " 576K ", "", "  ", 123, true, null, [1], "9 9"]})",
       {"576K", "123", "99"}},
      {"lista antigua nula", R"({"clientes": null})", {}},
      {"lista antigua que no es arreglo", R"({"clientes": "576K"})", {}},
      {"clientes_form sin ningún NIT no migra",
       R"({"clientes_form": [{"nit": ""}, {"id": "5"}, 3], "clientes": ["576K"]})",
       {}},
      {"clientes_form vacío migra", R"({"clientes_form": [], "clientes": ["576K"]})", {"576K"}},
      {"clientes_form que no es arreglo migra", R"({"clientes_form": {"nit": "1"}, "clientes": ["576K"]})", {"576K"}},
      {"clientes_form con repetidos",
       R"({"clientes_form": [{"nit": "576-K"}, {"nit": "576 k"}, {"nit": "1"}]})",
       {"576K", "1"}},
  };
  for (const Caso& caso : casos) {
    poner_config(caso.json);
    EXPECT_EQ(nits(load_clientes_form()), caso.nits) << caso.nombre;
    // Cleaning and migration happen only in memory, so the file must still match the text written
    // before loading.
    EXPECT_EQ(leer_archivo(archivo_config()), caso.json) << "leer no cambia el archivo: " << caso.nombre;
  }
}

TEST_F(RegistroClientes, ClienteMigradoSoloTieneNit) {
  poner_config(R"({"clientes": ["576-k"]})");
  auto lista = load_clientes_form();
  ASSERT_EQ(lista.size(), 1u);
  // The regimen is also empty: migration knows only the NIT and does not fill in "General".
  EXPECT_EQ(lista[0], cliente("", "", "576K", "", ""));
  // With neither name available, the NIT takes the place of the name and so appears twice in the
  // label.
  EXPECT_EQ(_label_cliente_procesar(lista[0]), "576K - NIT 576K");
  EXPECT_TRUE(_obtener_nombres_razon_social_clientes().empty());
  EXPECT_EQ(_obtener_cliente_procesar_por_label("576K - NIT 576K"), lista[0]);
}

TEST_F(RegistroClientes, ValoresDeOtroTipoEscritosAMano) {
  // Six entries go in and four come out, because a NIT of false or null counts as missing. Names
  // that are an array, an object or true are read as empty without discarding the client.
  poner_config(R"({"clientes_form": [
    {"nombre_razon_social": ["x"], "nombre_comercial": {"a": 1}, "nit": 576, "id": 1.5, "regimen": null},
    {"nombre_razon_social": true, "nit": 1200000000.0, "id": -7},
    {"nombre_razon_social": "Sin NIT válido", "nit": false},
    {"nombre_razon_social": "Sin NIT válido", "nit": null},
    {"nit": 18446744073709551615, "id": 0.0001},
    {"nit": 1e21, "id": 5e-324}
  ]})");
  auto lista = load_clientes_form();
  ASSERT_EQ(lista.size(), 4u);
  EXPECT_EQ(lista[0], cliente("", "", "576", "1.5", ""));
  // The whole number loses its ".0" before cleaning, otherwise the NIT could gain a digit. The
  // minus sign of -7 is removed like any hyphen.
  EXPECT_EQ(lista[1], cliente("", "", "1200000000", "7", ""));
  // This is the largest unsigned 64-bit integer. Passing it through a double would round it up to
  // 18446744073709551616, a different NIT.
  EXPECT_EQ(lista[2], cliente("", "", "18446744073709551615", "0.0001", ""));
  // Large and tiny numbers are written out without an exponent: 1e21 is a 1 followed by 21 zeros,
  // and 5e-324 has 323 zeros after the point before its 5.
  EXPECT_EQ(lista[3].nit, "1" + std::string(21, '0'));
  EXPECT_EQ(lista[3].id, "0." + std::string(323, '0') + "5");
}

// El mismo contribuyente tecleado con un guion de procesador de textos, un espacio
// no separable o dígitos de ancho completo no se guarda dos veces y se encuentra
// por su NIT simple.
TEST_F(RegistroClientes, NitConAdornosUnicodeEsElMismoContribuyente) {
  // The first NIT carries an en dash. The second hides a zero-width space and a no-break space,
  // and ends in a lowercase k. Both clean to "1234567K", so only the first client is kept.
  // Full-width digits become plain ones.
  ASSERT_TRUE(
      save_clientes_form({cliente("Primero", "", "1234567\u2013K", "\uFF12\uFF15\u00a0\uFF14"),
                          cliente("Repetido", "", "1234\u200B567\u00a0k"), cliente("Otro", "", "\uFF11\uFF12\uFF13")},
                         SIN_AVISO));
  auto lista = load_clientes_form();
  EXPECT_THAT(nits(lista), ElementsAre("1234567K", "123"));
  ASSERT_FALSE(lista.empty());
  EXPECT_EQ(lista[0].id, "254");
  // The em dash here differs from the en dash typed when saving, and still matches.
  EXPECT_TRUE(existe_nit_duplicado(lista, "1234567\u2014K", std::nullopt));
  EXPECT_THAT(_obtener_identificadores_cliente_procesar(lista[0]), ElementsAre("1234567K", "254"));
}

TEST_F(RegistroClientes, DuplicadoDeNit) {
  // These rows are as typed, not yet cleaned, so the check has to normalize both the rows and the
  // NIT it is given.
  const std::vector<ClienteForm> pantalla = {cliente("A", "", "576k"), cliente("B", "", " 12-3 "),
                                             cliente("C", "", "")};
  struct Caso {
    std::string nit;
    // Position of the row to skip, so that a client does not count as a duplicate of itself.
    // "576-K" matches only row 0, so ignoring 0 gives false and ignoring 1 gives true. An index
    // past the end, such as 7, skips nothing.
    std::optional<std::size_t> ignorar;
    bool esperado;
  };
  const std::vector<Caso> casos = {
      {"576-K", std::nullopt, true},
      {"576-K", 0, false},
      {"576-K", 1, true},
      {"123", 0, true},
      {"1 2 3", 1, false},
      {"", std::nullopt, false},
      {"  -  ", std::nullopt, false},
      {"999", std::nullopt, false},
      {"576K", 7, true},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(existe_nit_duplicado(pantalla, c.nit, c.ignorar), c.esperado)
        << c.nit << " ignorando " << (c.ignorar ? std::to_string(*c.ignorar) : "nada");
}

// The NIT comes first and the ID second, both cleaned. "576K" and "576-k" are equal once cleaned
// and give a single identifier, and empty values are left out.
TEST_F(RegistroClientes, Identificadores) {
  struct Caso {
    ClienteForm cliente;
    std::vector<std::string> ids;
  };
  const std::vector<Caso> casos = {
      {cliente("A", "", "576K", "576-k"), {"576K"}},
      {cliente("A", "", "576K", ""), {"576K"}},
      {cliente("A", "", " 576-k", "12 3"), {"576K", "123"}},
      {cliente("A", "", "", "123"), {"123"}},
      {cliente("A", "", "", ""), {}},
  };
  for (const Caso& c : casos) EXPECT_EQ(_obtener_identificadores_cliente_procesar(c.cliente), c.ids) << c.cliente.nit;
}

TEST_F(RegistroClientes, Etiquetas) {
  struct Caso {
    ClienteForm cliente;
    std::string label;
  };
  // The name is the trimmed razón social, then the nombre comercial, then the NIT. The ID part
  // appears only if something remains after cleaning, so "-" adds nothing.
  const std::vector<Caso> casos = {
      {cliente("Comercial Ejemplo", "CE", "576K"), "Comercial Ejemplo - NIT 576K"},
      {cliente("  Comercial Ejemplo ", "CE", "576-k", "12 3"), "Comercial Ejemplo - NIT 576K - ID 123"},
      {cliente(" ", " Tienda Sol ", "1"), "Tienda Sol - NIT 1"},
      {cliente("", "", "1", "-"), "1 - NIT 1"},
  };
  for (const Caso& c : casos) EXPECT_EQ(_label_cliente_procesar(c.cliente), c.label);
}

TEST_F(RegistroClientes, ConsultasDeLaVentanaPrincipalYDeLosLibros) {
  ASSERT_TRUE(save_clientes_form({cliente("Acme", "A1", "1"), cliente("", "Solo Comercial", "2", "22"),
                                  cliente(" Acme ", "A2", "3"), cliente("Beta", "B", "4", "4")},
                                 SIN_AVISO));
  // One entry per client with a razón social, trimmed and not deduplicated, which is why "Acme"
  // comes out twice.
  EXPECT_THAT(_obtener_nombres_razon_social_clientes(), ElementsAre("Acme", "Acme", "Beta"));
  // Two clients are called "Acme" and the search by name returns the first. Spaces at the ends are
  // ignored, but case is not.
  EXPECT_EQ(_obtener_cliente_form_por_nombre("Acme")->nit, "1");
  EXPECT_EQ(_obtener_cliente_form_por_nombre("  Acme\t")->nit, "1");
  EXPECT_FALSE(_obtener_cliente_form_por_nombre("acme").has_value());
  EXPECT_FALSE(_obtener_cliente_form_por_nombre("Solo Comercial").has_value());

  auto pares = _obtener_clientes_para_procesar();
  std::vector<std::string> labels;
  for (const auto& p : pares) labels.push_back(p.label);
  EXPECT_THAT(labels,
              ElementsAre("Acme - NIT 1", "Solo Comercial - NIT 2 - ID 22", "Acme - NIT 3", "Beta - NIT 4 - ID 4"));
  EXPECT_EQ(pares[1].cliente.nombre_comercial, "Solo Comercial");
  // The label includes the NIT, so unlike the name it can reach the second "Acme".
  EXPECT_EQ(_obtener_cliente_procesar_por_label("  Acme - NIT 3 ")->nombre_comercial, "A2");
  EXPECT_FALSE(_obtener_cliente_procesar_por_label("acme - NIT 3").has_value());
  EXPECT_FALSE(_obtener_cliente_procesar_por_label("").has_value());

  EXPECT_EQ(buscar_cliente_por_nit(" 4 ")->nombre_razon_social, "Beta");
  EXPECT_FALSE(buscar_cliente_por_nit("5").has_value());
  EXPECT_FALSE(buscar_cliente_por_nit("").has_value());
}

// A label resolves only while some client in the saved list still produces exactly that text. It
// must not lead to a client whose name, NIT or ID has since changed.
TEST_F(RegistroClientes, EtiquetaViejaDejaDeResolver) {
  ASSERT_TRUE(save_clientes_form({cliente("Acme", "A", "1", "9"), cliente("Beta", "B", "2")}, SIN_AVISO));
  const std::string label_acme = "Acme - NIT 1 - ID 9";
  ASSERT_TRUE(_obtener_cliente_procesar_por_label(label_acme).has_value());
  struct Cambio {
    const char* nombre;
    std::vector<ClienteForm> lista;
  };
  const std::vector<Cambio> cambios = {
      {"cliente eliminado", {cliente("Beta", "B", "2")}},
      {"razón social cambiada", {cliente("Acme S.A.", "A", "1", "9")}},
      {"NIT cambiado", {cliente("Acme", "A", "10", "9")}},
      {"ID cambiado", {cliente("Acme", "A", "1", "8")}},
      {"ID borrado", {cliente("Acme", "A", "1", "")}},
  };
  for (const Cambio& c : cambios) {
    // Each save replaces the whole list, so the cases do not build on one another.
    ASSERT_TRUE(save_clientes_form(c.lista, SIN_AVISO));
    EXPECT_FALSE(_obtener_cliente_procesar_por_label(label_acme).has_value()) << c.nombre;
  }
  // Sin razón social, la etiqueta pasa al nombre comercial: la vieja tampoco resuelve.
  ASSERT_TRUE(save_clientes_form({cliente("Acme", "A", "1")}, SIN_AVISO));
  ASSERT_TRUE(_obtener_cliente_procesar_por_label("Acme - NIT 1").has_value());
  ASSERT_TRUE(save_clientes_form({cliente("", "A", "1")}, SIN_AVISO));
  EXPECT_FALSE(_obtener_cliente_procesar_por_label("Acme - NIT 1").has_value());
}

TEST_F(RegistroClientes, GuardarQueFallaAvisaYDevuelveFalso) {
  prueba::escribir_archivo(raiz_ / "archivo", "x");
  // APPDATA now names a regular file, so no configuration folder can be created beneath it and the
  // save has to fail.
  setenv("APPDATA", (raiz_ / "archivo").c_str(), 1);
  std::vector<std::string> textos;
  EXPECT_FALSE(save_clientes_form({cliente("A", "B", "1")},
                                  [&](const std::string& t, const std::string& x) { textos.push_back(t + "|" + x); }));
  ASSERT_EQ(textos.size(), 1u);
  // Title and message were joined with "|", so one prefix checks both. The detail after the
  // newline is left unchecked.
  EXPECT_THAT(textos[0], ::testing::StartsWith("Error|No se pudo guardar la configuración:\n"));
}

}  // namespace
}  // namespace kestrova::clientes
