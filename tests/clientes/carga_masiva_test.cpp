// Carga masiva de clientes: pruebas de nombre y extensión, encabezados y mezcla, sobre
// tablas en memoria y sobre libros reales (.xlsx escrito aquí, .xls guardado en datos/).

#include "clientes/carga_masiva.h"

#include "carpeta_prueba.h"
#include "lectura_excel/tabla_prueba.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kestrova::clientes;
using kestrova::lectura_excel::TablaCeldas;
using kestrova::lectura_excel::prueba::Filas;
using kestrova::lectura_excel::prueba::tabla_de;

// Exercises the client list load in stages, from the file name check and field cleaning to header
// validation, merging and result texts, and then the whole route from a workbook on disk. The
// merge tests build in-memory tables by putting a header row over literal rows, so a failure there
// does not involve reading Excel. The fixture tests write or locate a real file, read it and merge
// its rows with a starting list. Both routes end in a result holding either a message box that
// stops the load or the merged clients with their counts. These five texts are the reference
// header, and accents, capitals and order all matter.
const std::vector<std::string> ENCABEZADOS = {"Nombre o Razón Social", "Nombre Comercial", "NIT", "ID", "Régimen"};

// Both arguments are taken by value, so inserting the header leaves the caller's rows alone. The
// insertion moves the data down one place: the row at index 0 becomes sheet row 2, which is the
// numbering the omitted-row checks rely on.
TablaCeldas con_encabezados(Filas datos, std::vector<std::string> encabezados = ENCABEZADOS) {
  datos.insert(datos.begin(), std::move(encabezados));
  return tabla_de(datos);
}

// None of these paths needs to exist, because the verdict comes from the path text. An empty
// optional means accepted. Case is ignored, but the whole extension must match: .xlsm is refused
// although it begins like .xls.
TEST(ValidarArchivoLista, CualquierNombreConExtensionDeExcel) {
  struct Caso {
    const char* ruta;
    std::optional<std::string> error;
  };
  const Caso casos[] = {
      {"/tmp/x/LISTA DE CLIENTES.xlsx", std::nullopt},
      {"lista de clientes.XLSX", std::nullopt},
      {"Lista De Clientes.Xls", std::nullopt},
      {"  LISTA DE CLIENTES .xls", std::nullopt},  // el nombre se recorta
      {"Lista de clientes (1).xlsx", std::nullopt},  // la copia que deja el navegador
      {"clientes.xlsx", std::nullopt},
      {"/tmp/x/nombre con\nsalto de línea.XLS", std::nullopt},
      {"otro.csv", MENSAJE_EXTENSION_LISTA},
      {"LISTA DE CLIENTES.csv", MENSAJE_EXTENSION_LISTA},
      {"LISTA DE CLIENTES", MENSAJE_EXTENSION_LISTA},
      {"LISTA DE CLIENTES.xlsm", MENSAJE_EXTENSION_LISTA},
  };
  for (const auto& c : casos) EXPECT_EQ(validar_archivo_lista(c.ruta), c.error) << c.ruta;
}

// Cleaning trims every field, while the NIT also loses inner spaces and hyphens and goes to upper
// case (" 576-k " becomes "576K"). The ID loses its inner spaces too, so "12 3" becomes "123".
TEST(LimpiezaDeClientes, ComoLosBloques) {
  ClienteForm limpio = limpiar_cliente({"  Ferretería ", "\tEl Águila", " 576-k ", "12 3", " General\n"});
  EXPECT_EQ(limpio, (ClienteForm{"Ferretería", "El Águila", "576K", "123", "General"}));
  EXPECT_TRUE(es_cliente_vacio(limpiar_cliente({" ", "", " - ", "", "\t"})));  // el guion se va al normalizar
  // An ID alone is enough to make a row count as not empty, even though a complete client can do
  // without one, as the next check shows.
  EXPECT_FALSE(es_cliente_vacio(limpiar_cliente({" ", "", "", "x", ""})));
  EXPECT_TRUE(es_cliente_completo({"A", "B", "1", "", "R"}));
  EXPECT_FALSE(es_cliente_completo({"A", "", "1", "2", "R"}));
}

