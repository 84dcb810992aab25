#pragma once
// Lo que CLI11 escribe por su cuenta, en castellano: la ayuda (-h, --help), la
// versión (--version) y los errores de uso, que salen con el código 2.
//
// preparar_ayuda() se llama con la aplicación recién creada, antes de registrar
// las órdenes, porque cada orden copia de su padre el formato, la opción de ayuda
// y el aviso de error. poner_ejemplos() se llama al final y deja al pie de la
// ayuda de cada orden un ejemplo de uso (la tabla está en ayuda.cpp; una orden
// sin ejemplo hace fallar las pruebas de la ayuda).

#include <CLI/CLI.hpp>

#include <string>

namespace kestrova::lote {

void preparar_ayuda(CLI::App& app, const std::string& version);
void poner_ejemplos(CLI::App& app);

// El aviso de un error de uso: una línea por problema y, al final, cómo pedir la
// ayuda de la orden que se estaba usando. `app` es la aplicación de más afuera.
std::string mensaje_error_uso(const CLI::App* app, const CLI::Error& e);

}  // namespace kestrova::lote
