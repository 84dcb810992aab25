// La ventana de clientes sin pantalla (offscreen): se escribe en los campos y se pulsan
// los botones como lo haría el usuario; los cuadros quedan anotados por el doble de la
// costura de diálogos y el archivo de configuración se lee directamente del disco.

#include "ui/ventana_clientes.h"

#include <QPointer>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QWheelEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ventana_principal.h"
#include "clientes/carpeta_prueba.h"
#include "clientes/registro_clientes.h"
#include "lote/correr_lote.h"
#include "ui/dialogos_grabados.h"
#include "ui/pantalla_prueba.h"
#include "ui/tiempo_manual.h"

namespace kestrova::clientes {
namespace {

namespace fs = std::filesystem;
using prueba::leer_archivo;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ui::CuadroGrabado;
using ui::abrir_clientes;
using ui::dialogos_clientes_qt;
using namespace std::chrono_literals;

// Object names of the five line edits, in the same order as the members of ClienteForm. campo()
// turns an index into one of these names, while escribir() and leer() pair the same index with a
// member, so reordering this list alone would put, say, the NIT into the commercial name.
const char* const CAMPOS[5] = {"ent_razon", "ent_comercial", "ent_nit", "ent_id", "ent_regimen"};
// Built from the source directory macro, so the workbook is found whatever working directory the
// test runs in.
const fs::path LISTA_XLS = fs::path(KESTROVA_DIR_FUENTES) / "tests/clientes/datos/LISTA DE CLIENTES.xls";

// Una QApplication por proceso (ctest pone la plataforma offscreen, con la pantalla de
// ui/pantalla_prueba.h).
QApplication& aplicacion() {
  // QApplication takes argc by reference and keeps using argv, so both must live as long as the
  // application. That is why they are static and not locals of the lambda below.
  static int argc = 1;
  static char nombre[] = "ventana_clientes_test";
  static char* argv[] = {nombre, nullptr};
  // Statics in a function are initialised in the order they are reached, so the screen is
  // configured before QApplication starts the platform plugin that reads it. Swapping this with
  // the next static would start the application without the test's screen.
  static const fs::path pantalla = ui::prueba::configurar_pantalla_offscreen();
  // The lambda runs on the first call only; later calls return the same object. The application is
  // never deleted, so it outlives the windows of every test in the process.
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    if (!pantalla.empty()) fs::remove(pantalla);  // ya se leyó
    return a;
  }();
  return *app;
}

// Fixture that drives one window at a time. The helpers find widgets by object name or text inside
// ventana_ and act on them with synchronous clicks, the dialog double holds the scripted answers
// and records what was shown, and the base class supplies the folder in raiz_ where the test's
// workbooks go. Tests that open a second window keep their own pointer to it and close it
// themselves.
class VentanaClientes : public prueba::CarpetaPrueba {
 protected:
  void SetUp() override {
    prueba::CarpetaPrueba::SetUp();
    aplicacion();
  }
  // Order matters: the window is closed, then its deferred deletion is carried out, and only then
  // does the base class finish. DeferredDelete events are sent by hand because no event loop is
  // running here to deliver them. A test that has already destroyed its window must leave ventana_
  // null, or close() would be called on a dead object.
  void TearDown() override {
    if (ventana_) ventana_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    prueba::CarpetaPrueba::TearDown();
  }

  // Opens a window on whatever is saved at that moment, so a test must write its customers before
  // calling this. The previous value of ventana_ is overwritten without being closed.
  QWidget* abrir() {
    ventana_ = abrir_clientes(nullptr, dialogos_.costura(), tiempo_.costura());
    return ventana_;
  }

  // Bloques en pantalla, en orden (los destruidos al reconstruir ya no cuentan).
  std::vector<QGroupBox*> bloques() {
    // Saving rebuilds the list and leaves the old blocks waiting for deferred deletion, still
    // children of the window. Without this flush, findChildren would return old and new blocks
    // together and the positions would be wrong. It also means that a block pointer obtained
    // before a save may be dead after the next call to this helper.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QGroupBox*> lista;
    for (QGroupBox* b : ventana_->findChildren<QGroupBox*>(QStringLiteral("bloque_cliente"))) lista.push_back(b);
    return lista;
  }
  std::vector<std::string> titulos() {
    std::vector<std::string> t;
    for (QGroupBox* b : bloques()) t.push_back(b->title().toStdString());
    return t;
  }
  // Positions start at 0 while titles start at 1: campo(1, 2) is the NIT of "CLIENTE 2". The block
  // is searched again on each call, so the result is current even after a rebuild. A position past
  // the end makes at() throw, which fails the test.
  QLineEdit* campo(std::size_t bloque, int i) {
    return bloques().at(bloque)->findChild<QLineEdit*>(QString::fromUtf8(CAMPOS[i]));
  }
  // Replaces the whole content of the five fields. setText emits textChanged but not textEdited,
  // so a window that followed edits through textEdited alone would not notice what the tests
  // write.
  void escribir(std::size_t bloque, const ClienteForm& c) {
    const std::string* v[5] = {&c.nombre_razon_social, &c.nombre_comercial, &c.nit, &c.id, &c.regimen};
    for (int i = 0; i < 5; ++i) campo(bloque, i)->setText(QString::fromStdString(*v[i]));
  }
  // Returns the text exactly as shown, without trimming or normalising it. A comparison with a
  // clean customer therefore proves that the window itself rewrote the fields.
  ClienteForm leer(std::size_t bloque) {
    auto t = [&](int i) { return campo(bloque, i)->text().toStdString(); };
    return ClienteForm{t(0), t(1), t(2), t(3), t(4)};
  }
  std::vector<ClienteForm> en_pantalla() {
    std::vector<ClienteForm> lista;
    for (std::size_t i = 0; i < bloques().size(); ++i) lista.push_back(leer(i));
    return lista;
  }
  // Returns the first button whose text matches exactly, or null. Each block has its own "Guardar"
  // and "Limpiar", so those must be searched for inside a block; searching the whole window would
  // only ever reach the first one. It is static so that it also serves windows other than
  // ventana_.
  static QPushButton* boton_en(QWidget* w, const char* texto) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8(texto)) return b;
    return nullptr;
  }
  // The click is delivered before this returns, so the handler has already run and the dialogs are
  // already recorded. The block that was clicked may have been replaced by then.
  void pulsar_en_bloque(std::size_t bloque, const char* texto) {
    QTest::mouseClick(boton_en(bloques().at(bloque), texto), Qt::LeftButton);
  }
  void pulsar(const char* texto) { QTest::mouseClick(boton_en(ventana_, texto), Qt::LeftButton); }

  // Writes the list directly to the configuration, without going through a window. ASSERT_TRUE
  // needs a void function and, on failure, leaves only this helper, not the test that called it.
  void guardar_clientes(const std::vector<ClienteForm>& lista) { ASSERT_TRUE(save_clientes_form(lista, {})); }

  // Un libro de clientes con los encabezados y una fila por cliente (celdas vacías sin escribir).
  fs::path libro(const std::string& nombre, const std::vector<ClienteForm>& filas) {
    // The headings take row 0 and customer f goes to row f + 1. The messages count rows as a
    // spreadsheet does, from 1, so filas[0] is reported as "Fila 2" and filas[3] as "Fila 5".
    const fs::path ruta = raiz_ / nombre;
    lxw_workbook* wb = workbook_new(ruta.c_str());
    lxw_worksheet* hoja = workbook_add_worksheet(wb, nullptr);
    const char* encabezados[] = {"Nombre o Razón Social", "Nombre Comercial", "NIT", "ID", "Régimen"};
    for (int c = 0; c < 5; ++c) worksheet_write_string(hoja, 0, c, encabezados[c], nullptr);
    for (std::size_t f = 0; f < filas.size(); ++f) {
      const std::string* v[5] = {&filas[f].nombre_razon_social, &filas[f].nombre_comercial, &filas[f].nit,
                                 &filas[f].id, &filas[f].regimen};
      for (int c = 0; c < 5; ++c)
        if (!v[c]->empty()) worksheet_write_string(hoja, static_cast<lxw_row_t>(f + 1), c, v[c]->c_str(), nullptr);
    }
    // The workbook is written to disk and its memory released on closing, so the path is of no use
    // before this. EXPECT is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return ruta;
  }
  // Reads the disk again on each call, so it shows what was really saved and not what the window
  // holds. Parsing throws if the content is not valid JSON.
  nlohmann::ordered_json config() { return nlohmann::ordered_json::parse(leer_archivo(archivo_config())); }

  // Scripted answers go in before the click: archivos for the file picker and respuestas for the
  // yes/no questions. With no file queued the picker counts as cancelled, and with no answer
  // queued a question counts as accepted, which is why several tests delete saved customers
  // without preparing a reply.
  ui::DialogosGrabados dialogos_;
  // Manual clock for windows opened with abrir(): their delayed work runs when a test calls
  // avanzar(), so the delays can be checked to the millisecond without waiting.
  ui::TiempoManual tiempo_;
  // Not owned here: the window is destroyed by its own deferred deletion after it closes, or by
  // its parent. Set it to null once the window is gone.
  QWidget* ventana_ = nullptr;
};

