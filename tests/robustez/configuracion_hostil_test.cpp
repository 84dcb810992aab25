// Archivos de configuración dañados o escritos a mano con cualquier cosa: la lectura
// nunca falla (un archivo inservible es una configuración vacía), la lista de clientes
// que resulta sigue las reglas de limpieza, y el primer guardado deja al lado una copia
// exacta del archivo dañado antes de reemplazarlo.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <iterator>
#include <string>
#include <vector>

#include "clientes/carpeta_prueba.h"
#include "clientes/configuracion.h"
#include "clientes/registro_clientes.h"
#include "comun/nit.h"

namespace kestrova::clientes {

void PrintTo(const ClienteForm& c, std::ostream* os) {
  *os << "{" << c.nombre_razon_social << " | " << c.nombre_comercial << " | " << c.nit << " | " << c.id << " | "
      << c.regimen << "}";
}

namespace {

namespace fs = std::filesystem;
using prueba::leer_archivo;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ConfiguracionHostil : public prueba::CarpetaPrueba {
 protected:
  std::vector<fs::path> respaldos() const {
    std::vector<fs::path> r;
    for (const auto& e : fs::directory_iterator(carpeta_app()))
      if (e.path().filename().string().starts_with("config.json.danado-")) r.push_back(e.path());
    return r;
  }
};

const ClienteForm NUEVO{"Nuevo, S.A.", "Nuevo", "99", "", "General"};

std::vector<std::string> claves(const nlohmann::ordered_json& j) {
  std::vector<std::string> k;
  for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
  return k;
}

// Un config.json que es una tubería con nombre: leerlo esperaría para siempre a alguien
// que escriba. Cuenta como inservible, nunca se espera y nunca se escribe a través de
// ella: el guardado pone un archivo en su lugar y la tubería queda como respaldo.
TEST_F(ConfiguracionHostil, UnaTuberiaConNombreEsInservibleYNoSeEspera) {
  fs::create_directories(carpeta_app());
  ASSERT_EQ(::mkfifo(archivo_config().c_str(), 0644), 0);
  EXPECT_TRUE(load_config().empty());
  EXPECT_THAT(load_clientes_form(), IsEmpty());
  ASSERT_TRUE(save_clientes_form({NUEVO}, {}));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(archivo_config())));
  EXPECT_THAT(load_clientes_form(), ElementsAre(NUEVO));
  const std::vector<fs::path> r = respaldos();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(fs::symlink_status(r[0]).type(), fs::file_type::fifo);
}

