/*
 * Looks up saved clients for the interfaces by handing each query to the client registry, and
 * keeps no state of its own, so calls may come in any order. The one piece of logic kept here is
 * the cleaning of identifiers typed by hand, which goes through the shared NIT normalization.
 */
#include "revision/clientes_guardados.h"

#include <algorithm>

#include "clientes/registro_clientes.h"
#include "comun/nit.h"

namespace kestrova::revision {

std::vector<std::string> etiquetas_clientes() {
  std::vector<std::string> etiquetas;
  for (clientes::ClienteParaProcesar& par : clientes::_obtener_clientes_para_procesar())
    etiquetas.push_back(std::move(par.label));
  return etiquetas;
}

std::optional<comun::ClienteForm> cliente_por_etiqueta(std::string_view etiqueta) {
  return clientes::_obtener_cliente_procesar_por_label(etiqueta);
}

std::vector<std::string> nombres_clientes() { return clientes::_obtener_nombres_razon_social_clientes(); }

std::optional<comun::ClienteForm> cliente_por_nombre(std::string_view nombre_razon_social) {
  return clientes::_obtener_cliente_form_por_nombre(nombre_razon_social);
}

std::optional<comun::ClienteForm> cliente_por_nit(std::string_view nit) {
  return clientes::buscar_cliente_por_nit(nit);
}

std::optional<std::string> problema_lectura_clientes() { return clientes::configuracion_ilegible(); }

std::vector<std::string> identificadores_de(const comun::ClienteForm& cliente) {
  return clientes::_obtener_identificadores_cliente_procesar(cliente);
}

std::vector<std::string> identificadores_sueltos(const std::vector<std::string>& crudos) {
  std::vector<std::string> ids;
  for (const auto& crudo : crudos) {
    std::string n = comun::normalizar_nit(crudo);
    // The duplicate check runs on the normalized text, so two spellings that normalize alike count
    // as one and the first keeps its place. Text that normalizes to nothing is dropped.
    if (!n.empty() && std::find(ids.begin(), ids.end(), n) == ids.end()) ids.push_back(std::move(n));
  }
  return ids;
}

}  // namespace kestrova::revision
