// El diálogo "Cierre del mes…" con una oficina pequeña generada en una carpeta
// temporal (una subcarpeta por cliente), el cierre real de revision/ y el doble de
// diálogos: el formulario, el teclado, el cierre completo con su índice y la
// cancelación a mitad de camino.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "documento_prueba.h"
#include "entorno_qt.h"
#include "libro_openpyxl.h"
#include "revision/servicio_configurado.h"
#include "ui/dialogo_cierre.h"
#include "ui/dialogos_grabados.h"

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;

const prueba::ClientePrueba QUETZAL{"DISTRIBUIDORA EL QUETZAL, S.A.", "EL QUETZAL", "1234567K", "", "General"};
const prueba::ClientePrueba AGUILA{"FERRETERIA EL AGUILA, S.A.", "EL AGUILA", "9876543", "", "General"};
const prueba::ClientePrueba CEIBA{"COMERCIAL LA CEIBA", "LA CEIBA", "5551112", "", "Pequeño Contribuyente"};

// Una factura de enero de 2025 de `emisor` a `receptor`, con su propia autorización.
std::string factura(const std::string& emisor, const std::string& receptor, int numero) {
  fel::prueba::Documento d;
  d.emisor = "<dte:Emisor AfiliacionIVA=\"GEN\" CodigoEstablecimiento=\"1\" NITEmisor=\"" + emisor +
             "\" NombreComercial=\"EMISOR\" NombreEmisor=\"EMISOR, S.A.\"><dte:DireccionEmisor><dte:Direccion>CIUDAD"
             "</dte:Direccion><dte:CodigoPostal>01001</dte:CodigoPostal><dte:Municipio>GUATEMALA</dte:Municipio>"
             "<dte:Departamento>GUATEMALA</dte:Departamento><dte:Pais>GT</dte:Pais></dte:DireccionEmisor></dte:Emisor>";
  d.receptor = "<dte:Receptor IDReceptor=\"" + receptor + "\" NombreReceptor=\"RECEPTOR\"/>";
  char uuid[40];
  std::snprintf(uuid, sizeof uuid, "470592F8-C435-1604-566D-%012d", numero);
  d.certificacion = fel::prueba::certificacion(uuid, "470592F8", std::to_string(850000000 + numero));
  return d.xml();
}

// Una fila de la lista de la SAT para la factura `numero` de factura().
std::string fila_lista_sat(const std::string& emisor, const std::string& receptor, int numero) {
  char uuid[40];
  std::snprintf(uuid, sizeof uuid, "470592F8-C435-1604-566D-%012d", numero);
  return "08/01/2025 09:14:27," + std::string(uuid) + ",Factura,470592F8," + std::to_string(850000000 + numero) +
         ",,NO,,"
         "" + emisor + ",EMISOR,1,," + receptor + ",RECEPTOR,16693949,CERTIFICADOR,Vigente,GTQ,100.00,10.71,No,,0.00,"
         "0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00\n";
}