// Duplicates are found on the normalized NIT: "576-k" and "576 K" both become "576K" and the first
// one stays. A blank NIT drops the entry, but other gaps do not, so client C survives with only a
// name and a NIT.
TEST(ListaActualParaCarga, SoloConNitYSinRepetidos) {
  auto lista = lista_actual_para_carga({{" A ", "a", "576-k", "", "R"},
                                        {"Sin NIT", "x", "  ", "", "R"},
                                        {"B", "b", "576 K", "9", "R"},
                                        {"C", "", "99", "", ""}});
  EXPECT_EQ(lista, (std::vector<ClienteForm>{{"A", "a", "576K", "", "R"}, {"C", "", "99", "", ""}}));
}

TEST(MezclarListaClientes, EncabezadosMalosDanElCuadroDeColumnas) {
  // In order: no rows at all, a missing fifth column, a missing accent, a lower-case NIT and two
  // swapped columns.
  const std::vector<Filas> malas = {
      {},
      {{"Nombre o Razón Social", "Nombre Comercial", "NIT", "ID"}},
      {{"Nombre o Razon Social", "Nombre Comercial", "NIT", "ID", "Régimen"}},
      {{"Nombre o Razón Social", "Nombre Comercial", "nit", "ID", "Régimen"}},
      {{"Nombre Comercial", "Nombre o Razón Social", "NIT", "ID", "Régimen"}},
  };
  for (const auto& filas : malas) {
    auto r = mezclar_lista_clientes({}, tabla_de(filas));
    // The assertion must stop the test here, since the next line dereferences the optional.
    ASSERT_TRUE(r.cuadro.has_value());
    EXPECT_EQ(*r.cuadro, (CuadroCarga{TipoCuadro::error, "Error", MENSAJE_COLUMNAS_LISTA}));
  }
}

// Header cells are trimmed before being compared, and columns after the fifth are ignored in both
// the header and the data, so "nota" never reaches the client.
TEST(MezclarListaClientes, EncabezadosConBlancosYColumnasDeMas) {
  auto r = mezclar_lista_clientes(
      {}, con_encabezados({{"A", "a", "1", "", "R", "nota"}},
                          {" Nombre o Razón Social", "Nombre Comercial ", "NIT ", "\tID", "Régimen", "Notas"}));
  EXPECT_FALSE(r.cuadro.has_value());
  EXPECT_EQ(r.clientes, (std::vector<ClienteForm>{{"A", "a", "1", "", "R"}}));
  EXPECT_EQ(r.agregados, 1u);
}

