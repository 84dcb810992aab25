/*
 * Checks date conversion in both directions: a date to a long Spanish phrase, a date to digits,
 * and text back to a date under one named form. The cases sit in tables walked by a single loop,
 * so a new case is just a new row.
 */
#include "tipo_cambio/fecha_es.h"

#include <gtest/gtest.h>

namespace kestrova::tipo_cambio {
namespace {

using namespace std::chrono;

TEST(FormatearFechaEs, DiaNombreMesYAnio) {
  struct Caso {
    Fecha fecha;
    const char* esperado;
  };
  const Caso casos[] = {
      {2025y / January / 15d, "Miércoles 15 de enero de 2025"},
      {2024y / July / 5d, "Viernes 05 de julio de 2024"},
      {2024y / December / 30d, "Lunes 30 de diciembre de 2024"},
      {2024y / February / 29d, "Jueves 29 de febrero de 2024"},
      {2025y / March / 1d, "Sábado 01 de marzo de 2025"},
      {2025y / September / 7d, "Domingo 07 de septiembre de 2025"},
      {2020y / April / 27d, "Lunes 27 de abril de 2020"},
      {2026y / November / 10d, "Martes 10 de noviembre de 2026"},
      {year{999} / October / 1d, "Martes 01 de octubre de 999"},
  };
  for (const auto& c : casos) EXPECT_EQ(formatear_fecha_es(c.fecha), c.esperado);
}

TEST(LeerFecha, FormasDelServicioYDeLosDocumentos) {
  struct Caso {
    const char* texto;
    FormaFecha forma;
    std::optional<Fecha> esperada;
  };
  const auto dma = FormaFecha::dia_mes_anio_barra;
  const auto amd = FormaFecha::anio_mes_dia_guion;
  const auto dmg = FormaFecha::dia_mes_anio_guion;
  // Day and month take one or two digits and the year exactly four, so "5/1/2025" is read but
  // "015/01/2025" and "15/01/25" are not. Dates missing from the calendar, a trailing space or
  // another form's separator give nullopt.
  const Caso casos[] = {
      {"15/01/2025", dma, 2025y / January / 15d},
      {"5/1/2025", dma, 2025y / January / 5d},
      {"2025-01-15", amd, 2025y / January / 15d},
      {"2025-1-5", amd, 2025y / January / 5d},
      {"15-01-2025", dmg, 2025y / January / 15d},
      {"29/02/2024", dma, 2024y / February / 29d},
      {"29/02/2025", dma, std::nullopt},
      {"31/04/2025", dma, std::nullopt},
      {"15/13/2025", dma, std::nullopt},
      {"00/01/2025", dma, std::nullopt},
      {"15/01/0000", dma, std::nullopt},
      {"15/01/25", dma, std::nullopt},
      {"15/01/20255", dma, std::nullopt},
      {"015/01/2025", dma, std::nullopt},
      {"15.01.2025", dma, std::nullopt},
      {"15/01/2025 ", dma, std::nullopt},
      {"1a/01/2025", dma, std::nullopt},
      {"15/01/2025", amd, std::nullopt},
      {"2025-01-15", dma, std::nullopt},
      {"2025-01-15", dmg, std::nullopt},
      {"", dma, std::nullopt},
  };
  // The streamed text names the failing row.
  for (const auto& c : casos) EXPECT_EQ(leer_fecha(c.texto, c.forma), c.esperada) << c.texto;
}

TEST(FechaDdmmaaaa, CerosALaIzquierda) {
  EXPECT_EQ(fecha_ddmmaaaa(2025y / March / 2d), "02/03/2025");
  EXPECT_EQ(fecha_ddmmaaaa(2024y / December / 31d), "31/12/2024");
  // Here the year is padded to four digits, unlike in the long phrase.
  EXPECT_EQ(fecha_ddmmaaaa(year{987} / November / 10d), "10/11/0987");
}

}  // namespace
}  // namespace kestrova::tipo_cambio