// Quince clientes guardados: más de los que caben a la vista, la lista se desplaza.
std::vector<ClienteForm> quince_clientes() {
  // The NITs run from 1 to 15 because the window refuses repeated ones; the rest of the data can
  // be equal. The block at position i holds NIT i + 1, so position 9 holds "10".
  std::vector<ClienteForm> muchos;
  for (int i = 1; i <= 15; ++i) muchos.push_back({"Cliente", "C", std::to_string(i), "", "General"});
  return muchos;
}

// A and B are already in the form the window saves: no spaces around the text, no hyphen in the
// NIT and a capital K. They can therefore be compared directly with what is loaded back. A has no
// ID and B has one, which covers the optional field both ways.
const ClienteForm A{"Ferretería El Águila", "El Águila", "1234567", "", "General"};
const ClienteForm B{"Comercial Ejemplo", "Ejemplo", "576K", "123", "Pequeño Contribuyente"};

TEST_F(VentanaClientes, SinClientesMuestraUnBloqueVacio) {
  abrir();
  EXPECT_EQ(ventana_->windowTitle(), "CLIENTES");
  EXPECT_EQ(ventana_->size(), QSize(990, 675));
  EXPECT_TRUE(ventana_->isVisible());
  EXPECT_FALSE(ventana_->isModal());
  EXPECT_THAT(titulos(), ElementsAre("CLIENTE 1"));
  EXPECT_EQ(leer(0), ClienteForm{});
  EXPECT_NE(boton_en(ventana_, "Carga Masiva"), nullptr);
  EXPECT_NE(boton_en(ventana_, "Agregar Formulario"), nullptr);
  auto* area = ventana_->findChild<QScrollArea*>();
  EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(VentanaClientes, TextosYFuentes) {
  abrir();
  auto etiqueta = [&](const char* texto) -> QLabel* {
    for (QLabel* l : ventana_->findChildren<QLabel*>())
      if (l->text() == QString::fromUtf8(texto)) return l;
    // Null tells the caller that no label has that text; the loop over the cases stops on it
    // before asking for a font.
    return nullptr;
  };
  QGroupBox* bloque = bloques().at(0);
  std::vector<std::string> rotulos;
  for (QLabel* l : bloque->findChildren<QLabel*>()) rotulos.push_back(l->text().toStdString());
  EXPECT_THAT(rotulos, ElementsAre("Nombre o Razón Social", "Nombre Comercial", "NIT", "ID", "Régimen"));

  struct Caso {
    const char* que;
    QWidget* w;
    int puntos;
    bool negrita;
  };
  // A group box passes its font on to its children. The field labels at 9 points, not bold, inside
  // a block that is 10 points and bold, show that each of them sets its own font instead of
  // inheriting it.
  const Caso casos[] = {
      {"encabezado", etiqueta("CLIENTES"), 20, true},
      {"subtítulo", etiqueta("Formulario para registro de clientes autorizados."), 10, false},
      {"marco del bloque", bloque, 10, true},
      {"rótulo de campo", bloque->findChildren<QLabel*>().value(0), 9, false},
      {"campo", campo(0, 0), 10, false},
      {"Guardar", boton_en(bloque, "Guardar"), 9, true},
      {"Limpiar", boton_en(bloque, "Limpiar"), 9, true},
      {"Carga Masiva", boton_en(ventana_, "Carga Masiva"), 10, true},
      {"Agregar Formulario", boton_en(ventana_, "Agregar Formulario"), 10, true},
  };
  for (const Caso& c : casos) {
    ASSERT_NE(c.w, nullptr) << c.que;
    // family() gives the name that was requested, not the font finally used to draw, so this holds
    // on a machine without Arial.
    EXPECT_EQ(c.w->font().family(), "Arial") << c.que;
    // pointSize() is -1 when the size was set in pixels, so this also requires the sizes to be set
    // in points.
    EXPECT_EQ(c.w->font().pointSize(), c.puntos) << c.que;
    EXPECT_EQ(c.w->font().bold(), c.negrita) << c.que;
  }
}

TEST_F(VentanaClientes, DialogoDeCargaMasivaConSusTiposDeArchivo) {
  abrir();
  QString titulo;
  QStringList filtros;
  // El diálogo de Qt es modal: un temporizador lo lee y lo cierra como "cancelar".
  QTimer cerrar;
  // elegir_archivo does not return until the dialog closes, so nothing after it could close the
  // dialog. This runs inside the dialog's own event loop and repeats every 10 ms until it finds
  // the dialog visible, then reads it, rejects it and stops. Without it the test would hang.
  QObject::connect(&cerrar, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
        titulo = d->windowTitle();
        filtros = d->nameFilters();
        d->reject();
        cerrar.stop();
      }
  });
  cerrar.start(10);
  ui::Dialogos qt = dialogos_clientes_qt(ventana_);
  // Rejecting the dialog must come back as "no file", not as an empty path.
  EXPECT_EQ(qt.elegir_archivo("Seleccionar archivo Excel para Carga Masiva"), std::nullopt);
  EXPECT_EQ(titulo, "Seleccionar archivo Excel para Carga Masiva");
  EXPECT_EQ(filtros, (QStringList{"Archivos Excel (*.xlsx *.xls)", "Excel XLSX (*.xlsx)", "Excel XLS (*.xls)"}));
}

TEST_F(VentanaClientes, CadaAperturaEsUnaVentanaNuevaConLaListaGuardada) {
  guardar_clientes({A, B});
  QWidget* primera = abrir();
  // Opened without the manual clock and kept out of ventana_, so titulos() and en_pantalla() below
  // still look at the first window. That shows that opening another one leaves the first as it
  // was.
  QWidget* segunda = abrir_clientes(nullptr, dialogos_.costura());
  EXPECT_NE(primera, segunda);
  EXPECT_THAT(titulos(), ElementsAre("CLIENTE 1", "CLIENTE 2"));
  EXPECT_EQ(en_pantalla(), (std::vector<ClienteForm>{A, B}));
  segunda->close();
}

TEST_F(VentanaClientes, GuardarLimpiaYNormalizaYReconstruye) {
  abrir();
  // Spaces at both ends and the hyphen in the NIT have to go: " 123-4567 " becomes "1234567". The
  // result is then exactly A, both on disk and in the rebuilt fields.
  escribir(0, {"  Ferretería El Águila ", "El Águila", " 123-4567 ", "", "General "});
  pulsar_en_bloque(0, "Guardar");
  EXPECT_THAT(dialogos_.cuadros,
              ElementsAre(CuadroGrabado{"informacion", "Listo", "Cliente 1 guardado correctamente."}));
  EXPECT_EQ(load_clientes_form(), std::vector<ClienteForm>{A});
  EXPECT_EQ(en_pantalla(), std::vector<ClienteForm>{A});
}

