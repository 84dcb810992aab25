// Comprobaciones antes de un libro del mes: documentos de otros meses o años,
// documentos en dólares, y los textos de las dos preguntas.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comun/campos.h"
#include "documentos_prueba.h"
#include "revision/mes_libro.h"

namespace kestrova::revision {
namespace {

namespace campo = comun::campo;
using prueba::documento;

// The month comes from the date part alone: a time after T and outer blanks do not matter. The
// date must have exactly three numeric parts in year-month-day order, so a missing day, a fourth
// part, slashes, letters or the sign in "2025-+1-15" give no value.
TEST(MesLibro, AnioYMesDeLaFechaDeEmision) {
  struct Caso {
    const char* fecha;
    std::optional<AnioMes> esperado;
  };
  for (const Caso& c : std::vector<Caso>{{"2025-01-15T10:30:00-06:00", AnioMes{2025, 1}},
                                         {"  2025-02-28  ", AnioMes{2025, 2}},
                                         {"2024-12-31T23:59:59", AnioMes{2024, 12}},
                                         {"", std::nullopt},
                                         {"15/01/2025", std::nullopt},
                                         {"2025-01", std::nullopt},
                                         {"2025-01-15-01", std::nullopt},
                                         {"2025-+1-15", std::nullopt},
                                         {"año-01-15", std::nullopt}})
    EXPECT_EQ(anio_mes_emision(c.fecha), c.esperado) << c.fecha;
}

TEST(MesLibro, DocumentosFueraDelMesElegido) {
  std::vector<comun::Registro> datos;
  // Positions 0 to 4 are what the expected lists refer to. For Febrero 2025, positions 0 and 4
  // match, which leaves {1, 2, 3}: another month, another year and an empty date, which counts as
  // outside whatever month is chosen.
  for (const char* f : {"2025-02-03T08:00:00-06:00", "2025-01-31T23:59:00-06:00", "2024-02-10", "", "2025-02-28"})
    datos.push_back(documento({{campo::FECHA_EMISION, f}}));
  struct Caso {
    const char* mes;
    const char* anio;
    std::vector<std::size_t> fuera;
  };
  // Month and year are trimmed, but the month must match the list in upper and lower case too.
  // When either cannot be read, every position is returned, so a bad choice looks like a full
  // mismatch and not like a clean month.
  for (const Caso& c : std::vector<Caso>{{"Febrero", "2025", {1, 2, 3}},
                                         {" Febrero ", " 2025 ", {1, 2, 3}},
                                         {"Enero", "2025", {0, 2, 3, 4}},
                                         {"Febrero", "2024", {0, 1, 3, 4}},
                                         {"febrero", "2025", {0, 1, 2, 3, 4}},  // no es un mes de la lista
                                         {"Febrero", "dos mil", {0, 1, 2, 3, 4}}})
    EXPECT_EQ(documentos_fuera_del_mes(datos, c.mes, c.anio), c.fuera) << c.mes << " " << c.anio;
  // Months count from 1, and an unknown name gives no value instead of 0.
  EXPECT_EQ(numero_mes("Diciembre"), 12);
  EXPECT_EQ(numero_mes("Enero"), 1);
  EXPECT_EQ(numero_mes(""), std::nullopt);
}

TEST(MesLibro, DocumentosEnDolares) {
  std::vector<comun::Registro> datos;
  // Outer blanks and case are ignored, so "USD" and " usd " make the two expected. An empty
  // currency is not taken as dollars, and the inner blank in "US D" is not removed.
  for (const char* m : {"USD", " usd ", "GTQ", "", "US D"}) datos.push_back(documento({{campo::MONEDA, m}}));
  EXPECT_EQ(contar_documentos_usd(datos), 2u);
  EXPECT_EQ(contar_documentos_usd({}), 0u);
}

TEST(MesLibro, TextosDeLasPreguntasYDeLosDocumentos) {
  EXPECT_EQ(pregunta_otros_meses(8, "Febrero", "2025"),
            "8 de los documentos marcados no son de Febrero 2025. ¿Generar el libro de todos modos?");
  EXPECT_EQ(pregunta_dolares_sin_convertir(3),
            "3 documentos están en dólares y no se convertirán a quetzales. ¿Continuar?");
  // En singular cuando es uno.
  EXPECT_EQ(pregunta_otros_meses(1, "Febrero", "2025"),
            "1 de los documentos marcados no es de Febrero 2025. ¿Generar el libro de todos modos?");
  EXPECT_EQ(pregunta_dolares_sin_convertir(1),
            "1 documento está en dólares y no se convertirá a quetzales. ¿Continuar?");
  // The date is shown as stored, with its time and offset. The second record below has neither
  // type nor series: "Documento" takes the place of the type and the dash disappears with the
  // series.
  EXPECT_EQ(describir_documento(documento({{campo::TIPO_FACTURA, "FACT"},
                                           {campo::SERIE, "A1B2"},
                                           {campo::NUMERO, "1001"},
                                           {campo::FECHA_EMISION, "2025-01-15T10:30:00-06:00"}})),
            "FACT A1B2-1001, emitido 2025-01-15T10:30:00-06:00");
  EXPECT_EQ(describir_documento(documento({{campo::NUMERO, "7"}})), "Documento 7, sin fecha de emisión");
}

}  // namespace
}  // namespace kestrova::revision
