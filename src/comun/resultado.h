#pragma once
// Resultado de un escritor de archivos: ok y sin mensaje cuando se escribió;
// falso y el texto del fallo en otro caso.

#include <string>

namespace kestrova::comun {

struct Resultado {
  bool ok = false;
  std::string mensaje;
};

// Texto que devuelve todo escritor cuando el usuario cancela el diálogo de guardar.
inline constexpr const char* MENSAJE_CANCELADO = "El usuario canceló la operación.";

// ¿No se escribió porque el usuario canceló el diálogo? Las ventanas no lo muestran
// como un error: cancelar no es un fallo.
inline bool fue_cancelado(const Resultado& r) { return !r.ok && r.mensaje == MENSAJE_CANCELADO; }

}  // namespace kestrova::comun