TEST_F(VentanaClientes, GuardarIncompletoAvisaYNoGuarda) {
  abrir();
  // Only the commercial name is empty; the ID is filled in on purpose, to show that it does not
  // make up for a required field.
  escribir(0, {"Ferretería", "", "1234567", "9", "General"});
  pulsar_en_bloque(0, "Guardar");
  EXPECT_THAT(dialogos_.cuadros,
              ElementsAre(CuadroGrabado{"advertencia", "Atención",
                                        "Debe completar Nombre o Razón Social, Nombre Comercial, NIT y Régimen. "
                                        "El campo ID puede quedar vacío."}));
  EXPECT_FALSE(fs::exists(archivo_config()));
  EXPECT_EQ(leer(0).nombre_razon_social, "Ferretería");  // lo escrito sigue ahí
}

TEST_F(VentanaClientes, NitDuplicadoAunqueElOtroBloqueNoEsteGuardado) {
  abrir();
  // "576k" here and "576-K" below are the same NIT once the hyphen is dropped and the letter
  // capitalised. The comparison has to cover the blocks on screen, since the file does not exist
  // yet.
  escribir(0, {"Uno", "U", "576k", "", "General"});  // nunca guardado
  pulsar("Agregar Formulario");
  escribir(1, {"Dos", "D", "576-K", "", "General"});
  pulsar_en_bloque(1, "Guardar");
  EXPECT_THAT(dialogos_.cuadros, ElementsAre(CuadroGrabado{"advertencia", "Atención", "No se permite NIT duplicado."}));
  EXPECT_FALSE(fs::exists(archivo_config()));
  EXPECT_THAT(titulos(), ElementsAre("CLIENTE 1", "CLIENTE 2"));
}

TEST_F(VentanaClientes, GuardarUnBloqueEnBlancoLoBorra) {
  guardar_clientes({A, B});
  abrir();
  // Fields with nothing but spaces count as empty. A block that is empty in all five fields is a
  // deletion, not an incomplete customer, so "Guardar" gives the deletion message instead of the
  // warning about required fields.
  escribir(1, {" ", "", "", "  ", ""});
  pulsar_en_bloque(1, "Guardar");
  EXPECT_THAT(dialogos_.cuadros,
              ElementsAre(CuadroGrabado{"informacion", "Listo", "Cliente eliminado correctamente."}));
  EXPECT_EQ(load_clientes_form(), std::vector<ClienteForm>{A});
  EXPECT_EQ(en_pantalla(), std::vector<ClienteForm>{A});
}

TEST_F(VentanaClientes, LimpiarElUnicoBloqueGuardaListaVaciaYMuestraUnBloqueVacio) {
  guardar_clientes({A});
  abrir();
  pulsar_en_bloque(0, "Limpiar");
  EXPECT_THAT(dialogos_.cuadros,
              ElementsAre(CuadroGrabado{"informacion", "Listo", "Cliente eliminado correctamente."}));
  EXPECT_THAT(config()["clientes_form"], IsEmpty());
  EXPECT_THAT(titulos(), ElementsAre("CLIENTE 1"));
  EXPECT_EQ(leer(0), ClienteForm{});
}

TEST_F(VentanaClientes, LimpiarRenumeraYConservaBloquesQueElArchivoNoGuarda) {
  guardar_clientes({A, B});
  abrir();
  pulsar("Agregar Formulario");
  // Without a NIT this block is not written to the file. Once the first block is removed it exists
  // only on screen, so rebuilding the list from the file alone would lose it.
  escribir(2, {"Solo nombre", "", "", "", ""});
  pulsar_en_bloque(0, "Limpiar");
  EXPECT_EQ(load_clientes_form(), std::vector<ClienteForm>{B});
  EXPECT_THAT(titulos(), ElementsAre("CLIENTE 1", "CLIENTE 2"));
  EXPECT_EQ(en_pantalla(), (std::vector<ClienteForm>{B, {"Solo nombre", "", "", "", ""}}));
  // Los botones de los bloques reconstruidos actúan sobre su nueva posición.
  escribir(1, {"Solo nombre", "S", "99", "", "General"});
  // This block was created third and is now second. The message must say "Cliente 2": a handler
  // that had kept its old position would act on a block that no longer exists.
  pulsar_en_bloque(1, "Guardar");
  EXPECT_EQ(dialogos_.cuadros.back(), (CuadroGrabado{"informacion", "Listo", "Cliente 2 guardado correctamente."}));
  EXPECT_EQ(load_clientes_form(), (std::vector<ClienteForm>{B, {"Solo nombre", "S", "99", "", "General"}}));
}

TEST_F(VentanaClientes, GuardarLlevaLasEdicionesDeOtrosBloquesSinProbarlas) {
  guardar_clientes({A, B});
  abrir();
  // Only the block whose button is pressed has to be complete. The others are saved as they stand
  // provided they have a NIT, so this one reaches the file without a commercial name or regime.
  escribir(0, {"Ferretería Nueva", "", "1234567", "", ""});  // incompleto, pero con NIT
  pulsar("Agregar Formulario");
  // Without its hyphens and with a capital K this is "576K", the NIT of block 2. The duplicate
  // check covers all the blocks, not just the one being saved.
  escribir(2, {"Tercero", "T", "5-7-6-k", "", "General"});  // repite el NIT del bloque 2
  escribir(1, {"Comercial Ejemplo", "Ejemplo", "576K", "123", "General"});
  pulsar_en_bloque(1, "Guardar");
  // El bloque 3 repite un NIT: se avisa antes de guardar nada.
  EXPECT_EQ(dialogos_.cuadros.back().texto, "No se permite NIT duplicado.");
  escribir(2, {"Tercero", "T", "", "", "General"});  // sin NIT: el archivo no lo guarda
  pulsar_en_bloque(1, "Guardar");
  EXPECT_EQ(dialogos_.cuadros.back().texto, "Cliente 2 guardado correctamente.");
  // The edited block 1 and the saved block 2 are in the file. Block 3, left without a NIT, is only
  // on screen, which is why three titles are expected below but two customers here.
  EXPECT_EQ(load_clientes_form(),
            (std::vector<ClienteForm>{{"Ferretería Nueva", "", "1234567", "", ""},
                                      {"Comercial Ejemplo", "Ejemplo", "576K", "123", "General"}}));
  EXPECT_THAT(titulos(), ElementsAre("CLIENTE 1", "CLIENTE 2", "CLIENTE 3"));
  EXPECT_EQ(leer(2), (ClienteForm{"Tercero", "T", "", "", "General"}));
}

TEST_F(VentanaClientes, AgregarFormularioYCerrarNoTocaElArchivo) {
  guardar_clientes({A});
  // The file is compared as raw text, so even rewriting the same customers in another layout would
  // be noticed.
  std::string antes = leer_archivo(archivo_config());
  abrir();
  pulsar("Agregar Formulario");
  EXPECT_THAT(titulos(), ElementsAre("CLIENTE 1", "CLIENTE 2"));
  escribir(1, B);
  ventana_->close();
  // The window is destroyed by the flush on the next line. Clearing the pointer first keeps
  // TearDown from closing it a second time.
  ventana_ = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(leer_archivo(archivo_config()), antes);
  EXPECT_THAT(dialogos_.cuadros, IsEmpty());
}

