#include "pdf/libro_pdf.h"

#include <gtest/gtest.h>
#include <poppler/cpp/poppler-image.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "lector_pdf.h"
#include "reportes/fabrica.h"
#include "reportes/libro_openpyxl.h"
#include "reportes/folio_libro.h"
#include "reportes/libros_excel.h"

namespace kestrova::pdf {
namespace {

namespace campo = comun::campo;
namespace fs = std::filesystem;
using prueba::Caja;
using prueba::CarpetaPdf;
using prueba::dibujar_pdf;
using prueba::leer_pdf;
using prueba::PaginaDibujada;
using prueba::PdfLeido;
using reportes::prueba::documento;
using reportes::prueba::item;
using std::string;

// Columnas del libro en puntos y su borde izquierdo, con la tabla centrada en el
// marco de 9 a 999 (990 de ancho, la tabla mide 930.24).
const std::vector<double> ANCHOS = {59.04, 56.16, 68.4, 56.16, 64.8, 176.4, 80.64, 56.16, 56.16, 56.16, 56.16, 72, 72};
double borde_columna(int c) {
  double x = 9 + (990 - 930.24) / 2;
  for (int i = 0; i < c; ++i) x += ANCHOS[i];
  return x;
}

comun::ClienteForm cliente(string regimen = "Pequeño Contribuyente") {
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
  PdfLeido compras(const Lote& l, long long folio = 1, const comun::ClienteForm& c = cliente()) {
    const auto r = generar_libro_compras_pdf(c, "Enero", "2025", folio, l.datos, l.items, comun::ruta_fija(pdf()));
    EXPECT_TRUE(r.ok) << r.mensaje;
    return leer_pdf(pdf());
  }
  fs::path pdf() const { return raiz_ / "libro.pdf"; }
};

int en_todas(const PdfLeido& l, const string& palabra) {
  int n = 0;
  for (const auto& p : l.paginas) n += p.contar(palabra);
  return n;
}

TEST_F(LibroPdf, UnDocumentoDaUnaPaginaHorizontalConFolioYLaDelResumenVertical) {
  const PdfLeido leido = compras(facturas(1), 7);
  ASSERT_TRUE(leido.abierto);
  ASSERT_EQ(leido.paginas.size(), 2u);
  const auto& libro = leido.paginas[0];
  const auto& resumen = leido.paginas[1];
  EXPECT_EQ(libro.ancho, 1008);
  EXPECT_EQ(libro.alto, 612);
  EXPECT_TRUE(libro.horizontal);
  EXPECT_EQ(resumen.ancho, 612);
  EXPECT_EQ(resumen.alto, 1008);
  EXPECT_FALSE(resumen.horizontal);
  EXPECT_TRUE(libro.contiene("FOLIO: 7"));
  EXPECT_FALSE(resumen.contiene("FOLIO"));
  EXPECT_TRUE(libro.contiene("Nombre o Razón Social: Comercial Ñandú, S.A."));
  EXPECT_TRUE(libro.contiene("LIBRO DE COMPRAS Y SERVICIOS"));
  EXPECT_TRUE(libro.contiene("PROVEEDORES"));
  EXPECT_TRUE(libro.contiene("Compras Exentas"));
  EXPECT_TRUE(libro.contiene("COMPRAS LOCALES"));
  EXPECT_TRUE(libro.contiene("IMPORTACIONES"));
  EXPECT_TRUE(libro.contiene("15/01/2025"));
  EXPECT_EQ(en_todas(leido, "Firma"), 1);
  // "Firma y Sello" va centrado entre la sangría izquierda (9 + 30) y el borde derecho del marco.
  const auto* firma = libro.buscar("Firma");
  const auto* sello = libro.buscar("Sello");
  ASSERT_TRUE(firma && sello);
  EXPECT_NEAR((firma->x + sello->derecha()) / 2, (39 + 999) / 2.0, 0.05);
  EXPECT_TRUE(resumen.contiene("RESUMEN"));
  EXPECT_TRUE(resumen.contiene("Totales con IVA"));
  EXPECT_TRUE(resumen.contiene("Notas de Créditos"));
  EXPECT_TRUE(resumen.contiene("Tarifa Portuaria"));
  // Fila de totales: la cuenta de filas bajo "Tipo de FEL", en negrita.
  const auto* tipo = libro.buscar("FACT");
  ASSERT_NE(tipo, nullptr);
  bool hay_cuenta = false;
  for (const auto& c : libro.cajas)
    hay_cuenta |= c.texto == "1" && c.fuente == "Helvetica-Bold" && std::abs(c.centro_x() - tipo->centro_x()) < 0.5;
  EXPECT_TRUE(hay_cuenta);
}

TEST_F(LibroPdf, UsaHelveticaSinIncrustarYDejaElFolioYLaTablaEnSuSitio) {
  const PdfLeido leido = compras(facturas(1), 123);
  ASSERT_EQ(leido.paginas.size(), 2u);
  std::vector<string> nombres;
  for (const auto& f : leido.fuentes) {
    nombres.push_back(f.nombre);
    EXPECT_FALSE(f.incrustada) << f.nombre;
  }
  std::sort(nombres.begin(), nombres.end());
  EXPECT_EQ(nombres, (std::vector<string>{"Helvetica", "Helvetica-Bold"}));

  const auto& p = leido.paginas[0];
  const auto* numero = p.buscar("123");
  ASSERT_NE(numero, nullptr);
  EXPECT_EQ(numero->fuente, "Helvetica-Bold");
  EXPECT_NEAR(numero->derecha(), 948, 0.05);
  EXPECT_LT(numero->y, 44);  // la línea base, a 44 puntos del borde superior, cae en la caja
  EXPECT_GT(numero->y + numero->alto, 44);
  // La tabla va centrada en el marco: cada encabezado, centrado en su columna.
  const auto* fecha = p.buscar("Fecha");
  const auto* totales = p.buscar("TOTALES");
  ASSERT_TRUE(fecha && totales);
  EXPECT_NEAR(fecha->centro_x(), (borde_columna(0) + borde_columna(1)) / 2, 0.05);
  EXPECT_NEAR(totales->centro_x(), (borde_columna(12) + borde_columna(13)) / 2, 0.05);
  EXPECT_NEAR(borde_columna(13), 999 - (990 - 930.24) / 2, 1e-9);
}

TEST_F(LibroPdf, UnLibroLargoRepiteElEncabezadoYNumeraCadaPagina) {
  const PdfLeido leido = compras(facturas(80), 0);
  ASSERT_GE(leido.paginas.size(), 4u);
  const std::size_t hojas_libro = leido.paginas.size() - 1;
  for (std::size_t i = 0; i < hojas_libro; ++i) {
    const auto& p = leido.paginas[i];
    SCOPED_TRACE("página " + std::to_string(i + 1));
    EXPECT_TRUE(p.horizontal);
    EXPECT_TRUE(p.contiene("FOLIO: " + std::to_string(i)));
    EXPECT_EQ(p.contar("DOCUMENTOS"), 1);
    EXPECT_EQ(p.contar("Servicios"), 2);
    EXPECT_TRUE(p.contiene("Tipo de FEL"));
    EXPECT_EQ(p.contar("Razón"), i == 0 ? 1 : 0);
    EXPECT_EQ(p.contar("SERVICIOS"), i == 0 ? 1 : 0);  // el título
    EXPECT_EQ(p.contar("Mes:"), i == 0 ? 1 : 0);
    EXPECT_EQ(p.contar("NIT:"), i == 0 ? 1 : 0);
  }
  EXPECT_EQ(en_todas(leido, "Firma"), 1);
  EXPECT_EQ(leido.paginas[hojas_libro - 1].contar("Firma"), 1);
  EXPECT_EQ(en_todas(leido, "80"), 2);  // la fila de totales y el resumen
  EXPECT_EQ(leido.paginas[hojas_libro - 1].contar("80"), 1);
  EXPECT_EQ(en_todas(leido, "15/01/2025"), 80);
  const auto& resumen = leido.paginas.back();
  EXPECT_FALSE(resumen.horizontal);
  EXPECT_FALSE(resumen.contiene("FOLIO"));
}

// Mil documentos de una línea: 22 filas de detalle en la primera página (bajo los
// datos del cliente) y 26 en cada una de las siguientes (el marco va de 554 a 37);
// la última con tabla lleva 16 y la de totales, y "Firma y Sello" cabe debajo.
TEST_F(LibroPdf, MilDocumentosSePaginanFilaPorFila) {
  const PdfLeido leido = compras(facturas(1000), 1);
  ASSERT_EQ(leido.paginas.size(), 40u);
  std::vector<int> filas;
  for (std::size_t i = 0; i + 1 < leido.paginas.size(); ++i) {
    filas.push_back(leido.paginas[i].contar("15/01/2025"));
    EXPECT_TRUE(leido.paginas[i].contiene("FOLIO: " + std::to_string(i + 1)));
  }
  std::vector<int> esperadas(39, 26);
  esperadas.front() = 22;
  esperadas.back() = 1000 - 22 - 37 * 26;
  EXPECT_EQ(filas, esperadas);
  EXPECT_EQ(leido.paginas[38].contar("Firma"), 1);
  EXPECT_EQ(leido.paginas[38].contar("1000"), 1);  // la cuenta de la fila de totales
}

// La primera página lleva hasta 22 filas de detalle y totales de 18 puntos bajo el
// encabezado. "Firma y Sello" necesita debajo el hueco de 35 puntos, su línea y su
// renglón: con 18 documentos cabe; con 19 a 21 pasa sola a otra página horizontal
// con folio y sin tabla; con 22 la fila de totales ya va en la segunda página.
TEST_F(LibroPdf, FirmaYSelloAbreOtraPaginaCuandoNoCabe) {
  struct Caso {
    int documentos;
    std::size_t hojas_libro;
    bool tabla_en_la_ultima;
  };
  for (const Caso c : {Caso{18, 1, true}, Caso{19, 2, false}, Caso{21, 2, false}, Caso{22, 2, true}}) {
    SCOPED_TRACE(c.documentos);
    const PdfLeido leido = compras(facturas(c.documentos), 5);
    ASSERT_EQ(leido.paginas.size(), c.hojas_libro + 1);
    const auto& ultima = leido.paginas[c.hojas_libro - 1];
    EXPECT_EQ(ultima.contar("Firma"), 1);
    EXPECT_EQ(en_todas(leido, "Firma"), 1);
    EXPECT_TRUE(ultima.contiene("FOLIO: " + std::to_string(4 + c.hojas_libro)));
    EXPECT_EQ(ultima.contar("DOCUMENTOS"), c.tabla_en_la_ultima ? 1 : 0);
  }
}

// Lo que se ve en las hojas dibujadas (poppler): nada a menos de media pulgada del
// borde inferior en ninguna página, el folio separado de la tabla que sigue en la
// hoja y una línea para firmar sobre "Firma y Sello".
TEST_F(LibroPdf, MargenInferiorFolioYLineaDeFirmaEnLasHojasDibujadas) {
  for (int documentos : {40, 19}) {  // con la firma bajo la tabla, y sola en su hoja
    SCOPED_TRACE(documentos);
    const PdfLeido leido = compras(facturas(documentos), 1);
    const std::vector<PaginaDibujada> dibujadas = dibujar_pdf(pdf());
    ASSERT_EQ(dibujadas.size(), leido.paginas.size());
    for (std::size_t i = 0; i < dibujadas.size(); ++i)
      EXPECT_GE(dibujadas[i].margen_inferior(), 36) << "página " << i + 1;

    for (std::size_t i = 0; i + 1 < leido.paginas.size(); ++i) {
      const Caja* folio = leido.paginas[i].buscar("FOLIO:");
      ASSERT_NE(folio, nullptr);
      const double abajo_del_folio = folio->y + folio->alto;
      const double siguiente = dibujadas[i].primera_tinta_desde(abajo_del_folio + 0.5);
      ASSERT_GT(siguiente, 0);
      EXPECT_GE(siguiente - abajo_del_folio, 10) << "página " << i + 1;
    }

    const std::size_t hoja_firma = leido.paginas.size() - 2;
    const Caja* firma = leido.paginas[hoja_firma].buscar("Firma");
    const Caja* sello = leido.paginas[hoja_firma].buscar("Sello");
    ASSERT_TRUE(firma && sello);
    EXPECT_EQ(leido.paginas[hoja_firma].renglon_de("Firma"), "Firma y Sello");
    const auto [largo, centro] = dibujadas[hoja_firma].raya_mas_larga(firma->y - 8, firma->y);
    EXPECT_GE(largo, 150);
    EXPECT_LE(largo, 300);
    EXPECT_NEAR(centro, (firma->x + sello->derecha()) / 2, 2);
  }
}

// Cada valor de la fila de detalle cae centrado en su columna (el nombre, a la
// izquierda con su relleno de 5), en compras y en una venta de exportación.
TEST_F(LibroPdf, CadaValorVaEnSuColumna) {
  struct Celda {
    string texto;
    int columna;
  };
  Lote compra = facturas(1);
  Lote venta;
  venta.datos.push_back(factura(2, "FACT", 300, 0));
  venta.datos.back().poner(campo::EXPORTACION, string("SI"));
  venta.items.push_back(bien_de(venta.datos.back(), 300));
  struct Caso {
    bool compras;
    const Lote& lote;
    std::vector<Celda> celdas;
  };
  const std::vector<Caso> casos = {
      {true,
       compra,
       {{"15/01/2025", 0},
        {"FACT", 1},
        {"1000", 2},
        {"A", 3},
        {"554433", 4},
        {"1,000.00", 7},
        {"120.00", 11},
        {"1,120.00", 12}}},
      {false, venta, {{"1002", 2}, {"99887", 4}, {"300.00", 9}}},
  };
  for (const Caso& c : casos) {
    const auto r = (c.compras ? generar_libro_compras_pdf : generar_libro_ventas_pdf)(
        cliente(), "Enero", "2025", 1, c.lote.datos, c.lote.items, comun::ruta_fija(pdf()));
    ASSERT_TRUE(r.ok) << r.mensaje;
    const auto p = leer_pdf(pdf()).paginas.at(0);
    for (const Celda& celda : c.celdas) {
      const auto* caja = p.buscar(celda.texto);
      ASSERT_NE(caja, nullptr) << celda.texto;
      EXPECT_NEAR(caja->centro_x(), (borde_columna(celda.columna) + borde_columna(celda.columna + 1)) / 2, 0.05)
          << celda.texto;
    }
    const auto* nombre = p.buscar(c.compras ? "PROVEEDOR" : "CLIENTE");
    ASSERT_NE(nombre, nullptr);
    EXPECT_NEAR(nombre->x, borde_columna(5) + 5, 0.05);
  }
}

TEST_F(LibroPdf, ElLibroDeVentasLlevaSusPropiosTextos) {
  const Lote l = facturas(2);
  const auto r = generar_libro_ventas_pdf(cliente(), "Marzo", "2024", 1, l.datos, l.items, comun::ruta_fija(pdf()));
  ASSERT_TRUE(r.ok) << r.mensaje;
  const PdfLeido leido = leer_pdf(pdf());
  ASSERT_EQ(leido.paginas.size(), 2u);
  const auto& p = leido.paginas[0];
  for (const string t : {"LIBRO DE VENTAS Y SERVICIOS", "CLIENTES", "Ventas Exentas", "VENTAS LOCALES", "EXPORTACION",
                         "CLIENTE FINAL", "99887", "Mes: Marzo", "Año: 2024"})
    EXPECT_TRUE(p.contiene(t)) << t;
  EXPECT_FALSE(p.contiene("PROVEEDORES"));
  // "IVA DEBITO \nFISCAL" en dos renglones de la misma celda.
  const auto* debito = p.buscar("DEBITO");
  const auto* fiscal = p.buscar("FISCAL");
  ASSERT_TRUE(debito && fiscal);
  EXPECT_NEAR(fiscal->y - debito->y, 12, 0.05);
}

TEST_F(LibroPdf, UnRegimenVacioDejaSoloElNitYConRegimenHaySeisEspacios) {
  const PdfLeido sin = compras(facturas(1), 1, cliente("   "));
  const auto& p = sin.paginas[0];
  EXPECT_TRUE(p.contiene("NIT: 1234567-8"));
  EXPECT_FALSE(p.contiene("Contribuyente"));
  const auto* nit = p.buscar("1234567-8");
  ASSERT_NE(nit, nullptr);
  EXPECT_NEAR(nit->derecha(), 999 - 38, 0.05);  // alineado a la derecha con sangría de 38

  const PdfLeido con = compras(facturas(1), 1, cliente("  Pequeño Contribuyente "));
  const auto& q = con.paginas[0];
  const auto* regimen = q.buscar("Contribuyente");
  const auto* etiqueta = q.buscar("NIT:");
  ASSERT_TRUE(regimen && etiqueta);
  EXPECT_EQ(etiqueta->fuente, "Helvetica-Bold");
  EXPECT_NEAR(etiqueta->x - regimen->derecha(), 6 * 2.78, 0.05);  // seis anchos de espacio de Helvetica 10
  EXPECT_NEAR(etiqueta->y, regimen->y, 0.01);
}

class LibroBase : public LibroPdf {
 protected:
  comun::Resultado base(const std::vector<reportes::FilaLibro>& filas, const fs::path& destino,
                        const string& encabezado = "X") {
    const Lote l = facturas(1);
    TextosEncabezado g1, g2;
    g1.fill(encabezado);
    return _generar_pdf_libro_base(destino, "TITULO", cliente(), "Enero", "2025", 1, l.datos, l.items, filas, g1, g2);
  }
  static reportes::FilaLibro fila(string nombre, double importe) {
    return {"01/01/2025", "FACT",  "1",     "A",     "CF",   std::move(nombre), importe, importe,
            importe,      importe, importe, importe, importe};
  }
};

TEST_F(LibroBase, UnCeroNegativoSaleSinSignoYLosTotalesSumanSinRedondear) {
  ASSERT_TRUE(base({fila("CERO", -0.0), fila("CASI", -0.004)}, pdf()).ok);
  const auto p1 = leer_pdf(pdf()).paginas.at(0);
  EXPECT_EQ(p1.contar("-0.00"), 0);
  EXPECT_EQ(p1.contar("0.00"), 21);  // las dos filas y sus totales (-0.004)

  ASSERT_TRUE(base({fila("A", 0.004), fila("B", 0.004), fila("C", 0.004)}, pdf()).ok);
  const auto p2 = leer_pdf(pdf()).paginas.at(0);
  EXPECT_EQ(p2.contar("0.00"), 21);
  EXPECT_EQ(p2.contar("0.01"), 7);
}

TEST_F(LibroBase, UnNombreSinBlancosSeParteDentroDeSuCeldaYLaFilaCrece) {
  const string nombre(120, 'W');
  ASSERT_TRUE(base({fila(nombre, 1)}, pdf()).ok);
  const auto p = leer_pdf(pdf()).paginas.at(0);
  std::vector<prueba::Caja> trozos;
  for (const auto& c : p.cajas)
    if (c.texto.find('W') != string::npos) trozos.push_back(c);
  ASSERT_GE(trozos.size(), 2u);
  string junto;
  for (const auto& t : trozos) {
    junto += t.texto;
    EXPECT_GE(t.x, borde_columna(5) + 5 - 0.05);
    EXPECT_LE(t.derecha(), borde_columna(6) - 5 + 0.05);
    EXPECT_EQ(t.fuente, "Helvetica");
  }
  EXPECT_EQ(junto, nombre);
  // Las demás celdas de la fila quedan centradas en vertical respecto del nombre.
  const auto* fecha = p.buscar("01/01/2025");
  ASSERT_NE(fecha, nullptr);
  const double centro_nombre = (trozos.front().y + trozos.back().y + trozos.back().alto) / 2;
  EXPECT_NEAR(fecha->y + fecha->alto / 2, centro_nombre, 1.0);
}

// Los textos de los documentos se cortan para caber (ver abajo); lo que aún puede
// no caber es un encabezado de la tabla más alto que una página.
TEST_F(LibroBase, UnaFilaMasAltaQueUnaPaginaFallaSinTocarElArchivoAnterior) {
  prueba::escribir_archivo(pdf(), "contenido anterior");
  string alto;
  for (int i = 0; i < 60; ++i) alto += "renglón\n";
  const auto r = base({fila("corta", 1), fila(string(8000, 'W'), 1)}, pdf(), alto);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.mensaje.find("El encabezado de la tabla es más alto que una página"), string::npos) << r.mensaje;
  EXPECT_EQ(prueba::leer_archivo(pdf()), "contenido anterior");
  EXPECT_EQ(archivos_en_carpeta(), 1u);  // ni temporales ni nada más
}

// Un nombre de miles de caracteres o una serie larguísima no impiden el libro: el
// texto se corta a lo que cabe en su celda y termina en "…", y ninguna fila pasa
// de una página (el marco llega a 16 puntos del borde inferior).
TEST_F(LibroBase, LosTextosQueNoCabenSeCortanConPuntosSuspensivos) {
  string nombre_largo;
  for (int i = 0; i < 200; ++i) nombre_largo += "PROVEEDOR ";
  string serie_alta;
  for (int i = 0; i < 80; ++i) serie_alta += "SQ\n";
  struct Caso {
    string nombre;
    string serie;
    string palabra;  // la que se repite en la celda
    int columna;
  };
  const std::vector<Caso> casos = {
      {nombre_largo, "A", "PROVEEDOR", 5},
      {string(8000, 'W'), "A", "W", 5},
      {"CORTO", string(600, 'Z'), "ZZ", 3},
      {"CORTO", serie_alta, "SQ", 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.palabra);
    auto f = fila(c.nombre, 3);
    f.serie = c.serie;
    const auto r = base({fila("corta", 1), f}, pdf());
    ASSERT_TRUE(r.ok) << r.mensaje;
    const PdfLeido leido = leer_pdf(pdf());
    std::vector<prueba::Caja> trozos;
    std::size_t pagina = 0;
    for (std::size_t i = 0; i + 1 < leido.paginas.size(); ++i)
      for (const auto& caja : leido.paginas[i].cajas)
        if (caja.texto.find(c.palabra) != string::npos) {
          trozos.push_back(caja);
          pagina = i;
        }
    ASSERT_FALSE(trozos.empty());
    for (const auto& t : trozos) {
      EXPECT_GE(t.x, borde_columna(c.columna) - 0.05) << t.texto;
      EXPECT_LE(t.derecha(), borde_columna(c.columna + 1) + 0.05) << t.texto;
      EXPECT_LE(t.y + t.alto, 612 - 16 + 0.05) << t.texto;
      EXPECT_GE(t.y, 46 - 0.05) << t.texto;
    }
    // El corte termina en "…" y no se pierde ni se repite nada antes de él.
    const string ultimo = trozos.back().texto;
    ASSERT_GE(ultimo.size(), 3u);
    EXPECT_EQ(ultimo.substr(ultimo.size() - 3), "\u2026") << ultimo;
    EXPECT_EQ(leido.paginas[pagina].contar("3.00"), 7) << "la fila entera, en una página";
  }
}

// Un importe que no se puede mostrar en su celda (un número absurdo, infinito o
// NaN) no se dibuja desbordado ni se corta: el libro no se genera y el mensaje
// nombra el documento y la columna. El archivo anterior queda intacto.
TEST_F(LibroBase, UnImporteQueNoSePuedeMostrarEsUnErrorQueNombraElDocumento) {
  struct Caso {
    double importe;
    std::vector<string> en_el_mensaje;
  };
  const std::vector<Caso> casos = {
      {1e308, {"1e+308 no cabe en su celda", "«X»", "documento FACT serie A número 1 del 01/01/2025"}},
      {-1e20, {"-1e+20 no cabe en su celda", "documento FACT serie A número 1"}},
      {std::numeric_limits<double>::infinity(), {"no es un número finito", "documento FACT serie A número 1"}},
      {std::nan(""), {"no es un número finito", "documento FACT"}},
  };
  prueba::escribir_archivo(pdf(), "contenido anterior");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.importe);
    const auto r = base({fila("BUENO", 5), fila("MALO", c.importe)}, pdf());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.mensaje.find("No se puede mostrar en el libro el importe"), string::npos) << r.mensaje;
    for (const string& parte : c.en_el_mensaje) EXPECT_NE(r.mensaje.find(parte), string::npos) << r.mensaje;
    EXPECT_LT(r.mensaje.size(), 300u) << r.mensaje;
    EXPECT_EQ(prueba::leer_archivo(pdf()), "contenido anterior");
    EXPECT_EQ(archivos_en_carpeta(), 1u);
  }
}