TEST(MezclarListaClientes, ReglasDeMezcla) {
  const std::vector<ClienteForm> actuales = {
      {"Uno", "U", "111", "X1", "General"}, {"Dos", "D", "222", "", "General"}, {"Tres", "T", "333", "", "General"}};
  // The first data row is sheet row 2. "Nuevo" therefore sits in row 2 and "Repetido" in row 7,
  // where "4-4-4" normalizes to the 444 already taken and the earlier row wins.
  auto r = mezclar_lista_clientes(actuales, con_encabezados({
                                                {"Nuevo", "N", "444", "", "Pequeño"},  // se agrega
                                                {" Uno bis ", "U2", " 111 ", "", "General"},  // actualiza; ID vacío
                                                {"Sin comercial", "", "555", "", "General"},  // incompleta
                                                {"Sin NIT", "s", "", "", "General"},  // incompleta
                                                {"Sin régimen", "s", "666", "", " "},  // incompleta
                                                {"Repetido", "R", "4-4-4", "", "General"},  // NIT ya visto
                                                {"Dos", "D", "222", "", "General"},  // igual: actualizado
                                                {"", "", "", "", ""},  // fila vacía
                                                {"Otro", "O", "777", "7 7", "General"},  // se agrega
                                            }));
  ASSERT_FALSE(r.cuadro.has_value());
  EXPECT_EQ(r.agregados, 2u);
  // Rows 3 and 7's neighbour, row 8, make up this count: a row identical to the stored client
  // still counts as updated.
  EXPECT_EQ(r.actualizados, 2u);
  // Updated clients keep their position, clients absent from the sheet (Tres) remain, and new ones
  // are appended in sheet order. An empty ID in the sheet overwrites the stored one, so X1 is
  // lost.
  EXPECT_EQ(r.clientes, (std::vector<ClienteForm>{{"Uno bis", "U2", "111", "", "General"},
                                                  {"Dos", "D", "222", "", "General"},
                                                  {"Tres", "T", "333", "", "General"},
                                                  {"Nuevo", "N", "444", "", "Pequeño"},
                                                  {"Otro", "O", "777", "77", "General"}}));
  // Cada fila saltada con su número en la hoja (la de encabezados es la 1) y su motivo;
  // la fila en blanco no cuenta como saltada.
  EXPECT_EQ(r.omitidas, (std::vector<FilaOmitida>{{4, "falta el Nombre Comercial"},
                                                  {5, "falta el NIT"},
                                                  {6, "falta el Régimen"},
                                                  {7, "el NIT 444 ya venía en la fila 2"}}));
  // Each pair holds the client before and after the row was applied, which is what lets the detail
  // text name the fields that changed.
  EXPECT_EQ(r.actualizaciones,
            (std::vector<ClienteActualizado>{{{"Uno", "U", "111", "X1", "General"}, {"Uno bis", "U2", "111", "", "General"}},
                                             {{"Dos", "D", "222", "", "General"}, {"Dos", "D", "222", "", "General"}}}));
  // The detail lists only the fields that differ and leaves out added clients. A blank line
  // separates the two sections and no line break follows the last entry.
  EXPECT_EQ(detalle_carga(r),
            "Clientes actualizados:\n"
            "- Uno bis (NIT 111): Nombre o Razón Social: «Uno» → «Uno bis»; Nombre Comercial: «U» → «U2»; ID: «X1» → «»\n"
            "- Dos (NIT 222): sin cambios\n\n"
            "Filas omitidas:\n"
            "- Fila 4: falta el Nombre Comercial\n"
            "- Fila 5: falta el NIT\n"
            "- Fila 6: falta el Régimen\n"
            "- Fila 7: el NIT 444 ya venía en la fila 2");
}

// The third argument lists NITs whose stored data must not change. Row 3 would change the Régimen
// of 111, so it is omitted, while row 4 matches 222 exactly and counts as updated. In row 2 the
// hyphen normalizes to an empty NIT, but the ID keeps the row from being skipped as blank.
TEST(MezclarListaClientes, VariosCamposQueFaltanYClientesQueNoSeCambian) {
  const std::vector<ClienteForm> actuales = {{"Uno", "U", "111", "", "General"}, {"Dos", "D", "222", "", "General"}};
  auto r = mezclar_lista_clientes(actuales,
                                  con_encabezados({{" ", "", "-", "9", ""},  // solo el ID: falta todo lo demás
                                                   {"Uno", "U", "111", "", "Pequeño"},  // cambiaría un guardado
                                                   {"Dos", "D", "222", "", "General"}}),  // igual: sí cuenta
                                  {"111", "222"});
  EXPECT_EQ(r.omitidas,
            (std::vector<FilaOmitida>{
                {2, "faltan el Nombre o Razón Social, el Nombre Comercial, el NIT y el Régimen"},
                {3, "el cliente guardado Uno (NIT 111) quedó como estaba"}}));
  EXPECT_EQ(r.clientes, actuales);
  EXPECT_EQ(r.actualizados, 1u);
  EXPECT_EQ(detalle_carga(r),
            "Cliente actualizado:\n- Dos (NIT 222): sin cambios\n\nFilas omitidas:\n"
            "- Fila 2: faltan el Nombre o Razón Social, el Nombre Comercial, el NIT y el Régimen\n"
            "- Fila 3: el cliente guardado Uno (NIT 111) quedó como estaba");
}

