#pragma once
// Registro de un cliente (cliente_form): los cinco miembros, en este orden, como
// se guardan en "clientes_form" del archivo de configuración. Es un tipo llano:
// lo leen y escriben clientes/, lo imprimen los libros y lo eligen las ventanas y
// kestrova-lote, sin que ninguno de ellos dependa del registro de clientes.

#include <string>

namespace kestrova::comun {

struct ClienteForm {
  std::string nombre_razon_social;  // "Nombre o Razón Social"
  std::string nombre_comercial;  // "Nombre Comercial"
  std::string nit;  // normalizado; nunca vacío en un registro guardado
  std::string id;  // identificador alterno normalizado; puede ser vacío
  std::string regimen;  // texto libre; se imprime en los libros

  bool operator==(const ClienteForm&) const = default;
};

}  // namespace kestrova::comun
