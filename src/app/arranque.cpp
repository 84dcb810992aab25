#include "app/arranque.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <istream>
#include <ostream>
#include <string>

namespace kestrova::app {

namespace {

extern "C" void salir_sin_mensaje(int) { std::_Exit(0); }

int informar_y_esperar(const std::string& fallo, std::istream& entrada, std::ostream& consola, std::ostream& errores) {
  errores << fallo << std::endl;
  consola << INVITACION_SALIR << std::flush;
  std::string linea;
  std::getline(entrada, linea);
  return 1;
}

}  // namespace

void terminar_en_silencio_con_ctrl_c() { std::signal(SIGINT, salir_sin_mensaje); }

int ejecutar_arranque(const std::function<int()>& programa, std::istream& entrada, std::ostream& consola,
                      std::ostream& errores) {
  try {
    return programa();
  } catch (const std::exception& e) {
    return informar_y_esperar(e.what(), entrada, consola, errores);
  } catch (...) {
    return informar_y_esperar("Fallo desconocido durante el arranque.", entrada, consola, errores);
  }
}

}  // namespace kestrova::app
