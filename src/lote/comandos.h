#pragma once
// Órdenes de kestrova-lote. Cada orden vive en su propio archivo y se registra en
// la aplicación CLI11 con una función registrar_*; al analizar la línea de órdenes
// queda elegida la acción a ejecutar.
//
// Códigos de salida: 0 hecho; 1 falló el escritor o la acción (mensaje en la
// salida de error); 2 uso incorrecto; 3 no se obtuvo un tipo de cambio; 4 la conciliación
// con la lista de la SAT encontró algo que falta, difiere o está anulado allí (en el
// cierre del mes: algún cliente quedó con avisos).

#include <CLI/CLI.hpp>

#include <functional>
#include <stdexcept>
#include <string>

namespace kestrova::lote {

inline constexpr int SALIDA_OK = 0;
inline constexpr int SALIDA_FALLO = 1;
inline constexpr int SALIDA_USO = 2;
inline constexpr int SALIDA_TIPO_CAMBIO = 3;
inline constexpr int SALIDA_CONCILIACION_PENDIENTE = 4;

// Uso incorrecto detectado después del análisis (p. ej. un NIT que no está registrado).
struct ErrorUso : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Accion = std::function<int()>;

// Cada registrar_* añade su subcomando a `app` y, cuando se elige, deja en
// `accion` lo que hay que ejecutar.
void registrar_leer(CLI::App& app, Accion& accion);
void registrar_tipo_cambio(CLI::App& app, Accion& accion);
void registrar_clientes(CLI::App& app, Accion& accion);
// "clientes importar": se cuelga del subcomando "clientes".
void registrar_clientes_importar(CLI::App& clientes, Accion& accion);
void registrar_resumen(CLI::App& app, Accion& accion);
void registrar_libro(CLI::App& app, Accion& accion);
void registrar_conciliar(CLI::App& app, Accion& accion);
void registrar_cierre(CLI::App& app, Accion& accion);

}  // namespace kestrova::lote
