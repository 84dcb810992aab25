// kestrova-lote clientes importar, de punta a punta: el ejecutable real con APPDATA en una
// carpeta propia, libros escritos aquí con libxlsxwriter y el .xls guardado en el repositorio.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clientes/carpeta_prueba.h"
#include "comun/proceso_prueba.h"
#include "clientes/registro_clientes.h"
#include "correr_lote.h"

namespace kestrova::lote {
namespace {

namespace fs = std::filesystem;
using comun::ClienteForm;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The tests seed and read the client list in this process through save_clientes_form and
// load_clientes_form, while the import runs in a child process. The child inherits this
// environment, so both sides must resolve the same configuration file; a change to how the fixture
// sets the environment breaks the comparison.
class LoteClientesImportar : public clientes::prueba::CarpetaPrueba {
 protected:
  // Returns once the child has ended, so the configuration can be read right after it. A second
  // call overwrites the output files of the first, whose text has already been copied into its
  // result.
  prueba::CorridaLote importar(const fs::path& libro) {
    return prueba::correr_lote({"clientes", "importar", libro.string()}, raiz_);
  }

  // Row 0 of filas becomes the heading row. nombre may carry a subfolder, which must already exist
  // because libxlsxwriter does not create it.
  fs::path libro(const std::string& nombre, const std::vector<std::vector<std::string>>& filas) {
    fs::path ruta = raiz_ / nombre;
    lxw_workbook* wb = workbook_new(ruta.c_str());
    lxw_worksheet* hoja = workbook_add_worksheet(wb, nullptr);
    for (std::size_t f = 0; f < filas.size(); ++f) {
      for (std::size_t c = 0; c < filas[f].size(); ++c) {
        // An empty string leaves the cell unwritten, so "" in the tables below stands for a cell
        // that is absent, not for one holding empty text.
        if (!filas[f][c].empty()) worksheet_write_string(hoja, f, c, filas[f][c].c_str(), nullptr);
      }
    }
    // libxlsxwriter writes the file at close, so the path is of no use before this point. EXPECT
    // is needed here: ASSERT returns without a value and would not compile in a function that
    // returns a path.
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return ruta;
  }
};

const std::vector<std::string> ENCABEZADOS = {"Nombre o Razón Social", "Nombre Comercial", "NIT", "ID", "Régimen"};

TEST_F(LoteClientesImportar, MezclaConLaListaGuardada) {
  ASSERT_TRUE(clientes::save_clientes_form({{"Viejo", "V", "576K", "1", "General"}}, {}));
  fs::path ruta =
      libro("LISTA DE CLIENTES.xlsx",
            {ENCABEZADOS, {"Nuevo", "N", "99-1", "", "General"}, {"Viejo bis", "V", "576-k", "", "General"}});
  auto r = importar(ruta);
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.salida, "Carga completada: 1 agregado y 1 actualizado.\n");
  EXPECT_THAT(r.error, IsEmpty());
  EXPECT_EQ(clientes::load_clientes_form(), (std::vector<ClienteForm>{{"Viejo bis", "V", "576K", "", "General"},
                                                                      {"Nuevo", "N", "991", "", "General"}}));
}

// NITs pegados desde un procesador de textos u otro teclado: el mismo contribuyente
// con guion largo, espacio no separable o dígitos de ancho completo no se agrega dos
// veces, y luego se encuentra por su NIT simple con --nit.
TEST_F(LoteClientesImportar, NitsConGuionesYEspaciosDeUnicodeSonElMismoContribuyente) {
  ASSERT_TRUE(clientes::save_clientes_form({{"Viejo", "V", "1234567K", "", "General"}}, {}));
  fs::path ruta = libro("LISTA DE CLIENTES.xlsx", {ENCABEZADOS,
                                                   {"Viejo bis", "V", "1234567\u2013K", "", "General"},
                                                   {"Otro", "O", "\uFF19\uFF18\u00A07\u200B6", "", "General"},
                                                   {"Otro repetido", "O", "98-76", "", "General"}});
  auto r = importar(ruta);
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.salida, "Carga completada: 1 agregado y 1 actualizado.\n");
  EXPECT_EQ(clientes::load_clientes_form(), (std::vector<ClienteForm>{{"Viejo bis", "V", "1234567K", "", "General"},
                                                                      {"Otro", "O", "9876", "", "General"}}));
  auto listado = prueba::correr_lote({"clientes", "listar"}, raiz_);
  EXPECT_EQ(listado.codigo, 0) << listado.error;
  EXPECT_THAT(listado.salida, HasSubstr("1234567K"));
  EXPECT_THAT(listado.salida, HasSubstr("9876"));
}

