// Qué formatos de número de un .xls muestran fecha u hora, y el texto de un serial con ellos.
// Los formatos son los que guarda LibreOffice al pasar un .xlsx a .xls.

#include "lectura_excel/fechas_xls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using kestrova::lectura_excel::clase_formato_interno;
using kestrova::lectura_excel::clase_formato_propio;
using kestrova::lectura_excel::ClaseFormato;
using kestrova::lectura_excel::texto_fecha_serial;

// Checks two steps apart: putting a number format into a class (date, time, both or plain number),
// from its letters or from its built-in index, and turning a serial plus such a class into text.
// The class is the link between them, so each step is tested without the other. The tests walk a
// table or a list with EXPECT_EQ and print the failing input, so one bad case does not hide the
// rest.
TEST(FechasXls, ClaseDeUnFormatoPropioPorSusLetras) {
  struct Caso {
    const char* formato;
    ClaseFormato clase;
  };
  const ClaseFormato F = ClaseFormato::fecha, H = ClaseFormato::hora, FH = ClaseFormato::fecha_hora,
                     N = ClaseFormato::numero;
  const Caso casos[] = {
      {"d/m/yy", F},
      {"mmm\\-yy", F},
      {"yyyy\\-mm\\-dd", F},
      {"[RED]d/m", F},
      {"yymm", F},
      {"mm/dd\\ hh", F},
      {"hh:mm\\ d", F},
      {"s:mm\\ d/m/yy", F},
      {"General;d/m", F},
      {"[h]:mm:ss", H},
      {"mm:ss", H},
      {"h\\ AM/PM", H},
      {"HH:MM", H},
      {"\"month\"0", H},
      {"d/m/yy\\ h", FH},
      {"m/d/yyyy\\ h:mm:ss", FH},
      {"General", N},
      {"0.00", N},
      {"#,##0.00", N},
      {"[RED]0.00", N},
      {"yyyy", N},
      {"dd", N},
      {"mm", N},
      {"h", N},
      {"d\\ yy", N},
      {"h:s", N},
      {"AM/PM", N},
      {"[BLUE]General", N},
      {"0.00E+00", N},
      {"@", N},
      {"# ?/?", N},
      {"\\d0", N},
  };
  for (const auto& c : casos) EXPECT_EQ(clase_formato_propio(c.formato), c.clase) << c.formato;
}

TEST(FechasXls, FormatosInternosDeExcel) {
  for (unsigned i : {14u, 15u, 16u, 17u}) EXPECT_EQ(clase_formato_interno(i), ClaseFormato::fecha) << i;
  for (unsigned i : {18u, 19u, 20u, 21u, 45u, 46u, 47u}) EXPECT_EQ(clase_formato_interno(i), ClaseFormato::hora) << i;
  EXPECT_EQ(clase_formato_interno(22), ClaseFormato::fecha_hora);
  // 13, 23, 44 and 48 lie just outside the ranges 14-22 and 45-47, so a limit moved by one fails
  // here.
  for (unsigned i : {0u, 1u, 4u, 9u, 13u, 23u, 44u, 48u, 49u, 164u}) {
    EXPECT_EQ(clase_formato_interno(i), ClaseFormato::numero) << i;
  }
}

TEST(FechasXls, TextoDeUnSerial) {
  struct Caso {
    double valor;
    ClaseFormato clase;
    bool de_1904;
    // Holds nullopt when the serial has no text in that class, which includes any serial under the
    // class numero.
    std::optional<std::string> texto;
  };
  const ClaseFormato F = ClaseFormato::fecha, H = ClaseFormato::hora, FH = ClaseFormato::fecha_hora;
  // The fraction is the part of the day: 0.75 × 24 gives 18:00:00. The 1904 count starts 1462 days
  // later, so 45658 reads as 45658 + 1462 = 47120, which is 2029-01-02, and its last valid serial
  // is 2958465 - 1462 = 2957003.
  const Caso casos[] = {
      {45658, F, false, "2025-01-01"},
      {45658.75, FH, false, "2025-01-01 18:00:00"},
      {45658.75, H, false, "18:00:00"},
      {1, F, false, "1900-01-01"},
      {59, F, false, "1900-02-28"},
      {60, F, false, "1900-02-29"},  // el día que Excel cuenta de más
      {61, F, false, "1900-03-01"},
      {73051, F, false, "2100-01-01"},
      {2958465.99, FH, false, "9999-12-31 23:45:36"},
      {0.999999, FH, false, "1900-01-01 00:00:00"},  // el redondeo al segundo pasa al día siguiente
      {0.5, H, false, "12:00:00"},
      {45658, F, true, "2029-01-02"},
      {0, F, true, "1904-01-01"},
      {60, F, true, "1904-03-01"},
      {0, F, false, std::nullopt},  // "1900-01-00" no es una fecha
      {-1, F, false, std::nullopt},
      {-0.25, H, false, std::nullopt},
      {2958466, F, false, std::nullopt},
      {2957003, F, true, "9999-12-31"},
      {2957004, F, true, std::nullopt},  // pasa del año 9999 contando desde 1904
      {45658, ClaseFormato::numero, false, std::nullopt},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(texto_fecha_serial(c.valor, c.clase, c.de_1904), c.texto) << c.valor << (c.de_1904 ? " (1904)" : "");
  }
}

}  // namespace
