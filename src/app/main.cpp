// Arranque de Kestrova: crea la carpeta de la aplicación, arma y muestra la
// ventana principal y corre el bucle de eventos hasta que se cierre.

#include <QApplication>

#include <iostream>
#include <stdexcept>

#include "app/arranque.h"
#include "app/comprobacion.h"
#include "app/ventana_principal.h"
#include "revision/entorno_aplicacion.h"
#include "ui/traducciones.h"

int main(int argc, char** argv) {
  kestrova::app::terminar_en_silencio_con_ctrl_c();
  return kestrova::app::ejecutar_arranque(
      [&] {
        kestrova::revision::carpeta_aplicacion();
        if (auto falta = kestrova::app::falta_de_pantalla(kestrova::app::entorno_pantalla_actual(argc, argv));
            !falta.empty())
          throw std::runtime_error(falta);
        const bool comprobar = kestrova::app::pide_comprobar_instalacion(argc, argv);
        kestrova::ui::preparar_entorno_espanol();
        QApplication aplicacion(argc, argv);
        kestrova::ui::instalar_espanol(aplicacion);
        if (comprobar) return kestrova::app::comprobar_instalacion(std::cout, std::cerr);
        return kestrova::app::mostrar_interfaz_principal();
      },
      std::cin, std::cout, std::cerr);
}
