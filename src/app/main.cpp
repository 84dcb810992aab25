// Arranque de Kestrova: crea la carpeta de la aplicación, arma y muestra la
// ventana principal y corre el bucle de eventos hasta que se cierre.
//
// Una interrupción desde la consola (Ctrl+C) termina el programa en silencio.
// Cualquier otro fallo que escape del arranque se escribe en la consola y el
// programa espera ENTER antes de terminar, para que el usuario alcance a leerlo.

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "app/ventana_principal.h"
#include "clientes/configuracion.h"

namespace {

extern "C" void terminar_en_silencio(int) { std::_Exit(0); }

void esperar_enter(const std::string& fallo) {
  std::cerr << fallo << std::endl;
  std::cout << "\nSe produjo un error. Pulsa ENTER para salir..." << std::flush;
  std::string linea;
  std::getline(std::cin, linea);
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, terminar_en_silencio);
  try {
    kestrova::clientes::get_app_dir();
    QApplication aplicacion(argc, argv);
    return kestrova::app::mostrar_interfaz_principal();
  } catch (const std::exception& e) {
    esperar_enter(e.what());
  } catch (...) {
    esperar_enter("Fallo desconocido durante el arranque.");
  }
  return 1;
}
