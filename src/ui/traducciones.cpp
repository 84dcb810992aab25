#include "ui/traducciones.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <utility>

namespace kestrova::ui {

namespace {

// Las traducciones de Qt ("qtbase_es") son del español de España: dicen "fichero" y
// "directorio". Este traductor las consulta y entrega cada texto con las palabras de
// Guatemala; lo que Qt no traduce lo sigue sin traducir.
class TraductorGuatemala : public QTranslator {
 public:
  explicit TraductorGuatemala(QObject* padre) : QTranslator(padre) {}
  bool cargar(const QLocale& idioma) {
    return base_.load(idioma, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  }
  QString translate(const char* contexto, const char* fuente, const char* desambiguacion, int n) const override {
    const QString t = base_.translate(contexto, fuente, desambiguacion, n);
    return t.isEmpty() ? t : palabras_de_guatemala(t);
  }
  bool isEmpty() const override { return base_.isEmpty(); }

 private:
  QTranslator base_;
};

}  // namespace

QString palabras_de_guatemala(QString texto) {
  // Primero las frases en que "directorio" lleva artículo o adjetivo (la carpeta es
  // femenina); después las palabras sueltas.
  static const std::pair<const char*, const char*> CAMBIOS[] = {
      {"Directorio no encontrado", "Carpeta no encontrada"},
      {"del directorio", "de la carpeta"},
      {"al directorio", "a la carpeta"},
      {"el directorio", "la carpeta"},
      {"un directorio", "una carpeta"},
      {"Directorios", "Carpetas"},
      {"directorios", "carpetas"},
      {"Directorio", "Carpeta"},
      {"directorio", "carpeta"},
      {"Ficheros", "Archivos"},
      {"ficheros", "archivos"},
      {"Fichero", "Archivo"},
      {"fichero", "archivo"},
  };
  for (const auto& [espana, guatemala] : CAMBIOS)
    texto.replace(QString::fromUtf8(espana), QString::fromUtf8(guatemala));
  return texto;
}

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
  auto* traductor = new TraductorGuatemala(&aplicacion);
  if (!traductor->cargar(espanol)) {
    delete traductor;
    return false;
  }
  return QCoreApplication::installTranslator(traductor);
}

}  // namespace kestrova::ui