TEST_F(VentanaClientes, AgregarFormularioDesplazaAlFinal) {
  guardar_clientes(quince_clientes());
  abrir();
  auto* barra = ventana_->findChild<QScrollArea*>()->verticalScrollBar();
  EXPECT_EQ(barra->value(), 0);
  pulsar("Agregar Formulario");
  // La lista baja 50 ms después, cuando el bloque nuevo ya ocupa su lugar.
  tiempo_.avanzar(49ms);
  EXPECT_EQ(barra->value(), 0);
  tiempo_.avanzar(1ms);
  // Guards the comparison below: if the list had nothing to scroll, the maximum would be 0 and a
  // bar that never moved would pass.
  EXPECT_GT(barra->maximum(), 0);
  EXPECT_EQ(barra->value(), barra->maximum());
  EXPECT_EQ(titulos().back(), "CLIENTE 16");
}

TEST_F(VentanaClientes, FalloAlGuardarMuestraErrorYDejaLosBloques) {
  // Las pruebas corren como root, que escribe aun en carpetas de solo lectura: el
  // guardado se hace fallar con un config.json que es una carpeta.
  fs::create_directories(archivo_config());
  // Opening must survive a configuration that cannot be read as a file: the window starts with one
  // empty block, as if nothing were saved, and the next click adds the second.
  abrir();
  pulsar("Agregar Formulario");
  escribir(0, A);
  escribir(1, B);
  pulsar_en_bloque(0, "Guardar");
  ASSERT_EQ(dialogos_.cuadros.size(), 1u);
  EXPECT_EQ(dialogos_.cuadros[0].tipo, "error");
  EXPECT_EQ(dialogos_.cuadros[0].titulo, "Error");
  EXPECT_THAT(dialogos_.cuadros[0].texto, StartsWith("No se pudo guardar la configuración:\n"));
  EXPECT_EQ(en_pantalla(), (std::vector<ClienteForm>{A, B}));
  // The two failures differ on screen. A failed "Guardar" leaves the text as typed; a failed
  // "Limpiar" empties the fields but keeps the block, so there are still two.
  pulsar_en_bloque(1, "Limpiar");  // borrar tampoco puede: el bloque queda vacío en pantalla
  EXPECT_EQ(dialogos_.cuadros.back().titulo, "Error");
  EXPECT_EQ(en_pantalla(), (std::vector<ClienteForm>{A, {}}));
}

TEST_F(VentanaClientes, CargaMasivaMezclaConLosBloquesYGuarda) {
  guardar_clientes({{"Viejo", "V", "999", "", "General"}});
  abrir();
  pulsar("Agregar Formulario");
  // "576-k" matches the "576K" of row 3 in the workbook, so that row updates this block where it
  // stands instead of adding another.
  escribir(1, {"Sin guardar", "S", "576-k", "", "General"});  // la fila del libro lo actualiza
  dialogos_.archivos.push_back(LISTA_XLS);
  pulsar("Carga Masiva");
  EXPECT_THAT(dialogos_.titulos_pedidos, ElementsAre("Seleccionar archivo Excel para Carga Masiva"));
  // El bloque sin guardar que la fila actualiza no es un cliente guardado: no se pregunta.
  EXPECT_THAT(dialogos_.preguntas, IsEmpty());
  EXPECT_THAT(dialogos_.cuadros,
              ElementsAre(CuadroGrabado{"informacion", "Éxito",
                                        "Carga completada: 1 agregado y 1 actualizado.\n\n"
                                        "Cliente actualizado:\n"
                                        "- Comercial Ejemplo (NIT 576K): Nombre o Razón Social: «Sin guardar» → "
                                        "«Comercial Ejemplo»; Nombre Comercial: «S» → «Ejemplo»; ID: «» → «123»; "
                                        "Régimen: «General» → «Pequeño Contribuyente»\n\n"
                                        "Filas omitidas:\n"
                                        "- Fila 4: falta el Nombre Comercial\n"
                                        "- Fila 5: el NIT 576K ya venía en la fila 3"}));
  // Customers already on screen keep their positions, 999 first and 576K second, and the new
  // 1234567 goes at the end. Row 4 is left out for lack of a commercial name, and row 5 because
  // the first row with a given NIT wins.
  const std::vector<ClienteForm> esperada = {{"Viejo", "V", "999", "", "General"},
                                             {"Comercial Ejemplo", "Ejemplo", "576K", "123", "Pequeño Contribuyente"},
                                             {"Ferretería El Águila, S.A.", "El Águila", "1234567", "", "General"}};
  EXPECT_EQ(load_clientes_form(), esperada);
  EXPECT_EQ(en_pantalla(), esperada);
}

TEST_F(VentanaClientes, CargaMasivaQueNoSePuedeGuardarDejaLosBloques) {
  // config.json es una carpeta: la mezcla sale bien pero el guardado falla.
  fs::create_directories(archivo_config());
  abrir();
  escribir(0, A);
  dialogos_.archivos.push_back(LISTA_XLS);
  pulsar("Carga Masiva");
  ASSERT_EQ(dialogos_.cuadros.size(), 1u);
  EXPECT_EQ(dialogos_.cuadros[0].tipo, "error");
  EXPECT_EQ(dialogos_.cuadros[0].titulo, "Error");
  EXPECT_THAT(dialogos_.cuadros[0].texto, StartsWith("No se pudo guardar la configuración:\n"));
  // The blocks change only after the merged list has been saved, so a failed save must not leave
  // the workbook's customers on screen.
  EXPECT_EQ(en_pantalla(), std::vector<ClienteForm>{A});
}

