#pragma once
// Carpeta de la aplicación, carpeta de recursos y el archivo de configuración
// "config.json". No hay caché: cada lectura abre el archivo de nuevo y cada
// guardado lo reescribe entero, de forma atómica.
//
// Varios procesos del programa (ventanas abiertas, corridas de kestrova-lote)
// pueden cambiar el archivo a la vez: cada cambio es un ciclo bajo un cerrojo
// exclusivo sobre "config.json.lock" en la misma carpeta (tomado solo durante
// el ciclo): leer de nuevo, aplicar ese cambio, escribir, soltar. Así ningún
// cambio de otro proceso se pierde. Leer no toma el cerrojo: la escritura
// atómica hace que siempre se lea un archivo entero.
//
// La ruta se calcula del entorno en cada llamada. El programa no cambia su
// entorno mientras corre, así que la ruta queda fija desde el arranque; las
// pruebas cambian APPDATA entre casos y cada llamada ve la carpeta del caso.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kestrova::clientes {

// Costura del cuadro de error: la ventana muestra un QMessageBox, la línea de
// órdenes escribe el texto en la salida de error y las pruebas lo anotan.
// Una función vacía no muestra nada.
using AvisoError = std::function<void(const std::string& titulo, const std::string& texto)>;

// Aviso para la línea de órdenes: escribe el texto y un salto de línea en la
// salida de error.
AvisoError aviso_salida_error();

// Carpeta "Kestrova" dentro de APPDATA (la carpeta personal cuando APPDATA no
// existe o está vacía; HOME y, si falta, la cuenta del sistema). Se crea con sus
// padres cuando falta. Si no se puede crear se devuelve igual la ruta: el
// siguiente guardado fallará con el texto del sistema.
std::filesystem::path get_app_dir();

// Ruta de "config.json" dentro de la carpeta de la aplicación.
std::filesystem::path ruta_configuracion();

// El archivo del cerrojo bajo el que se cambian la configuración y los demás
// archivos de la carpeta de la aplicación ("config.json.lock").
std::filesystem::path ruta_cerrojo_configuracion();

// Ruta completa de `filename` en la carpeta del ejecutable o, cuando ahí no está y sí
// en "../share/kestrova/" (el programa instalado, con el ejecutable en bin/), esa.
std::filesystem::path get_asset_path(std::string_view filename);
// Ruta completa de "icono_kestrova.ico" en la carpeta del ejecutable.
std::filesystem::path get_icon_path();

// Lo más que un cambio de la configuración espera el cerrojo: otro proceso que lo
// retiene más (detenido, colgado) hace fallar el cambio con un mensaje en lugar de
// colgar a este.
inline constexpr std::chrono::milliseconds ESPERA_CERROJO_CONFIGURACION{3000};

// El objeto de configuración. Un archivo que falta, que no se puede leer, que no
// es un archivo regular (una tubería con nombre no se espera), que no es JSON
// válido o cuyo nivel superior no es un objeto da un objeto vacío, sin ningún
// mensaje (configuracion_ilegible() dice si fue porque no se pudo leer).
nlohmann::ordered_json load_config();

// ¿Hay un config.json que no se pudo leer como objeto JSON (dañado o ilegible)?
// Quien guarda algo accesorio (no la lista de clientes) lo consulta para no
// reemplazarlo.
bool configuracion_danada();

// Si config.json está pero no se puede leer (sin permiso, es una carpeta, error del
// disco; una tubería con nombre cuenta como dañado), la frase que lo dice: "No se pudo leer la
// configuración '{ruta}': no hay permiso para leerlo."; si no, nada. Quien muestra
// la lista de clientes lo dice en lugar de mostrar una lista vacía.
std::optional<std::string> configuracion_ilegible();

// Escribe `cfg` entero (sangría de dos espacios, no ASCII tal cual, sin salto de
// línea final) reemplazando el archivo de forma atómica. Si el archivo que está
// ahí está dañado, antes se guarda una copia de sus bytes a su lado como
// "config.json.danado-AAAAMMDD-HHMMSS" (hora local), para no perder la lista de
// clientes sin aviso. Un archivo que está pero no se pudo leer (configuracion_ilegible)
// nunca se reemplaza. Ante cualquier fallo llama a `aviso` con el título "Error"
// y "No se pudo guardar la configuración:\n{e}" y devuelve false.
// El reemplazo también pasa por el cerrojo (gana el último que guarda), esperado
// a lo sumo `espera`: si otro proceso lo retiene más, falla sin escribir nada.
bool save_config(const nlohmann::ordered_json& cfg, const AvisoError& aviso,
                 std::chrono::milliseconds espera = ESPERA_CERROJO_CONFIGURACION);

// Un cambio de la configuración bajo el cerrojo: `cambio` recibe el objeto recién
// leído (vacío si el archivo falta o no sirve) y lo modifica; si devuelve false
// no se escribe nada. Se escribe como save_config (con la copia del archivo
// dañado) y los fallos se avisan igual. `cambio` corre con el cerrojo tomado:
// debe ser breve y no puede guardar la configuración por su cuenta. El cerrojo se
// espera a lo sumo `espera`, como en save_config, y un archivo ilegible tampoco se
// reemplaza aquí: `cambio` ni se llama.
bool modificar_configuracion(const std::function<bool(nlohmann::ordered_json&)>& cambio, const AvisoError& aviso,
                      std::chrono::milliseconds espera = ESPERA_CERROJO_CONFIGURACION);

}  // namespace kestrova::clientes
