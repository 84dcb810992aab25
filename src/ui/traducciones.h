#pragma once
// Idioma de las ventanas: todo lo que el usuario ve va en español, también los
// diálogos y botones propios de Qt ("Aceptar", "Cancelar", "Guardar", "Abrir",
// "Buscar en", "Nombre de archivo"...), sea cual sea el idioma de la máquina.
//
// instalar_espanol() fija el idioma por omisión de la aplicación en español y
// carga las traducciones de Qt ("qtbase_es", paquete qt6-translations-l10n) de la
// carpeta de traducciones de Qt, con las pocas palabras de España cambiadas por las
// de Guatemala ("archivo" por "fichero", "carpeta" por "directorio"). Se llama una vez, justo después de crear la
// QApplication y antes de abrir cualquier ventana. El traductor queda instalado
// hasta que se destruya la aplicación.

#include <QString>

class QCoreApplication;

namespace kestrova::ui {

// Antes de crear la QApplication: pide a Qt fechas y mensajes del sistema en
// español de Guatemala (las fechas de los diálogos de archivo usan el idioma del
// sistema, no el de la aplicación). Cambia solo LC_TIME y LC_MESSAGES del proceso;
// un LC_ALL puesto pasa a LANG para que no tape a esas dos.
void preparar_entorno_espanol();

// Un texto traducido de Qt con las palabras de Guatemala: "Nombre de fichero:" da
// "Nombre de archivo:", "el directorio superior" da "la carpeta superior".
QString palabras_de_guatemala(QString texto);

// Devuelve false cuando no se encontraron las traducciones de Qt (los diálogos de
// Qt quedan en inglés); el idioma por omisión queda en español de todos modos.
bool instalar_espanol(QCoreApplication& aplicacion);

}  // namespace kestrova::ui
