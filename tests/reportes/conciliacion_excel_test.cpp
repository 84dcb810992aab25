// Libro de la conciliación, leído de vuelta con openpyxl: la hoja, las cuentas por estado
// arriba, una fila por documento con el estado primero, los encabezados fijos, los anchos y
// la impresión en horizontal a una página de ancho.

#include "reportes/conciliacion_excel.h"

#include <gtest/gtest.h>

#include "libro_openpyxl.h"

namespace kestrova::reportes {
namespace {

using comun::EstadoConciliacion;

comun::Conciliacion ejemplo() {
  comun::Conciliacion c;
  c.desde = "2025-01-02";
  c.hasta = "2025-01-30";
  c.filas_otros_contribuyentes = 3;
  comun::DocumentoConciliado a;
  a.estado = EstadoConciliacion::diferencias;
  a.autorizacion = "1B2C3D4E-0001-4A5B-8C9D-000000000001";
  a.fecha = "2025-01-08";
  a.tipo = "FACT";
  a.serie = "470592F8";
  a.numero = "850478422";
  a.nit_contraparte = "4455667";
  a.contraparte = "FERRETERIA LA ESCUADRA, S.A.";
  a.moneda = "GTQ";
  a.total_xml = 1120.0;
  a.total_sat = 1210.0;
  a.detalle = "Gran Total: XML 1,120.00, SAT 1,210.00";
  comun::DocumentoConciliado b = a;
  b.estado = EstadoConciliacion::falta_xml;
  b.autorizacion = "X-2";
  b.total_xml.reset();
  b.total_sat = 50.0;
  b.detalle.clear();
  c.documentos = {a, b};
  c.por_estado[static_cast<std::size_t>(EstadoConciliacion::diferencias)] = {1, {{"GTQ", {1120.0, 1210.0}}}};
  c.por_estado[static_cast<std::size_t>(EstadoConciliacion::falta_xml)] = {1, {{"GTQ", {0.0, 50.0}}}};
  c.avisos = {"Fila 9 de la lista: no tiene «Número de Autorización»."};
  return c;
}

using LibroConciliacion = prueba::ConCarpetaTemporal;

TEST_F(LibroConciliacion, CuentasArribaUnaFilaPorDocumentoYListaParaImprimir) {
  const auto ruta = carpeta_ / "conciliacion.xlsx";
  ASSERT_TRUE(guardar_conciliacion_excel(ejemplo(), comun::ruta_fija(ruta)).ok);
  prueba::LibroLeido libro = prueba::leer_con_openpyxl(ruta);
  EXPECT_EQ(libro.datos["hojas"], nlohmann::json::array({"Conciliación"}));
  EXPECT_EQ(libro.valor("A1"), "Conciliación con la lista de la SAT");
  EXPECT_TRUE(libro.celda("A1")["b"]);
  EXPECT_EQ(libro.valor("A2"), "Período de la lista: 02/01/2025 a 30/01/2025");
  EXPECT_EQ(libro.valor("A3"), "3 filas de la lista son de otros contribuyentes");
  // Cuentas: encabezados en la fila 5 y un estado por fila, en el orden de siempre.
  EXPECT_EQ(libro.valor("A5"), "Estado");
  EXPECT_EQ(libro.valor("A6"), "Conciliado");
  EXPECT_EQ(libro.valor("B6"), 0);
  EXPECT_EQ(libro.valor("A7"), "Falta el XML");
  EXPECT_EQ(libro.valor("E7"), 50);
  EXPECT_EQ(libro.valor("A10"), "Diferencias");
  EXPECT_EQ(libro.valor("D10"), 1120);
  EXPECT_EQ(libro.valor("A11"), "Anulado en la SAT, sin XML");
  // La tabla: encabezados en la 13, fijos; cada documento con su estado primero.
  EXPECT_EQ(libro.valor("A13"), "Estado");
  EXPECT_EQ(libro.valor("M13"), "Detalle");
  EXPECT_EQ(libro.datos["fijas"], "A14");
  EXPECT_EQ(libro.valor("A14"), "Diferencias");
  EXPECT_EQ(libro.valor("B14"), "08/01/2025");
  EXPECT_EQ(libro.celda("B14")["t"], "s");
  EXPECT_EQ(libro.valor("L14"), 90);
  EXPECT_EQ(libro.celda("L14")["fmt"], "#,##0.00");
  EXPECT_EQ(libro.valor("M14"), "Gran Total: XML 1,120.00, SAT 1,210.00");
  EXPECT_EQ(libro.valor("A15"), "Falta el XML");
  EXPECT_FALSE(libro.tiene_valor("J15"));  // sin XML no hay total del XML
  EXPECT_FALSE(libro.tiene_valor("L15"));
  EXPECT_EQ(libro.valor("A17"), "Filas de la lista que no se pudieron leer");
  EXPECT_EQ(libro.valor("A18"), "Fila 9 de la lista: no tiene «Número de Autorización».");
  // Anchos que muestran lo que traen: la autorización (36 caracteres) cabe entera.
  EXPECT_GE(libro.datos["anchos"]["F"].get<double>(), 36.0);
  EXPECT_GE(libro.datos["anchos"]["H"].get<double>(), 28.0);
  EXPECT_EQ(libro.datos["orientacion"], "landscape");
  EXPECT_EQ(libro.datos["ajuste"], nlohmann::json::array({true, 1, 0}));
}

TEST_F(LibroConciliacion, CancelarNoEscribeNada) {
  comun::Resultado r = guardar_conciliacion_excel(ejemplo(), [](const comun::PeticionGuardar& p) {
    EXPECT_EQ(p.nombre_inicial, "Conciliación con la SAT.xlsx");
    return std::optional<std::filesystem::path>();
  });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.mensaje, comun::MENSAJE_CANCELADO);
}

TEST_F(LibroConciliacion, UnaCarpetaQueNoExisteEsUnMensaje) {
  comun::Resultado r = guardar_conciliacion_excel(ejemplo(), comun::ruta_fija(carpeta_ / "no" / "hay.xlsx"));
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.mensaje.empty());
}

}  // namespace
}  // namespace kestrova::reportes