// Un importe grande pero legible cabe en su celda con una letra más pequeña; la
// suma de varios que ya no cabe es un error que nombra la columna.
TEST_F(LibroBase, UnImporteGrandeSeAchicaYUnaSumaQueNoCabeEsUnError) {
  ASSERT_TRUE(base({fila("GRANDE", 12345678901234.5)}, pdf()).ok);
  const auto p = leer_pdf(pdf()).paginas.at(0);
  int vistos = 0;
  for (const auto& caja : p.cajas) {
    if (caja.texto != "12,345,678,901,234.50") continue;
    ++vistos;
    int columna = 0;
    while (columna < 13 && borde_columna(columna + 1) < caja.centro_x()) ++columna;
    EXPECT_GE(caja.x, borde_columna(columna) + 1.12 - 0.05);
    EXPECT_LE(caja.derecha(), borde_columna(columna + 1) - 1.12 + 0.05);
  }
  EXPECT_EQ(vistos, 14);  // la fila y la de totales

  std::vector<reportes::FilaLibro> muchas(20, fila("GRANDE", 9e13));
  const auto r = base(muchas, pdf());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.mensaje.find("No se puede mostrar en el libro la suma de «X»: 1.8e+15 no cabe en su celda."),
            string::npos)
      << r.mensaje;
}

