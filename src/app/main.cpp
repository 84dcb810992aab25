// Arranque de Kestrova: crea la carpeta de la aplicación, arma y muestra la
// ventana principal y corre el bucle de eventos hasta que se cierre.

#include <QApplication>

#include <iostream>

#include "app/arranque.h"
#include "app/ventana_principal.h"
#include "clientes/configuracion.h"

int main(int argc, char** argv) {
  kestrova::app::terminar_en_silencio_con_ctrl_c();
  return kestrova::app::ejecutar_arranque(
      [&] {
        kestrova::clientes::get_app_dir();
        QApplication aplicacion(argc, argv);
        return kestrova::app::mostrar_interfaz_principal();
      },
      std::cin, std::cout, std::cerr);
}