// Una oficina con las dos formas de carpeta a la vez: EL QUETZAL y LA CEIBA con su
// subcarpeta (compras y ventas de enero; la de EL QUETZAL con un archivo dañado), EL
// AGUILA sin documentos, una venta de LA CEIBA a EL QUETZAL suelta en la raíz (es de
// los dos) y una carpeta de nadie. La lista de la SAT de las compras de EL QUETZAL
// trae una factura que no está en la carpeta.
void escribir_oficina(const fs::path& raiz, const fs::path& listas) {
  int numero = 1;
  std::string lista = "Fecha de emisión,Número de Autorización,Tipo de DTE (nombre),Serie,Número del DTE,"
                      "Clasificación emisor,Exportación,Ubicación temporal,NIT del emisor,Nombre completo del emisor,"
                      "Código de establecimiento,Nombre del establecimiento,ID del receptor,Nombre completo del "
                      "receptor,NIT del Certificador,Nombre completo del Certificador,Estado,Moneda,Gran Total "
                      "(Moneda Original),IVA (monto de este impuesto),Marca de anulado,Fecha de anulación,Petróleo,"
                      "Turismo Hospedaje,Turismo Pasajes,Timbre de Prensa,Bomberos,Tasa Municipal,Bebidas "
                      "alcohólicas,Tabaco,Cemento,Bebidas no Alcohólicas,Tarifa Portuaria\n";
  for (const prueba::ClientePrueba* c : {&QUETZAL, &CEIBA}) {
    const fs::path carpeta = raiz / (c->comercial + " " + c->nit);
    fs::create_directories(carpeta);
    for (int i = 0; i < 3; ++i) {
      if (c == &QUETZAL) lista += fila_lista_sat("4455667", c->nit, numero);
      std::ofstream(carpeta / ("compra" + std::to_string(i) + ".xml")) << factura("4455667", c->nit, numero++);
      std::ofstream(carpeta / ("venta" + std::to_string(i) + ".xml")) << factura(c->nit, "CF", numero++);
    }
  }
  std::ofstream(raiz / "EL QUETZAL 1234567K" / "roto.xml") << "<dte:GTDocumento";
  lista += fila_lista_sat(CEIBA.nit, QUETZAL.nit, numero);
  std::ofstream(raiz / "compartida.xml") << factura(CEIBA.nit, QUETZAL.nit, numero++);
  lista += fila_lista_sat("4455667", QUETZAL.nit, 999);  // la SAT la tiene, la carpeta no
  fs::create_directories(raiz / "Otro despacho");
  std::ofstream(raiz / "Otro despacho" / "ajena.xml") << factura("4455667", "7778889", numero++);
  fs::create_directories(listas);
  std::ofstream(listas / "1234567K compras.csv") << lista;
}

// Todos los archivos bajo `carpeta`, relativos a ella.
std::set<std::string> archivos_bajo(const fs::path& carpeta) {
  std::set<std::string> r;
  std::error_code ec;
  if (!fs::is_directory(carpeta, ec)) return r;
  for (const auto& e : fs::recursive_directory_iterator(carpeta))
    r.insert(fs::relative(e.path(), carpeta).generic_string() + (e.is_directory() ? "/" : ""));
  return r;
}

class DialogoCierrePrueba : public ::testing::Test {
 protected:
  void SetUp() override {
    prueba::aplicacion();
    escribir_oficina(raiz.ruta(), listas());
  }

  void abrir(HacerCierre hacer = {}) {
    d = std::make_unique<DialogoCierre>(dialogos.costura(), revision::servicio_configurado(), nullptr,
                                        std::move(hacer));
    d->show();
    (void)QTest::qWaitForWindowExposed(d.get());
  }

  // El formulario listo para Enero 2025 con las carpetas de la prueba.
  void llenar() {
    d->mes->setCurrentText(QStringLiteral("Enero"));
    d->anio->setCurrentText(QStringLiteral("2025"));
    d->carpeta_raiz->setText(QString::fromStdString(raiz.ruta().string()));
    d->carpeta_salida->setText(QString::fromStdString(salida().string()));
  }

  // Inicia el cierre y espera a que el diálogo lo muestre terminado.
  void cerrar_mes() {
    QSignalSpy terminado(d.get(), &DialogoCierre::cierre_terminado);
    QTest::mouseClick(d->iniciar, Qt::LeftButton);
    ASSERT_TRUE(d->en_curso());
    ASSERT_TRUE(terminado.wait(60000));
  }

  fs::path salida() const { return fuera.ruta() / "cierres"; }
  fs::path listas() const { return fuera.ruta() / "listas"; }

  prueba::EntornoAppdata entorno{{QUETZAL, AGUILA, CEIBA}};
  fel::prueba::CarpetaTemporal raiz;
  fel::prueba::CarpetaTemporal fuera;
  DialogosGrabados dialogos;
  std::unique_ptr<DialogoCierre> d;
};