TEST_F(VentanaClientes, CargaMasivaCanceladaOFallidaNoCambiaNada) {
  guardar_clientes({A});
  std::string antes = leer_archivo(archivo_config());
  abrir();
  escribir(0, {"Editado", "", "", "", ""});
  pulsar("Carga Masiva");  // cancelado: sin cuadros
  EXPECT_THAT(dialogos_.cuadros, IsEmpty());
  // Un libro que solo trae los encabezados.
  fs::create_directories(raiz_ / "solo");
  // This workbook has its own folder because the loop below also needs the same file name in raiz_
  // with no file behind it.
  lxw_workbook* wb = workbook_new((raiz_ / "solo" / "LISTA DE CLIENTES.xlsx").c_str());
  lxw_worksheet* hoja = workbook_add_worksheet(wb, nullptr);
  const char* encabezados[] = {"Nombre o Razón Social", "Nombre Comercial", "NIT", "ID", "Régimen"};
  for (int c = 0; c < 5; ++c) worksheet_write_string(hoja, 0, c, encabezados[c], nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  // Three refusals, in order. The .csv does not exist and still gets the message about the
  // extension, so the extension is checked before reading. The .xlsx in raiz_ does not exist
  // either and gives the reading error. The last one can be read but has no customers, which is a
  // warning and not an error.
  for (fs::path ruta : {raiz_ / "LISTA DE CLIENTES.csv", raiz_ / "LISTA DE CLIENTES.xlsx",
                        raiz_ / "solo" / "LISTA DE CLIENTES.xlsx"}) {
    dialogos_.archivos.push_back(ruta);
    pulsar("Carga Masiva");
  }
  ASSERT_EQ(dialogos_.cuadros.size(), 3u);
  EXPECT_EQ(dialogos_.cuadros[0], (CuadroGrabado{"error", "Error", "El archivo debe ser Excel .xlsx o .xls"}));
  EXPECT_EQ(dialogos_.cuadros[1].tipo, "error");
  EXPECT_THAT(dialogos_.cuadros[1].texto, StartsWith("No se pudo leer el archivo Excel:\n"));
  EXPECT_EQ(dialogos_.cuadros[2],
            (CuadroGrabado{"advertencia", "Atención", "No se encontraron datos válidos para cargar."}));
  EXPECT_EQ(leer_archivo(archivo_config()), antes);
  // The edit was never saved, so its presence shows that a failed load does not redraw the blocks
  // from the file.
  EXPECT_EQ(leer(0).nombre_razon_social, "Editado");
}

// Dos ventanas abiertas a la vez: cada una guarda lo suyo sobre lo que la otra guardó,
// en lugar de reescribir la lista que tenía al abrirse.
TEST_F(VentanaClientes, GuardarConservaLoQueOtraVentanaGuardoMientrasTanto) {
  guardar_clientes({A});
  abrir();
  QWidget* primera = ventana_;
  // The second window has its own double, so its messages do not mix with those of the first,
  // which are checked through dialogos_.
  ui::DialogosGrabados otros;
  QWidget* segunda = abrir_clientes(nullptr, otros.costura());
  // La segunda cambia A y agrega C; la primera, que aún muestra A sin cambios, agrega B.
  const ClienteForm A2{"Ferretería El Águila, S.A.", "El Águila", "1234567", "", "General"};
  const ClienteForm C{"Tercero", "T", "77", "", "General"};
  // Does the job of bloques() for a window other than ventana_. It too must flush the deferred
  // deletions first, or the replaced blocks would still be counted.
  auto bloques_de = [](QWidget* v) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return v->findChildren<QGroupBox*>(QStringLiteral("bloque_cliente"));
  };
  auto escribir_en = [&](QWidget* v, int bloque, const ClienteForm& c) {
    const std::string* t[5] = {&c.nombre_razon_social, &c.nombre_comercial, &c.nit, &c.id, &c.regimen};
    for (int i = 0; i < 5; ++i)
      bloques_de(v)
          .at(bloque)
          ->findChild<QLineEdit*>(QString::fromUtf8(CAMPOS[i]))
          ->setText(QString::fromStdString(*t[i]));
  };
  escribir_en(segunda, 0, A2);
  QTest::mouseClick(boton_en(segunda, "Agregar Formulario"), Qt::LeftButton);
  escribir_en(segunda, 1, C);
  QTest::mouseClick(boton_en(bloques_de(segunda).at(1), "Guardar"), Qt::LeftButton);
  EXPECT_EQ(load_clientes_form(), (std::vector<ClienteForm>{A2, C}));
  ventana_ = primera;
  pulsar("Agregar Formulario");
  escribir(1, B);
  pulsar_en_bloque(1, "Guardar");
  EXPECT_EQ(dialogos_.cuadros.back(), (CuadroGrabado{"informacion", "Listo", "Cliente 2 guardado correctamente."}));
  // The first window shows A as it was loaded, so the newer A2 on disk wins. B keeps the second
  // place it has on screen, and C, which this window had never shown, goes after it. Saving the
  // list as loaded would have undone A2 and lost C.
  EXPECT_EQ(load_clientes_form(), (std::vector<ClienteForm>{A2, B, C}));
  EXPECT_EQ(en_pantalla(), (std::vector<ClienteForm>{A2, B, C}));
  // Borrar en la segunda (que muestra A2 y C) no pierde B: va después de los que
  // la segunda muestra.
  QTest::mouseClick(boton_en(bloques_de(segunda).at(0), "Limpiar"), Qt::LeftButton);
  // The second window shows A2 and C. Removing A2 leaves its own C first, followed by B, which it
  // only finds on disk.
  EXPECT_EQ(load_clientes_form(), (std::vector<ClienteForm>{C, B}));
  segunda->close();
}

// Importaciones de kestrova-lote corriendo mientras la ventana guarda una y otra vez:
// al final están todos los clientes de todos.
TEST_F(VentanaClientes, GuardadosEImportacionesSimultaneosNoPierdenNada) {
  // The totals come from these two: NITs 5000 to 5007 from the imports, 900 to 905 from the window
  // and 1234567 from A, 1 + 6 + 8 = 15 customers. The ranges must not overlap, or the window would
  // refuse a NIT as a duplicate and an import would update instead of adding.
  constexpr int PROCESOS = 8, GUARDADOS = 6;
  const char* encabezados[] = {"Nombre o Razón Social", "Nombre Comercial", "NIT", "ID", "Régimen"};
  std::vector<fs::path> libros;
  for (int p = 0; p < PROCESOS; ++p) {
    // The workbooks share a file name, so each one needs its own folder.
    const fs::path carpeta = raiz_ / ("lista" + std::to_string(p));
    fs::create_directories(carpeta);
    libros.push_back(carpeta / "LISTA DE CLIENTES.xlsx");
    lxw_workbook* wb = workbook_new(libros.back().c_str());
    lxw_worksheet* hoja = workbook_add_worksheet(wb, nullptr);
    for (int c = 0; c < 5; ++c) worksheet_write_string(hoja, 0, c, encabezados[c], nullptr);
    const std::string nit = std::to_string(5000 + p);
    const std::string fila[5] = {"Importado " + nit, "I", nit, "", "General"};
    for (int c = 0; c < 5; ++c) worksheet_write_string(hoja, 1, c, fila[c].c_str(), nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  }
  guardar_clientes({A});
  abrir();
  std::vector<lote::prueba::CorridaEnCurso> corridas;
  for (int p = 0; p < PROCESOS; ++p)
    corridas.push_back(
        lote::prueba::lanzar_lote({"clientes", "importar", libros[p].string()}, raiz_, "importar" + std::to_string(p)));
  // The imports are already launched and are awaited only after this loop, so these saves compete
  // with them for the same file.
  for (int g = 0; g < GUARDADOS; ++g) {
    pulsar("Agregar Formulario");
    // The position is worked out again on each turn because a save can bring in customers imported
    // in the meantime, and the new block is then further down than the loop counter would suggest.
    const std::size_t ultimo = bloques().size() - 1;
    escribir(ultimo, {"Ventana " + std::to_string(g), "V", std::to_string(900 + g), "", "General"});
    pulsar_en_bloque(ultimo, "Guardar");
  }
  for (const auto& c : corridas) {
    lote::prueba::CorridaLote r = lote::prueba::esperar_lote(c);
    EXPECT_EQ(r.codigo, 0) << r.error;
  }
  // Imports may finish after the window's last save, and then their customers are only on disk.
  // This save reads them in, so the number of blocks can be compared with the 15 expected.
  pulsar_en_bloque(0, "Guardar");  // un último guardado de la ventana, ya sin nadie más
  std::vector<std::string> nits;
  for (const ClienteForm& c : load_clientes_form()) nits.push_back(c.nit);
  std::vector<std::string> esperados = {"1234567"};
  for (int g = 0; g < GUARDADOS; ++g) esperados.push_back(std::to_string(900 + g));
  for (int p = 0; p < PROCESOS; ++p) esperados.push_back(std::to_string(5000 + p));
  // The order depends on which process got to write first, so only the set of NITs is fixed.
  EXPECT_THAT(nits, ::testing::UnorderedElementsAreArray(esperados));
  EXPECT_EQ(en_pantalla().size(), esperados.size());
}

// El botón de la ventana principal abre una ventana nueva en cada clic; se cierran con ella.
TEST_F(VentanaClientes, ElBotonDeLaVentanaPrincipalAbreUnaVentanaPorClic) {
  // El servicio de tasas apunta a un puerto cerrado: la ventana principal no espera a la red.
  poner_config(R"({"tipo_cambio_url": "http://127.0.0.1:9/variables/ws/TipoCambio.asmx"})");
  guardar_clientes({A});
  auto principal = app::construir_ventana_principal(dialogos_.costura());
  ASSERT_EQ(principal->boton_clientes->text(), "CLIENTES (NITs Autorizados)");
  principal->boton_clientes->click();
  principal->boton_clientes->click();
  // QPointer becomes null when its widget is destroyed, so these can still be examined once the
  // main window is gone.
  std::vector<QPointer<QWidget>> abiertas;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("ventana_clientes") && w->isVisible()) abiertas.emplace_back(w);
  ASSERT_EQ(abiertas.size(), 2u);
  for (const auto& w : abiertas) {
    EXPECT_EQ(w->parentWidget(), principal.get());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), "CLIENTES");
  }
  // The windows are children of the main one, so deleting it deletes them at once. No flush of
  // deferred deletions is needed before checking the pointers.
  principal.reset();
  for (const auto& w : abiertas) EXPECT_TRUE(w.isNull());
}

