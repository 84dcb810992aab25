#pragma once
// Arranque y cierre del programa: la interrupción desde la consola (Ctrl+C) lo
// termina en silencio y cualquier otro fallo que escape del arranque se escribe en
// la consola, seguido de la invitación a pulsar ENTER, y se espera esa tecla para
// que el usuario alcance a leerlo antes de que se cierre la consola.

#include <functional>
#include <iosfwd>
#include <string>

namespace kestrova::app {

inline constexpr const char* INVITACION_SALIR = "\nSe produjo un error. Pulsa ENTER para salir...";

// Instala el manejador de SIGINT que termina el proceso con código 0 sin escribir nada.
void terminar_en_silencio_con_ctrl_c();

// Corre `programa` y devuelve su código. Si lanza, escribe el fallo en `errores`, la
// invitación en `consola`, espera una línea de `entrada` y devuelve 1.
int ejecutar_arranque(const std::function<int()>& programa, std::istream& entrada, std::ostream& consola,
                      std::ostream& errores);

// Lo que decide si hay una pantalla gráfica a la que Qt pueda conectarse en Linux:
// la plataforma pedida (argumento -platform o QT_QPA_PLATFORM; vacío = la de
// siempre) y las variables DISPLAY y WAYLAND_DISPLAY.
struct EntornoPantalla {
  std::string plataforma;
  std::string display;
  std::string wayland_display;
};

EntornoPantalla entorno_pantalla_actual(int argc, char** argv);

// Sin pantalla, Qt aborta dentro de QApplication, antes de que el arranque pueda
// explicar nada. Devuelve el texto del fallo cuando la plataforma pedida (X11 o
// Wayland, o ninguna) no tiene a qué conectarse; vacío cuando se puede seguir.
std::string falta_de_pantalla(const EntornoPantalla& entorno);

}  // namespace kestrova::app
