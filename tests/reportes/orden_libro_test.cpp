// Orden de los libros del mes: cronológico, luego serie y número, sea cual sea el
// orden en que llegan los documentos; y los dos libros de Excel lo siguen.

#include "reportes/orden_libro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comun/ruta_guardar.h"
#include "fabrica.h"
#include "libro_openpyxl.h"
#include "reportes/libros_excel.h"

namespace kestrova::reportes {
namespace {

namespace campo = comun::campo;
using std::string;

struct Doc {
  string fecha, serie, numero;
};

// Total and IVA are the same in each document, so the order can come only from date, series and
// number. The certification number is built from series and number, which keeps the documents of a
// case distinct.
comun::Registro registro(const Doc& d) {
  return prueba::documento({{campo::FECHA_EMISION, d.fecha},
                            {campo::SERIE, d.serie},
                            {campo::NUMERO, d.numero},
                            {campo::NUMERO_CERTIFICACION, "C-" + d.serie + "-" + d.numero},
                            {campo::TIPO_FACTURA, string("FACT")},
                            {campo::TOTAL, 112.0},
                            {campo::IVA, 12.0}});
}

// orden_de_libro returns positions in datos, not documents. They can index docs directly because
// datos is filled one for one in the same order; skipping a document in the loop would break that
// match.
std::vector<string> numeros_en_orden(const std::vector<Doc>& docs) {
  std::vector<comun::Registro> datos;
  for (const Doc& d : docs) datos.push_back(registro(d));
  std::vector<string> numeros;
  for (std::size_t i : orden_de_libro(datos)) numeros.push_back(docs[i].numero);
  return numeros;
}

TEST(OrdenLibro, CronologicoLuegoSerieYNumero) {
  struct Caso {
    const char* que;
    std::vector<Doc> docs;
    std::vector<string> esperado;
  };
  // In the time zone case the instants in UTC are 16:00 for "1", 15:30 for "2", 15:45 for "3" (no
  // zone, read as -06:00) and 06:00 for "4" (a bare date is midnight in Guatemala), hence 4, 2, 3,
  // 1. In the series case "X-1" is not a number and goes after the numeric ones of its series, but
  // still before series B.
  const Caso casos[] = {
      {"orden de la carpeta",
       {{"2025-01-27T09:00:00-06:00", "A", "1"},
        {"2025-01-13T09:00:00-06:00", "A", "2"},
        {"2025-01-16T09:00:00-06:00", "A", "3"}},
       {"2", "3", "1"}},
      {"lista ordenada por total o por nombre: el mismo día, por la hora",
       {{"2025-01-13T17:45:10-06:00", "A", "1"},
        {"2025-01-13T08:05:00-06:00", "A", "2"},
        {"2025-01-13T08:04:59.999-06:00", "A", "3"}},
       {"3", "2", "1"}},
      {"misma hora: por serie y luego por número (9 antes que 10)",
       {{"2025-01-13T10:00:00-06:00", "B", "1"},
        {"2025-01-13T10:00:00-06:00", "A", "10"},
        {"2025-01-13T10:00:00-06:00", "A", "0009"},
        {"2025-01-13T10:00:00-06:00", "A", "X-1"}},
       {"0009", "10", "X-1", "1"}},
      {"la zona horaria cuenta; sin ella, la de Guatemala",
       {{"2025-01-13T10:00:00-06:00", "A", "1"},
        {"2025-01-13T15:30:00Z", "A", "2"},
        {"2025-01-13T09:45:00", "A", "3"},
        {"2025-01-13", "A", "4"}},
       {"4", "2", "3", "1"}},
      {"fecha ilegible al final, en el orden en que llegó",
       {{"", "A", "1"},
        {"13/01/2025", "A", "2"},
        {"2025-02-30T10:00:00-06:00", "A", "3"},
        {"2025-01-31T23:59:59-06:00", "A", "4"}},
       {"4", "1", "2", "3"}},
  };
  for (const Caso& c : casos) EXPECT_EQ(numeros_en_orden(c.docs), c.esperado) << c.que;
}

TEST(OrdenLibro, InstanteDeUnaFechaDeEmision) {
  EXPECT_EQ(instante_emision("1970-01-01T00:00:00Z"), (InstanteEmision{0, 0}));
  // Midnight at -06:00 is 06:00 UTC, so 6 * 3600 seconds; the fraction .25 is kept apart as
  // 250,000,000 nanoseconds. The blanks around the text are ignored.
  EXPECT_EQ(instante_emision(" 1970-01-01T00:00:00.25-06:00 "), (InstanteEmision{6 * 3600, 250'000'000}));
  EXPECT_EQ(instante_emision("2024-02-29")->segundos, 1709186400);
  // One flaw or more per text: empty, a day or month that does not exist, digits without padding,
  // hour 25, a sign with no offset, a blank in place of the T, and a trailing character.
  for (const char* malo : {"", "2024-02-30", "2025-13-01", "2025-1-5", "2025-01-01T25:00:00", "2025-01-01T10:00:00+",
                           "2025-01-01 10:00", "2025-01-01T10:00:00-06:00x"})
    EXPECT_FALSE(instante_emision(malo)) << malo;
}

class OrdenLibroExcel : public prueba::ConCarpetaTemporal {};

TEST_F(OrdenLibroExcel, LosDosLibrosVanEnOrdenDeFecha) {
  // Como llegan de una lista ordenada por total: 27/01, 13/01, 16/01.
  std::vector<comun::Registro> datos = {registro({"2025-01-27T09:00:00-06:00", "A", "1"}),
                                        registro({"2025-01-13T09:00:00-06:00", "A", "2"}),
                                        registro({"2025-01-16T09:00:00-06:00", "A", "3"})};
  const comun::ClienteForm cliente{"Cliente, S.A.", "", "1234567K", "", "General"};
  // Both generators share one signature, so the same checks serve for the two books. The second
  // pass writes to the same path as the first.
  for (auto generar : {generar_libro_compras_excel, generar_libro_ventas_excel}) {
    const auto ruta = carpeta_ / "libro.xlsx";
    ASSERT_TRUE(generar(cliente, "Enero", "2025", 1, datos, {}, comun::ruta_fija(ruta)).ok);
    const prueba::LibroLeido l = prueba::leer_con_openpyxl(ruta);
    // Data rows start at row 10, with the date in B and the number in D. Document "2" arrived
    // second but has the earliest date, so it takes row 10, and "1" drops to row 12.
    EXPECT_EQ(l.valor("B10"), "13/01/2025");
    EXPECT_EQ(l.valor("B11"), "16/01/2025");
    EXPECT_EQ(l.valor("B12"), "27/01/2025");
    EXPECT_EQ(l.valor("D10"), "2");
    EXPECT_EQ(l.valor("D12"), "1");
  }
}

}  // namespace
}  // namespace kestrova::reportes
