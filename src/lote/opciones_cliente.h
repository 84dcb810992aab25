#pragma once
// Opciones de la línea de órdenes que identifican al cliente de una orden.
// --id ID (una o más veces): identificadores crudos que se normalizan aquí y de
// los que se descartan los vacíos. --nit NIT (excluye --id): el cliente se busca
// en el archivo de configuración por NIT normalizado y se usan su NIT y su ID.
// Quien llama recibe la lista lista para el lector; si no queda ninguno, o el
// NIT no está guardado, ErrorUso (código de salida 2).

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "comun/cliente.h"

namespace kestrova::lote {

struct OpcionesCliente {
  std::vector<std::string> ids;  // --id, tal como se escribieron
  std::optional<std::string> nit;  // --nit, tal como se escribió
};

// Añade las opciones del cliente al subcomando.
void agregar_opciones_cliente(CLI::App& subcomando, OpcionesCliente& opciones);

// Identificadores normalizados (normalizar_nit), sin vacíos ni repetidos, en el
// orden dado. Lanza ErrorUso cuando no queda ninguno.
std::vector<std::string> identificadores_cliente(const OpcionesCliente& opciones);

// El cliente guardado del --nit (para los libros, que imprimen sus datos). Lanza
// ErrorUso cuando no se dio --nit o ningún cliente guardado tiene ese NIT.
comun::ClienteForm cliente_por_nit(const OpcionesCliente& opciones);

}  // namespace kestrova::lote