// Each count chooses its own singular or plural, and zero takes the plural.
TEST(TextoCargaCompletada, SingularYPlural) {
  struct Caso {
    std::size_t agregados, actualizados;
    const char* texto;
  };
  const Caso casos[] = {{0, 0, "Carga completada: 0 agregados y 0 actualizados."},
                        {1, 0, "Carga completada: 1 agregado y 0 actualizados."},
                        {0, 1, "Carga completada: 0 agregados y 1 actualizado."},
                        {3, 1, "Carga completada: 3 agregados y 1 actualizado."},
                        {1, 2, "Carga completada: 1 agregado y 2 actualizados."}};
  for (const Caso& c : casos) EXPECT_EQ(texto_carga_completada(c.agregados, c.actualizados), c.texto);
}

// Merging a table with headers alone raises no box. The warning about missing data appears when a
// workbook goes through the full load, as the last test checks.
TEST(MezclarListaClientes, SoloEncabezadosNoCambiaNada) {
  auto r = mezclar_lista_clientes({{"A", "a", "1", "", "R"}}, con_encabezados({}));
  EXPECT_FALSE(r.cuadro.has_value());
  EXPECT_EQ(r.agregados + r.actualizados, 0u);
}

class CargaMasivaDeLibros : public prueba::CarpetaPrueba {
 protected:
  // Libro con encabezados (NIT con un blanco al final) y las filas dadas; las celdas
  // numéricas se escriben como números.
  fs::path libro(const std::string& nombre, const std::vector<std::vector<std::optional<std::string>>>& filas,
                 const std::vector<std::pair<std::size_t, double>>& nits_numericos = {}) {
    fs::path ruta = raiz_ / nombre;
    lxw_workbook* wb = workbook_new(ruta.c_str());
    lxw_worksheet* hoja = workbook_add_worksheet(wb, "Hoja1");
    const char* encabezados[] = {"Nombre o Razón Social", "Nombre Comercial", "NIT ", "ID", "Régimen"};
    for (int c = 0; c < 5; ++c) worksheet_write_string(hoja, 0, c, encabezados[c], nullptr);
    for (std::size_t f = 0; f < filas.size(); ++f) {
      for (std::size_t c = 0; c < filas[f].size(); ++c) {
        // An absent optional leaves the cell unwritten, which differs from writing an empty string
        // and leaves room for a numeric NIT.
        if (filas[f][c]) worksheet_write_string(hoja, f + 1, c, filas[f][c]->c_str(), nullptr);
      }
    }
    // The index counts data rows, so the added 1 skips the header: {0, 1234567.0} lands in sheet
    // row 2, third column.
    for (auto [fila, nit] : nits_numericos) worksheet_write_number(hoja, fila + 1, 2, nit, nullptr);
    // Closing is what writes the file to disk, so it must happen before the path is returned. An
    // ASSERT macro would not compile here because the function returns a value.
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return ruta;
  }

  // La carga entera, como la hacen la ventana y kestrova-lote: leer el libro (la
  // extensión y la primera hoja) y mezclar sus filas con la lista de partida.
  static ResultadoCargaMasiva cargar(const fs::path& archivo, const std::vector<ClienteForm>& actuales_crudos) {
    LibroListaClientes libro = leer_libro_lista_clientes(archivo);
    // A box from the reading step ends the load before any merge, and the result then carries
    // nothing else.
    if (libro.cuadro) {
      ResultadoCargaMasiva r;
      r.cuadro = std::move(libro.cuadro);
      return r;
    }
    return mezclar_libro_lista_clientes(libro.filas, actuales_crudos);
  }
};