TEST_F(LibroBase, UnDestinoQueNoSePuedeEscribirDaElFallo) {
  const auto r = base({fila("A", 1)}, raiz_ / "no-existe" / "libro.pdf");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.mensaje.empty());
}

TEST_F(LibroPdf, LoQueLaFuenteNoPuedeMostrarSaleComoInterrogacion) {
  comun::ClienteForm c = cliente();
  c.nombre_razon_social = "Café 漢字 «Ω» (a\\b) %";
  compras(facturas(1), 1, c);
  EXPECT_TRUE(leer_pdf(pdf()).paginas.at(0).contiene("Café ?? «?» (a\\b) %"));
}

TEST_F(LibroPdf, ElDialogoPideLaRutaConLosTextosDeCadaLibroYCancelarNoEscribe) {
  const Lote l = facturas(1);
  std::vector<comun::PeticionGuardar> pedidas;
  const comun::PedirRutaGuardar cancelar = [&](const comun::PeticionGuardar& p) {
    pedidas.push_back(p);
    return std::optional<fs::path>();
  };
  EXPECT_EQ(generar_libro_compras_pdf(cliente(), "Enero", "2025", 1, l.datos, l.items, cancelar).mensaje,
            comun::MENSAJE_CANCELADO);
  const auto ventas = generar_libro_ventas_pdf(cliente(), "Mayo", "2026", 1, l.datos, l.items, cancelar);
  EXPECT_FALSE(ventas.ok);
  EXPECT_EQ(ventas.mensaje, comun::MENSAJE_CANCELADO);
  ASSERT_EQ(pedidas.size(), 2u);
  EXPECT_EQ(pedidas[0].titulo, "Guardar Libro de Compras PDF como...");
  EXPECT_EQ(pedidas[0].nombre_inicial, "Libro de Compras Enero 2025.pdf");
  EXPECT_EQ(pedidas[1].titulo, "Guardar Libro de Ventas PDF como...");
  EXPECT_EQ(pedidas[1].nombre_inicial, "Libro de Ventas Mayo 2026.pdf");
  for (const auto& p : pedidas) {
    EXPECT_EQ(p.tipo_nombre, "Archivos PDF");
    EXPECT_EQ(p.patron, "*.pdf");
    EXPECT_EQ(p.extension, ".pdf");
  }
  EXPECT_EQ(archivos_en_carpeta(), 0u);

  // Sin documentos no hay diálogo.
  const auto vacio = generar_libro_compras_pdf(cliente(), "Enero", "2025", 1, {}, {}, cancelar);
  EXPECT_FALSE(vacio.ok);
  EXPECT_EQ(vacio.mensaje, "No hay facturas seleccionadas para generar el libro.");
  EXPECT_EQ(pedidas.size(), 2u);
}

