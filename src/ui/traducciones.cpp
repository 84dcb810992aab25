#include "ui/traducciones.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kestrova::ui {

bool instalar_espanol(QCoreApplication& aplicacion) {
  // Guatemala: el español del usuario, con punto decimal como en los importes.
  const QLocale espanol(QLocale::Spanish, QLocale::Guatemala);
  QLocale::setDefault(espanol);
  // Hijo de la aplicación: vive lo que ella y se quita solo al destruirse.
  auto* traductor = new QTranslator(&aplicacion);
  if (!traductor->load(espanol, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete traductor;
    return false;
  }
  return QCoreApplication::installTranslator(traductor);
}

}  // namespace kestrova::ui
