/*
 * Turns a failed start into a message the user can read and an exit code. ejecutar_arranque runs
 * the given program and passes what it throws to informar_y_esperar. Separately,
 * entorno_pantalla_actual collects the display settings and falta_de_pantalla judges them, which
 * helps only before QApplication is constructed.
 */
#include "app/arranque.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace kestrova::app {

namespace {

// _Exit skips destructors and atexit handlers, which are not safe to run from a signal handler.
extern "C" void salir_sin_mensaje(int) { std::_Exit(0); }

// If entrada is already at end of file, getline returns at once, so a closed input does not hang
// the exit.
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

namespace {

std::string variable(const char* nombre) {
  const char* v = std::getenv(nombre);
  return v != nullptr ? v : "";
}

// QT_QPA_PLATFORM admite una lista de respaldo ("wayland;xcb"): basta una que sirva.
bool alguna_plataforma_sirve(std::string_view lista, const EntornoPantalla& e) {
  // For "wayland;xcb" with only DISPLAY set, the first entry fails and the second returns true.
  while (true) {
    auto fin = lista.find(';');
    std::string_view nombre = lista.substr(0, fin);
    // Drops the options after the colon, so "xcb:x" compares as "xcb".
    if (auto dos_puntos = nombre.find(':'); dos_puntos != std::string_view::npos) nombre = nombre.substr(0, dos_puntos);
    if (nombre == "xcb") {
      if (!e.display.empty()) return true;
    } else if (nombre.rfind("wayland", 0) == 0) {
      if (!e.wayland_display.empty()) return true;
    } else if (!nombre.empty()) {
      return true;  // offscreen, vnc, eglfs...: no dependen de estas variables
    }
    if (fin == std::string_view::npos) return false;
    lista.remove_prefix(fin + 1);
  }
}

}  // namespace

EntornoPantalla entorno_pantalla_actual(int argc, char** argv) {
  EntornoPantalla e{variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY")};
  // The bound i + 1 guarantees a value after the option; the last occurrence wins and overrides
  // QT_QPA_PLATFORM.
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-platform" || arg == "--platform") e.plataforma = argv[i + 1];
  }
  return e;
}

std::string falta_de_pantalla(const EntornoPantalla& e) {
#if defined(_WIN32) || defined(__APPLE__)
  (void)e;
  return "";
#else
  // With no platform requested, either display variable is enough.
  bool sirve = e.plataforma.empty() ? !e.display.empty() || !e.wayland_display.empty()
                                    : alguna_plataforma_sirve(e.plataforma, e);
  if (sirve) return "";
  return "No se encontró una pantalla donde abrir Kestrova: no hay un escritorio gráfico "
         "(DISPLAY y WAYLAND_DISPLAY están vacías). Abre Kestrova desde el escritorio.";
#endif
}

}  // namespace kestrova::app