TEST_F(DialogoCierrePrueba, EmpiezaConTodosLosClientesMarcadosYLasCarpetasRecordadas) {
  const fs::path listas = fuera.ruta() / "listas";
  fs::create_directories(listas);
  fs::create_directories(salida());
  {
    const fs::path archivo = entorno.raiz() / "Kestrova" / "config.json";
    nlohmann::ordered_json cfg = nlohmann::ordered_json::parse(std::ifstream(archivo));
    cfg["ultima_carpeta_cierre"] = raiz.ruta().string();
    cfg["ultima_carpeta_salida_cierre"] = salida().string();
    cfg["ultima_carpeta_listas_cierre"] = listas.string();
    std::ofstream(archivo) << cfg.dump(2);
  }
  abrir();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Cierre del mes"));
  EXPECT_EQ(d->mes->count(), 12);
  EXPECT_EQ(d->mes->itemText(0), QStringLiteral("Enero"));
  EXPECT_EQ(d->carpeta_raiz->text().toStdString(), raiz.ruta().string());
  EXPECT_EQ(d->carpeta_salida->text().toStdString(), salida().string());
  EXPECT_EQ(d->carpeta_listas->text().toStdString(), listas.string());
  ASSERT_EQ(d->clientes->count(), 3);
  EXPECT_EQ(d->clientes->item(1)->text(), QStringLiteral("EL AGUILA - NIT 9876543"));
  EXPECT_EQ(d->cuenta_clientes->text(), QStringLiteral("3 de 3 clientes marcados"));

  QTest::mouseClick(d->desmarcar_todos, Qt::LeftButton);
  EXPECT_EQ(d->cuenta_clientes->text(), QStringLiteral("0 de 3 clientes marcados"));
  EXPECT_TRUE(d->pedido().nits.empty());
  // Espacio marca el cliente actual de la lista.
  d->clientes->setFocus(Qt::TabFocusReason);
  d->clientes->setCurrentRow(1);
  QTest::keyClick(d->clientes, Qt::Key_Space);
  EXPECT_EQ(d->pedido().nits, std::vector<std::string>{"9876543"});
  QTest::mouseClick(d->marcar_todos, Qt::LeftButton);
  EXPECT_EQ(d->cuenta_clientes->text(), QStringLiteral("3 de 3 clientes marcados"));

  d->formato_pdf->setChecked(false);
  d->convertir_usd->setChecked(true);
  d->mes->setCurrentText(QStringLiteral("Febrero"));
  d->anio->setCurrentText(QStringLiteral("2025"));
  const revision::PedidoCierre p = d->pedido();
  EXPECT_EQ(p.mes, "Febrero");
  EXPECT_EQ(p.anio, "2025");
  EXPECT_EQ(p.nits, (std::vector<std::string>{"1234567K", "9876543", "5551112"}));
  EXPECT_EQ(p.formatos, std::vector<revision::FormatoLibro>{revision::FormatoLibro::excel});
  EXPECT_TRUE(p.convertir_usd);
  EXPECT_EQ(p.carpeta_listas, listas);
}

TEST_F(DialogoCierrePrueba, LasCarpetasSeEligenConElSelectorYCancelarloNoCambiaNada) {
  abrir();
  struct Caso {
    QPushButton* boton;
    QLineEdit* campo;
  };
  for (const Caso& c : {Caso{d->elegir_raiz, d->carpeta_raiz}, Caso{d->elegir_salida, d->carpeta_salida},
                        Caso{d->elegir_listas, d->carpeta_listas}}) {
    SCOPED_TRACE(c.campo->objectName().toStdString());
    c.campo->setText(QStringLiteral("/lo/de/antes"));
    QTest::mouseClick(c.boton, Qt::LeftButton);  // sin carpeta preparada: el usuario cancela
    EXPECT_EQ(c.campo->text(), QStringLiteral("/lo/de/antes"));
    dialogos.carpetas.push_back(raiz.ruta());
    QTest::keyClick(c.boton, Qt::Key_Space);
    EXPECT_EQ(c.campo->text().toStdString(), raiz.ruta().string());
  }
  EXPECT_EQ(dialogos.titulos_pedidos.size(), 6u);
  EXPECT_TRUE(dialogos.cuadros.empty());
}