TEST_F(VentanaClientes, UnFalloDentroDeUnManejadorNoEscapa) {
  abrir();
  ui::Dialogos d = dialogos_.costura();
  // Only the file picker is replaced; the other dialogs still go to the double. An exception must
  // not travel through Qt's event delivery, so the click handler has to stop it before it leaves
  // the slot.
  d.elegir_archivo = [](const std::string&) -> std::optional<fs::path> { throw std::runtime_error("sin diálogo"); };
  QWidget* otra = abrir_clientes(nullptr, d);
  QTest::mouseClick(boton_en(otra, "Carga Masiva"), Qt::LeftButton);  // no debe terminar el programa
  EXPECT_TRUE(otra->isVisible());
  otra->close();
}

// Rectángulo de `w` en las coordenadas de `base`.
QRect rect_en(QWidget* w, QWidget* base) { return QRect(w->mapTo(base, QPoint(0, 0)), w->size()); }

TEST_F(VentanaClientes, GuardarYLimpiarSeVenEnSuTamanoYEnElMinimo) {
  guardar_clientes({A, B});
  abrir();
  auto* area = ventana_->findChild<QScrollArea*>();
  // A minimum above zero shows that the window really sets one, and staying within 990 × 675 shows
  // that the usual size respects it. The second size in the loop below depends on both.
  EXPECT_GT(ventana_->minimumWidth(), 0);
  EXPECT_LE(ventana_->minimumWidth(), 990);
  EXPECT_LE(ventana_->minimumHeight(), 675);
  for (QSize tam : {QSize(990, 675), ventana_->minimumSize()}) {
    ventana_->resize(tam);
    // A layout change is posted as an event, not applied at once. Delivering it here makes the
    // positions measured below belong to the new size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    SCOPED_TRACE(std::to_string(tam.width()) + "x" + std::to_string(tam.height()));
    // La lista no necesita desplazarse de lado: un bloque entero cabe a lo ancho.
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    QWidget* bloque = bloques().at(0);
    for (const char* texto : {"Guardar", "Limpiar"}) {
      QRect r = rect_en(boton_en(bloque, texto), area->viewport());
      EXPECT_TRUE(area->viewport()->rect().contains(r)) << texto;
    }
    for (const char* texto : {"Carga Masiva", "Agregar Formulario"})
      EXPECT_TRUE(ventana_->rect().contains(rect_en(boton_en(ventana_, texto), ventana_))) << texto;
    for (int i = 0; i < 5; ++i)
      EXPECT_TRUE(area->viewport()->rect().contains(rect_en(campo(0, i), area->viewport()))) << CAMPOS[i];
  }
}

