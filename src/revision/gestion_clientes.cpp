/*
 * Gives the client window and the command line one entry point to the saved client list, passing
 * most calls straight to the clientes module. The two saving operations hand
 * modificar_clientes_form a function that edits the list it receives, and copy the outcome out
 * through captured variables. A workbook is loaded in two stages: leer_libro_clientes reads it
 * once, then previa_carga and cargar_libro_clientes merge those same rows, the first without
 * saving.
 */
#include "revision/gestion_clientes.h"

#include "clientes/carga_masiva.h"
#include "clientes/configuracion.h"
#include "clientes/ediciones_ventana.h"
#include "clientes/registro_clientes.h"

namespace kestrova::revision {

namespace {

std::vector<comun::ClienteForm> con_ediciones(const std::vector<comun::BloqueEditado>& bloques,
                                              const std::vector<comun::ClienteForm>& guardada) {
  return bloques.empty() ? guardada : clientes::aplicar_ediciones(bloques, guardada);
}

}  // namespace

// Needs a book that came from leer_libro_clientes; a default-constructed one holds no table, and
// dereferencing it would be undefined.
const lectura_excel::TablaCeldas& filas_de(const LibroClientes& libro) { return *libro.filas_; }

AvisoGuardado aviso_en_salida_error() { return clientes::aviso_salida_error(); }

std::vector<comun::ClienteForm> clientes_guardados() { return clientes::load_clientes_form(); }

comun::ClienteForm limpiar_cliente(const comun::ClienteForm& crudo) { return clientes::limpiar_cliente(crudo); }
bool es_cliente_vacio(const comun::ClienteForm& limpio) { return clientes::es_cliente_vacio(limpio); }
bool es_cliente_completo(const comun::ClienteForm& limpio) { return clientes::es_cliente_completo(limpio); }

bool existe_nit_duplicado(const std::vector<comun::ClienteForm>& lista, std::string_view nit,
                          std::optional<std::size_t> ignorar) {
  return clientes::existe_nit_duplicado(lista, nit, ignorar);
}

std::optional<std::vector<comun::ClienteForm>> guardar_ediciones(const std::vector<comun::BloqueEditado>& bloques,
                                                                 const AvisoGuardado& aviso) {
  std::vector<comun::ClienteForm> lista;
  const bool guardado = clientes::modificar_clientes_form(
      [&](std::vector<comun::ClienteForm>& guardada) {
        // The result is kept twice: `guardada` is what gets saved, and `lista` survives the call
        // so it can be returned.
        lista = clientes::aplicar_ediciones(bloques, guardada);
        guardada = lista;
        return true;
      },
      aviso);
  if (!guardado) return std::nullopt;
  return lista;
}

LibroClientes leer_libro_clientes(const std::filesystem::path& archivo) {
  clientes::LibroListaClientes leido = clientes::leer_libro_lista_clientes(archivo);
  LibroClientes libro;
  libro.cuadro = std::move(leido.cuadro);
  // The table is shared and const, so copying a LibroClientes copies a pointer, not the rows.
  libro.filas_ = std::make_shared<const lectura_excel::TablaCeldas>(std::move(leido.filas));
  return libro;
}

comun::ResultadoCargaMasiva previa_carga(const LibroClientes& libro, const std::vector<comun::BloqueEditado>& bloques,
                                         const std::vector<comun::ClienteForm>& guardada) {
  return clientes::mezclar_libro_lista_clientes(filas_de(libro), con_ediciones(bloques, guardada));
}

CargaGuardada cargar_libro_clientes(const LibroClientes& libro, const std::vector<comun::BloqueEditado>& bloques,
                                    const std::set<std::string>& no_cambiar, const AvisoGuardado& aviso) {
  CargaGuardada carga;
  carga.guardado = clientes::modificar_clientes_form(
      [&](std::vector<comun::ClienteForm>& guardada) {
        // The merge is worked out again on the list received here, so its result can differ from
        // an earlier preview if the saved list changed in between.
        carga.resultado =
            clientes::mezclar_libro_lista_clientes(filas_de(libro), con_ediciones(bloques, guardada), no_cambiar);
        // Returning false leaves `guardada` untouched; the result was already assigned, so the
        // caller still receives the `cuadro` that explains the stop.
        if (carga.resultado.cuadro) return false;
        guardada = carga.resultado.clientes;
        return true;
      },
      aviso);
  return carga;
}

std::string texto_carga_completada(std::size_t agregados, std::size_t actualizados) {
  return clientes::texto_carga_completada(agregados, actualizados);
}

std::string detalle_carga(const comun::ResultadoCargaMasiva& r) { return clientes::detalle_carga(r); }

std::vector<std::string> cambios_cliente(const comun::ClienteForm& antes, const comun::ClienteForm& despues) {
  return clientes::cambios_cliente(antes, despues);
}

}  // namespace kestrova::revision
