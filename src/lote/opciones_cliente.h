#pragma once
// Opciones de la línea de órdenes que identifican al cliente de una orden.
// Hoy: --id ID (una o más veces), identificadores crudos que se normalizan aquí y
// de los que se descartan los vacíos. Quien llama recibe la lista lista para el
// lector; si no queda ninguno, ErrorUso (código de salida 2).

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace kestrova::lote {

struct OpcionesCliente {
  std::vector<std::string> ids;  // --id, tal como se escribieron
};

// Añade las opciones del cliente al subcomando.
void agregar_opciones_cliente(CLI::App& subcomando, OpcionesCliente& opciones);

// Identificadores normalizados (normalizar_nit), sin vacíos ni repetidos, en el
// orden dado. Lanza ErrorUso cuando no queda ninguno.
std::vector<std::string> identificadores_cliente(const OpcionesCliente& opciones);

}  // namespace kestrova::lote
