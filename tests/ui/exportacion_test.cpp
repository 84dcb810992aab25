// Sección de exportación: avisos y su orden, cada botón escribiendo un archivo real
// en una carpeta temporal, cancelaciones y la conversión sin servicio de tasas.
// Los documentos son los de ejemplos/, leídos con el lector real.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTreeView>

#include <deque>
#include <numeric>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "comun/campos.h"
#include "entorno_qt.h"
#include "fel/lector.h"
#include "lectura_excel/lector_excel.h"
#include "servidor_banguat.h"
#include "ui/dialogos_grabados.h"
#include "ui/teclado.h"
#include "ui/exportacion.h"
#include "revision/folios_libros.h"
#include "revision/mes_libro.h"
#include "revision/orden_documentos.h"
#include "ui/modelo_documentos.h"
#include "ui/ventana_documentos.h"

namespace kestrova::ui {
namespace {

namespace campo = comun::campo;
namespace fs = std::filesystem;

const prueba::ClientePrueba QUETZAL{"DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANONIMA", "EL QUETZAL", "1234567K", "",
                                    "General"};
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
    delete v.data();
  }

  // Abre la ventana con los documentos de ejemplos/compras (COMPRAS) o ejemplos/ventas.
  void abrir(const std::string& operacion, std::string cliente_inicial = {}) {
    fs::path carpeta = fs::path(KESTROVA_DIR_FUENTES) / "ejemplos" / (operacion == "COMPRAS" ? "compras" : "ventas");
    auto r = fel::procesar_carpeta_xml(carpeta, operacion, {"1234567K"}, [](std::string_view) {});
    ASSERT_FALSE(r.datos.empty());
    v = abrir_ventana_documentos_exportacion(std::move(r.datos), std::move(r.filas_itemizadas), r.errores, r.resumen,
                                             operacion, dialogos.costura(), nullptr, std::nullopt,
                                             std::move(cliente_inicial));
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

  // ¿Es el último cuadro el aviso de éxito de `texto`? Dice además la ruta completa
  // del archivo escrito y ofrece abrir su carpeta.
  ::testing::AssertionResult es_exito(const std::string& texto) const {
    const CuadroGrabado c = ultimo();
    const std::string inicio = texto + "\n\nSe guardó en:\n";
    if (c.tipo != "informacion" || c.titulo != "Éxito" || c.texto.rfind(inicio, 0) != 0)
      return ::testing::AssertionFailure() << c;
    const fs::path ruta = c.texto.substr(inicio.size());
    if (!ruta.is_absolute() || !fs::exists(ruta)) return ::testing::AssertionFailure() << "no existe " << ruta;
    if (dialogos.carpetas_ofrecidas.empty() || dialogos.carpetas_ofrecidas.back() != ruta.parent_path())
      return ::testing::AssertionFailure() << "no ofrece abrir " << ruta.parent_path();
    return ::testing::AssertionSuccess();
  }

  prueba::EntornoAppdata entorno{{QUETZAL, HOMONIMO}};
  DialogosGrabados dialogos;
  QPointer<VentanaDocumentos> v;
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
  EXPECT_TRUE(es_exito("Datos exportados correctamente."));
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
  EXPECT_TRUE(es_exito("Datos exportados correctamente."));
  EXPECT_EQ(lectura_excel::leer_primera_hoja(detalle).nombre, "Result. por Items");
  ASSERT_EQ(dialogos.guardados.size(), 2u);

  // Sin ruta preparada el usuario cancela: no se muestra nada ni se escribe nada.
  const std::size_t cuadros = dialogos.cuadros.size();
  auto archivos = [&] {
    std::vector<fs::path> hay;
    for (const auto& e : fs::recursive_directory_iterator(entorno.raiz())) hay.push_back(e.path());
    return hay;
  };
  const auto antes = archivos();
  clic(v->exportacion.exportar_clasico);
  EXPECT_EQ(dialogos.guardados.size(), 3u);
  EXPECT_EQ(dialogos.cuadros.size(), cuadros);
  EXPECT_EQ(archivos(), antes);
}

// Las listas desplegables abiertas muestran en ámbar el elemento actual: el elegido al
// abrirlas, luego al que llevan las flechas o el que está bajo el ratón; Retorno elige
// ese mismo. Igual con el estilo oscuro de "Libros" que sin hoja de estilo propia.
TEST_F(Exportacion, ListasDesplegablesMuestranElElementoActual) {
  abrir("COMPRAS");
  QComboBox sencilla;
  sencilla.addItems({"uno", "dos", "tres", "cuatro"});
  accesible_con_teclado(&sencilla);
  sencilla.show();
  const QColor ambar(FOCO_BORDE);
  const QString estilo_original = QApplication::style()->name();
  for (const QString& estilo : QStyleFactory::keys())
    for (QComboBox* c : {v->exportacion.mes, v->exportacion.anio, v->exportacion.cliente, &sencilla}) {
      QApplication::setStyle(estilo);
      ASSERT_NE(c, nullptr);
      SCOPED_TRACE(estilo.toStdString() + " " + c->itemText(0).toStdString());
      ASSERT_GE(c->count(), 2);
      c->setCurrentIndex(1);
      c->showPopup();
      QAbstractItemView* vista = c->view();
      ASSERT_TRUE(vista->isVisible());
      EXPECT_EQ(prueba::color_del_elemento(c, 1), ambar);
      EXPECT_NE(prueba::color_del_elemento(c, 0), ambar);
      QTest::mouseMove(vista->viewport(), vista->visualRect(c->model()->index(0, 0)).center());
      EXPECT_EQ(vista->currentIndex().row(), 0);
      EXPECT_EQ(prueba::color_del_elemento(c, 0), ambar);
      EXPECT_NE(prueba::color_del_elemento(c, 1), ambar);
      QTest::keyClick(vista, Qt::Key_Down);
      EXPECT_EQ(prueba::color_del_elemento(c, 1), ambar);
      QTest::keyClick(vista, Qt::Key_Return);
      EXPECT_FALSE(vista->isVisible());
      EXPECT_EQ(c->currentIndex(), 1);
    }
  QApplication::setStyle(estilo_original);
}

TEST_F(Exportacion, ValidarLibroAvisaEnOrden) {
  abrir("COMPRAS");
  struct Caso {
    const char* cliente;
    const char* mes;
    const char* anio;
    const char* folio;
    const char* aviso;
  };
  const char* nombre = QUETZAL.nombre.c_str();
  for (const Caso& c : std::vector<Caso>{
           {"", "", "", "", "Seleccione un cliente."},
           {nombre, "", "", "", "Seleccione un mes."},
           {nombre, "Enero", "", "", "Seleccione un año."},
           {nombre, "Enero", "2025", "  ", "Ingrese el folio inicial."},
           {nombre, "Enero", "2025", "7.0", "El folio inicial debe ser un número entero válido."},
           {nombre, "Enero", "2025", "-1", "El folio inicial debe ser un número entero válido."},
           {nombre, "Enero", "2025", "9223372036854775806", "El folio inicial debe ser un número entero válido."},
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
  struct Caso {
    std::string operacion, libro;
  };
  for (const Caso& c : std::vector<Caso>{{"COMPRAS", "Libro de Compras"}, {"VENTAS", "Libro de Ventas"}}) {
    SCOPED_TRACE(c.operacion);
    abrir(c.operacion);
    elegir_libro(QUETZAL.nombre.c_str(), "Enero", "2025", "1");
    fs::path xlsx = destino(c.operacion + ".xlsx");
    clic(v->exportacion.exportar_excel);
    EXPECT_TRUE(es_exito(c.libro + " generado correctamente."));
    EXPECT_EQ(lectura_excel::leer_primera_hoja(xlsx).nombre,
              c.operacion == "COMPRAS" ? "Libro Compras" : "Libro Ventas");
    fs::path pdf = destino(c.operacion + ".pdf");
    clic(v->exportacion.exportar_pdf);
    // El mismo mes otra vez: reutiliza su folio inicial y lo dice.
    EXPECT_TRUE(es_exito(c.libro + " PDF generado correctamente.\nEl libro de 2025-01 ya se exportó: se reutiliza su folio inicial 1."));
    EXPECT_EQ(primeros_bytes(pdf, 5), "%PDF-");
    // Cancelados: ningún cuadro más.
    const std::size_t cuadros = dialogos.cuadros.size();
    clic(v->exportacion.exportar_pdf);
    clic(v->exportacion.exportar_excel);
    EXPECT_EQ(dialogos.cuadros.size(), cuadros);
    delete v.data();
  }
}

// El folio inicial se propone solo: 1 para el primer libro del cliente, el último folio
// usado más uno para el mes siguiente, el del propio mes al volver a exportarlo; lo escrito
// a mano manda hasta que se borra. Cada libro escrito anota sus folios (el PDF, uno por
// página), y un hueco o un traslape con otro mes se pregunta antes de escribir.
TEST_F(Exportacion, ElFolioSigueALosYaUsadosYLoRaroSePregunta) {
  abrir("COMPRAS");
  QLineEdit* folio = v->exportacion.folio;
  const auto anotados = [] {
    return revision::meses_del_libro(revision::leer_folios(revision::ruta_folios_libros()), "1234567K",
                                     comun::Operacion::compras);
  };
  const auto elegir = [&](const char* mes) {
    v->exportacion.mes->setCurrentIndex(v->exportacion.mes->findText(QString::fromUtf8(mes)));
  };
  const auto escribir_folio = [&](const char* texto) {
    folio->selectAll();
    QTest::keyClick(folio, Qt::Key_Backspace);
    QTest::keyClicks(folio, QString::fromUtf8(texto));
  };
  v->exportacion.cliente->setCurrentIndex(v->exportacion.cliente->findText(QString::fromUtf8(QUETZAL.nombre.c_str())));
  v->exportacion.anio->setCurrentIndex(v->exportacion.anio->findText(QStringLiteral("2025")));
  elegir("Enero");
  EXPECT_EQ(folio->text(), QStringLiteral("1"));
  const fs::path enero = destino("enero.pdf");
  clic(v->exportacion.exportar_pdf);
  EXPECT_TRUE(es_exito("Libro de Compras PDF generado correctamente."));
  const auto paginas = revision::paginas_con_folio(enero);
  ASSERT_TRUE(paginas.has_value());
  EXPECT_EQ(anotados(), (revision::FoliosPorMes{{"2025-01", {1, *paginas}}}));
  const QString siguiente = QString::number(*paginas + 1);
  elegir("Febrero");
  EXPECT_EQ(folio->text(), siguiente);
  // A mano manda; borrado, se vuelve a proponer.
  escribir_folio("50");
  elegir("Enero");
  EXPECT_EQ(folio->text(), QStringLiteral("50"));
  escribir_folio("");
  EXPECT_EQ(folio->text(), QString());  // mientras se escribe no se rellena solo
  QTest::keyClick(folio, Qt::Key_Return);
  EXPECT_EQ(folio->text(), QStringLiteral("1"));
  EXPECT_EQ(folio->toolTip(), QStringLiteral("El libro de 2025-01 ya se exportó: se reutiliza su folio inicial 1."));

  struct Caso {
    const char* mes;
    const char* folio;
    std::string pregunta;  // vacía: no se pregunta
    bool respuesta;
  };
  const std::string tramo_enero = "el libro de 2025-01 (folios 1 a " + std::to_string(*paginas) + ")";
  const std::string hueco = "Quedan folios sin usar entre " + tramo_enero +
                            " y este libro, que empieza en el folio 90.\n\n¿Desea generar el libro empezando en el "
                            "folio 90 de todos modos?";
  const std::string traslape = "El folio 1 ya lo usó " + tramo_enero +
                               ".\n\n¿Desea generar el libro empezando en el folio 1 de todos modos?";
  int n = 0;
  for (const Caso& c : std::vector<Caso>{{"Febrero", "90", hueco, false},
                                         {"Febrero", "1", traslape, false},
                                         {"Febrero", "90", hueco, true}}) {
    SCOPED_TRACE(std::string(c.mes) + " " + c.folio);
    dialogos.preguntas.clear();
    dialogos.cuadros.clear();
    dialogos.respuestas = {c.respuesta};
    elegir(c.mes);
    escribir_folio(c.folio);
    const fs::path ruta = destino("libro" + std::to_string(n++) + ".xlsx");
    clic(v->exportacion.exportar_excel);
    // La del folio va primero (antes de las demás: aquí, los documentos de enero).
    ASSERT_FALSE(dialogos.preguntas.empty());
    EXPECT_EQ(dialogos.preguntas.front(), (CuadroGrabado{"pregunta", "Atención", c.pregunta}));
    EXPECT_EQ(fs::exists(ruta), c.respuesta);
    if (!c.respuesta) {
      EXPECT_EQ(dialogos.preguntas.size(), 1u);
      EXPECT_TRUE(dialogos.cuadros.empty());  // "No": nada escrito ni anotado
      dialogos.rutas_guardar.clear();
      EXPECT_EQ(anotados().count("2025-02"), 0u);
    }
  }
  EXPECT_TRUE(es_exito("Libro de Compras generado correctamente."));
  EXPECT_EQ(anotados().at("2025-02"), (revision::TramoFolios{90, 90}));  // el Excel anota su folio inicial
}

// Sin conexión con el Banco de Guatemala (aquí, un puerto cerrado) la conversión lo
// dice aparte y ofrece exportar sin convertir; con "Cancelar" no se pide ruta ni se
// escribe nada, en cada exportación.
TEST_F(Exportacion, ConversionSinServicioLoDiceYOfreceExportarSinConvertir) {
  abrir("COMPRAS");
  auto es_usd = [](const comun::Registro& d) { return d.texto(campo::MONEDA) == "USD"; };
  ASSERT_TRUE(std::any_of(v->estado->datos.begin(), v->estado->datos.end(), es_usd));
  auto antes = v->estado->datos;
  v->exportacion.convertir_usd->setChecked(true);
  dialogos.respuestas = {false, false};
  clic(v->exportacion.exportar_clasico);
  elegir_libro(QUETZAL.nombre.c_str(), "Enero", "2025", "1");
  clic(v->exportacion.exportar_pdf);
  EXPECT_TRUE(dialogos.cuadros.empty());
  ASSERT_EQ(dialogos.preguntas.size(), 2u);
  EXPECT_EQ(dialogos.preguntas[0].tipo, "decision");
  EXPECT_EQ(dialogos.preguntas[0].titulo, "Error");
  EXPECT_THAT(dialogos.preguntas[0].texto,
              ::testing::StartsWith("No se pudo conectar con el Banco de Guatemala: "));
  EXPECT_THAT(dialogos.preguntas[0].texto, ::testing::EndsWith("[Exportar sin convertir|Cancelar]"));
  EXPECT_EQ(dialogos.preguntas[1], dialogos.preguntas[0]);
  EXPECT_EQ(dialogos.esperas.size(), 2u);
  EXPECT_TRUE(dialogos.guardados.empty());
  // Con "Exportar sin convertir" el libro sale con los importes en dólares tal cual.
  fs::path sin_convertir = destino("sin-convertir.xlsx");
  clic(v->exportacion.exportar_clasico);
  EXPECT_TRUE(es_exito("Datos exportados correctamente."));
  EXPECT_TRUE(fs::exists(sin_convertir));
  // La ventana conserva sus datos sin convertir y la casilla su estado.
  EXPECT_EQ(v->estado->datos, antes);
  EXPECT_TRUE(v->exportacion.convertir_usd->isChecked());
  // El fallo de la búsqueda no deja puesto el cursor de espera.
  EXPECT_NE(v->cursor().shape(), Qt::WaitCursor);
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
  ASSERT_TRUE(es_exito("Datos exportados correctamente."));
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

const std::string DOLARES = "1 documento está en dólares y no se convertirá a quetzales. ¿Continuar?";

TEST_F(Exportacion, LibroDeOtroMesODolaresSinConvertirPreguntaYConNoNoEscribeNada) {
  abrir("COMPRAS");
  // Los de ejemplos/compras son todos de enero de 2025 y uno está en USD; la anulada
  // empieza sin marcar y no cuenta.
  const std::size_t marcados = obtener_indices_marcados(*v).size();
  ASSERT_GE(marcados, 2u);
  ASSERT_LT(marcados, v->estado->datos.size());
  std::vector<comun::Registro> documentos_marcados;
  for (std::size_t i : obtener_indices_marcados(*v)) documentos_marcados.push_back(v->estado->datos[i]);
  std::vector<std::size_t> todos(marcados);
  std::iota(todos.begin(), todos.end(), std::size_t{0});
  // La pregunta nombra los primeros documentos (fecha, serie y número) y cuántos más hay.
  const std::string OTROS_MESES = revision::pregunta_otros_meses(documentos_marcados, todos, "Febrero", "2025");
  ASSERT_NE(OTROS_MESES.find("\n05/01/2025, serie 3EC74281, número 4049707877\n"), std::string::npos) << OTROS_MESES;
  ASSERT_NE(OTROS_MESES.find("\ny " + std::to_string(marcados - 5) + " más."), std::string::npos) << OTROS_MESES;
  struct Caso {
    const char* mes;
    std::deque<bool> respuestas;
    std::vector<std::string> preguntas;
    bool escrito;
  };
  int n = 0;
  for (const Caso& c : std::vector<Caso>{{"Febrero", {false}, {OTROS_MESES}, false},
                                         {"Febrero", {true, false}, {OTROS_MESES, DOLARES}, false},
                                         {"Febrero", {true, true}, {OTROS_MESES, DOLARES}, true},
                                         {"Enero", {false}, {DOLARES}, false},
                                         {"Enero", {true}, {DOLARES}, true}}) {
    for (QPushButton* boton : {v->exportacion.exportar_excel, v->exportacion.exportar_pdf}) {
      const bool pdf = boton == v->exportacion.exportar_pdf;
      SCOPED_TRACE(std::string(c.mes) + " " + std::to_string(c.respuestas.size()) + (pdf ? " pdf" : " xlsx"));
      dialogos.cuadros.clear();
      dialogos.preguntas.clear();
      dialogos.guardados.clear();
      dialogos.rutas_guardar.clear();
      dialogos.respuestas = c.respuestas;
      fs::remove(revision::ruta_folios_libros());  // aquí no se prueban los folios: cada libro es el primero
      elegir_libro(QUETZAL.nombre.c_str(), c.mes, "2025", "1");
      fs::path ruta = destino("libro" + std::to_string(n++) + (pdf ? ".pdf" : ".xlsx"));
      clic(boton);
      std::vector<CuadroGrabado> preguntas;
      for (const auto& texto : c.preguntas) preguntas.push_back({"pregunta", "Atención", texto});
      EXPECT_EQ(dialogos.preguntas, preguntas);
      EXPECT_TRUE(dialogos.respuestas.empty());
      EXPECT_EQ(fs::exists(ruta), c.escrito);
      if (c.escrito) {
        EXPECT_TRUE(es_exito(pdf ? "Libro de Compras PDF generado correctamente."
                                 : "Libro de Compras generado correctamente."));
      } else {
        // "No" termina la acción en silencio: ni cuadro, ni diálogo de guardar, ni archivo.
        EXPECT_TRUE(dialogos.cuadros.empty());
        EXPECT_TRUE(dialogos.guardados.empty());
      }
    }
  }
}

// "Guardar como" sobre la lista de clientes o sobre un documento leído: la ventana
// dice por qué no se puede y no toca ninguno de los dos.
TEST_F(Exportacion, GuardarSobreLaConfiguracionOUnDocumentoLeidoSeRechaza) {
  abrir("COMPRAS");
  const fs::path docs = entorno.raiz() / "docs";
  fs::copy(fs::path(KESTROVA_DIR_FUENTES) / "ejemplos" / "compras", docs);
  v->estado->carpeta_entrada = docs;
  const fs::path config = entorno.raiz() / "Kestrova" / "config.json";
  const fs::path factura = docs / "fact-usd-software.xml";
  const std::string antes_config = primeros_bytes(config, 1 << 20), antes_factura = primeros_bytes(factura, 1 << 20);
  const std::pair<fs::path, std::string> casos[] = {
      {config, "es el archivo de configuración de Kestrova, con la lista de clientes"},
      {factura, "es uno de los documentos que se están leyendo ('" + factura.string() + "')"},
  };
  for (const auto& [ruta, motivo] : casos) {
    dialogos.rutas_guardar.push_back(ruta);
    clic(v->exportacion.exportar_clasico);
    EXPECT_EQ(ultimo().tipo, "error");
    EXPECT_NE(ultimo().texto.find("No se puede guardar en '" + ruta.string() + "': " + motivo + "."), std::string::npos)
        << ultimo().texto;
  }
  EXPECT_EQ(primeros_bytes(config, 1 << 20), antes_config);
  EXPECT_EQ(primeros_bytes(factura, 1 << 20), antes_factura);
}

TEST_F(Exportacion, SinDolaresMarcadosOConLaCasillaNoSePreguntaPorDolares) {
  abrir("COMPRAS");
  int fila_usd = -1;
  for (std::size_t i = 0; i < v->estado->datos.size(); ++i)
    if (v->estado->datos[i].texto(campo::MONEDA) == "USD") fila_usd = static_cast<int>(i);
  ASSERT_GE(fila_usd, 0);
  elegir_libro(QUETZAL.nombre.c_str(), "Enero", "2025", "1");
  // Con la casilla marcada se convierte (aquí sin servicio: se ofrece exportar sin
  // convertir, se cancela y nada se escribe); no se pregunta por los dólares.
  v->exportacion.convertir_usd->setChecked(true);
  dialogos.respuestas = {false};
  clic(v->exportacion.exportar_excel);
  ASSERT_EQ(dialogos.preguntas.size(), 1u);
  EXPECT_EQ(dialogos.preguntas[0].tipo, "decision");
  dialogos.preguntas.clear();
  EXPECT_TRUE(dialogos.cuadros.empty());
  // Sin la casilla y sin el documento en dólares marcado, el libro sale sin preguntas.
  v->exportacion.convertir_usd->setChecked(false);
  alternar_marca(*v, fila_usd);
  fs::path ruta = destino("sin-dolares.xlsx");
  clic(v->exportacion.exportar_excel);
  EXPECT_TRUE(dialogos.preguntas.empty());
  EXPECT_TRUE(es_exito("Libro de Compras generado correctamente."));
  EXPECT_TRUE(fs::exists(ruta));
}

TEST_F(Exportacion, LaListaDeClientesDeLibrosSeRefrescaConservandoLaElegida) {
  const prueba::ClientePrueba NUEVO{"COMERCIAL LOS ALTOS", "LOS ALTOS", "576K", "", "General"};
  abrir("COMPRAS");
  ControlesExportacion& x = v->exportacion;
  auto nombres = [&] {
    std::vector<std::string> n;
    for (int i = 0; x.cliente != nullptr && i < x.cliente->count(); ++i)
      n.push_back(x.cliente->itemText(i).toStdString());
    return n;
  };
  elegir_libro(QUETZAL.nombre.c_str(), "Enero", "2025", "1");
  entorno.escribir_clientes({NUEVO, QUETZAL});
  v->refrescar_clientes_libros();
  EXPECT_EQ(nombres(), (std::vector<std::string>{NUEVO.nombre, QUETZAL.nombre}));
  EXPECT_EQ(x.cliente->currentText().toStdString(), QUETZAL.nombre);
  // El elegido ya no está: la elección queda vacía, como al abrir.
  entorno.escribir_clientes({NUEVO});
  v->refrescar_clientes_libros();
  EXPECT_EQ(nombres(), std::vector<std::string>{NUEVO.nombre});
  EXPECT_EQ(x.cliente->currentIndex(), -1);
  // Sin clientes, el botón "Sin clientes guardados" toma su lugar, y al revés.
  entorno.escribir_clientes({});
  v->refrescar_clientes_libros();
  EXPECT_EQ(x.cliente, nullptr);
  ASSERT_NE(x.sin_clientes, nullptr);
  clic(x.sin_clientes);
  EXPECT_EQ(ultimo(), (CuadroGrabado{"advertencia", "Atención", "No hay clientes guardados."}));
  entorno.escribir_clientes({NUEVO});
  v->refrescar_clientes_libros();
  ASSERT_NE(x.cliente, nullptr);
  EXPECT_EQ(x.sin_clientes, nullptr);
  EXPECT_EQ(nombres(), std::vector<std::string>{NUEVO.nombre});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_TRUE(x.cliente->isVisible());
  EXPECT_LT(x.cliente->geometry().bottom(), x.mes->geometry().top());  // en su lugar, sobre "Mes"
  // Y el libro sale para el cliente nuevo.
  elegir_libro(NUEVO.nombre.c_str(), "Enero", "2025", "1");
  fs::path ruta = destino("nuevo.xlsx");
  clic(x.exportar_excel);
  EXPECT_TRUE(es_exito("Libro de Compras generado correctamente."));
  EXPECT_EQ(lectura_excel::leer_primera_hoja(ruta).filas[1][3], NUEVO.nombre);
}

TEST_F(Exportacion, GuardarComoProponeLaUltimaCarpetaDeExportacion) {
  abrir("COMPRAS");
  const fs::path carpeta = entorno.raiz() / "exportaciones";
  fs::create_directories(carpeta);
  const auto config = [&] {
    std::ifstream f(entorno.raiz() / "Kestrova" / "config.json");
    return nlohmann::ordered_json::parse(f);
  };
  const nlohmann::ordered_json antes = config();
  dialogos.rutas_guardar.push_back(carpeta / "clasico.xlsx");
  clic(v->exportacion.exportar_clasico);
  ASSERT_TRUE(es_exito("Datos exportados correctamente."));
  // La carpeta queda como un miembro más; los demás siguen iguales y en su orden.
  nlohmann::ordered_json despues = config();
  EXPECT_EQ(despues["ultima_carpeta_exportacion"], carpeta.string());
  despues.erase("ultima_carpeta_exportacion");
  EXPECT_EQ(despues.dump(), antes.dump());
  // La siguiente exportación abre el diálogo en esa carpeta, con su nombre sugerido.
  fs::path ruta = destino("detalle.xlsx");
  clic(v->exportacion.exportar_detalle);
  ASSERT_EQ(dialogos.guardados.size(), 2u);
  EXPECT_EQ(fs::path(dialogos.guardados[1].nombre_inicial).parent_path(), carpeta);
  EXPECT_FALSE(fs::path(dialogos.guardados[0].nombre_inicial).has_parent_path());
  EXPECT_EQ(config()["ultima_carpeta_exportacion"], entorno.raiz().string());
}

// Con un servicio que acepta la conexión y nunca contesta, la ventana atiende mientras
// la conversión espera (un clic en la lista cambia la fila elegida) y "Cancelar" termina
// la exportación sin pedir ruta ni escribir nada.
TEST_F(Exportacion, DuranteLaConversionLaVentanaAtiendeYCancelarNoEscribeNada) {
  tipo_cambio::prueba::PuertoSinServicio mudo(tipo_cambio::prueba::PuertoSinServicio::mudo);
  entorno.escribir_clientes({QUETZAL}, mudo.url());
  abrir("COMPRAS");
  ASSERT_GE(v->modelo->rowCount(), 2);
  v->exportacion.convertir_usd->setChecked(true);
  v->lista->setCurrentIndex(v->modelo->index(0, 1));
  int vueltas = 0;
  dialogos.durante_espera = [&] {
    if (++vueltas == 1) {
      const QRect celda = v->lista->visualRect(v->modelo->index(1, 1));
      QTest::mouseClick(v->lista->viewport(), Qt::LeftButton, {}, celda.center());
      return false;
    }
    return true;  // el usuario pulsa "Cancelar"
  };
  destino("no-debe-escribirse.xlsx");
  clic(v->exportacion.exportar_clasico);
  EXPECT_EQ(vueltas, 2);
  EXPECT_EQ(v->lista->currentIndex().row(), 1);  // la ventana atendió el clic durante la espera
  EXPECT_TRUE(dialogos.cuadros.empty());
  EXPECT_TRUE(dialogos.guardados.empty());
  EXPECT_FALSE(fs::exists(entorno.raiz() / "no-debe-escribirse.xlsx"));
}

// El servicio responde pero no tiene tasa: el mensaje de siempre, con la fecha como
// DD/MM/AAAA, en un cuadro de error; nada se escribe.
TEST_F(Exportacion, SinTasaPublicadaElMensajeDeSiempreConLaFechaLegible) {
  tipo_cambio::prueba::ServidorBanguat servidor([](const tipo_cambio::prueba::PeticionRecibida&) {
    return tipo_cambio::prueba::RespuestaPrueba{200, tipo_cambio::prueba::respuesta_rango_sin_datos()};
  });
  entorno.escribir_clientes({QUETZAL}, servidor.url());
  abrir("COMPRAS");
  v->exportacion.convertir_usd->setChecked(true);
  destino("no-debe-escribirse.xlsx");
  clic(v->exportacion.exportar_clasico);
  ASSERT_EQ(dialogos.cuadros.size(), 1u);
  EXPECT_EQ(dialogos.cuadros[0].tipo, "error");
  EXPECT_TRUE(std::regex_match(dialogos.cuadros[0].texto,
                               std::regex("No se pudo obtener tipo de cambio BANGUAT para la fecha "
                                          "[0-9]{2}/[0-9]{2}/[0-9]{4} ni para los 7 días hábiles anteriores\\.")))
      << dialogos.cuadros[0].texto;
  EXPECT_TRUE(dialogos.preguntas.empty());
  EXPECT_TRUE(dialogos.guardados.empty());
}

TEST_F(Exportacion, LaBusquedaCorreConSuAvisoYLaSegundaNoPregunta) {
  tipo_cambio::prueba::ServidorBanguat servidor([&](const tipo_cambio::prueba::PeticionRecibida& p) {
    return tipo_cambio::prueba::responder_tasas([](const std::string&) { return std::optional<std::string>("7.8"); })(
        p);
  });
  entorno.escribir_clientes({QUETZAL}, servidor.url());
  abrir("COMPRAS");
  v->exportacion.convertir_usd->setChecked(true);
  fs::path primera = destino("primera.xlsx");
  clic(v->exportacion.exportar_clasico);
  ASSERT_TRUE(es_exito("Datos exportados correctamente."));
  EXPECT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_EQ(dialogos.esperas, (std::vector<CuadroGrabado>{
                                  {"espera", "Convirtiendo a quetzales",
                                   "Consultando el tipo de cambio del Banco de Guatemala para 1 documento en dólares…"}}));
  // Las tasas quedaron en el historial de la carpeta de la aplicación: el libro de
  // la segunda exportación sale sin preguntar y con los mismos importes.
  fs::path segunda = destino("segunda.xlsx");
  clic(v->exportacion.exportar_clasico);
  EXPECT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_TRUE(hay_celda(lectura_excel::leer_primera_hoja(segunda), "10764"));
  EXPECT_TRUE(hay_celda(lectura_excel::leer_primera_hoja(primera), "10764"));
}

// Con la anulada marcada, cada libro y cada resumen pregunta antes de escribir
// ("No" por omisión): "No" la deja fuera de esa exportación y "Sí" la incluye.
TEST_F(Exportacion, AnuladasMarcadasSePreguntanYConNoQuedanFuera) {
  abrir("COMPRAS");
  const std::size_t total = v->estado->datos.size();
  marcar_todo_tree(*v);  // marca también la anulada
  ASSERT_EQ(obtener_indices_marcados(*v).size(), total);
  const std::string ANULADAS = "1 documento anulado está marcado. ¿Incluirlo?";
  struct Caso {
    bool incluir;
    std::size_t filas;
  };
  int n = 0;
  for (const Caso& c : {Caso{false, total - 1}, Caso{true, total}}) {
    for (QPushButton* boton : {v->exportacion.exportar_excel, v->exportacion.exportar_clasico}) {
      const bool libro = boton == v->exportacion.exportar_excel;
      SCOPED_TRACE(std::string(libro ? "libro " : "resumen ") + (c.incluir ? "Sí" : "No"));
      dialogos.preguntas.clear();
      dialogos.respuestas = {c.incluir, true};  // la anulada, y luego los dólares del libro
      fs::remove(revision::ruta_folios_libros());  // aquí no se prueban los folios: cada libro es el primero
      elegir_libro(QUETZAL.nombre.c_str(), "Enero", "2025", "1");
      const fs::path ruta = destino("anuladas" + std::to_string(n++) + ".xlsx");
      clic(boton);
      ASSERT_FALSE(dialogos.preguntas.empty());
      EXPECT_EQ(dialogos.preguntas.front(), (CuadroGrabado{"pregunta", "Atención", ANULADAS}));
      ASSERT_TRUE(es_exito(libro ? "Libro de Compras generado correctamente." : "Datos exportados correctamente."));
      const auto hoja = lectura_excel::leer_primera_hoja(ruta);
      // El libro cuenta sus documentos en la fila de totales (columna C); el resumen
      // lleva una fila por documento bajo los encabezados.
      if (libro) {
        EXPECT_EQ(hoja.filas.at(9 + c.filas).at(2), std::to_string(c.filas));
      } else {
        EXPECT_EQ(hoja.filas.at(1 + c.filas).at(0), "");  // la fila de totales
        EXPECT_NE(hoja.filas.at(c.filas).at(0), "");
      }
    }
  }
  EXPECT_EQ(obtener_indices_marcados(*v).size(), total);  // las marcas no cambian
}

// El recuadro "Libros" empieza con el mes y el año de la mayoría de los marcados;
// "Marcar solo {Mes} {Año}" deja marcados exactamente los documentos de ese mes.
TEST_F(Exportacion, MesYAnioPropuestosYMarcarSoloElMes) {
  abrir("COMPRAS", QUETZAL.nombre);
  ControlesExportacion& x = v->exportacion;
  EXPECT_EQ(x.cliente->currentText().toStdString(), QUETZAL.nombre);  // el de la ventana principal
  EXPECT_EQ(x.mes->currentText(), "Enero");
  EXPECT_EQ(x.anio->currentText(), "2025");
  EXPECT_EQ(x.marcar_solo_mes->text(), "Marcar solo Enero 2025");
  EXPECT_TRUE(x.marcar_solo_mes->isEnabled());
  // Un documento de febrero y otro de marzo entre los de enero.
  v->estado->datos[0].poner(campo::FECHA_EMISION, std::string("2025-02-03T10:00:00-06:00"));
  v->estado->datos[1].poner(campo::FECHA_EMISION, std::string("2025-03-03T10:00:00-06:00"));
  marcar_todo_tree(*v);
  clic(x.marcar_solo_mes);
  std::vector<char> esperadas(v->estado->datos.size(), 1);
  esperadas[0] = esperadas[1] = 0;
  EXPECT_EQ(v->estado->seleccionados, esperadas);
  EXPECT_EQ(v->cantidad_marcados->text().toStdString(), std::to_string(esperadas.size() - 2));
  x.mes->setCurrentIndex(x.mes->findText("Febrero"));
  EXPECT_EQ(x.marcar_solo_mes->text(), "Marcar solo Febrero 2025");
  clic(x.marcar_solo_mes);
  esperadas.assign(esperadas.size(), 0);
  esperadas[0] = 1;
  EXPECT_EQ(v->estado->seleccionados, esperadas);
  x.anio->setCurrentIndex(-1);
  EXPECT_FALSE(x.marcar_solo_mes->isEnabled());
}

// "Guardar como" propone el nombre con el cliente y el mes (en la última carpeta de
// exportación, tras la primera), y el archivo lleva
// siempre la extensión de su formato aunque el nombre elegido traiga otra.
TEST_F(Exportacion, NombresPropuestosYExtensionDelFormato) {
  abrir("COMPRAS");
  elegir_libro(QUETZAL.nombre.c_str(), "Enero", "2025", "1");
  dialogos.respuestas = {true};  // los dólares
  const fs::path elegido = destino("libro.xlsx");
  clic(v->exportacion.exportar_pdf);
  ASSERT_FALSE(dialogos.guardados.empty());
  EXPECT_EQ(fs::path(dialogos.guardados.back().nombre_inicial).filename(),
            "Libro de Compras - EL QUETZAL - Enero 2025.pdf");
  EXPECT_FALSE(fs::exists(elegido));
  EXPECT_EQ(primeros_bytes(elegido.string() + ".pdf", 5), "%PDF-");
  EXPECT_TRUE(es_exito("Libro de Compras PDF generado correctamente."));

  destino("libro-excel.xlsx");
  clic(v->exportacion.exportar_excel);
  EXPECT_EQ(fs::path(dialogos.guardados.back().nombre_inicial).filename(),
            "Libro de Compras - EL QUETZAL - Enero 2025.xlsx");

  destino("facturas");
  clic(v->exportacion.exportar_clasico);
  EXPECT_EQ(fs::path(dialogos.guardados.back().nombre_inicial).filename(),
            "Resultado por facturas-Compras - EL QUETZAL - Enero 2025.xlsx");
  EXPECT_TRUE(fs::exists(entorno.raiz() / "facturas.xlsx"));
  destino("items.xlsx");
  clic(v->exportacion.exportar_detalle);
  EXPECT_EQ(fs::path(dialogos.guardados.back().nombre_inicial).filename(),
            "Resultado por items-Compras - EL QUETZAL - Enero 2025.xlsx");
}

}  // namespace
}  // namespace kestrova::ui