TEST_F(DialogoCierrePrueba, UnFormularioIncompletoAvisaYNoEmpieza) {
  abrir();
  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
    std::string aviso;
  };
  const std::vector<Caso> casos = {
      {"sin carpeta del mes", [&] { d->carpeta_raiz->clear(); }, "Elija la carpeta del mes."},
      {"sin carpeta de salida", [&] { d->carpeta_salida->setText(QStringLiteral("   ")); },
       "Elija la carpeta de salida."},
      {"sin clientes marcados", [&] { QTest::mouseClick(d->desmarcar_todos, Qt::LeftButton); },
       "Marque al menos un cliente."},
      {"sin formatos",
       [&] {
         d->formato_xlsx->setChecked(false);
         d->formato_pdf->setChecked(false);
       },
       "Marque al menos un formato de los libros (Excel o PDF)."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    llenar();
    QTest::mouseClick(d->marcar_todos, Qt::LeftButton);
    d->formato_xlsx->setChecked(true);
    d->formato_pdf->setChecked(true);
    c.preparar();
    dialogos.cuadros.clear();
    QTest::mouseClick(d->iniciar, Qt::LeftButton);
    EXPECT_FALSE(d->en_curso());
    EXPECT_EQ(dialogos.cuadros, (std::vector<CuadroGrabado>{{"advertencia", "Atención", c.aviso}}));
  }
  // Una carpeta del mes que no existe: la frase del cierre, y nada escrito.
  llenar();
  d->formato_xlsx->setChecked(true);
  d->carpeta_raiz->setText(QStringLiteral("/no/existe/enero"));
  dialogos.cuadros.clear();
  QTest::mouseClick(d->iniciar, Qt::LeftButton);
  EXPECT_FALSE(d->en_curso());
  ASSERT_EQ(dialogos.cuadros.size(), 1u);
  EXPECT_EQ(dialogos.cuadros[0].tipo, "advertencia");
  EXPECT_NE(dialogos.cuadros[0].texto.find("/no/existe/enero"), std::string::npos) << dialogos.cuadros[0];
  EXPECT_FALSE(fs::exists(salida()));
}