// En la pantalla de la prueba (KESTROVA_PANTALLA_PRUEBA; ctest la corre también en
// cada pantalla de los contadores) y en cada área libre con barra de tareas, la ventana
// cabe entera, sus botones de abajo se ven y cada campo y botón del primer y del último
// bloque se alcanza desplazando la lista. Donde hay lugar, tiene su tamaño de siempre,
// 990 × 675.
TEST_F(VentanaClientes, CabeEnCadaPantallaYCadaControlSeAlcanza) {
  guardar_clientes(quince_clientes());
  // abrir() returns a plain QWidget, but encajar_en_pantalla, used at the end, belongs to the
  // concrete class. The cast is valid because the window comes from abrir_clientes.
  auto* ventana = static_cast<ui::VentanaClientes*>(abrir());
  auto* area = ventana->findChild<QScrollArea*>();
  const auto comprobar = [&](const QRect& libre) {
    SCOPED_TRACE(std::to_string(libre.width()) + "x" + std::to_string(libre.height()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(ui::prueba::cabe_en(*ventana, libre)) << ventana->width() << "x" << ventana->height();
    for (const char* texto : {"Carga Masiva", "Agregar Formulario"})
      EXPECT_TRUE(ventana->rect().contains(rect_en(boton_en(ventana, texto), ventana))) << texto;
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);  // un bloque entero cabe a lo ancho
    // The two ends of the fifteen blocks, positions 0 and 14. If both can be reached by scrolling,
    // the range of the bar covers the whole list.
    for (std::size_t b : {std::size_t{0}, std::size_t{14}}) {
      for (int i = 0; i < 5; ++i) EXPECT_TRUE(ui::prueba::se_alcanza(area, campo(b, i))) << b << CAMPOS[i];
      for (const char* texto : {"Guardar", "Limpiar"})
        EXPECT_TRUE(ui::prueba::se_alcanza(area, boton_en(bloques().at(b), texto))) << b << texto;
    }
    // The free area must hold the window plus its system frame. On smaller areas the window may
    // shrink, so its exact size is not required there.
    if (libre.width() >= 990 + ui::MARCO_SISTEMA_ANCHO && libre.height() >= 675 + ui::MARCO_SISTEMA_ALTO) {
      EXPECT_EQ(ventana->size(), QSize(990, 675));
    }
  };
  comprobar(ventana->screen()->availableGeometry());  // como quedó al armarse
  for (const auto& p : ui::prueba::PANTALLAS) {
    SCOPED_TRACE(p.nombre);
    // The free area is passed in directly, so a single run goes through the whole table without
    // changing the real screen of the application.
    ventana->encajar_en_pantalla(p.libre);
    comprobar(p.libre);
  }
}

TEST_F(VentanaClientes, LaRuedaDelRatonDesplazaLaLista) {
  guardar_clientes(quince_clientes());
  abrir();
  (void)QTest::qWaitForWindowExposed(ventana_);
  auto* area = ventana_->findChild<QScrollArea*>();
  auto* barra = area->verticalScrollBar();
  // Without anything to scroll, the wheel could not move the bar and the last check would say
  // nothing about the wheel.
  ASSERT_GT(barra->maximum(), 0);
  // La rueda girada hacia el usuario baja la lista. (Los campos no usan la rueda:
  // Qt la pasa a la vista de la lista, que es donde se entrega aquí.)
  QWidget* sobre = area->viewport();
  QPoint centro = sobre->rect().center();
  // Qt measures the wheel in eighths of a degree, so 120 is one 15 degree notch, and the negative
  // sign means towards the user. The empty point before it is the pixel delta, which ordinary
  // mouse wheels do not supply.
  QWheelEvent rueda(centro, sobre->mapToGlobal(centro), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(sobre, &rueda);
  EXPECT_GT(barra->value(), 0);
}

TEST_F(VentanaClientes, TabRecorreLosBloquesYLaBarraYEspacioORetornoPulsan) {
  guardar_clientes({A});
  abrir();
  pulsar("Agregar Formulario");
  QCoreApplication::processEvents();  // el bloque nuevo se muestra con un evento diferido
  // QApplication::focusWidget() reports the focus of the active window only, so the window must be
  // activated before following Tab.
  QApplication::setActiveWindow(ventana_);
  campo(0, 0)->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> esperado;
  for (std::size_t b = 0; b < 2; ++b) {
    // The focus starts on field 0 of the first block, so that field is left out here and expected
    // at the very end, when Tab wraps around. The path is 4 + 2 stops in the first block, 5 + 2 in
    // the second, 2 buttons below and the return: 16 presses.
    for (int i = (b == 0 ? 1 : 0); i < 5; ++i) esperado.push_back(campo(b, i));
    esperado.push_back(boton_en(bloques().at(b), "Guardar"));
    esperado.push_back(boton_en(bloques().at(b), "Limpiar"));
  }
  esperado.push_back(boton_en(ventana_, "Carga Masiva"));
  esperado.push_back(boton_en(ventana_, "Agregar Formulario"));
  esperado.push_back(campo(0, 0));
  std::vector<QWidget*> recorrido;
  for (std::size_t i = 0; i < esperado.size(); ++i) {
    // The key goes to whichever widget has the focus now, so a wrong stop shifts the rest of the
    // path as it would for a user.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    recorrido.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(recorrido, esperado);
  escribir(1, B);
  QTest::keyClick(boton_en(bloques().at(1), "Guardar"), Qt::Key_Space);
  EXPECT_EQ(dialogos_.cuadros.back(), (CuadroGrabado{"informacion", "Listo", "Cliente 2 guardado correctamente."}));
  QTest::keyClick(boton_en(bloques().at(0), "Limpiar"), Qt::Key_Return);
  EXPECT_EQ(dialogos_.cuadros.back(), (CuadroGrabado{"informacion", "Listo", "Cliente eliminado correctamente."}));
  EXPECT_EQ(load_clientes_form(),
            (std::vector<ClienteForm>{{"Comercial Ejemplo", "Ejemplo", "576K", "123", "Pequeño Contribuyente"}}));
}

TEST_F(VentanaClientes, CadaGuardadoAvisaYLaVentanaPrincipalRefrescaSuLista) {
  poner_config(R"({"tipo_cambio_url": "http://127.0.0.1:9/variables/ws/TipoCambio.asmx"})");
  guardar_clientes({A});
  auto principal = app::construir_ventana_principal(dialogos_.costura());
  ASSERT_NE(principal->lista_clientes, nullptr);
  ASSERT_EQ(principal->lista_clientes->count(), 1);
  const QString etiqueta_a = principal->lista_clientes->currentText();
  principal->boton_clientes->click();
  // The main window opened this one, so abrir() never saw it. It is looked up by object name so
  // that the usual helpers can work on it.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("ventana_clientes") && w->isVisible()) ventana_ = w;
  ASSERT_NE(ventana_, nullptr);
  pulsar("Agregar Formulario");
  escribir(1, B);
  pulsar_en_bloque(1, "Guardar");
  // The list is already up to date when the click returns: the notice travels as a direct call,
  // with no event loop in between.
  ASSERT_EQ(principal->lista_clientes->count(), 2);
  EXPECT_EQ(principal->lista_clientes->currentText(), etiqueta_a);  // el elegido sigue
  pulsar_en_bloque(0, "Limpiar");
  ASSERT_EQ(principal->lista_clientes->count(), 1);
  EXPECT_THAT(principal->lista_clientes->currentText().toStdString(), StartsWith("Comercial Ejemplo"));
  // After the first deletion, position 0 holds B, the last customer. Removing it makes the main
  // window swap its list for the "no customers" widget, so lista_clientes becomes null and must
  // not be used after this.
  pulsar_en_bloque(0, "Limpiar");
  EXPECT_EQ(principal->lista_clientes, nullptr);
  ASSERT_NE(principal->sin_clientes, nullptr);
  ventana_->close();
  // The window is a child of the main one and dies with it at the next line at the latest, so
  // TearDown must not find a pointer to it.
  ventana_ = nullptr;
  principal.reset();
}

TEST_F(VentanaClientes, SoloUnGuardadoLogradoAvisa) {
  int avisos = 0;
  auto* ventana = abrir_clientes(nullptr, dialogos_.costura());
  ventana_ = ventana;
  QObject::connect(ventana, &ui::VentanaClientes::clientes_cambiaron, [&] { ++avisos; });
  escribir(0, A);
  pulsar_en_bloque(0, "Guardar");
  EXPECT_EQ(avisos, 1);
  escribir(0, {"Sin", "", "", "", ""});
  pulsar_en_bloque(0, "Guardar");  // incompleto: aviso de la ventana, nada guardado
  EXPECT_EQ(avisos, 1);
  // The file has to go first: a directory cannot be created on a path that a file occupies.
  fs::remove(archivo_config());
  fs::create_directories(archivo_config());  // ya no se puede guardar
  escribir(0, A);
  pulsar_en_bloque(0, "Guardar");
  EXPECT_EQ(avisos, 1);
}

// Borrar un cliente guardado (con "Limpiar" o vaciando su bloque y pulsando "Guardar")
// pregunta antes; un bloque que no muestra un cliente guardado se borra sin preguntar.
TEST_F(VentanaClientes, BorrarUnClienteGuardadoPideConfirmacion) {
  guardar_clientes({A, B});
  const std::string antes = leer_archivo(archivo_config());
  abrir();
  const CuadroGrabado pregunta{"pregunta", "Eliminar cliente",
                               "¿Eliminar el cliente «Comercial Ejemplo» (NIT 576K) de la lista guardada?\n\n"
                               "Esta acción no se puede deshacer."};
  // One refusal for each way of deleting: "Limpiar", and "Guardar" on a block that has been
  // emptied.
  dialogos_.respuestas = {false, false};
  pulsar_en_bloque(1, "Limpiar");
  escribir(1, {"", "", "", "", ""});
  pulsar_en_bloque(1, "Guardar");
  // The second question is identical although the fields were already blank, so the name and NIT
  // in it come from the saved customer the block stands for, not from what is on screen.
  EXPECT_THAT(dialogos_.preguntas, ElementsAre(pregunta, pregunta));
  EXPECT_THAT(dialogos_.cuadros, IsEmpty());
  EXPECT_EQ(leer_archivo(archivo_config()), antes);
  EXPECT_THAT(titulos(), ElementsAre("CLIENTE 1", "CLIENTE 2"));

  dialogos_.respuestas = {true};
  pulsar_en_bloque(1, "Limpiar");
  EXPECT_EQ(dialogos_.preguntas.size(), 3u);
  EXPECT_THAT(dialogos_.cuadros,
              ElementsAre(CuadroGrabado{"informacion", "Listo", "Cliente eliminado correctamente."}));
  EXPECT_EQ(load_clientes_form(), std::vector<ClienteForm>{A});

  pulsar("Agregar Formulario");
  escribir(1, {"Sin guardar", "", "", "", ""});
  pulsar_en_bloque(1, "Limpiar");
  // Still 3, two refused and one accepted: this block never matched a saved customer, so it is
  // removed without asking.
  EXPECT_EQ(dialogos_.preguntas.size(), 3u);  // no era un cliente guardado
  EXPECT_EQ(en_pantalla(), std::vector<ClienteForm>{A});
}

// Una carga que cambiaría un cliente guardado pregunta antes, con lo que cambiaría; con
// "No" agrega los nuevos y deja los guardados como estaban, y el cuadro final lo dice.
TEST_F(VentanaClientes, CargaMasivaPreguntaAntesDeCambiarUnClienteGuardado) {
  guardar_clientes({A, B});
  // Rows 2 to 6 cover one case each: a change to B, a new customer, a row without a commercial
  // name, a NIT repeated from row 3 and a copy of A. Only row 2 leads to the question; the copy of
  // A changes nothing and is counted as updated "sin cambios".
  const fs::path ruta = libro("Lista de clientes (1).xlsx",
                              {{"Comercial Ejemplo", "Otro Comercio", "576-K", "123", "General"},  // cambia B
                               {"Nuevo", "N", "77", "", "General"},
                               {"Sin comercial", "", "88", "", "General"},
                               {"Repetido", "R", "77", "", "General"},
                               {"Ferretería El Águila", "El Águila", "1234567", "", "General"}});  // igual que A
  abrir();
  dialogos_.archivos.push_back(ruta);
  dialogos_.respuestas = {false};
  pulsar("Carga Masiva");
  EXPECT_THAT(dialogos_.preguntas,
              ElementsAre(CuadroGrabado{"pregunta", "Actualizar clientes guardados",
                                        "El libro cambia 1 cliente guardado:\n"
                                        "- «Comercial Ejemplo» (NIT 576K):\n"
                                        "    Nombre Comercial: «Ejemplo» → «Otro Comercio»\n"
                                        "    Régimen: «Pequeño Contribuyente» → «General»\n\n"
                                        "¿Desea aplicar este cambio? Con «No» se agregan solo los clientes nuevos y "
                                        "los guardados quedan como están."}));
  const ClienteForm nuevo{"Nuevo", "N", "77", "", "General"};
  EXPECT_EQ(load_clientes_form(), (std::vector<ClienteForm>{A, B, nuevo}));
  EXPECT_THAT(dialogos_.cuadros, ElementsAre(CuadroGrabado{
                                     "informacion", "Éxito",
                                     "Carga completada: 1 agregado y 1 actualizado.\n\n"
                                     "Cliente actualizado:\n"
                                     "- Ferretería El Águila (NIT 1234567): sin cambios\n\n"
                                     "Filas omitidas:\n"
                                     "- Fila 2: el cliente guardado Comercial Ejemplo (NIT 576K) quedó como estaba\n"
                                     "- Fila 4: falta el Nombre Comercial\n"
                                     "- Fila 5: el NIT 77 ya venía en la fila 3"}));

  // Con "Sí" el cambio se aplica.
  dialogos_.archivos.push_back(ruta);
  // The same workbook now gives 0 added and 3 updated: row 3 was added in the first load, so it
  // joins rows 2 and 6 as an already saved customer. Only one more question is asked, since only B
  // would really change.
  dialogos_.respuestas = {true};
  pulsar("Carga Masiva");
  EXPECT_EQ(dialogos_.preguntas.size(), 2u);
  EXPECT_EQ(load_clientes_form(),
            (std::vector<ClienteForm>{A, {"Comercial Ejemplo", "Otro Comercio", "576K", "123", "General"}, nuevo}));
  EXPECT_THAT(dialogos_.cuadros.back().texto, StartsWith("Carga completada: 0 agregados y 3 actualizados.\n\n"));
}

// Con "No" y nada nuevo que agregar no se guarda nada, y el aviso no culpa al libro.
TEST_F(VentanaClientes, CargaMasivaSinCambiosAceptadosNoGuarda) {
  guardar_clientes({B});
  const std::string antes = leer_archivo(archivo_config());
  abrir();
  dialogos_.archivos.push_back(libro("clientes.xlsx", {{"Comercial Ejemplo", "Otro", "576K", "", "General"}}));
  dialogos_.respuestas = {false};
  pulsar("Carga Masiva");
  // Row 2 is the only one in the workbook and it was refused, so there is nothing to add. The
  // result is a warning that names the refusal, not the "no valid data" message used for a
  // workbook with nothing to load.
  EXPECT_THAT(dialogos_.cuadros,
              ElementsAre(CuadroGrabado{"advertencia", "Atención",
                                        "No se cargó ningún cliente: los clientes guardados quedaron como estaban.\n\n"
                                        "Fila omitida:\n"
                                        "- Fila 2: el cliente guardado Comercial Ejemplo (NIT 576K) quedó como estaba"}));
  EXPECT_EQ(leer_archivo(archivo_config()), antes);
}

// Tras "Guardar", la lista sigue donde estaba y el foco en el bloque guardado.
TEST_F(VentanaClientes, GuardarNoMueveLaLista) {
  guardar_clientes(quince_clientes());
  abrir();
  auto* barra = ventana_->findChild<QScrollArea*>()->verticalScrollBar();
  ASSERT_GT(barra->maximum(), 100);
  // Halfway down, at least 50 away from either end given the check above, so a list that jumped to
  // the top or to the bottom would be noticed.
  barra->setValue(barra->maximum() / 2);
  const int lugar = barra->value();
  // NIT "10" is the one this block already had. Keeping it must not count as a duplicate of the
  // saved customer it belongs to.
  escribir(9, {"Cliente diez", "C", "10", "", "General"});
  pulsar_en_bloque(9, "Guardar");
  EXPECT_EQ(dialogos_.cuadros.back().texto, "Cliente 10 guardado correctamente.");
  EXPECT_EQ(leer(9).nombre_razon_social, "Cliente diez");
  EXPECT_EQ(barra->value(), lugar);
  // The window's own focusWidget() works without the window being active, unlike the one in
  // QApplication.
  EXPECT_EQ(ventana_->focusWidget(), campo(9, 0));
}

// El foco empieza en el primer campo obligatorio vacío; "Agregar Formulario" lo lleva al
// bloque nuevo, sin seleccionar el texto de otro, y Tab sigue dentro del bloque nuevo.
TEST_F(VentanaClientes, FocoEnElPrimerCampoVacioYEnElBloqueNuevo) {
  struct Caso {
    std::vector<ClienteForm> guardados;
    std::size_t bloque;
    int campo;
  };
  // With nothing saved, the first required field is empty and takes the focus. With A and B
  // complete there is no such field, since A's empty ID is optional, and the focus falls back to
  // the same place.
  const Caso casos[] = {{{}, 0, 0}, {{A, B}, 0, 0}};
  for (const Caso& c : casos) {
    fs::remove(archivo_config());
    if (!c.guardados.empty()) guardar_clientes(c.guardados);
    abrir();
    EXPECT_EQ(ventana_->focusWidget(), campo(c.bloque, c.campo)) << c.guardados.size();
    ventana_->close();
  }
  // Un bloque sin guardar al que le falta el nombre comercial (el archivo no guarda sin NIT,
  // pero sí con él aunque falte el comercial).
  guardar_clientes({A, {"Incompleto", "", "55", "", "General"}});
  abrir();
  // Block 1 is complete apart from the optional ID, so the search goes on to block 2 and stops at
  // its empty commercial name, field 1.
  EXPECT_EQ(ventana_->focusWidget(), campo(1, 1));

  QApplication::setActiveWindow(ventana_);
  pulsar("Agregar Formulario");
  QCoreApplication::processEvents();  // el bloque nuevo se muestra con un evento diferido
  EXPECT_EQ(QApplication::focusWidget(), campo(2, 0));
  // Typed through the focused widget, not through campo(). If the focus had stayed on another
  // block, the text would have landed there, which the two readings at the end would reveal.
  QTest::keyClicks(QApplication::focusWidget(), "Nuevo");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), campo(2, 1));
  EXPECT_EQ(leer(2).nombre_razon_social, "Nuevo");
  EXPECT_EQ(leer(0).nombre_razon_social, A.nombre_razon_social);
}

// Escape cierra la ventana; con algo escrito sin guardar, pregunta antes.
TEST_F(VentanaClientes, EscapeCierraYPreguntaSiHayCambiosSinGuardar) {
  guardar_clientes({A, B});
  QPointer<QWidget> ventana = abrir();
  QTest::keyClick(campo(0, 0), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ventana.isNull());
  EXPECT_THAT(dialogos_.preguntas, IsEmpty());

  ventana = abrir();
  // One change to a saved customer and, below, one block that was never saved. Both count as
  // unsaved, hence "2 y 3" in the question, while the untouched block 1 is not named.
  escribir(1, {"Comercial Ejemplo", "Cambiado", "576K", "123", "Pequeño Contribuyente"});
  pulsar("Agregar Formulario");
  escribir(2, {"Nuevo", "", "", "", ""});
  dialogos_.respuestas = {false};
  QTest::keyClick(campo(2, 0), Qt::Key_Escape);
  EXPECT_THAT(dialogos_.preguntas,
              ElementsAre(CuadroGrabado{"pregunta", "Cambios sin guardar",
                                        "Hay cambios sin guardar en los clientes 2 y 3.\n\n"
                                        "¿Cerrar la ventana y descartarlos?"}));
  // Needed even though the window should stay: if it had been closed, its deletion would still be
  // pending and the pointer would look alive without this flush.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(ventana.isNull());
  EXPECT_TRUE(ventana->isVisible());
  dialogos_.respuestas = {true};
  QTest::keyClick(campo(0, 0), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ventana.isNull());
  ventana_ = nullptr;
  // Accepting the question discards the edits: neither the changed commercial name nor the third
  // block reached the file.
  EXPECT_EQ(load_clientes_form(), (std::vector<ClienteForm>{A, B}));
}

}  // namespace
}  // namespace kestrova::clientes
