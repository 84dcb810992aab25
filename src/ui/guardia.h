#pragma once
// Guardia de los manejadores de eventos: Qt nunca debe ver una excepción. Todo
// manejador se conecta envuelto en `protegido`, que atrapa cualquier fallo, lo
// escribe en la salida de error y vuelve, para que el bucle de eventos siga.

#include <exception>
#include <iostream>
#include <new>
#include <type_traits>
#include <utility>

#include "comun/error_sistema.h"

namespace kestrova::ui {

// Escribe el fallo atrapado (la excepción en curso) en la salida de error.
inline void informar_fallo_manejador() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    std::cerr << "Error en un manejador de eventos: " << comun::TEXTO_SIN_MEMORIA << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "Error en un manejador de eventos: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "Error en un manejador de eventos: excepción desconocida" << std::endl;
  }
}

// Ojo con las señales que llevan el argumento privado de su clase (QThread::finished,
// QTimer::timeout): Qt lo pasa como referencia nula a un manejador que acepta
// cualquier argumento, como este; conéctelas a una lambda sin argumentos que llame
// al protegido.
template <typename Funcion>
auto protegido(Funcion funcion) {
  return [funcion = std::move(funcion)](auto&&... args) mutable {
    try {
      // Las señales pueden traer argumentos que el manejador no usa (clicked(bool)).
      if constexpr (std::is_invocable_v<Funcion&, decltype(args)...>) funcion(std::forward<decltype(args)>(args)...);
      else funcion();
    } catch (...) {
      informar_fallo_manejador();
    }
  };
}

}  // namespace kestrova::ui