TEST_F(DialogoCierrePrueba, CierraLaOficinaAbreElIndiceYRecuerdaLasCarpetas) {
  abrir();
  llenar();
  d->carpeta_listas->setText(QString::fromStdString(listas().string()));
  cerrar_mes();
  ASSERT_TRUE(d->hecho().has_value());
  const revision::CierreHecho& hecho = *d->hecho();
  EXPECT_FALSE(hecho.cancelado);
  ASSERT_EQ(hecho.resultado.clientes.size(), 3u);
  // El índice, escrito, abierto con el programa del sistema y con un renglón por cliente
  // al leerlo con otro lector.
  const fs::path indice = salida() / "Cierre Enero 2025.xlsx";
  ASSERT_EQ(hecho.indice, std::optional<fs::path>(indice)) << hecho.fallo_indice;
  EXPECT_EQ(dialogos.abiertos, std::vector<fs::path>{indice});
  std::set<std::string> textos;
  const reportes::prueba::LibroLeido leido = reportes::prueba::leer_con_openpyxl(indice);
  for (const auto& [ref, celda] : leido.datos["celdas"].items())
    if (celda["v"].is_string()) textos.insert(celda["v"].get<std::string>());
  for (const char* nit : {"1234567K", "9876543", "5551112"}) EXPECT_TRUE(textos.count(nit)) << nit;
  // Cada cliente con lo suyo: la venta suelta de LA CEIBA es también compra de EL
  // QUETZAL, a quien la lista de la SAT y el archivo dañado dejan con avisos; EL
  // AGUILA, sin documentos, no escribe libros.
  struct Esperado {
    std::string nit;
    comun::EstadoCierre estado;
    std::size_t compras, ventas;
  };
  const std::vector<Esperado> esperados = {{"1234567K", comun::EstadoCierre::con_avisos, 4, 3},
                                           {"9876543", comun::EstadoCierre::limpio, 0, 0},
                                           {"5551112", comun::EstadoCierre::limpio, 3, 4}};
  for (std::size_t i = 0; i < esperados.size(); ++i) {
    const comun::CierreCliente& c = hecho.resultado.clientes[i];
    SCOPED_TRACE(c.nit);
    EXPECT_EQ(c.nit, esperados[i].nit);
    EXPECT_EQ(c.estado, esperados[i].estado) << c.motivo;
    EXPECT_EQ(c.compras.documentos, esperados[i].compras);
    EXPECT_EQ(c.ventas.documentos, esperados[i].ventas);
    for (const comun::CierreOperacion* op : {&c.compras, &c.ventas}) {
      EXPECT_EQ(op->archivos.empty(), op->documentos == 0);
      for (const std::string& a : op->archivos) EXPECT_TRUE(fs::is_regular_file(salida() / fs::u8path(a))) << a;
    }
  }
  EXPECT_EQ(d->estado->text(), QStringLiteral("Cierre terminado."));
  EXPECT_EQ(d->progreso->value(), d->progreso->maximum());
  EXPECT_EQ(d->progreso->maximum(), 3);
  EXPECT_TRUE(d->resumen->isVisible());
  EXPECT_TRUE(d->resumen->text().startsWith(
      QStringLiteral("Cierre de Enero 2025 terminado. De 3 clientes: 2 cerrados sin avisos, 1 con avisos y 0 fallidos.\n"
                     "1 carpeta o archivo sin cliente reconocido (ver detalles).")))
      << d->resumen->text().toStdString();
  EXPECT_TRUE(d->resumen->text().contains(QString::fromStdString("El índice quedó en:\n" + indice.string())));
  // "Mostrar detalles…" muestra una línea por cliente.
  ASSERT_TRUE(d->mostrar_detalles->isVisible());
  EXPECT_FALSE(d->detalles->isVisible());
  QTest::mouseClick(d->mostrar_detalles, Qt::LeftButton);
  EXPECT_TRUE(d->detalles->isVisible());
  EXPECT_EQ(d->mostrar_detalles->text(), QStringLiteral("Ocultar detalles"));
  const QString detalles = d->detalles->toPlainText();
  for (const char* linea : {"EL QUETZAL (1234567K): Con avisos (compras: 4 documentos; ventas: 3 documentos)\n",
                            "EL AGUILA (9876543): Cerrado (compras: 0 documentos; ventas: 0 documentos)\n",
                            "Sin cliente reconocido:\n    Carpeta «Otro despacho»"})
    EXPECT_TRUE(detalles.contains(QString::fromUtf8(linea))) << linea << "\n" << detalles.toStdString();
  EXPECT_EQ(detalles.count(QStringLiteral("Error en roto.xml")), 1) << detalles.toStdString();
  EXPECT_TRUE(dialogos.cuadros.empty());
  EXPECT_TRUE(d->iniciar->isEnabled());
  EXPECT_FALSE(d->cancelar->isEnabled());

  // La vez siguiente, el diálogo propone las mismas carpetas.
  d.reset();
  abrir();
  EXPECT_EQ(d->carpeta_raiz->text().toStdString(), raiz.ruta().string());
  EXPECT_EQ(d->carpeta_salida->text().toStdString(), salida().string());
}

// Un cierre que se detiene cuando empieza el cliente número `en`, hasta que la prueba
// lo suelta: así "Cancelar" llega siempre en el mismo punto, sin esperas a ciegas.
struct Compuerta {
  std::size_t en = 3;
  std::mutex candado;
  std::condition_variable cambio;
  bool detenido = false;
  bool suelto = false;

