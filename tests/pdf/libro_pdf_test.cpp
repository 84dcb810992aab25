#include "pdf/libro_pdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "lector_pdf.h"
#include "reportes/fabrica.h"

namespace kestrova::pdf {
namespace {

namespace campo = comun::campo;
namespace fs = std::filesystem;
using prueba::CarpetaPdf;
using prueba::leer_pdf;
using prueba::PdfLeido;
using reportes::prueba::documento;
using reportes::prueba::item;
using std::string;

// Columnas del libro en puntos y su borde izquierdo, con la tabla centrada en el
// marco de 9 a 999 (990 de ancho, la tabla mide 930.24).
const std::vector<double> ANCHOS = {59.04, 56.16, 68.4, 56.16, 64.8, 176.4, 80.64,
                                    56.16, 56.16, 56.16, 56.16, 72, 72};
double borde_columna(int c) {
  double x = 9 + (990 - 930.24) / 2;
  for (int i = 0; i < c; ++i) x += ANCHOS[i];
  return x;
}

clientes::ClienteForm cliente(string regimen = "Pequeño Contribuyente") {
  return {"Comercial Ñandú, S.A.", "Ñandú", "1234567-8", "", regimen};
}

comun::Registro factura(int n, string tipo = "FACT", double total = 1120, double iva = 120,
                        string nombre = "PROVEEDOR SA") {
  return documento({{campo::NUMERO_CERTIFICACION, "CERT-" + std::to_string(n)},
                    {campo::SERIE, string("A")},
                    {campo::NUMERO, std::to_string(1000 + n)},
                    {campo::TIPO_FACTURA, tipo},
                    {campo::FECHA_EMISION, string("2025-01-15T10:20:30-06:00")},
                    {campo::NIT_EMISOR, string("554433")},
                    {campo::NOMBRE_EMISOR, nombre},
                    {campo::NIT_RECEPTOR, string("99887")},
                    {campo::NOMBRE_RECEPTOR, string("CLIENTE FINAL")},
                    {campo::TOTAL, total},
                    {campo::IVA, iva}});
}

comun::Registro bien_de(const comun::Registro& doc, double total) {
  return item({{campo::NUMERO_CERTIFICACION, doc[campo::NUMERO_CERTIFICACION]},
               {campo::SERIE, doc[campo::SERIE]},
               {campo::NUMERO, doc[campo::NUMERO]},
               {campo::TIPO_FACTURA, doc[campo::TIPO_FACTURA]},
               {campo::TIPO, string("Bien")},
               {campo::TOTAL, total},
               {campo::IVA, total / 1.12 * 0.12}});
}

struct Lote {
  std::vector<comun::Registro> datos, items;
};

Lote facturas(int cuantas) {
  Lote l;
  for (int i = 0; i < cuantas; ++i) {
    l.datos.push_back(factura(i));
    l.items.push_back(bien_de(l.datos.back(), 1120));
  }
  return l;
}

class LibroPdf : public CarpetaPdf {
 protected:
  PdfLeido compras(const Lote& l, long long folio = 1, const clientes::ClienteForm& c = cliente()) {
    const auto r = generar_libro_compras_pdf(c, "Enero", "2025", folio, l.datos, l.items, comun::ruta_fija(pdf()));
    EXPECT_TRUE(r.ok) << r.mensaje;
    return leer_pdf(pdf());
  }
  fs::path pdf() const { return raiz_ / "libro.pdf"; }
};

TEST_F(LibroPdf, UnDocumentoDaUnaPaginaDelLibroYLaDelResumen) {
  const PdfLeido leido = compras(facturas(1), 7);
  ASSERT_TRUE(leido.abierto);
  ASSERT_EQ(leido.paginas.size(), 2u);
  const auto& libro = leido.paginas[0];
  const auto& resumen = leido.paginas[1];
  EXPECT_EQ(libro.ancho, 1008);
  EXPECT_EQ(libro.alto, 612);
  EXPECT_EQ(resumen.ancho, 612);
  EXPECT_EQ(resumen.alto, 1008);
  EXPECT_TRUE(libro.contiene("FOLIO: 7"));
  EXPECT_FALSE(resumen.contiene("FOLIO"));
  EXPECT_TRUE(libro.contiene("LIBRO DE COMPRAS Y SERVICIOS"));
  EXPECT_TRUE(libro.contiene("Firma y Sello"));
  EXPECT_TRUE(resumen.contiene("RESUMEN"));
}

}  // namespace
}  // namespace kestrova::pdf
