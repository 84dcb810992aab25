#pragma once
// Registro de un cliente (cliente_form): los cinco miembros, en este orden, como
// se guardan en "clientes_form" del archivo de configuración.

#include <string>

namespace kestrova::clientes {

struct ClienteForm {
  std::string nombre_razon_social;  // "Nombre o Razón Social"
  std::string nombre_comercial;  // "Nombre Comercial"
  std::string nit;  // normalizado; nunca vacío en un registro guardado
  std::string id;  // identificador alterno normalizado; puede ser vacío
  std::string regimen;  // texto libre; se imprime en los libros

  bool operator==(const ClienteForm&) const = default;
};

}  // namespace kestrova::clientes