  HacerCierre cierre_que_se_detiene(const comun::ServicioBanguat& servicio) {
    return [this, servicio](const revision::PedidoCierre& p, const revision::AvisoAvance& avisar,
                            const revision::PedirCancelar& cancelar) {
      return revision::cerrar_mes(
          p, servicio,
          [this, avisar](const revision::AvanceCierre& a) {
            avisar(a);
            if (a.cliente != en) return;
            std::unique_lock<std::mutex> l(candado);
            detenido = true;
            cambio.notify_all();
            cambio.wait(l, [this] { return suelto; });
          },
          cancelar);
    };
  }
  bool esta_detenido() {
    std::lock_guard<std::mutex> l(candado);
    return detenido;
  }
  void soltar() {
    std::lock_guard<std::mutex> l(candado);
    suelto = true;
    cambio.notify_all();
  }
};

TEST_F(DialogoCierrePrueba, CancelarAMitadDejaSoloLosClientesTerminados) {
  // Cancelar cuando un cliente empieza: los anteriores terminan con todos sus archivos,
  // ese queda sin nada escrito y con su motivo, los siguientes no empiezan. Con el
  // botón y con Escape; el diálogo sigue abierto y dice qué quedó.
  struct Caso {
    bool con_escape;
    bool con_aguila;
    std::size_t en;  // el cliente que está empezando cuando se cancela
    std::vector<std::string> terminados;
    std::string a_medias;
    const char* resumen;
    std::vector<const char*> detalles;
  };
  const std::vector<Caso> casos = {
      {false, true, 3, {"1234567K", "9876543"}, "5551112",
       "Cierre de Enero 2025 cancelado. Quedaron terminados 2 clientes de 3, con todos sus archivos; a los demás les "
       "falta el cierre.",
       {"EL AGUILA (9876543): Cerrado", "LA CEIBA (5551112): Falló", "\n    Se canceló el cierre antes de terminar"}},
      {false, true, 2, {"1234567K"}, "9876543",
       "Cierre de Enero 2025 cancelado. Quedó terminado 1 cliente de 3, con todos sus archivos; a los demás les falta "
       "el cierre.",
       {"EL AGUILA (9876543): Falló", "Sin empezar:\n    LA CEIBA (5551112)\n"}},
      {true, false, 2, {"1234567K"}, "5551112",
       "Cierre de Enero 2025 cancelado. Quedó terminado 1 cliente de 2, con todos sus archivos; a los demás les falta "
       "el cierre.",
       {"LA CEIBA (5551112): Falló"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.con_escape ? "Escape" : "Cancelar") + " en el cliente " + std::to_string(caso.en));
    fs::remove_all(salida());
    dialogos.abiertos.clear();
    Compuerta compuerta;
    compuerta.en = caso.en;
    abrir(compuerta.cierre_que_se_detiene(revision::servicio_configurado()));
    llenar();
    if (!caso.con_aguila) d->clientes->item(1)->setCheckState(Qt::Unchecked);
    QSignalSpy terminado(d.get(), &DialogoCierre::cierre_terminado);
    QTest::mouseClick(d->iniciar, Qt::LeftButton);
    while (!compuerta.esta_detenido()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Mientras el cierre corre, la ventana atiende: el formulario está quieto y
    // "Cancelar" se puede pulsar.
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->en_curso());
    EXPECT_FALSE(d->iniciar->isEnabled());
    EXPECT_FALSE(d->carpeta_raiz->isEnabled());
    EXPECT_TRUE(d->cancelar->isEnabled());
    const QString esperado =
        QString::fromStdString("Cliente " + std::to_string(caso.en) + " de " + (caso.con_aguila ? "3" : "2") + ": " +
                               (caso.a_medias == "9876543" ? "EL AGUILA" : "LA CEIBA") + " — ");
    EXPECT_TRUE(d->estado->text().startsWith(esperado)) << d->estado->text().toStdString();
    if (caso.con_escape) QTest::keyClick(d.get(), Qt::Key_Escape);
    else QTest::mouseClick(d->cancelar, Qt::LeftButton);
    EXPECT_FALSE(d->cancelar->isEnabled());
    compuerta.soltar();
    ASSERT_TRUE(terminado.wait(60000));
    EXPECT_TRUE(d->isVisible());
    ASSERT_TRUE(d->hecho().has_value());
    EXPECT_TRUE(d->hecho()->cancelado);
    // Los terminados y el que estaba empezando, que lo dice y no escribió nada.
    const auto& cerrados = d->hecho()->resultado.clientes;
    ASSERT_EQ(cerrados.size(), caso.terminados.size() + 1);
    for (std::size_t i = 0; i < caso.terminados.size(); ++i) {
      EXPECT_EQ(cerrados[i].nit, caso.terminados[i]);
      EXPECT_TRUE(cerrados[i].motivo.empty()) << cerrados[i].motivo;
    }
    EXPECT_EQ(cerrados.back().nit, caso.a_medias);
    EXPECT_EQ(cerrados.back().motivo, revision::MOTIVO_CLIENTE_CANCELADO);
    // Solo los archivos de EL QUETZAL (EL AGUILA no tiene documentos), completos, y
    // ningún temporal.
    for (const std::string& a : archivos_bajo(salida())) {
      EXPECT_EQ(a.find(".kestrova-"), std::string::npos) << a;
      if (a.back() == '/') continue;  // las carpetas no tienen nada a medias
      EXPECT_EQ(a.rfind("EL QUETZAL (1234567K)/", 0), 0u) << a;
    }
    for (const comun::CierreOperacion* op : {&cerrados[0].compras, &cerrados[0].ventas}) {
      EXPECT_FALSE(op->archivos.empty());
      for (const std::string& a : op->archivos) EXPECT_TRUE(fs::is_regular_file(salida() / fs::u8path(a))) << a;
    }
    EXPECT_TRUE(d->resumen->text().startsWith(QString::fromUtf8(caso.resumen))) << d->resumen->text().toStdString();
    for (const char* linea : caso.detalles)
      EXPECT_TRUE(d->detalles->toPlainText().contains(QString::fromUtf8(linea)))
          << linea << "\n" << d->detalles->toPlainText().toStdString();
    EXPECT_EQ(d->estado->text(), QStringLiteral("Cierre cancelado."));
    EXPECT_TRUE(dialogos.abiertos.empty());  // un cierre cancelado no abre el índice
    EXPECT_TRUE(d->iniciar->isEnabled());
    d.reset();
  }
}