TEST_F(LoteClientesImportar, XlsAntiguo) {
  // This workbook comes from the source tree because libxlsxwriter writes only .xlsx. Nothing is
  // saved beforehand, so both clients count as added.
  auto r = importar(fs::path(KESTROVA_DIR_FUENTES) / "tests/clientes/datos/LISTA DE CLIENTES.xls");
  EXPECT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.salida, "Carga completada: 2 agregados y 0 actualizados.\n");
  EXPECT_EQ(clientes::load_clientes_form().size(), 2u);
}

TEST_F(LoteClientesImportar, FallosDanCodigoUnoYNoTocanElArchivo) {
  ASSERT_TRUE(clientes::save_clientes_form({{"Viejo", "V", "576K", "", "General"}}, {}));
  std::string antes = clientes::prueba::leer_archivo(archivo_config());
  fs::create_directories(raiz_ / "otra");
  struct Caso {
    fs::path libro;
    std::string error;
  };
  const std::vector<Caso> casos = {
      {raiz_ / "LISTA DE CLIENTES.csv", "El archivo debe ser Excel .xlsx o .xls\n"},
      {libro("otra/LISTA DE CLIENTES.xlsx", {{"Nombre", "Comercial", "NIT", "ID", "Régimen"}}),
       "Las columnas deben ser: Nombre o Razón Social, Nombre Comercial, NIT, ID y Régimen\n"},
      {libro("lista de clientes.XLSX", {ENCABEZADOS, {"Sin comercial", "", "1", "", "General"}}),
       "No se encontraron datos válidos para cargar.\n"},
  };
  for (const auto& c : casos) {
    auto r = importar(c.libro);
    EXPECT_EQ(r.codigo, 1) << c.libro;
    EXPECT_EQ(r.error, c.error) << c.libro;
    EXPECT_THAT(r.salida, IsEmpty());
  }
  auto r = importar(raiz_ / "no hay" / "LISTA DE CLIENTES.xls");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_THAT(r.error, HasSubstr("No se pudo leer el archivo Excel:\n"));
  EXPECT_EQ(clientes::prueba::leer_archivo(archivo_config()), antes);
}

// Una configuración que está pero no se puede leer (aquí una carpeta en su lugar, que
// ni el superusuario lee) no es una lista vacía: listar lo dice, importar no la
// reemplaza, y los dos salen con código 1.
TEST_F(LoteClientesImportar, ConfiguracionQueNoSePuedeLeerNoSeReemplaza) {
  fs::create_directories(archivo_config());
  const std::string no_se_lee = "No se pudo leer la configuración '" + archivo_config().string() + "': es una carpeta.";
  auto r = importar(libro("LISTA DE CLIENTES.xlsx", {ENCABEZADOS, {"A", "a", "1", "", "R"}}));
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.error, "No se pudo guardar la configuración:\n" + no_se_lee + " No se guardó nada\n");
  EXPECT_THAT(r.salida, IsEmpty());
  EXPECT_TRUE(fs::is_directory(archivo_config()));
  auto listado = prueba::correr_lote({"clientes", "listar"}, raiz_);
  EXPECT_EQ(listado.codigo, 1);
  EXPECT_EQ(listado.error, no_se_lee + "\n");
  EXPECT_THAT(listado.salida, IsEmpty());
}

// Otro proceso retiene el cerrojo de la configuración y no lo suelta: importar no
// espera para siempre; tras unos segundos falla con una frase y no escribe nada.
TEST_F(LoteClientesImportar, UnCerrojoQueNadieSueltaNoLaCuelga) {
  ASSERT_TRUE(clientes::save_clientes_form({{"Viejo", "V", "576K", "", "General"}}, {}));
  const std::string antes = clientes::prueba::leer_archivo(archivo_config());
  const fs::path ruta = libro("LISTA DE CLIENTES.xlsx", {ENCABEZADOS, {"A", "a", "1", "", "R"}});
  kestrova::prueba::CerrojoEnOtroProceso otro(carpeta_app() / "config.json.lock");
  ASSERT_TRUE(otro.tomado());
  auto r = importar(ruta);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.error, "No se pudo guardar la configuración:\notro programa de Kestrova la está cambiando y no la soltó "
                     "en 3 segundos ('" + (carpeta_app() / "config.json.lock").string() +
                         "' sigue tomado); no se guardó nada\n");
  EXPECT_THAT(r.salida, IsEmpty());
  EXPECT_EQ(clientes::prueba::leer_archivo(archivo_config()), antes);
}