TEST_F(LibroPdf, UnaNotaDeCreditoSaleEnNegativoYElResumenLaCuenta) {
  Lote l;
  l.datos.push_back(factura(1, "NCRE", 112, 12));
  l.items.push_back(bien_de(l.datos.back(), 112));
  const PdfLeido leido = compras(l);
  const auto& p = leido.paginas.at(0);
  EXPECT_EQ(p.contar("-100.00"), 2);  // la fila y los totales
  EXPECT_EQ(p.contar("-112.00"), 2);
  EXPECT_EQ(p.contar("-0.00"), 0);  // exento y servicios de la nota son cero sin signo
  const auto& resumen = leido.paginas.at(1);
  EXPECT_EQ(resumen.renglon_de("Créditos"), "Notas de Créditos 1 -112.00 -12.00");
  EXPECT_EQ(resumen.renglon_de("Abonos"), "Notas de Abonos 0 0.00 0.00");
  EXPECT_EQ(resumen.renglon_de("IDP"), "IDP Combustibles 0.00");
  EXPECT_EQ(resumen.renglon_de("TOTALES"), "TOTALES 1 -112.00 -12.00");
}

}  // namespace
}  // namespace kestrova::pdf

namespace kestrova::pdf {
namespace {

// Un folio que libharu no puede dibujar (la página ya está dentro de un texto) se
// omite: no lanza, y el documento sigue y se guarda sin él.
TEST_F(LibroPdf, UnFolioQueFallaSeOmiteYElDocumentoSigue) {
  DocumentoHpdf doc;
  HPDF_Page pagina = doc.nueva_pagina(1008, 612);
  ASSERT_EQ(HPDF_Page_BeginText(pagina), HPDF_OK);
  PaginaEnCurso en_curso{doc, pagina, 1, 1008, 612};
  EXPECT_NO_THROW(_dibujar_folio(en_curso, 5));
  doc.nueva_pagina(612, 1008);
  ASSERT_NO_THROW(doc.guardar(pdf()));
  const PdfLeido leido = leer_pdf(pdf());
  ASSERT_EQ(leido.paginas.size(), 2u);
  EXPECT_FALSE(leido.paginas[0].contiene("FOLIO"));
}

// Centro vertical (desde el borde superior) de la caja de una palabra.
double centro_y(const prueba::PaginaLeida& p, const string& palabra) {
  const auto* c = p.buscar(palabra);
  return c ? c->y + c->alto / 2 : -1;
}

// El flujo de arriba abajo con un documento: en las hojas del libro el marco
// empieza a 58 puntos del borde superior (margen 52, que deja sitio al folio, y
// relleno 6); en la del resumen a 46 (margen 40). Cada renglón, hueco y fila ocupa
// lo suyo. Se mira el centro de cada palabra, que cae en el centro de su renglón.
TEST_F(LibroPdf, CadaRenglonHuecoYFilaEnSuAltura) {
  const PdfLeido leido = compras(facturas(1));
  ASSERT_EQ(leido.paginas.size(), 2u);
  struct Lugar {
    std::size_t pagina;
    const char* palabra;
    double centro;
  };
  // Cliente 58-70 (+2), régimen y NIT 72-84 (+2), hueco 5, título 91-109 (+6), hueco 5,
  // mes 120-132 (+2), hueco 1, tabla desde 135: encabezados de 22 y 22, detalle y
  // totales de 18; hueco 35, la línea de la firma (0.7 y 3 de separación) y "Firma y
  // Sello" 253.7-265.7. Resumen: hueco 28, "RESUMEN" 74-86 (+2), hueco 10,
  // encabezado 98-118 y filas de 20.
  for (const Lugar& l :
       {Lugar{0, "Razón", 64}, Lugar{0, "NIT:", 78}, Lugar{0, "LIBRO", 100}, Lugar{0, "Mes:", 126},
        Lugar{0, "DOCUMENTOS", 146}, Lugar{0, "Tipo", 168}, Lugar{0, "Fecha", 157}, Lugar{0, "15/01/2025", 188},
        Lugar{0, "Firma", 259.7}, Lugar{1, "RESUMEN", 80}, Lugar{1, "CONCEPTO", 108}, Lugar{1, "Créditos", 128},
        Lugar{1, "Abonos", 148}, Lugar{1, "TOTALES", 118 + 26 * 20 + 10}})
    EXPECT_NEAR(centro_y(leido.paginas[l.pagina], l.palabra), l.centro, 1.0) << l.palabra;
  const auto& libro = leido.paginas[0];
  const auto& resumen = leido.paginas[1];
  // La línea del cliente empieza en su sangría (9 + 30); el título va en Helvetica-Bold 16.
  EXPECT_NEAR(libro.buscar("Nombre")->x, 39, 0.05);
  EXPECT_NEAR(libro.buscar("LIBRO")->alto / libro.buscar("Mes:")->alto, 1.6, 0.01);
  // Resumen: la tabla de 7.4 pulgadas centrada en el marco (9 a 603), el concepto a la
  // izquierda con su relleno de 6, las cifras centradas; la última fila en negrita.
  const double izquierda = 9 + (594 - 7.4 * 72) / 2;
  EXPECT_NEAR(resumen.buscar("Notas")->x, izquierda + 6, 0.05);
  const auto* documentos = resumen.buscar("Documentos");
  ASSERT_NE(documentos, nullptr);
  EXPECT_NEAR(documentos->centro_x(), izquierda + 3.4 * 72 + 1.2 * 72 / 2, 0.05);
  EXPECT_EQ(resumen.buscar("TOTALES")->fuente, "Helvetica-Bold");
  EXPECT_EQ(resumen.buscar("Notas")->fuente, "Helvetica");
  // "RESUMEN" en negrita; "Firma y Sello" sin ella; entre el mes y "Año:", seis anchos de espacio.
  EXPECT_EQ(resumen.buscar("RESUMEN")->fuente, "Helvetica-Bold");
  EXPECT_EQ(libro.buscar("Firma")->fuente, "Helvetica");
  EXPECT_EQ(libro.buscar("Sello")->fuente, "Helvetica");
  const auto* mes = libro.buscar("Enero");
  const auto* anio = libro.buscar("Año:");
  ASSERT_TRUE(mes && anio);
  EXPECT_EQ(anio->fuente, "Helvetica-Bold");
  EXPECT_NEAR(anio->x - mes->derecha(), 6 * 2.78, 0.05);
}

// Un folio inicial tan grande que las páginas siguientes perderían el suyo (o que
// el libro de Excel guardaría redondeado) se rechaza antes de pedir la ruta; el
// mayor admitido numera todas las páginas.
TEST_F(LibroPdf, UnFolioInicialFueraDeRangoSeRechazaYElMayorNumeraTodasLasPaginas) {
  const Lote l = facturas(40);
  int pedidas = 0;
  const comun::PedirRutaGuardar pedir = [&](const comun::PeticionGuardar&) {
    ++pedidas;
    return std::optional<fs::path>(pdf());
  };
  for (long long folio :
       {9223372036854775806LL, std::numeric_limits<long long>::max(), reportes::FOLIO_MAXIMO + 1, -1LL}) {
    SCOPED_TRACE(folio);
    for (auto generar : {generar_libro_compras_pdf, generar_libro_ventas_pdf, reportes::generar_libro_compras_excel,
                         reportes::generar_libro_ventas_excel}) {
      const auto r = generar(cliente(), "Enero", "2025", folio, l.datos, l.items, pedir);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.mensaje, "El folio inicial debe ser un número entero válido.");
    }
  }
  EXPECT_EQ(pedidas, 0);
  EXPECT_EQ(archivos_en_carpeta(), 0u);