// Una carpeta de salida que no se puede crear (en su lugar hay un archivo): el cierre
// falla entero en su hilo, el diálogo lo dice en un cuadro y queda listo otra vez.
TEST_F(DialogoCierrePrueba, UnCierreQueNoPuedeEmpezarLoDiceYVuelveAlFormulario) {
  std::ofstream(salida()) << "no soy una carpeta";
  abrir();
  llenar();
  cerrar_mes();
  EXPECT_FALSE(d->hecho().has_value());
  ASSERT_EQ(dialogos.cuadros.size(), 1u);
  EXPECT_EQ(dialogos.cuadros[0].tipo, "error");
  EXPECT_EQ(dialogos.cuadros[0].texto.rfind("No se pudo hacer el cierre del mes: ", 0), 0u) << dialogos.cuadros[0];
  EXPECT_NE(dialogos.cuadros[0].texto.find(salida().string()), std::string::npos) << dialogos.cuadros[0];
  EXPECT_EQ(d->estado->text(), QStringLiteral("El cierre no se hizo."));
  EXPECT_FALSE(d->resumen->isVisible());
  EXPECT_TRUE(d->iniciar->isEnabled());
  EXPECT_TRUE(d->carpeta_salida->isEnabled());
  EXPECT_FALSE(d->cancelar->isEnabled());
  EXPECT_TRUE(dialogos.abiertos.empty());
}

