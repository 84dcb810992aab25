#pragma once
// El texto del std::runtime_error que lanza una llamada, o "(sin error)" si no lanza: para
// comparar mensajes de error en una tabla de casos.

#include <stdexcept>
#include <string>

namespace kestrova::reportes::prueba {

template <typename Llamada>
std::string texto_del_error(Llamada&& llamada) {
  try {
    llamada();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(sin error)";
}

}  // namespace kestrova::reportes::prueba