  const PdfLeido leido = compras(l, reportes::FOLIO_MAXIMO);
  ASSERT_EQ(leido.paginas.size(), 3u);
  EXPECT_TRUE(leido.paginas[0].contiene("FOLIO: 999999999999999"));
  EXPECT_TRUE(leido.paginas[1].contiene("FOLIO: 1000000000000000"));
  const fs::path xlsx = raiz_ / "libro.xlsx";
  ASSERT_TRUE(reportes::generar_libro_compras_excel(cliente(), "Enero", "2025", reportes::FOLIO_MAXIMO, l.datos,
                                                    l.items, comun::ruta_fija(xlsx))
                  .ok);
  EXPECT_EQ(reportes::prueba::leer_con_openpyxl(xlsx).valor("N6"), 999999999999999LL);
}

// Un proveedor con un nombre de unos 2,000 caracteres: el libro PDF sale, con el
// nombre cortado en "…" para que su fila quepa en una página, y el libro de Excel
// de los mismos documentos lleva el nombre completo.
TEST_F(LibroPdf, UnNombreDeDosMilCaracteresSeCortaEnElPdfYNoEnElLibroDeExcel) {
  // Letras anchas: unas cinco palabras por renglón, unos 80 renglones sin cortar.
  string nombre;
  while (nombre.size() < 2000) nombre += "WWMM MMWW ";
  nombre.pop_back();
  // Las palabras del nombre (y su corte con "…"), en su columna.
  const auto del_nombre = [](const prueba::Caja& c) {
    const string& t = c.texto;
    const string sin_puntos = t.size() >= 3 && t.substr(t.size() - 3) == "\u2026" ? t.substr(0, t.size() - 3) : t;
    return !sin_puntos.empty() && sin_puntos.find_first_not_of("MW") == string::npos &&
           c.centro_x() > borde_columna(5) && c.centro_x() < borde_columna(6);
  };
  Lote l;
  l.datos.push_back(factura(1));
  l.datos.push_back(factura(2, "FACT", 1120, 120, nombre));
  l.datos.push_back(factura(3));
  const PdfLeido leido = compras(l);
  ASSERT_TRUE(leido.abierto);
  string visto;
  int paginas_con_nombre = 0;
  for (std::size_t i = 0; i + 1 < leido.paginas.size(); ++i) {
    bool aqui = false;
    for (const auto& c : leido.paginas[i].cajas) {
      if (!del_nombre(c)) continue;
      EXPECT_GE(c.x, borde_columna(5) + 5 - 0.05);
      EXPECT_LE(c.derecha(), borde_columna(6) - 5 + 0.05);
      visto += (visto.empty() ? "" : " ") + c.texto;
      aqui = true;
      EXPECT_LE(c.y + c.alto, 612 - 16 + 0.05);
    }
    paginas_con_nombre += aqui;
  }
  EXPECT_EQ(paginas_con_nombre, 1);  // la fila no se parte
  ASSERT_GT(visto.size(), 200u);
  EXPECT_LT(visto.size(), nombre.size());
  EXPECT_EQ(visto.substr(visto.size() - 3), "\u2026");
  const string sin_puntos = visto.substr(0, visto.size() - 3);
  EXPECT_EQ(nombre.substr(0, sin_puntos.size()), sin_puntos);
  EXPECT_EQ(en_todas(leido, "15/01/2025"), 3);

  const fs::path xlsx = raiz_ / "libro.xlsx";
  const auto r =
      reportes::generar_libro_compras_excel(cliente(), "Enero", "2025", 1, l.datos, l.items, comun::ruta_fija(xlsx));
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_EQ(reportes::prueba::leer_con_openpyxl(xlsx).valor("G11"), nombre);
}

// Un nombre que ocupa varios renglones de su celda los separa 8.2 puntos.
TEST_F(LibroPdf, LosRenglonesDeUnNombreLargoVanCada8Puntos2) {
  string nombre;
  for (int i = 0; i < 12; ++i) nombre += "PALABRA ";
  Lote l;
  l.datos.push_back(factura(1, "FACT", 1120, 120, nombre));
  const auto p = compras(l).paginas.at(0);
  std::vector<double> centros;
  for (const auto& c : p.cajas)
    if (c.texto == "PALABRA" && (centros.empty() || std::abs(c.y - centros.back()) > 0.5)) centros.push_back(c.y);
  ASSERT_GE(centros.size(), 3u);
  for (std::size_t i = 1; i < centros.size(); ++i) EXPECT_NEAR(centros[i] - centros[i - 1], 8.2, 0.05) << i;
}

// Fondos: encabezados gris claro (#D3D3D3), totales humo blanco (#F5F5F5), el resto blanco.
TEST_F(LibroPdf, FondosDeEncabezadosYTotales) {
  compras(facturas(1));
  const double resumen_izquierda = 9 + (594 - 7.4 * 72) / 2 + 3;
  struct Punto {
    int pagina;
    double x, y;
    int gris;
  };
  // Libro: encabezado 135-179, detalle 179-197, totales 197-215. Resumen: encabezado 98-118, última fila 638-658.
  const std::vector<PaginaDibujada> dibujadas = dibujar_pdf(pdf());
  ASSERT_EQ(dibujadas.size(), 2u);
  for (const Punto& p :
       {Punto{0, borde_columna(1) + 3, 138, 0xD3}, Punto{0, borde_columna(6) + 3, 176, 0xD3},
        Punto{0, borde_columna(1) + 3, 182, 0xFF}, Punto{0, borde_columna(6) + 3, 200, 0xF5},
        Punto{0, borde_columna(5) + 3, 212, 0xF5}, Punto{0, 5, 300, 0xFF}, Punto{1, resumen_izquierda, 101, 0xD3},
        Punto{1, resumen_izquierda, 121, 0xFF}, Punto{1, resumen_izquierda, 641, 0xF5}})
    EXPECT_EQ(dibujadas[static_cast<std::size_t>(p.pagina)].gris(p.x, p.y), p.gris)
        << p.pagina << " " << p.x << " " << p.y;
}

}  // namespace
}  // namespace kestrova::pdf
