#pragma once
// "kestrova --comprobar-instalacion": arranca como siempre hasta mostrar la ventana
// principal, dice qué ventana mostró y de dónde cargó su ícono, y termina. Sirve para
// comprobar una instalación (también sin pantalla, con -platform offscreen): que el
// programa instalado arranca y encuentra lo que carga al correr.

#include <iosfwd>

namespace kestrova::app {

inline constexpr const char* OPCION_COMPROBAR_INSTALACION = "--comprobar-instalacion";

// ¿Pide la línea de órdenes la comprobación?
bool pide_comprobar_instalacion(int argc, char** argv);

// Con la QApplication ya creada: arma y muestra la ventana principal, espera a que
// el sistema de ventanas la muestre y escribe en `salida` "Ventana principal: TÍTULO"
// e "Ícono: RUTA". Devuelve 0; 1 si la ventana no llegó a mostrarse o si su ícono no
// se pudo cargar (el motivo va a `errores`).
int comprobar_instalacion(std::ostream& salida, std::ostream& errores);

}  // namespace kestrova::app
