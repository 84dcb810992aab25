// Carpeta de la aplicación, lectura indulgente de config.json, forma escrita
// byte a byte, copia del archivo dañado, fallos de escritura por la costura, un
// cerrojo que otro proceso no suelta y un archivo que no se puede leer.

#include "clientes/configuracion.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <regex>
#include <utility>
#include <vector>

#include "../comun/proceso_prueba.h"
#include "carpeta_prueba.h"

namespace kestrova::clientes {
namespace {

using nlohmann::ordered_json;
using prueba::escribir_archivo;
using prueba::leer_archivo;
namespace fs = std::filesystem;

// Stands in for the error box by keeping each warning as a (title, text) pair. Warnings pile up
// over all the saves that use the same object, so tests that count them start with a new one.
struct AvisoAnotado {
  std::vector<std::pair<std::string, std::string>> avisos;
  AvisoError seam() {
    // The callback holds a pointer to this object, which must outlive it and stay where it is.
    return [this](const std::string& t, const std::string& x) { avisos.emplace_back(t, x); };
  }
};

// The fixture sets APPDATA but does not create that folder, so each test starts without an
// application folder or config.json.
class Configuracion : public prueba::CarpetaPrueba {};

TEST_F(Configuracion, CarpetaDentroDeAppdataSeCreaConSusPadres) {
  // Neither "a" nor "b" exists yet, so get_app_dir has to create the whole chain and not just the
  // last folder.
  setenv("APPDATA", (raiz_ / "a" / "b").c_str(), 1);
  fs::path carpeta = get_app_dir();
  EXPECT_EQ(carpeta, raiz_ / "a" / "b" / "Kestrova");
  EXPECT_TRUE(fs::is_directory(carpeta));
  // Una carpeta existente se usa tal cual.
  escribir_archivo(carpeta / "otro.txt", "x");
  EXPECT_EQ(get_app_dir(), carpeta);
  EXPECT_EQ(leer_archivo(carpeta / "otro.txt"), "x");
}

TEST_F(Configuracion, SinAppdataUsaLaCarpetaPersonal) {
  // HOME is moved into the temporary folder so that the fallback folder is created there and goes
  // away with it.
  setenv("HOME", raiz_.c_str(), 1);
  // An empty APPDATA must behave exactly like one that is not set.
  for (bool vacia : {true, false}) {
    if (vacia) setenv("APPDATA", "", 1);
    else unsetenv("APPDATA");
    EXPECT_EQ(get_app_dir(), raiz_ / "Kestrova");
    EXPECT_TRUE(fs::is_directory(raiz_ / "Kestrova"));
  }
}

TEST_F(Configuracion, RecursosEnLaCarpetaDelEjecutable) {
  // On Linux this link leads to the running executable, so the expected folder does not depend on
  // the working directory.
  fs::path carpeta = fs::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(get_icon_path(), carpeta / "icono_kestrova.ico");
  EXPECT_EQ(get_asset_path("icono_kestrova.png"), carpeta / "icono_kestrova.png");
}

TEST_F(Configuracion, ArchivoInservibleDaObjetoVacio) {
  EXPECT_EQ(load_config(), ordered_json::object()) << "archivo que falta";
  // Covers empty and cut-off text, valid JSON that is not an object, an object followed by stray
  // text, and a byte that is not valid UTF-8.
  const std::vector<std::string> casos = {
      "", "{", "no es json", "[1, 2]", "42", "\"texto\"", "null", "{\"a\": 1} basura", "{\"a\": \"\xff\"}",
  };
  for (const std::string& bytes : casos) {
    poner_config(bytes);
    ordered_json cfg = load_config();
    // Both conditions are needed: a JSON null also reports itself as empty, but it is not an
    // object.
    EXPECT_TRUE(cfg.is_object() && cfg.empty()) << bytes;
  }
  // The file has to go first, since a folder cannot be created under a name already in use.
  fs::remove(archivo_config());
  fs::create_directory(archivo_config());
  EXPECT_EQ(load_config(), ordered_json::object()) << "una carpeta en lugar del archivo";
}

TEST_F(Configuracion, LeeElObjetoConSusMiembrosEnOrden) {
  poner_config("{\"z\": 1, \"a\": [\"ñ\"], \"m\": {\"k\": null}}");
  ordered_json cfg = load_config();
  std::vector<std::string> claves;
  for (auto it = cfg.begin(); it != cfg.end(); ++it) claves.push_back(it.key());
  // ordered_json keeps the order of the file; a plain nlohmann json would give the keys sorted, as
  // a, m, z.
  EXPECT_THAT(claves, ::testing::ElementsAre("z", "a", "m"));
  EXPECT_EQ(cfg["a"][0], "ñ");
  // Una marca de orden de bytes al comienzo (la dejan algunos editores) no daña el archivo.
  poner_config("\xef\xbb\xbf{\"clientes\": [\"576K\"]}");
  EXPECT_EQ(load_config()["clientes"][0], "576K");
}

TEST_F(Configuracion, FormaEscritaExacta) {
  ordered_json cfg = ordered_json::object();
  cfg["vacio"] = ordered_json::array();
  cfg["objeto_vacio"] = ordered_json::object();
  cfg["texto"] = "Año \"uno\" \\ a/b\n\t\x01";
  cfg["numeros"] = {1, 2.5, -3};
  // Each element is a pair that starts with a string, so the library builds an object here; the
  // list of numbers above becomes an array.
  cfg["anidado"] = {{"si", true}, {"no", nullptr}};
  AvisoAnotado anotado;
  ASSERT_TRUE(save_config(cfg, anotado.seam()));
  EXPECT_TRUE(anotado.avisos.empty());
  // The expected form has two spaces of indent, empty containers on one line and no newline at the
  // end.
  const std::string esperado =
      "{\n"
      "  \"vacio\": [],\n"
      "  \"objeto_vacio\": {},\n"
      "  \"texto\": \"Año \\\"uno\\\" \\\\ a/b\\n\\t\\u0001\",\n"
      "  \"numeros\": [\n"
      "    1,\n"
      "    2.5,\n"
      "    -3\n"
      "  ],\n"
      "  \"anidado\": {\n"
      "    \"si\": true,\n"
      "    \"no\": null\n"
      "  }\n"
      "}";
  EXPECT_EQ(leer_archivo(archivo_config()), esperado);
  // Leer y volver a guardar deja los mismos bytes.
  ASSERT_TRUE(save_config(load_config(), anotado.seam()));
  EXPECT_EQ(leer_archivo(archivo_config()), esperado);
}

// Los respaldos de archivos dañados que hay en la carpeta de la aplicación.
std::vector<fs::path> respaldos(const fs::path& carpeta) {
  std::vector<fs::path> r;
  // The order of a directory listing is unspecified, so callers must not rely on which copy comes
  // first. The folder has to exist, or the iterator throws.
  for (const auto& e : fs::directory_iterator(carpeta))
    if (e.path().filename().string().starts_with("config.json.danado-")) r.push_back(e.path());
  return r;
}

TEST_F(Configuracion, GuardarSobreArchivoDanadoDejaCopiaDeSusBytes) {
  // A cut-off object, valid JSON that is not an object, and two of the three bytes of a byte order
  // mark: all three count as damaged.
  const std::vector<std::string> danados = {"{\"clientes_form\": [{\"nit\": \"576K\"", "[\"576K\"]", "\xef\xbb"};
  for (const std::string& bytes : danados) {
    // Removes the copy left by the previous round, which would otherwise spoil the count of one;
    // poner_config creates the folder again.
    fs::remove_all(carpeta_app());
    poner_config(bytes);
    AvisoAnotado anotado;
    ASSERT_TRUE(save_config({{"clientes_form", ordered_json::array()}}, anotado.seam()));
    auto copias = respaldos(carpeta_app());
    ASSERT_EQ(copias.size(), 1u) << bytes;
    // The whole name has to match: eight digits, a hyphen, six digits and nothing after them.
    EXPECT_TRUE(std::regex_match(copias[0].filename().string(), std::regex(R"(config\.json\.danado-\d{8}-\d{6})")))
        << copias[0];
    EXPECT_EQ(leer_archivo(copias[0]), bytes);
    EXPECT_EQ(leer_archivo(archivo_config()), "{\n  \"clientes_form\": []\n}");
    // El archivo ya es válido: los guardados siguientes no hacen más copias.
    ASSERT_TRUE(save_config({{"clientes_form", ordered_json::array()}}, anotado.seam()));
    EXPECT_EQ(respaldos(carpeta_app()).size(), 1u);
  }
}

TEST_F(Configuracion, SinCopiaPosibleNoSeReemplazaNada) {
  // Una carpeta llamada config.json no se puede copiar ni reemplazar: el guardado
  // falla con aviso y lo que había queda como estaba.
  fs::create_directories(archivo_config());
  // The file inside gives the test something to check afterwards, and a folder that is not empty
  // cannot be replaced by a plain rename.
  escribir_archivo(archivo_config() / "dentro.txt", "datos");
  AvisoAnotado anotado;
  EXPECT_FALSE(save_config({{"a", 1}}, anotado.seam()));
  ASSERT_EQ(anotado.avisos.size(), 1u);
  EXPECT_THAT(anotado.avisos[0].second, ::testing::StartsWith("No se pudo guardar la configuración:\n"));
  EXPECT_EQ(leer_archivo(archivo_config() / "dentro.txt"), "datos");
  EXPECT_TRUE(respaldos(carpeta_app()).empty());
}

TEST_F(Configuracion, ArchivoValidoOAusenteNoSeRespalda) {
  AvisoAnotado anotado;
  // The first save finds no file and the second finds the valid one just written; neither case may
  // leave a copy.
  ASSERT_TRUE(save_config({{"a", 1}}, anotado.seam()));
  ASSERT_TRUE(save_config({{"a", 2}}, anotado.seam()));
  EXPECT_TRUE(respaldos(carpeta_app()).empty());
}

TEST_F(Configuracion, DosRespaldosEnElMismoSegundoNoSePisan) {
  // Si la escritura falla después de la copia, el archivo sigue dañado y el
  // siguiente intento hace otra copia con otro nombre.
  poner_config("dañado 1");
  AvisoAnotado anotado;
  // The byte \xff is not valid UTF-8, so this value cannot be turned into JSON text. The save must
  // fail before any copy is made, leaving "dañado 1" in place for the next save to back up.
  ordered_json invalido = {{"x", std::string("\xff")}};
  EXPECT_FALSE(save_config(invalido, anotado.seam()));
  EXPECT_TRUE(respaldos(carpeta_app()).empty()) << "falla antes de tocar nada";
  ASSERT_TRUE(save_config({{"a", 1}}, anotado.seam()));
  poner_config("dañado 2");
  ASSERT_TRUE(save_config({{"a", 1}}, anotado.seam()));
  auto copias = respaldos(carpeta_app());
  // The two copies normally fall within the same second, so a name built from the time alone would
  // make one overwrite the other and leave a single file.
  ASSERT_EQ(copias.size(), 2u);
  std::vector<std::string> contenidos = {leer_archivo(copias[0]), leer_archivo(copias[1])};
  EXPECT_THAT(contenidos, ::testing::UnorderedElementsAre("dañado 1", "dañado 2"));
}

TEST_F(Configuracion, FalloDeEscrituraAvisaYDevuelveFalso) {
  struct Caso {
    const char* nombre;
    std::function<bool()> preparar;  // falso: el caso no aplica en esta máquina
  };
  // The order matters: the first case needs APPDATA as the fixture left it, and the second points
  // it at something else.
  const std::vector<Caso> casos = {
      {"carpeta de solo lectura",
       [&] {
         poner_config("{\"previo\": true}");
         // This replaces the whole set of permissions, so it has to come after the file is
         // written. Read and execute are kept so that the folder can still be entered and its file
         // read.
         fs::permissions(carpeta_app(), fs::perms::owner_read | fs::perms::owner_exec);
         // Como superusuario los permisos no detienen la escritura.
         return access(carpeta_app().c_str(), W_OK) != 0;
       }},
      {"APPDATA es un archivo",
       [&] {
         escribir_archivo(raiz_ / "archivo", "x");
         // No folder can be created beneath a regular file, so here the failure comes from the
         // application folder itself.
         setenv("APPDATA", (raiz_ / "archivo").c_str(), 1);
         return true;
       }},
  };
  for (const Caso& caso : casos) {
    if (!caso.preparar()) continue;
    AvisoAnotado anotado;
    ordered_json cfg = {{"a", 1}};
    EXPECT_FALSE(save_config(cfg, anotado.seam())) << caso.nombre;
    // Stops the test if there is no warning, because the following lines read the first one.
    ASSERT_EQ(anotado.avisos.size(), 1u) << caso.nombre;
    EXPECT_EQ(anotado.avisos[0].first, "Error");
    EXPECT_THAT(anotado.avisos[0].second, ::testing::StartsWith("No se pudo guardar la configuración:\n"));
    // The text must be longer than its heading, meaning that some reason follows it.
    EXPECT_GT(anotado.avisos[0].second.size(), std::string("No se pudo guardar la configuración:\n").size());
    // With an empty callback the save must still just return false, without trying to call it.
    EXPECT_FALSE(save_config(cfg, AvisoError{})) << "sin aviso tampoco falla de otra manera";
  }
  // carpeta_app() is built from appdata_ and not from the environment, so it still names the first
  // case's folder after APPDATA has changed. If that case was skipped, its file was written all
  // the same and the check below holds.
  fs::permissions(carpeta_app(), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(leer_archivo(archivo_config()), "{\"previo\": true}") << "el archivo anterior queda intacto";
}

// Otro proceso retiene el cerrojo de la configuración y no lo suelta: el guardado
// no espera para siempre, falla con una frase y no escribe nada. Cuando lo suelta,
// el mismo guardado se hace.
TEST_F(Configuracion, UnCerrojoQueOtroProcesoNoSueltaNoCuelgaElGuardado) {
  using namespace std::chrono_literals;
  poner_config("{\"previo\": true}");
  kestrova::prueba::CerrojoEnOtroProceso otro(carpeta_app() / "config.json.lock");
  ASSERT_TRUE(otro.tomado());
  AvisoAnotado anotado;
  EXPECT_FALSE(save_config({{"a", 1}}, anotado.seam(), 100ms));
  bool llamado = false;
  EXPECT_FALSE(modificar_configuracion(
      [&](ordered_json&) {
        llamado = true;
        return true;
      },
      anotado.seam(), 1000ms));
  EXPECT_FALSE(llamado);
  ASSERT_EQ(anotado.avisos.size(), 2u);
  EXPECT_EQ(anotado.avisos[0].first, "Error");
  EXPECT_EQ(anotado.avisos[0].second,
            "No se pudo guardar la configuración:\notro programa de Kestrova la está cambiando y no la soltó en 0.1 "
            "segundos ('" + (carpeta_app() / "config.json.lock").string() + "' sigue tomado); no se guardó nada");
  EXPECT_THAT(anotado.avisos[1].second, ::testing::HasSubstr("no la soltó en 1 segundo ('"));
  EXPECT_EQ(leer_archivo(archivo_config()), "{\"previo\": true}");
  otro.soltar();
  EXPECT_TRUE(save_config({{"a", 1}}, anotado.seam(), 100ms));
  EXPECT_EQ(load_config(), (ordered_json{{"a", 1}}));
}

// Un config.json que está pero no se puede leer no es una lista vacía: se dice, y
// ningún guardado lo reemplaza (podría tener la lista entera). Uno dañado sigue
// como siempre: cuenta como vacío y su copia queda al guardar.
TEST_F(Configuracion, UnaConfiguracionQueNoSePuedeLeerNoSeReemplaza) {
  // Una carpeta en su lugar: no se puede leer ni como superusuario.
  fs::create_directories(archivo_config());
  AvisoAnotado anotado;
  EXPECT_EQ(configuracion_ilegible(),
            "No se pudo leer la configuración '" + archivo_config().string() + "': es una carpeta.");
  EXPECT_FALSE(save_config({{"a", 1}}, anotado.seam()));
  ASSERT_EQ(anotado.avisos.size(), 1u);
  EXPECT_EQ(anotado.avisos[0].second, "No se pudo guardar la configuración:\nNo se pudo leer la configuración '" +
                                          archivo_config().string() + "': es una carpeta. No se guardó nada");
  EXPECT_TRUE(fs::is_directory(archivo_config()));
  EXPECT_TRUE(respaldos(carpeta_app()).empty());
  fs::remove(archivo_config());

  // Un archivo sin permiso de lectura para quien corre (en un proceso sin
  // privilegios: el superusuario lo leería igual).
  const std::string lista = "{\"clientes_form\": [{\"nit\": \"576K\"}]}";
  poner_config(lista);
  fs::permissions(archivo_config(), fs::perms::none);
  // Lo demás, como si fuera de ese usuario: solo config.json no se puede leer.
  for (const fs::path& ruta : {raiz_, appdata_, carpeta_app(), carpeta_app() / "config.json.lock"})
    fs::permissions(ruta, fs::perms::all);
  const int resultado = kestrova::prueba::en_proceso_sin_privilegios([&] {
    const auto problema = configuracion_ilegible();
    if (problema != "No se pudo leer la configuración '" + archivo_config().string() + "': no hay permiso para leerlo.")
      return 1;
    std::string aviso;
    if (save_config({{"clientes_form", ordered_json::array()}}, [&](const std::string&, const std::string& t) { aviso = t; }))
      return 2;
    return aviso.find("no hay permiso para leerlo. No se guardó nada") != std::string::npos ? 0 : 3;
  });
  EXPECT_EQ(resultado, 0);
  fs::permissions(archivo_config(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(leer_archivo(archivo_config()), lista);
  EXPECT_TRUE(respaldos(carpeta_app()).empty());
  EXPECT_FALSE(configuracion_ilegible());

  // Dañado: como siempre.
  poner_config("{ dañado");
  EXPECT_FALSE(configuracion_ilegible());
  EXPECT_TRUE(save_config({{"a", 1}}, anotado.seam()));
  EXPECT_EQ(respaldos(carpeta_app()).size(), 1u);
}

// El archivo del cerrojo es un enlace a otro lado: no se sigue, y el aviso dice eso
// (no que el enlace "se apunta a sí mismo").
TEST_F(Configuracion, UnCerrojoQueEsUnEnlaceNoSeSigueYSeDiceAsi) {
  fs::create_directories(carpeta_app());
  escribir_archivo(raiz_ / "otro", "");
  fs::create_symlink(raiz_ / "otro", carpeta_app() / "config.json.lock");
  AvisoAnotado anotado;
  EXPECT_FALSE(save_config({{"a", 1}}, anotado.seam()));
  ASSERT_EQ(anotado.avisos.size(), 1u);
  EXPECT_THAT(anotado.avisos[0].second,
              ::testing::HasSubstr("es un enlace simbólico que no se sigue (o una cadena de enlaces sin fin)"));
  EXPECT_FALSE(fs::exists(archivo_config()));
}

}  // namespace
}  // namespace kestrova::clientes
