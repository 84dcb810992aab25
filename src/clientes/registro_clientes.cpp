/*
 * Turns the JSON configuration into a clean list of clients and back, and answers lookups on that
 * list. Reads go from load_config through lista_de, which picks the current or the older format;
 * both paths end in limpiar_lista. Writes go through modificar_configuracion, where poner_lista
 * cleans again and replaces both client members of the object just read. No state is kept between
 * calls, so two lookups in a row can see different data if the file changes in between.
 */
#include "clientes/registro_clientes.h"

#include <charconv>
#include <unordered_set>
#include <utility>

#include "comun/nit.h"
#include "comun/numeros.h"
#include "comun/texto.h"

namespace kestrova::clientes {

using nlohmann::ordered_json;

namespace {

constexpr const char* CLAVE_CLIENTES_FORM = "clientes_form";
constexpr const char* CLAVE_CLIENTES = "clientes";
constexpr const char* CLAVE_RAZON = "nombre_razon_social";
constexpr const char* CLAVE_COMERCIAL = "nombre_comercial";
constexpr const char* CLAVE_NIT = "nit";
constexpr const char* CLAVE_ID = "id";
constexpr const char* CLAVE_REGIMEN = "regimen";

const ordered_json* miembro(const ordered_json& objeto, const char* clave) {
  auto it = objeto.find(clave);
  return it == objeto.end() ? nullptr : &*it;
}

std::string texto_miembro(const ordered_json& objeto, const char* clave) { return _texto_json(miembro(objeto, clave)); }

// Las reglas comunes a toda lectura y escritura: nombres y régimen tal cual, NIT
// e ID normalizados, fuera los registros sin NIT y los NIT ya vistos.
std::vector<ClienteForm> limpiar_lista(std::vector<ClienteForm> lista) {
  std::vector<ClienteForm> limpia;
  limpia.reserve(lista.size());
  std::unordered_set<std::string> vistos;
  for (ClienteForm& c : lista) {
    // Normalizing comes before the set lookup, so two spellings of one NIT count as the same. The
    // empty test goes first and keeps the empty text out of `vistos`.
    c.nit = comun::normalizar_nit(c.nit);
    if (c.nit.empty() || !vistos.insert(c.nit).second) continue;
    c.id = comun::normalizar_nit(c.id);
    limpia.push_back(std::move(c));
  }
  return limpia;
}

std::vector<ClienteForm> desde_clientes_form(const ordered_json& arreglo) {
  std::vector<ClienteForm> crudos;
  crudos.reserve(arreglo.size());
  for (const ordered_json& e : arreglo) {
    if (!e.is_object()) continue;
    // The five texts fill ClienteForm by position, so a swapped pair would still compile. A null
    // or nested member just becomes empty text, which costs the whole record only when it is the
    // NIT.
    crudos.push_back({texto_miembro(e, CLAVE_RAZON), texto_miembro(e, CLAVE_COMERCIAL), texto_miembro(e, CLAVE_NIT),
                      texto_miembro(e, CLAVE_ID), texto_miembro(e, CLAVE_REGIMEN)});
  }
  return limpiar_lista(std::move(crudos));
}

// Archivos de versiones anteriores: solo una lista de NIT.
std::vector<ClienteForm> migrar_clientes(const ordered_json* legado) {
  std::vector<ClienteForm> crudos;
  if (legado != nullptr && legado->is_array()) {
    for (const ordered_json& e : *legado) crudos.push_back({"", "", _texto_json(&e), "", ""});
  }
  return limpiar_lista(std::move(crudos));
}

ordered_json a_json(const ClienteForm& c) {
  ordered_json o = ordered_json::object();
  o[CLAVE_RAZON] = c.nombre_razon_social;
  o[CLAVE_COMERCIAL] = c.nombre_comercial;
  o[CLAVE_NIT] = c.nit;
  o[CLAVE_ID] = c.id;
  o[CLAVE_REGIMEN] = c.regimen;
  return o;
}

// Texto decimal, sin exponente, más corto que lee de vuelta el mismo número
// (576.0 -> "576", 0.0001 -> "0.0001"): un NIT nunca se escribe "1e+09".
std::string texto_decimal(double x) {
  char texto[400];  // el doble más largo en notación fija ocupa unas 330 cifras
  auto r = std::to_chars(texto, texto + sizeof texto, x, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(texto, r.ptr) : comun::texto_numero_corto(x);
}

}  // namespace

std::string _texto_json(const ordered_json* valor) {
  if (valor == nullptr) return {};
  // Parsing splits integers by sign: -5 arrives as number_integer, 5 as number_unsigned, and
  // reading each with its own type keeps the full 64-bit range. The type is checked first because
  // get_ref throws on a value that is not a string.
  switch (valor->type()) {
    case ordered_json::value_t::string: return valor->get_ref<const std::string&>();
    case ordered_json::value_t::number_integer: return std::to_string(valor->get<std::int64_t>());
    case ordered_json::value_t::number_unsigned: return std::to_string(valor->get<std::uint64_t>());
    case ordered_json::value_t::number_float: return texto_decimal(valor->get<double>());
    default: return {};
  }
}

namespace {

std::vector<ClienteForm> lista_de(const ordered_json& cfg) {
  const ordered_json* form = miembro(cfg, CLAVE_CLIENTES_FORM);
  // An empty array falls through to the older list. poner_lista writes both members together, so
  // after the last client is deleted both are empty and nobody comes back from the old one.
  if (form != nullptr && form->is_array() && !form->empty()) return desde_clientes_form(*form);
  return migrar_clientes(miembro(cfg, CLAVE_CLIENTES));
}

void poner_lista(ordered_json& cfg, const std::vector<ClienteForm>& lista) {
  std::vector<ClienteForm> limpia = limpiar_lista(lista);
  ordered_json form = ordered_json::array();
  ordered_json nits = ordered_json::array();
  for (const ClienteForm& c : limpia) {
    form.push_back(a_json(c));
    nits.push_back(c.nit);
  }
  // Un miembro que ya existe conserva su sitio; uno nuevo va al final.
  cfg[CLAVE_CLIENTES_FORM] = std::move(form);
  cfg[CLAVE_CLIENTES] = std::move(nits);
}

}  // namespace

std::vector<ClienteForm> load_clientes_form() { return lista_de(load_config()); }

bool save_clientes_form(const std::vector<ClienteForm>& clientes_form_list, const AvisoError& aviso) {
  return modificar_configuracion(
      [&](ordered_json& cfg) {
        // Only the two client members of the object read under the lock are replaced, so other
        // settings saved meanwhile by another process survive.
        poner_lista(cfg, clientes_form_list);
        return true;
      },
      aviso);
}

bool modificar_clientes_form(const std::function<bool(std::vector<ClienteForm>&)>& cambio, const AvisoError& aviso) {
  return modificar_configuracion(
      [&](ordered_json& cfg) {
        // The list must come from this `cfg`, not from a load made before the lock, or a client
        // saved by another process in between would be lost. `cambio` may leave repeated NITs:
        // poner_lista keeps the earliest of them.
        std::vector<ClienteForm> lista = lista_de(cfg);
        if (!cambio(lista)) return false;
        poner_lista(cfg, lista);
        return true;
      },
      aviso);
}

bool existe_nit_duplicado(const std::vector<ClienteForm>& clientes_form_list, std::string_view nit,
                          std::optional<std::size_t> ignorar_indice) {
  std::string buscado = comun::normalizar_nit(nit);
  if (buscado.empty()) return false;
  for (std::size_t i = 0; i < clientes_form_list.size(); ++i) {
    // Skipping its own position lets a client being edited keep its NIT: with NITs 11 and 22,
    // asking for 11 gives false when index 0 is ignored and true when index 1 is.
    if (ignorar_indice && *ignorar_indice == i) continue;
    if (comun::normalizar_nit(clientes_form_list[i].nit) == buscado) return true;
  }
  return false;
}

std::vector<std::string> _obtener_nombres_razon_social_clientes() {
  std::vector<std::string> nombres;
  for (const ClienteForm& c : load_clientes_form()) {
    std::string nombre = comun::recortar(c.nombre_razon_social);
    if (!nombre.empty() && !comun::normalizar_nit(c.nit).empty()) nombres.push_back(std::move(nombre));
  }
  return nombres;
}

std::optional<ClienteForm> _obtener_cliente_form_por_nombre(std::string_view nombre_razon_social) {
  std::string buscado = comun::recortar(nombre_razon_social);
  for (ClienteForm& c : load_clientes_form())
    if (comun::recortar(c.nombre_razon_social) == buscado) return std::move(c);
  return std::nullopt;
}

std::string _label_cliente_procesar(const ClienteForm& item) {
  std::string nit = comun::normalizar_nit(item.nit);
  std::string id = comun::normalizar_nit(item.id);
  std::string base = comun::recortar(item.nombre_razon_social);
  // With both names blank, NIT 123 and no ID, the label is "123 - NIT 123"; a commercial name
  // "Sol" and ID 45 make it "Sol - NIT 123 - ID 45".
  if (base.empty()) base = comun::recortar(item.nombre_comercial);
  if (base.empty()) base = nit;
  std::string label = base + " - NIT " + nit;
  if (!id.empty()) label += " - ID " + id;
  return label;
}

std::vector<ClienteParaProcesar> _obtener_clientes_para_procesar() {
  std::vector<ClienteParaProcesar> pares;
  for (ClienteForm& c : load_clientes_form()) {
    if (comun::normalizar_nit(c.nit).empty()) continue;
    // The label has to be built before `c` is moved, since it reads the names, NIT and ID.
    std::string label = _label_cliente_procesar(c);
    pares.push_back({std::move(label), std::move(c)});
  }
  return pares;
}

std::optional<ClienteForm> _obtener_cliente_procesar_por_label(std::string_view label) {
  std::string buscado = comun::recortar(label);
  // Labels are rebuilt from the file as it is now, so one shown earlier no longer matches its
  // client once a part of it has changed.
  for (ClienteParaProcesar& par : _obtener_clientes_para_procesar())
    if (par.label == buscado) return std::move(par.cliente);
  return std::nullopt;
}

std::vector<std::string> _obtener_identificadores_cliente_procesar(const ClienteForm& cliente) {
  std::vector<std::string> ids;
  for (const std::string* valor : {&cliente.nit, &cliente.id}) {
    std::string normal = comun::normalizar_nit(*valor);
    // At most the NIT is in `ids` when the ID arrives, so comparing with front() is enough: NIT
    // 123 and ID 123 give one entry, and an empty NIT leaves the ID alone.
    if (!normal.empty() && (ids.empty() || ids.front() != normal)) ids.push_back(std::move(normal));
  }
  return ids;
}

std::optional<ClienteForm> buscar_cliente_por_nit(std::string_view nit) {
  std::string buscado = comun::normalizar_nit(nit);
  if (buscado.empty()) return std::nullopt;
  for (ClienteForm& c : load_clientes_form())
    if (c.nit == buscado) return std::move(c);
  return std::nullopt;
}

}  // namespace kestrova::clientes
