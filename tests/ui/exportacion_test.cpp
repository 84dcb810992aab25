// Sección de exportación: avisos y su orden, cada botón escribiendo un archivo real
// en una carpeta temporal, cancelaciones y la conversión sin servicio de tasas.
// Los documentos son los de ejemplos/, leídos con el lector real.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include "comun/campos.h"
#include "entorno_qt.h"
#include "fel/lector.h"
#include "lectura_excel/lector_excel.h"
#include "servidor_banguat.h"
#include "ui/dialogos_grabados.h"
#include "ui/exportacion.h"
#include "revision/orden_documentos.h"
#include "ui/ventana_documentos.h"

namespace kestrova::ui {
namespace {

namespace campo = comun::campo;
namespace fs = std::filesystem;

const prueba::ClientePrueba QUETZAL{"DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANONIMA", "EL QUETZAL", "1234567K", "", "General"};
const prueba::ClientePrueba HOMONIMO{"DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANONIMA", "OTRA", "999", "", "Pequeño"};

std::string primeros_bytes(const fs::path& ruta, std::size_t n) {
  std::ifstream f(ruta, std::ios::binary);
  std::string s(n, '\0');
  f.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<std::size_t>(f.gcount()));
  return s;
}

class Exportacion : public ::testing::Test {
 protected:
  void SetUp() override { prueba::aplicacion(); }
  void TearDown() override {
    if (v != nullptr && v->ventana) delete v->ventana.data();
  }

  // Abre la ventana con los documentos de ejemplos/compras (COMPRAS) o ejemplos/ventas.
  void abrir(const std::string& operacion) {
    fs::path carpeta = fs::path(KESTROVA_DIR_FUENTES) / "ejemplos" / (operacion == "COMPRAS" ? "compras" : "ventas");
    auto r = fel::procesar_carpeta_xml(carpeta, operacion, {"1234567K"}, [](std::string_view) {});
    ASSERT_FALSE(r.datos.empty());
    v = abrir_ventana_documentos_exportacion(std::move(r.datos), std::move(r.filas_itemizadas), r.errores, r.resumen,
                                             operacion, dialogos.costura(), nullptr);
    ASSERT_NE(v, nullptr);
  }

  void elegir_libro(const char* cliente, const char* mes, const char* anio, const char* folio) {
    ControlesExportacion& x = v->exportacion;
    if (x.cliente != nullptr) x.cliente->setCurrentIndex(x.cliente->findText(QString::fromUtf8(cliente)));
    x.mes->setCurrentIndex(x.mes->findText(QString::fromUtf8(mes)));
    x.anio->setCurrentIndex(x.anio->findText(QString::fromUtf8(anio)));
    x.folio->setText(QString::fromUtf8(folio));
  }

  fs::path destino(const std::string& nombre) {
    fs::path ruta = entorno.raiz() / nombre;
    dialogos.rutas_guardar.push_back(ruta);
    return ruta;
  }

  void clic(QPushButton* boton) { QTest::mouseClick(boton, Qt::LeftButton); }

  CuadroGrabado ultimo() const { return dialogos.cuadros.empty() ? CuadroGrabado{} : dialogos.cuadros.back(); }

