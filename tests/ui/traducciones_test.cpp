// Qt en español: los botones estándar de los cuadros y de los diálogos de archivo
// salen traducidos y el idioma por omisión es el español, sea cual sea el de la
// máquina (la aplicación de las pruebas se arma como la del programa).

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <QTimer>

#include "ui/dialogos.h"

#include "entorno_qt.h"
#include "ui/traducciones.h"

namespace kestrova::ui {
namespace {

// Texto de un botón sin el "&" de su atajo.
QString sin_atajo(const QAbstractButton* b) { return b->text().remove(QLatin1Char('&')); }

TEST(Traducciones, BotonesEstandarEnEspanol) {
  QApplication& app = prueba::aplicacion();
  EXPECT_EQ(QLocale().language(), QLocale::Spanish);
  EXPECT_EQ(QLocale::system().language(), QLocale::Spanish);  // las fechas del diálogo de archivos
  EXPECT_TRUE(instalar_espanol(app));  // una segunda vez también encuentra las traducciones
  struct Caso {
    QDialogButtonBox::StandardButton boton;
    const char* texto;
  };
  QDialogButtonBox caja(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save |
                        QDialogButtonBox::Open | QDialogButtonBox::Yes | QDialogButtonBox::No);
  for (const Caso& c : {Caso{QDialogButtonBox::Ok, "Aceptar"}, Caso{QDialogButtonBox::Cancel, "Cancelar"},
                        Caso{QDialogButtonBox::Save, "Guardar"}, Caso{QDialogButtonBox::Open, "Abrir"},
                        Caso{QDialogButtonBox::Yes, "Sí"}, Caso{QDialogButtonBox::No, "No"}})
    EXPECT_EQ(sin_atajo(caja.button(c.boton)), QString::fromUtf8(c.texto)) << c.texto;
  QMessageBox aviso(QMessageBox::Warning, QStringLiteral("Atención"), QStringLiteral("texto"), QMessageBox::Ok);
  EXPECT_EQ(sin_atajo(aviso.button(QMessageBox::Ok)), QStringLiteral("Aceptar"));
}

TEST(Traducciones, DialogoDeArchivoDeQtEnEspanol) {
  prueba::aplicacion();
  QFileDialog dialogo(nullptr, QStringLiteral("Guardar"));
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.setAcceptMode(QFileDialog::AcceptSave);
  QStringList rotulos;
  for (QLabel* l : dialogo.findChildren<QLabel*>()) rotulos << l->text().remove(QLatin1Char('&'));
  EXPECT_TRUE(rotulos.contains(QStringLiteral("Ver en:"))) << rotulos.join(" | ").toStdString();
  QStringList botones;
  for (QPushButton* b : dialogo.findChildren<QPushButton*>()) botones << sin_atajo(b);
  EXPECT_TRUE(botones.contains(QStringLiteral("Guardar"))) << botones.join(" | ").toStdString();
  EXPECT_TRUE(botones.contains(QStringLiteral("Cancelar"))) << botones.join(" | ").toStdString();
  // Las palabras de Guatemala, no las de España, en todo lo que el diálogo muestra.
  EXPECT_TRUE(rotulos.contains(QStringLiteral("Nombre de archivo:"))) << rotulos.join(" | ").toStdString();
  QStringList textos = rotulos + botones;
  for (QWidget* w : dialogo.findChildren<QWidget*>()) textos << w->toolTip() << w->accessibleName();
  for (const QString& t : textos) {
    EXPECT_FALSE(t.contains(QStringLiteral("ichero"), Qt::CaseInsensitive)) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("irectorio"), Qt::CaseInsensitive)) << t.toStdString();
  }
  EXPECT_EQ(QFileDialog::tr("All Files (*)"), QStringLiteral("Todos los archivos (*)"));
}

TEST(Traducciones, PalabrasDeGuatemala) {
  struct Caso {
    const char* espana;
    const char* guatemala;
  };
  const Caso casos[] = {
      {"&Nombre de fichero:", "&Nombre de archivo:"},
      {"Ficheros de tipo:", "Archivos de tipo:"},
      {"Todos los ficheros (*)", "Todos los archivos (*)"},
      {"Directorio:", "Carpeta:"},
      {"Ir al directorio superior", "Ir a la carpeta superior"},
      {"Directorio no encontrado.", "Carpeta no encontrada."},
      {"Verifique que el nombre del directorio es correcto.", "Verifique que el nombre de la carpeta es correcto."},
      {"No fue posible borrar el directorio.", "No fue posible borrar la carpeta."},
      {"%1 es un directorio.", "%1 es una carpeta."},
      {"&Nueva carpeta", "&Nueva carpeta"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(palabras_de_guatemala(QString::fromUtf8(c.espana)).toStdString(), c.guatemala) << c.espana;
}

TEST(Traducciones, SelectorDeCarpetaEnEspanolYEnLaCarpetaPropuesta) {
  prueba::aplicacion();
  fel::prueba::CarpetaTemporal carpeta;
  QString titulo, directorio, tipo_carpeta;
  // El diálogo es modal: un temporizador lo lee y lo cierra como "cancelar".
  QTimer cerrar;
  QObject::connect(&cerrar, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
        titulo = d->windowTitle();
        directorio = d->directory().absolutePath();
        tipo_carpeta = d->iconProvider()->type(QFileInfo(QString::fromStdString(carpeta.ruta().string())));
        d->reject();
        cerrar.stop();
      }
  });
  cerrar.start(10);
  Dialogos qt = dialogos_qt(nullptr);
  EXPECT_EQ(qt.elegir_carpeta("Selecciona la carpeta con archivos", carpeta.ruta()), std::nullopt);
  EXPECT_EQ(titulo, QStringLiteral("Selecciona la carpeta con archivos"));
  EXPECT_EQ(directorio.toStdString(), carpeta.ruta().string());
  EXPECT_EQ(tipo_carpeta, QStringLiteral("Carpeta"));  // Qt no trae la traducción de "Folder"
}

}  // namespace
}  // namespace kestrova::ui
