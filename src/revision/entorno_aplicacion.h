#pragma once
// Lo que las interfaces toman del entorno del usuario a través del registro de
// clientes: la carpeta de la aplicación (se crea al arrancar), los íconos junto al
// ejecutable y las carpetas recordadas entre sesiones (la última carpeta de
// documentos leída, la última donde se guardó una exportación, la de la última
// lista de la SAT con que se concilió y las del último cierre del mes). Recordar es una
// comodidad: si no se puede guardar, no se recuerda y no se muestra nada.

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova::revision {

// La carpeta "Kestrova" de la aplicación, creada si falta.
std::filesystem::path carpeta_aplicacion();

// "icono_kestrova.ico" y cualquier otro recurso junto al ejecutable (o en la
// carpeta de recursos del programa instalado).
std::filesystem::path ruta_icono();
std::filesystem::path ruta_recurso(std::string_view nombre);

// La carpeta recordada (vacía si no hay o ya no existe) y la que se recuerda.
std::filesystem::path carpeta_documentos_recordada();
void recordar_carpeta_documentos(const std::filesystem::path& carpeta);
std::filesystem::path carpeta_exportacion_recordada();
void recordar_carpeta_exportacion(const std::filesystem::path& carpeta);
std::filesystem::path carpeta_lista_sat_recordada();
void recordar_carpeta_lista_sat(const std::filesystem::path& carpeta);
// Las tres carpetas del diálogo del cierre del mes, cada una por su lado.
enum class CarpetaCierre { raiz, salida, listas };
std::filesystem::path carpeta_cierre_recordada(CarpetaCierre cual);
void recordar_carpeta_cierre(CarpetaCierre cual, const std::filesystem::path& carpeta);

// El pie de soporte de la ventana principal según la configuración
// (clientes/texto_soporte.h): "soporte_telefono" y "soporte_correo", o el texto
// neutro "Soporte: consulte a su proveedor".
std::string texto_soporte();

}  // namespace kestrova::revision
