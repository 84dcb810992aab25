/*
 * Merges the window's blocks with the stored list by NIT, in two passes. The first walks the
 * blocks, which sets the order of the result; the second appends stored clients that are not yet
 * accounted for. Two sets of NITs link the passes and tell the second what to skip.
 */
#include "clientes/ediciones_ventana.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "clientes/carga_masiva.h"

namespace kestrova::clientes {

std::vector<ClienteForm> aplicar_ediciones(const std::vector<BloqueEditado>& bloques,
                                           const std::vector<ClienteForm>& guardada) {
  std::unordered_map<std::string, const ClienteForm*> por_nit;
  for (const ClienteForm& c : guardada) {
    ClienteForm limpio = limpiar_cliente(c);
    if (!limpio.nit.empty()) por_nit.emplace(limpio.nit, &c);
  }
  std::unordered_set<std::string> mostrados;  // NIT que la ventana tenía a la vista
  std::unordered_set<std::string> en_lista;
  std::vector<ClienteForm> lista;
  for (const BloqueEditado& b : bloques) {
    const ClienteForm original = limpiar_cliente(b.original);
    const ClienteForm actual = limpiar_cliente(b.actual);
    // Noted even when the block was edited or emptied: if NIT 900 became 901, the last loop must
    // not append the stored 900 again.
    if (!original.nit.empty()) mostrados.insert(original.nit);
    if (!original.nit.empty() && actual == original) {
      auto it = por_nit.find(original.nit);
      if (it != por_nit.end() && en_lista.insert(original.nit).second) lista.push_back(limpiar_cliente(*it->second));
      continue;
    }
    if (es_cliente_vacio(actual)) continue;
    if (!actual.nit.empty()) en_lista.insert(actual.nit);
    lista.push_back(actual);
  }
  for (const ClienteForm& c : guardada) {
    ClienteForm limpio = limpiar_cliente(c);
    if (limpio.nit.empty() || mostrados.count(limpio.nit) || !en_lista.insert(limpio.nit).second) continue;
    lista.push_back(std::move(limpio));
  }
  return lista;
}

}  // namespace kestrova::clientes