// Muchas importaciones a la vez en la misma carpeta de configuración, cada una con su
// propia lista: todas dicen "Carga completada" y ninguna lista se pierde. Antes, la
// última en escribir borraba lo que las demás acababan de guardar.
TEST_F(LoteClientesImportar, ImportacionesSimultaneasNoPierdenClientes) {
  // NITs run from 1000 + p * 100: process 0 has 1000 to 1004 and process 15 has 2500 to 2504. The
  // lists stay disjoint while POR_LISTA is at most 100, and none contains the "1" saved below.
  constexpr int PROCESOS = 16, POR_LISTA = 5, RONDAS = 3;
  ASSERT_TRUE(clientes::save_clientes_form({{"Previo", "P", "1", "", "General"}}, {}));
  std::vector<fs::path> libros;
  for (int p = 0; p < PROCESOS; ++p) {
    // Every workbook needs the same accepted file name, so each process gets its own folder.
    fs::create_directories(raiz_ / ("lista" + std::to_string(p)));
    std::vector<std::vector<std::string>> filas = {ENCABEZADOS};
    for (int i = 0; i < POR_LISTA; ++i) {
      const std::string nit = std::to_string(1000 + p * 100 + i);
      filas.push_back({"Cliente " + nit, "C" + nit, nit, "", "General"});
    }
    libros.push_back(libro("lista" + std::to_string(p) + "/LISTA DE CLIENTES.xlsx", filas));
  }
  for (int ronda = 0; ronda < RONDAS; ++ronda) {
    SCOPED_TRACE(ronda);
    // All processes of a round are launched before the first wait; waiting inside the launch loop
    // would run them one after another and test nothing. The name passed to lanzar_lote keeps
    // their output files apart.
    std::vector<prueba::CorridaEnCurso> corridas;
    for (int p = 0; p < PROCESOS; ++p)
      corridas.push_back(
          prueba::lanzar_lote({"clientes", "importar", libros[p].string()}, raiz_, "importar" + std::to_string(p)));
    for (const auto& c : corridas) {
      prueba::CorridaLote r = prueba::esperar_lote(c);
      EXPECT_EQ(r.codigo, 0) << r.error;
      // La primera ronda agrega; las siguientes encuentran su lista ya guardada.
      EXPECT_EQ(r.salida, ronda == 0 ? "Carga completada: 5 agregados y 0 actualizados.\n"
                                     : "Carga completada: 0 agregados y 5 actualizados.\n");
    }
    const std::vector<ClienteForm> lista = clientes::load_clientes_form();
    // 1 + 16 * 5 = 81 in every round, so repeated imports must not duplicate clients. ASSERT stops
    // the test before front() could be called on an empty list.
    ASSERT_EQ(lista.size(), 1u + PROCESOS * POR_LISTA);
    EXPECT_EQ(lista.front().nit, "1");
    for (int p = 0; p < PROCESOS; ++p)
      for (int i = 0; i < POR_LISTA; ++i) {
        const std::string nit = std::to_string(1000 + p * 100 + i);
        // A missing client becomes an empty ClienteForm, so the name comparison fails with a
        // readable message instead of reading an empty optional.
        EXPECT_EQ(clientes::buscar_cliente_por_nit(nit).value_or(ClienteForm{}).nombre_razon_social, "Cliente " + nit);
      }
  }
}

// La salida estándar no se puede escribir (aquí /dev/full, que siempre está lleno):
// la lista ya quedó guardada, así que el código es 0 y la salida de error lo dice.
TEST_F(LoteClientesImportar, ConLaSalidaLlenaLaListaSeGuardaYElCodigoEsCero) {
  const fs::path ruta = libro("LISTA DE CLIENTES.xlsx", {ENCABEZADOS, {"A", "a", "1", "", "R"}});
  fs::create_symlink("/dev/full", raiz_ / "llena-salida.txt");
  const prueba::CorridaEnCurso c = prueba::lanzar_lote({"clientes", "importar", ruta.string()}, raiz_, "llena");
  ASSERT_GT(c.pid, 0);
  int estado = 0;
  ASSERT_EQ(waitpid(c.pid, &estado, 0), c.pid);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0);
  EXPECT_EQ(prueba::contenido(c.error),
            "No se pudo escribir la salida: el disco está lleno\nLa lista de clientes sí se guardó.\n");
  EXPECT_EQ(clientes::load_clientes_form(), (std::vector<ClienteForm>{{"A", "a", "1", "", "R"}}));
}

TEST_F(LoteClientesImportar, SinArchivoEsUsoIncorrecto) {
  // Code 2 marks a wrong command line; an import that was attempted and failed gives 1.
  EXPECT_EQ(prueba::correr_lote({"clientes", "importar"}, raiz_).codigo, 2);
}

}  // namespace
}  // namespace kestrova::lote
