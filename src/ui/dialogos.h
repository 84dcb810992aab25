#pragma once
// Costura de los cuadros de mensaje y de los diálogos de archivo. Las ventanas
// reciben esta estructura y nunca abren un QMessageBox o un QFileDialog por su
// cuenta: el programa usa dialogos_qt() y las pruebas DialogosGrabados.
//
// elegir_carpeta y elegir_archivo devuelven nullopt cuando el usuario cancela y
// lanzan cuando el diálogo no se puede abrir. elegir_carpeta abre en la carpeta
// propuesta cuando existe (vacía: donde el diálogo quiera). preguntar muestra una
// pregunta con "Sí" y "No" y devuelve true solo con "Sí"; decidir, lo mismo con dos
// botones de textos dados ("Exportar sin convertir" y "Cancelar"). esperar muestra un
// aviso de trabajo en curso con "Cancelar" mientras `terminado()` dé false, atendiendo
// los eventos (la ventana se sigue dibujando); devuelve false si el usuario canceló.
// abrir entrega un archivo o una carpeta al programa que el sistema usa para él (el
// índice del cierre del mes se abre así al terminar).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "comun/ruta_guardar.h"

class QWidget;

namespace kestrova::ui {

using Mensaje = std::function<void(const std::string& titulo, const std::string& texto)>;
using ElegirRuta = std::function<std::optional<std::filesystem::path>(const std::string& titulo)>;
using ElegirCarpeta = std::function<std::optional<std::filesystem::path>(const std::string& titulo,
                                                                         const std::filesystem::path& propuesta)>;
using Preguntar = std::function<bool(const std::string& titulo, const std::string& texto)>;
// Un aviso de archivo guardado que ofrece abrir la carpeta donde quedó.
using AvisoGuardado =
    std::function<void(const std::string& titulo, const std::string& texto, const std::filesystem::path& carpeta)>;
using Decidir = std::function<bool(const std::string& titulo, const std::string& texto, const std::string& aceptar,
                                   const std::string& cancelar)>;
using AbrirConElSistema = std::function<void(const std::filesystem::path& ruta)>;
using Esperar =
    std::function<bool(const std::string& titulo, const std::string& texto, const std::function<bool()>& terminado)>;

struct Dialogos {
  Mensaje informacion;  // "Éxito", "Listo"
  Mensaje advertencia;  // "Atención", "Cliente requerido"
  Mensaje error;  // "Error"
  Preguntar preguntar;  // Sí/No; "No" es la respuesta por omisión
  AvisoGuardado guardado;  // "Éxito" con el botón "Abrir carpeta"; sin él, informacion
  Decidir decidir;  // dos botones; `cancelar` es la respuesta por omisión
  Esperar esperar;  // trabajo en curso, con "Cancelar"
  AbrirConElSistema abrir;  // QDesktopServices; nunca un cuadro
  ElegirCarpeta elegir_carpeta;  // solo carpetas existentes
  ElegirRuta elegir_archivo;  // un archivo existente
  comun::PedirRutaGuardar pedir_ruta_guardar;
};

// Cuadros modales de Qt sobre `padre` (puede ser nulo). `padre` debe vivir
// mientras se usen las funciones devueltas.
Dialogos dialogos_qt(QWidget* padre);

// El diálogo de abrir un archivo existente de Qt, con sus filtros de tipo en la
// forma de Qt ("Nombre (*.a *.b);;Otro (*.c)"; vacío: todos los archivos), abierto en
// `carpeta` cuando existe.
std::optional<std::filesystem::path> elegir_archivo_qt(QWidget* padre, const std::string& titulo,
                                                       const std::string& filtros,
                                                       const std::filesystem::path& carpeta = {});

}  // namespace kestrova::ui