// Cerrar la ventana (destruir el diálogo) con el cierre en marcha lo cancela y espera a
// que suelte el paso en curso: ningún temporal queda y nada se rompe.
TEST_F(DialogoCierrePrueba, DestruirloAMitadCancelaYNoDejaTemporales) {
  Compuerta compuerta;
  abrir(compuerta.cierre_que_se_detiene(revision::servicio_configurado()));
  llenar();
  QTest::mouseClick(d->iniciar, Qt::LeftButton);
  while (!compuerta.esta_detenido()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  compuerta.soltar();
  d.reset();
  EXPECT_TRUE(fs::is_directory(salida() / "EL QUETZAL (1234567K)"));
  for (const std::string& a : archivos_bajo(salida())) EXPECT_EQ(a.find(".kestrova-"), std::string::npos) << a;
}

TEST_F(DialogoCierrePrueba, TabRecorreElFormularioDeArribaAbajo) {
  abrir();
  QApplication::setActiveWindow(d.get());
  EXPECT_EQ(QApplication::focusWidget(), d->mes);
  const std::vector<QWidget*> esperado = {d->anio,          d->carpeta_raiz,    d->elegir_raiz,  d->carpeta_salida,
                                          d->elegir_salida, d->carpeta_listas,  d->elegir_listas, d->clientes,
                                          d->marcar_todos,  d->desmarcar_todos, d->convertir_usd, d->formato_xlsx,
                                          d->formato_pdf,   d->iniciar,         d->cerrar,        d->mes};
  std::vector<QWidget*> recorrido;
  for (std::size_t i = 0; i < esperado.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    recorrido.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(recorrido, esperado);
  // Alt con la letra subrayada lleva a cada campo de carpeta.
  for (const auto& [tecla, campo] : std::vector<std::pair<Qt::Key, QWidget*>>{
           {Qt::Key_C, d->carpeta_raiz}, {Qt::Key_S, d->carpeta_salida}, {Qt::Key_L, d->carpeta_listas}}) {
    QTest::keyClick(d.get(), tecla, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), campo) << campo->objectName().toStdString();
  }
  // Espacio activa los botones y las casillas; Escape cierra el diálogo sin cierre en curso.
  d->formato_pdf->setFocus(Qt::TabFocusReason);
  QTest::keyClick(d->formato_pdf, Qt::Key_Space);
  EXPECT_FALSE(d->formato_pdf->isChecked());
  d->desmarcar_todos->setFocus(Qt::TabFocusReason);
  QTest::keyClick(d->desmarcar_todos, Qt::Key_Space);
  EXPECT_EQ(d->cuenta_clientes->text(), QStringLiteral("0 de 3 clientes marcados"));
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
}

TEST_F(DialogoCierrePrueba, CabeEnUnaPantallaDe1024Por768) {
  abrir();
  llenar();
  cerrar_mes();
  QTest::mouseClick(d->mostrar_detalles, Qt::LeftButton);  // con todo a la vista
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_LE(d->frameGeometry().width(), 1024);
  EXPECT_LE(d->frameGeometry().height(), 768 - 40);  // con la barra de tareas
  for (QWidget* c : std::initializer_list<QWidget*>{d->mes, d->anio, d->carpeta_raiz, d->elegir_raiz, d->clientes,
                                                    d->convertir_usd, d->formato_pdf, d->progreso, d->resumen,
                                                    d->detalles, d->iniciar, d->cancelar, d->cerrar}) {
    const QRect r(c->mapTo(d.get(), QPoint(0, 0)), c->size());
    EXPECT_TRUE(d->rect().contains(r)) << c->objectName().toStdString();
  }
}

}  // namespace
}  // namespace kestrova::ui