  prueba::EntornoAppdata entorno{{QUETZAL, HOMONIMO}};
  DialogosGrabados dialogos;
  VentanaDocumentos* v = nullptr;
};

TEST_F(Exportacion, SinMarcasTodosLosBotonesAvisanYNoPidenRuta) {
  abrir("COMPRAS");
  // La factura anulada de ejemplos/ empieza sin marcar: un clic marca todas, otro ninguna.
  marcar_todo_tree(*v);
  marcar_todo_tree(*v);
  ControlesExportacion& x = v->exportacion;
  for (QPushButton* b : {x.exportar_clasico, x.exportar_detalle, x.exportar_pdf, x.exportar_excel}) clic(b);
  EXPECT_EQ(dialogos.cuadros,
            std::vector<CuadroGrabado>(4, {"advertencia", "Atención", "Seleccione al menos una factura"}));
  EXPECT_TRUE(dialogos.guardados.empty());
}

TEST_F(Exportacion, ResumenesEscribenLibrosEnElOrdenDeLaLista) {
  abrir("COMPRAS");
  ordenar_tree(*v, revision::Columna::nombre);
  std::vector<std::string> numeros_lista;
  // Los marcados: la anulada empieza sin marcar y no se exporta.
  for (std::size_t i = 0; i < v->estado->datos.size(); ++i)
    if (v->estado->seleccionados[i]) numeros_lista.push_back(v->estado->datos[i].texto(campo::NUMERO));
  ASSERT_EQ(numeros_lista.size() + 1, v->estado->datos.size());

  fs::path clasico = destino("clasico.xlsx");
  clic(v->exportacion.exportar_clasico);
  EXPECT_EQ(ultimo(), (CuadroGrabado{"informacion", "Éxito", "Datos exportados correctamente."}));
  auto hoja = lectura_excel::leer_primera_hoja(clasico);
  EXPECT_EQ(hoja.nombre, "Result. por Facturas");
  // Cada número de documento aparece en la hoja en el orden de la lista.
  std::size_t fila = 0;
  for (const auto& numero : numeros_lista) {
    bool hallado = false;
    for (; fila < hoja.filas.size() && !hallado; ++fila)
      for (const auto& celda : hoja.filas[fila]) hallado = hallado || celda == numero;
    EXPECT_TRUE(hallado) << numero;
  }
  // Ninguna celda trae la lista de errores de la lectura.
  for (const auto& f : hoja.filas)
    for (const auto& celda : f) EXPECT_EQ(celda.find("Error en "), std::string::npos);

  fs::path detalle = destino("detalle.xlsx");
  clic(v->exportacion.exportar_detalle);
  EXPECT_EQ(ultimo(), (CuadroGrabado{"informacion", "Éxito", "Datos exportados correctamente."}));
  EXPECT_EQ(lectura_excel::leer_primera_hoja(detalle).nombre, "Result. por Items");
  ASSERT_EQ(dialogos.guardados.size(), 2u);

  clic(v->exportacion.exportar_clasico);  // sin ruta preparada: el usuario cancela
  EXPECT_EQ(ultimo(), (CuadroGrabado{"error", "Error", "No se pudo exportar:\nEl usuario canceló la operación."}));
}

TEST_F(Exportacion, ValidarLibroAvisaEnOrden) {
  abrir("COMPRAS");
  struct Caso { const char* cliente; const char* mes; const char* anio; const char* folio; const char* aviso; };
  const char* nombre = QUETZAL.nombre.c_str();
  for (const Caso& c : std::vector<Caso>{{"", "", "", "", "Seleccione un cliente."},
                                         {nombre, "", "", "", "Seleccione un mes."},
                                         {nombre, "Enero", "", "", "Seleccione un año."},
                                         {nombre, "Enero", "2025", "  ", "Ingrese el folio inicial."},
                                         {nombre, "Enero", "2025", "7.0", "El folio inicial debe ser un número entero válido."},
                                         {nombre, "Enero", "2025", "-1", "El folio inicial debe ser un número entero válido."},
                                         {nombre, "Enero", "2025", "9223372036854775806",
                                          "El folio inicial debe ser un número entero válido."},
                                         {nombre, "Enero", "2025", "siete", "El folio inicial debe ser un número entero válido."}}) {
    elegir_libro(c.cliente, c.mes, c.anio, c.folio);
    EXPECT_FALSE(validar_libro(*v).has_value()) << c.aviso;
    EXPECT_EQ(ultimo(), (CuadroGrabado{"advertencia", "Atención", c.aviso}));
  }
  // Con dos clientes del mismo nombre se ofrecen los dos y se usa el primero del archivo.
  EXPECT_EQ(v->exportacion.cliente->count(), 2);
  elegir_libro(nombre, "Marzo", "2025", " +7 ");
  auto p = validar_libro(*v);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->cliente.nit, "1234567K");
  EXPECT_EQ(p->mes, "Marzo");
  EXPECT_EQ(p->anio, "2025");
  EXPECT_EQ(p->folio_inicial, 7);
  EXPECT_EQ(p->operacion, comun::Operacion::compras);
  EXPECT_EQ(p->datos.size(), v->estado->datos.size() - 1);  // todos menos la anulada, que empieza sin marcar
  // Un cliente borrado después de abrir la ventana se sigue ofreciendo.
  entorno.escribir_clientes({});
  EXPECT_FALSE(validar_libro(*v).has_value());
  EXPECT_EQ(ultimo(), (CuadroGrabado{"advertencia", "Atención", "Cliente no encontrado."}));
  EXPECT_TRUE(dialogos.guardados.empty());
}

TEST_F(Exportacion, SinClientesGuardados) {
  entorno.escribir_clientes({});
  abrir("COMPRAS");
  ASSERT_EQ(v->exportacion.cliente, nullptr);
  ASSERT_NE(v->exportacion.sin_clientes, nullptr);
  EXPECT_EQ(v->exportacion.sin_clientes->text(), QStringLiteral("Sin clientes guardados"));
  clic(v->exportacion.sin_clientes);
  clic(v->exportacion.exportar_pdf);
  clic(v->exportacion.exportar_excel);
  EXPECT_EQ(dialogos.cuadros, std::vector<CuadroGrabado>(3, {"advertencia", "Atención", "No hay clientes guardados."}));
  // Sin marcas, el aviso de la selección va antes que el de los clientes (la anulada
  // empieza sin marcar: un clic marca todas, otro ninguna).
  marcar_todo_tree(*v);
  marcar_todo_tree(*v);
  clic(v->exportacion.exportar_pdf);
  EXPECT_EQ(ultimo(), (CuadroGrabado{"advertencia", "Atención", "Seleccione al menos una factura"}));
}

