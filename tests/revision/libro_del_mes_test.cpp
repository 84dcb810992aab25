// Lo que la ventana propone y pregunta antes de un libro o un resumen: el mes de la
// mayoría, marcar solo un mes, los documentos de otros meses por su nombre, los
// anulados marcados, y los nombres y extensiones de los archivos propuestos.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "documentos_prueba.h"
#include "revision/mes_libro.h"
#include "revision/ruta_propuesta.h"
#include "revision/seleccion.h"

namespace kestrova::revision {
namespace {

namespace campo = comun::campo;
using prueba::documento;
using std::string;

// The certification number is built from series and number, so documents that differ in either get
// different ones. Documents left with the defaults differ only in their date.
comun::Registro doc(const char* fecha, const char* serie = "A", const char* numero = "1",
                    const char* estado = "Vigente") {
  return documento({{campo::FECHA_EMISION, string(fecha)},
                    {campo::SERIE, string(serie)},
                    {campo::NUMERO, string(numero)},
                    {campo::NUMERO_CERTIFICACION, string("C-") + serie + numero},
                    {campo::TIPO_FACTURA, string("FACT")},
                    {campo::ESTADO, string(estado)}});
}

TEST(LibroDelMes, ElMesQueComparteLaMayoriaDeLosMarcados) {
  // One document of January, two of February, one of March with no time part, and one with no
  // date, in the same positions as the marks below.
  const std::vector<comun::Registro> datos = {doc("2025-01-31T10:00:00-06:00"), doc("2025-02-01T10:00:00-06:00"),
                                              doc("2025-02-03T10:00:00-06:00"), doc("2025-03-01"), doc("")};
  struct Caso {
    std::vector<char> marcas;
    std::optional<AnioMes> esperado;
  };
  // With all marked, February wins with two against one. Having no marks falls back to every
  // document, but marking only the undated one does not: there are marks, none gives a month, and
  // the result is nullopt.
  for (const Caso& c : std::vector<Caso>{{{1, 1, 1, 1, 1}, AnioMes{2025, 2}},
                                         {{1, 0, 0, 1, 1}, AnioMes{2025, 1}},  // empate: el más antiguo
                                         {{0, 0, 0, 1, 0}, AnioMes{2025, 3}},
                                         {{0, 0, 0, 0, 0}, AnioMes{2025, 2}},  // sin marcas: todos
                                         {{0, 0, 0, 0, 1}, std::nullopt}})
    EXPECT_EQ(mes_de_la_mayoria(datos, c.marcas), c.esperado);
  // The marks are built from the dates alone, and the undated document stays unmarked because it
  // belongs to no month.
  EXPECT_EQ(marcas_solo_del_mes(datos, {2025, 2}), (std::vector<char>{0, 1, 1, 0, 0}));
  EXPECT_EQ(texto_marcar_solo({2025, 2}), "Marcar solo Febrero 2025");
  EXPECT_EQ(texto_periodo({2024, 12}), "Diciembre 2024");
}

TEST(LibroDelMes, LaPreguntaDeOtrosMesesNombraLosPrimerosDocumentos) {
  std::vector<comun::Registro> datos;
  // The days go in from 9 down to 1, so the question must sort by date to list 1 to 5 first.
  // Position 0 is therefore 9 February, which the single-document case below relies on.
  for (int d = 9; d >= 1; --d)
    datos.push_back(doc(("2025-02-0" + std::to_string(d) + "T08:00:00-06:00").c_str(), "B", std::to_string(d).c_str()));
  datos.push_back(doc("2025-01-15T08:00:00-06:00"));
  const std::vector<std::size_t> fuera = documentos_fuera_del_mes(datos, "Enero", "2025");
  // The January document, added last, belongs to the month asked for and is left out of the ten.
  ASSERT_EQ(fuera.size(), 9u);
  // Five documents are named and the rest are counted: 9 - 5 = 4.
  EXPECT_EQ(pregunta_otros_meses(datos, fuera, "Enero", "2025"),
            "9 de los documentos marcados no son de Enero 2025:\n"
            "01/02/2025, serie B, número 1\n02/02/2025, serie B, número 2\n03/02/2025, serie B, número 3\n"
            "04/02/2025, serie B, número 4\n05/02/2025, serie B, número 5\ny 4 más.\n"
            "¿Generar el libro de todos modos?");
  // With one document the verb turns singular and the line counting the rest disappears.
  EXPECT_EQ(pregunta_otros_meses(datos, {0}, "Enero", "2025"),
            "1 de los documentos marcados no es de Enero 2025:\n09/02/2025, serie B, número 9\n"
            "¿Generar el libro de todos modos?");
}

TEST(LibroDelMes, AnuladasMarcadas) {
  EXPECT_EQ(pregunta_anuladas_marcadas(255), "255 documentos anulados están marcados. ¿Incluirlos?");
  EXPECT_EQ(pregunta_anuladas_marcadas(1), "1 documento anulado está marcado. ¿Incluirlo?");
  const comun::Registro vigente = doc("2025-01-02", "A", "1"), anulada = doc("2025-01-03", "A", "2", " ANULADA ");
  auto item_de = [](const comun::Registro& d) {
    comun::Registro i = comun::Registro::item();
    // Copies the leading fields by position, which works because documents and items keep their
    // common fields at the same indices. These fields tie a row to its document.
    for (std::size_t k = 0; k < comun::campo::CAMPOS_COMUNES_ITEM; ++k) i.valor(k) = d.valor(k);
    return i;
  };
  // The voided document's row comes first while the document itself comes second, so rows have to
  // be matched by their key and not by position. Both rows of the valid document must survive.
  auto [datos, filas] = sin_anuladas({{vigente, anulada}, {item_de(anulada), item_de(vigente), item_de(vigente)}});
  ASSERT_EQ(datos.size(), 1u);
  EXPECT_EQ(datos[0].texto(campo::NUMERO), "1");
  ASSERT_EQ(filas.size(), 2u);
  for (const auto& f : filas) EXPECT_EQ(f.texto(campo::NUMERO), "1");
}

TEST(LibroDelMes, NombresPropuestosYExtensionDelFormato) {
  comun::PedidoLibro p;
  p.operacion = comun::Operacion::compras;
  p.cliente.nombre_razon_social = "DISTRIBUIDORA EL QUETZAL, S.A.";
  p.cliente.nombre_comercial = " EL QUETZAL ";
  p.mes = "Enero";
  p.anio = "2025";
  // The trade name is preferred over the legal name and loses its outer spaces.
  EXPECT_EQ(nombre_propuesto_libro(FormatoLibro::pdf, p), "Libro de Compras - EL QUETZAL - Enero 2025.pdf");
  p.operacion = comun::Operacion::ventas;
  p.cliente.nombre_comercial = "";  // sin nombre comercial, la razón social
  EXPECT_EQ(nombre_propuesto_libro(FormatoLibro::excel, p),
            "Libro de Ventas - DISTRIBUIDORA EL QUETZAL, S.A. - Enero 2025.xlsx");
  p.cliente.nombre_comercial = "A/B: \"C\"\nD*?";  // lo que un nombre de archivo no admite
  // Each run of forbidden characters and spaces shrinks to one space, and the trailing run
  // vanishes: the colon, space and quote between B and C leave "B C", and "D*?" leaves "D".
  EXPECT_EQ(nombre_propuesto_libro(FormatoLibro::pdf, p), "Libro de Ventas - A B C D - Enero 2025.pdf");
  const comun::ClienteForm cliente{"RAZON", "QUETZAL", "1", "", "General"};
  EXPECT_EQ(nombre_propuesto_resumen(comun::ModoSalida::clasico, comun::Operacion::compras, &cliente, AnioMes{2025, 1}),
            "Resultado por facturas-Compras - QUETZAL - Enero 2025.xlsx");
  // Without a client or a month their parts go together with their separators, so no loose hyphen
  // remains.
  EXPECT_EQ(nombre_propuesto_resumen(comun::ModoSalida::con_detalle, comun::Operacion::ventas, nullptr, std::nullopt),
            "Resultado por items-Ventas.xlsx");

  struct Caso {
    const char* elegida;
    const char* extension;
    const char* escrita;
  };
  // The extension is added, not exchanged: "libro.xlsx" becomes "libro.xlsx.pdf". It is left alone
  // when already there, whatever its case, as with "LIBRO.PDF".
  for (const Caso& c :
       {Caso{"/tmp/libro.xlsx", ".pdf", "/tmp/libro.xlsx.pdf"}, Caso{"/tmp/libro", ".pdf", "/tmp/libro.pdf"},
        Caso{"/tmp/LIBRO.PDF", ".pdf", "/tmp/LIBRO.PDF"}, Caso{"/tmp/a.pdf", ".xlsx", "/tmp/a.pdf.xlsx"}})
    EXPECT_EQ(con_extension(c.elegida, c.extension), std::filesystem::path(c.escrita)) << c.elegida;

  // La costura propone el nombre, agrega la extensión y recuerda la ruta elegida.
  comun::PeticionGuardar vista;
  // Shared with the wrapped function, which stores the path in it during the call; the test reads
  // it afterwards.
  auto elegida = std::make_shared<std::optional<std::filesystem::path>>();
  const comun::PedirRutaGuardar pedir = proponer_y_forzar_extension(
      [&](const comun::PeticionGuardar& pet) {
        // Keeps the request as the inner dialog receives it, to check what was altered on the way.
        vista = pet;
        return std::optional<std::filesystem::path>("/tmp/x/libro.xlsx");
      },
      "Libro de Compras - Q - Enero 2025.pdf", elegida);
  // The name in this request differs from the one given to the wrapper, so the check below shows
  // that the wrapper's name replaces it while the title passes through untouched.
  const auto ruta = pedir({"Guardar", "PDF", "*.pdf", ".pdf", "Libro de Compras Enero 2025.pdf"});
  EXPECT_EQ(vista.nombre_inicial, "Libro de Compras - Q - Enero 2025.pdf");
  EXPECT_EQ(vista.titulo, "Guardar");
  EXPECT_EQ(ruta, std::filesystem::path("/tmp/x/libro.xlsx.pdf"));
  // What is remembered is the final path with ".pdf" added, not the one the dialog returned.
  EXPECT_EQ(*elegida, ruta);
}

}  // namespace
}  // namespace kestrova::revision
