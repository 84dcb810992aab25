#pragma once
// Los clientes guardados tal como los piden las dos interfaces: las etiquetas de
// la lista "Cliente a procesar:", las razones sociales del recuadro "Libros", el
// cliente de una etiqueta, de un nombre o de un NIT, y los identificadores con que
// se lee su carpeta. Cada consulta lee el archivo de configuración de nuevo (otra
// ventana o kestrova-lote pueden haberlo cambiado); nada se recuerda entre llamadas.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/cliente.h"

namespace kestrova::revision {

// Las etiquetas de los clientes que se pueden procesar (los que tienen NIT), en el
// orden de la lista: "{nombre} - NIT {nit}" o "{nombre} - NIT {nit} - ID {id}".
std::vector<std::string> etiquetas_clientes();

// El cliente de una etiqueta de etiquetas_clientes() (recortada), o nada.
std::optional<comun::ClienteForm> cliente_por_etiqueta(std::string_view etiqueta);

// Las razones sociales no vacías, en el orden de la lista (repetidas si dos
// clientes comparten nombre), y el primer cliente con una de ellas.
std::vector<std::string> nombres_clientes();
std::optional<comun::ClienteForm> cliente_por_nombre(std::string_view nombre_razon_social);

// El cliente guardado cuyo NIT normalizado es el dado normalizado, o nada.
std::optional<comun::ClienteForm> cliente_por_nit(std::string_view nit);

// Los identificadores con que se lee la carpeta de un cliente: su NIT y su ID
// normalizados, sin vacíos ni repetidos. Vacío: el cliente no se puede procesar.
std::vector<std::string> identificadores_de(const comun::ClienteForm& cliente);

// Si el archivo de configuración está pero no se puede leer (sin permiso, una
// carpeta en su lugar), la frase que lo dice; si no, nada. Una lista vacía por
// eso no es una lista vacía: quien la muestra lo dice.
std::optional<std::string> problema_lectura_clientes();

// Identificadores escritos a mano (kestrova-lote --id): normalizados, sin vacíos
// ni repetidos, en el orden dado.
std::vector<std::string> identificadores_sueltos(const std::vector<std::string>& crudos);

}  // namespace kestrova::revision