TEST_F(CargaMasivaDeLibros, XlsxConNitNumericoEIdVacio) {
  fs::path ruta = libro("lista de clientes.XLSX",
                        {{"Ferretería", "El Águila", std::nullopt, std::nullopt, "General"},
                         {"Comercial", std::nullopt, "99", "1", "General"},
                         {"Ejemplo", "Ej", "576-k", "12 3", "Pequeño Contribuyente"}},
                        {{0, 1234567.0}});
  // The starting list is passed uncleaned, and its blank client disappears. "576-k" matches the
  // stored 576K, so Ejemplo takes Viejo's place at the front. The numeric NIT arrives as "1234567"
  // with no decimals, and the row without a Nombre Comercial is left out.
  auto r = cargar(ruta, {{"Viejo", "V", "576K", "", "General"}, {"", "", "", "", ""}});
  ASSERT_FALSE(r.cuadro.has_value()) << r.cuadro->texto;
  EXPECT_EQ(r.agregados, 1u);
  EXPECT_EQ(r.actualizados, 1u);
  EXPECT_EQ(r.clientes, (std::vector<ClienteForm>{{"Ejemplo", "Ej", "576K", "123", "Pequeño Contribuyente"},
                                                  {"Ferretería", "El Águila", "1234567", "", "General"}}));
  EXPECT_EQ(texto_carga_completada(r.agregados, r.actualizados), "Carga completada: 1 agregado y 1 actualizado.");
}

TEST_F(CargaMasivaDeLibros, XlsAntiguo) {
  // The path starts from the source folder fixed at build time, so the test does not depend on the
  // working directory. The workbook is stored because libxlsxwriter only produces .xlsx.
  fs::path ruta = fs::path(KESTROVA_DIR_FUENTES) / "tests/clientes/datos/LISTA DE CLIENTES.xls";
  auto r = cargar(ruta, {});
  ASSERT_FALSE(r.cuadro.has_value()) << r.cuadro->texto;
  EXPECT_EQ(r.agregados, 2u);
  EXPECT_EQ(r.clientes,
            (std::vector<ClienteForm>{{"Ferretería El Águila, S.A.", "El Águila", "1234567", "", "General"},
                                      {"Comercial Ejemplo", "Ejemplo", "576K", "123", "Pequeño Contribuyente"}}));
}

TEST_F(CargaMasivaDeLibros, CuadrosQueDetienenLaCarga) {
  fs::path solo_encabezados = libro("LISTA DE CLIENTES.xlsx", {});
  auto r = cargar(solo_encabezados, {{"A", "a", "1", "", "R"}});
  ASSERT_TRUE(r.cuadro.has_value());
  EXPECT_EQ(*r.cuadro, (CuadroCarga{TipoCuadro::advertencia, "Atención", MENSAJE_SIN_DATOS_LISTA}));

  // The subfolder allows the same file name without overwriting the workbook written above.
  fs::path danado = raiz_ / "sub" / "LISTA DE CLIENTES.xlsx";
  fs::create_directories(danado.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // load reads them.
  std::ofstream(danado) << "esto no es un libro";
  r = cargar(danado, {});
  ASSERT_TRUE(r.cuadro.has_value());
  EXPECT_EQ(r.cuadro->tipo, TipoCuadro::error);
  EXPECT_THAT(r.cuadro->texto, ::testing::StartsWith("No se pudo leer el archivo Excel:\nEl archivo no es un libro"));

  // This file is never created, so getting the extension message shows that the extension is
  // checked before the file is opened.
  r = cargar(raiz_ / "LISTA DE CLIENTES.csv", {});
  EXPECT_EQ(*r.cuadro, (CuadroCarga{TipoCuadro::error, "Error", MENSAJE_EXTENSION_LISTA}));
}

}  // namespace
