#include "lote/opciones_cliente.h"

#include <algorithm>

#include "comun/nit.h"
#include "lote/comandos.h"

namespace kestrova::lote {

void agregar_opciones_cliente(CLI::App& subcomando, OpcionesCliente& opciones) {
  subcomando.add_option("--id", opciones.ids, "NIT o ID alterno del cliente (se puede repetir)");
}

std::vector<std::string> identificadores_cliente(const OpcionesCliente& opciones) {
  std::vector<std::string> out;
  for (const auto& id : opciones.ids) {
    std::string n = comun::normalizar_nit(id);
    if (!n.empty() && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(std::move(n));
  }
  if (out.empty())
    throw ErrorUso("Falta el cliente: indique al menos un identificador no vacío con --id (NIT o ID alterno).");
  return out;
}

}  // namespace kestrova::lote
