/*
 * Turns a command's client options into the identifiers used for reading. --nit goes through the
 * saved clients, while --id values are used without any lookup. identificadores_cliente relies on
 * cliente_por_nit, so both fail alike when the NIT is not found.
 */
#include "lote/opciones_cliente.h"

#include <stdexcept>

#include "comun/nit.h"
#include "lote/comandos.h"
#include "revision/clientes_guardados.h"

namespace kestrova::lote {

// CLI11 keeps references to the fields of `opciones` and fills them while parsing, so the struct
// must outlive the parse.
void agregar_opciones_cliente(CLI::App& subcomando, OpcionesCliente& opciones) {
  CLI::Option* id = subcomando.add_option("--id", opciones.ids, "NIT o ID alterno del cliente (se puede repetir)");
  subcomando.add_option("--nit", opciones.nit, "NIT de un cliente guardado: se usan su NIT y su ID alterno")
      ->excludes(id);
}

comun::ClienteForm cliente_por_nit(const OpcionesCliente& opciones) {
  if (!opciones.nit) throw ErrorUso("Falta el cliente: indique el NIT de un cliente guardado con --nit.");
  std::string nit = comun::normalizar_nit(*opciones.nit);
  // Checked after normalising, so that text which normalises to nothing is rejected before the
  // lookup.
  if (nit.empty()) throw ErrorUso("El NIT indicado con --nit está vacío.");
  std::optional<comun::ClienteForm> cliente = revision::cliente_por_nit(nit);
  // Sin poder leer la lista no se sabe si el cliente está: no es un error de uso.
  if (!cliente)
    if (auto problema = revision::problema_lectura_clientes()) throw std::runtime_error(*problema);
  // Reached only when no reading problem was reported; main gives this error code 2 and the one
  // above code 1.
  if (!cliente)
    throw ErrorUso("No hay ningún cliente guardado con el NIT " + nit +
                   ". Consulte la lista con: kestrova-lote clientes listar");
  return *cliente;
}

std::vector<std::string> identificadores_cliente(const OpcionesCliente& opciones) {
  if (opciones.nit) return revision::identificadores_de(cliente_por_nit(opciones));
  std::vector<std::string> out = revision::identificadores_sueltos(opciones.ids);
  if (out.empty())
    throw ErrorUso(
        "Falta el cliente: indique --nit de un cliente guardado o al menos un identificador no vacío "
        "con --id (NIT o ID alterno).");
  return out;
}

}  // namespace kestrova::lote