TEST_F(Exportacion, LibrosSegunLaOperacion) {
  struct Caso { std::string operacion, libro; };
  for (const Caso& c : std::vector<Caso>{{"COMPRAS", "Libro de Compras"}, {"VENTAS", "Libro de Ventas"}}) {
    SCOPED_TRACE(c.operacion);
    abrir(c.operacion);
    elegir_libro(QUETZAL.nombre.c_str(), "Enero", "2025", "1");
    fs::path xlsx = destino(c.operacion + ".xlsx");
    clic(v->exportacion.exportar_excel);
    EXPECT_EQ(ultimo(), (CuadroGrabado{"informacion", "Éxito", c.libro + " generado correctamente."}));
    EXPECT_EQ(lectura_excel::leer_primera_hoja(xlsx).nombre, c.operacion == "COMPRAS" ? "Libro Compras" : "Libro Ventas");
    fs::path pdf = destino(c.operacion + ".pdf");
    clic(v->exportacion.exportar_pdf);
    EXPECT_EQ(ultimo(), (CuadroGrabado{"informacion", "Éxito", c.libro + " PDF generado correctamente."}));
    EXPECT_EQ(primeros_bytes(pdf, 5), "%PDF-");
    clic(v->exportacion.exportar_pdf);  // cancelado
    EXPECT_EQ(ultimo(), (CuadroGrabado{"error", "Error", "No se pudo generar el " + c.libro +
                                                             " PDF:\nEl usuario canceló la operación."}));
    clic(v->exportacion.exportar_excel);
    EXPECT_EQ(ultimo(), (CuadroGrabado{"error", "Error", "No se pudo generar el " + c.libro +
                                                             ":\nEl usuario canceló la operación."}));
    delete v->ventana.data();
    v = nullptr;
  }
}

TEST_F(Exportacion, ConversionSinServicioMuestraSoloSuErrorYNoPideRuta) {
  abrir("COMPRAS");
  auto es_usd = [](const comun::Registro& d) { return d.texto(campo::MONEDA) == "USD"; };
  ASSERT_TRUE(std::any_of(v->estado->datos.begin(), v->estado->datos.end(), es_usd));
  auto antes = v->estado->datos;
  v->exportacion.convertir_usd->setChecked(true);
  destino("no-debe-escribirse.xlsx");
  clic(v->exportacion.exportar_clasico);
  ASSERT_EQ(dialogos.cuadros.size(), 1u);
  EXPECT_EQ(dialogos.cuadros[0].tipo, "error");
  EXPECT_EQ(dialogos.cuadros[0].titulo, "Error");
  EXPECT_NE(dialogos.cuadros[0].texto.find("No se pudo obtener tipo de cambio BANGUAT para la fecha"), std::string::npos)
      << dialogos.cuadros[0].texto;
  elegir_libro(QUETZAL.nombre.c_str(), "Enero", "2025", "1");
  clic(v->exportacion.exportar_pdf);
  ASSERT_EQ(dialogos.cuadros.size(), 2u);
  EXPECT_EQ(dialogos.cuadros[1], dialogos.cuadros[0]);
  EXPECT_TRUE(dialogos.guardados.empty());
  EXPECT_FALSE(fs::exists(entorno.raiz() / "no-debe-escribirse.xlsx"));
  // La ventana conserva sus datos sin convertir y la casilla su estado.
  EXPECT_EQ(v->estado->datos, antes);
  EXPECT_TRUE(v->exportacion.convertir_usd->isChecked());
}

// ¿Hay en la hoja alguna celda con exactamente este texto?
bool hay_celda(const lectura_excel::HojaLeida& hoja, const std::string& texto) {
  for (const auto& f : hoja.filas)
    for (const auto& c : f)
      if (c == texto) return true;
  return false;
}

TEST_F(Exportacion, ConversionConServicioLocalConvierteCopiasYLaVentanaNoCambia) {
  tipo_cambio::prueba::ServidorBanguat servidor(
      tipo_cambio::prueba::responder_tasas([](const std::string&) { return std::optional<std::string>("7.80000"); }));
  entorno.escribir_clientes({QUETZAL}, servidor.url());
  abrir("COMPRAS");
  // La factura en dólares de ejemplos/ es de 1,380.00: a 7.8 son 10,764 quetzales.
  v->exportacion.convertir_usd->setChecked(true);
  fs::path convertido = destino("convertido.xlsx");
  clic(v->exportacion.exportar_clasico);
  ASSERT_EQ(ultimo(), (CuadroGrabado{"informacion", "Éxito", "Datos exportados correctamente."}));
  EXPECT_FALSE(servidor.peticiones().empty());
  auto hoja = lectura_excel::leer_primera_hoja(convertido);
  EXPECT_TRUE(hay_celda(hoja, "10764"));
  EXPECT_FALSE(hay_celda(hoja, "1380"));
  for (const auto& d : v->estado->datos)
    if (d.texto(campo::MONEDA) == "USD") {
      EXPECT_EQ(d.numero(campo::TOTAL), 1380.0);
    }
  // Sin la casilla se exportan otra vez los importes guardados.
  v->exportacion.convertir_usd->setChecked(false);
  fs::path original = destino("original.xlsx");
  clic(v->exportacion.exportar_clasico);
  hoja = lectura_excel::leer_primera_hoja(original);
  EXPECT_TRUE(hay_celda(hoja, "1380"));
  EXPECT_FALSE(hay_celda(hoja, "10764"));
}

}  // namespace
}  // namespace kestrova::ui
