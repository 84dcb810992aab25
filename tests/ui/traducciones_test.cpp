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

#include "entorno_qt.h"
#include "ui/traducciones.h"

namespace kestrova::ui {
namespace {

// Texto de un botón sin el "&" de su atajo.
QString sin_atajo(const QAbstractButton* b) { return b->text().remove(QLatin1Char('&')); }

TEST(Traducciones, BotonesEstandarEnEspanol) {
  QApplication& app = prueba::aplicacion();
  EXPECT_EQ(QLocale().language(), QLocale::Spanish);
  EXPECT_TRUE(instalar_espanol(app));  // una segunda vez también encuentra las traducciones
  struct Caso { QDialogButtonBox::StandardButton boton; const char* texto; };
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
}

}  // namespace
}  // namespace kestrova::ui