TEST_F(ConfiguracionHostil, ArchivoDanadoEsVacioYSuCopiaQuedaAlGuardar) {
  // Bien formado, pero con un miembro anidado un millón de veces: escribirlo de vuelta
  // agotaría la pila, así que cuenta como dañado.
  const std::string profundo = "{\"notas\": " + std::string(1'000'000, '[') + std::string(1'000'000, ']') +
                               ", \"clientes_form\": [{\"nit\": \"576K\"}]}";
  const std::string profundo_cortado = "{\"notas\": " + std::string(1'000'000, '[');
  struct Caso {
    const char* nombre;
    std::string bytes;
  };
  const std::vector<Caso> casos = {
      {"cortado", R"({"clientes_form": [{"nombre_razon_social": "A", "nit": "576K")"},
      {"arreglo arriba", R"([{"clientes_form": [{"nit": "576K"}]}])"},
      {"UTF-8 inválido", "{\"clientes_form\": [{\"nit\": \"576K\", \"nombre_razon_social\": \"Compa\xF1ia\"}]}"},
      {"anidado un millón de veces", profundo},
      {"anidado y cortado", profundo_cortado},
      {"UTF-16", std::string("\xFF\xFE{\0}\0", 6)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove_all(carpeta_app());
    poner_config(c.bytes);
    EXPECT_TRUE(load_config().empty());
    EXPECT_THAT(load_clientes_form(), IsEmpty());
    EXPECT_THAT(_obtener_clientes_para_procesar(), IsEmpty());

    ASSERT_TRUE(save_clientes_form({NUEVO}, {}));
    EXPECT_THAT(load_clientes_form(), ElementsAre(NUEVO));
    EXPECT_THAT(claves(load_config()), ElementsAre("clientes_form", "clientes"));
    const auto copias = respaldos();
    ASSERT_EQ(copias.size(), 1u);
    EXPECT_EQ(leer_archivo(copias[0]), c.bytes) << "la copia guarda los bytes tal cual";
  }
}

TEST_F(ConfiguracionHostil, ArchivoDeCincuentaMegasSeLeeYSeConservaAlGuardar) {
  const std::string notas(50u * 1024u * 1024u, 'n');
  poner_config("{\"notas\": \"" + notas +
               "\", \"clientes_form\": [{\"nombre_razon_social\": \"A\", \"nit\": \"576-k\"}]}");
  EXPECT_THAT(load_clientes_form(), ElementsAre(ClienteForm{"A", "", "576K", "", ""}));
  ASSERT_TRUE(save_clientes_form({NUEVO}, {}));
  // Sin volver a analizar los 50 MB: el miembro grande sigue en su sitio, entero.
  const std::string escrito = leer_archivo(archivo_config());
  EXPECT_EQ(escrito.rfind("{\n  \"notas\": \"" + notas + "\",\n  \"clientes_form\": [\n", 0), 0u);
  EXPECT_NE(escrito.find("\"nit\": \"99\""), std::string::npos);
  EXPECT_THAT(respaldos(), IsEmpty()) << "un archivo válido no se respalda";
}

// Cada tipo de JSON, con el texto que da donde se espera un texto.
struct ValorJson {
  const char* json;
  std::string texto;
};
const std::vector<ValorJson> VALORES = {
    {"null", ""},
    {"true", ""},
    {"false", ""},
    {"0", "0"},
    {"-5", "-5"},
    {"1.5", "1.5"},
    {"1e22", "1" + std::string(22, '0')},
    {"\"\"", ""},
    {"\" 5 7-6k \"", " 5 7-6k "},
    {"[]", ""},
    {"[\"576K\"]", ""},
    {"{}", ""},
    {"{\"nit\": \"1\"}", ""},
};

TEST_F(ConfiguracionHostil, CadaTipoDeJsonEnCadaMiembroDelCliente) {
  const char* miembros[] = {"nombre_razon_social", "nombre_comercial", "nit", "id", "regimen"};
  for (std::size_t i = 0; i < std::size(miembros); ++i) {
    const char* miembro = miembros[i];
    for (const ValorJson& v : VALORES) {
      SCOPED_TRACE(std::string(miembro) + " = " + v.json);
      ClienteForm base{"Razon", "Comercial", "576K", "ID1", "General"};
      std::string json = R"({"clientes_form": [{"nombre_razon_social": "Razon", "nombre_comercial": "Comercial", )"
                         R"("nit": "576K", "id": "ID1", "regimen": "General"}]})";
      const std::string antes = std::string("\"") + miembro + "\": ";
      const std::size_t p = json.find(antes) + antes.size();
      json.replace(p, json.find_first_of(",}", p) - p, v.json);
      poner_config(json);

      ClienteForm esperado = base;
      std::string* campo[] = {&esperado.nombre_razon_social, &esperado.nombre_comercial, &esperado.nit, &esperado.id,
                              &esperado.regimen};
      *campo[i] = v.texto;
      if (i == 2 || i == 3) *campo[i] = comun::normalizar_nit(v.texto);
      const auto lista = load_clientes_form();
      if (esperado.nit.empty()) {
        EXPECT_THAT(lista, IsEmpty());
      } else {
        EXPECT_THAT(lista, ElementsAre(esperado));
        ASSERT_TRUE(save_clientes_form(lista, {}));
        EXPECT_EQ(load_clientes_form(), lista) << "guardar y leer de nuevo da lo mismo";
      }
    }
  }
}

TEST_F(ConfiguracionHostil, CadaTipoDeJsonEnLasListas) {
  for (const ValorJson& v : VALORES) {
    SCOPED_TRACE(v.json);
    // "clientes_form" de otro tipo o vacío: se migra la lista antigua.
    poner_config(std::string(R"({"clientes": ["9-1"], "clientes_form": )") + v.json + "}");
    const bool arreglo_no_vacio = v.json[0] == '[' && v.json[1] != ']';
    EXPECT_EQ(load_clientes_form().size(), arreglo_no_vacio ? 0u : 1u);
    // La lista antigua de otro tipo no da clientes; sus elementos de otro tipo tampoco.
    poner_config(std::string(R"({"clientes": )") + v.json + "}");
    EXPECT_EQ(load_clientes_form().size(), std::string(v.json) == "[\"576K\"]" ? 1u : 0u);
    poner_config(std::string(R"({"clientes": [)") + v.json + "]}");
    EXPECT_EQ(load_clientes_form().size(), v.texto.empty() ? 0u : 1u);
  }
}

}  // namespace
}  // namespace kestrova::clientes
