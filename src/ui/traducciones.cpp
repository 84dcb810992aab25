#include "ui/traducciones.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>

namespace kestrova::ui {

void preparar_entorno_espanol() {
  if (const char* todo = std::getenv("LC_ALL"); todo != nullptr && *todo != '\0') {
    ::setenv("LANG", todo, 1);
    ::unsetenv("LC_ALL");
  }
  ::setenv("LC_TIME", "es_GT.UTF-8", 1);
  ::setenv("LC_MESSAGES", "es_GT.UTF-8", 1);
}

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
