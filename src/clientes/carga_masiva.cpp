/*
 * Merges a client list read from an Excel file into the current clients and returns the new list
 * with its counts, without saving or showing anything. preparar_carga_masiva chains the steps:
 * check the file name, read the first sheet, clean the current clients, and merge by normalised
 * NIT. Reading and merging can also be called separately, passing the rows between them. Expected
 * failures travel as a `cuadro` in the result, and a caller must look at it before using the rest.
 */
#include "clientes/carga_masiva.h"

#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "comun/nit.h"
#include "comun/texto.h"
#include "lectura_excel/lector_excel.h"

namespace kestrova::clientes {

namespace {

using Filas = lectura_excel::TablaCeldas;

CuadroCarga cuadro_error(std::string texto) { return CuadroCarga{TipoCuadro::error, "Error", std::move(texto)}; }

bool encabezados_correctos(const Filas& filas) {
  // The size test comes first because the loop indexes five cells. Further columns are accepted
  // and ignored.
  if (filas.empty() || filas.front().size() < 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    if (comun::recortar(filas.front()[i]) != ENCABEZADOS_LISTA[i]) return false;
  }
  return true;
}

// Una celda obligatoria vacía ya deja la fila incompleta: se salta sin copiar sus textos
// (muchas filas pueden usar la misma cadena compartida de megas; tabla_celdas.h).
bool puede_ser_completa(const Filas::Fila& fila) {
  // Column 3, the ID, is optional and therefore not tested. A cell with nothing but spaces passes
  // here and is caught by es_cliente_completo after trimming.
  return !fila[0].empty() && !fila[1].empty() && !fila[2].empty() && !fila[4].empty();
}

ClienteForm cliente_de_fila(const Filas::Fila& fila) {
  return limpiar_cliente(ClienteForm{fila[0], fila[1], fila[2], fila[3], fila[4]});
}

}  // namespace

ClienteForm limpiar_cliente(const ClienteForm& crudo) {
  return ClienteForm{comun::recortar(crudo.nombre_razon_social), comun::recortar(crudo.nombre_comercial),
                     comun::normalizar_nit(crudo.nit), comun::normalizar_nit(crudo.id), comun::recortar(crudo.regimen)};
}

bool es_cliente_vacio(const ClienteForm& limpio) {
  return limpio.nombre_razon_social.empty() && limpio.nombre_comercial.empty() && limpio.nit.empty() &&
         limpio.id.empty() && limpio.regimen.empty();
}

bool es_cliente_completo(const ClienteForm& limpio) {
  return !limpio.nombre_razon_social.empty() && !limpio.nombre_comercial.empty() && !limpio.nit.empty() &&
         !limpio.regimen.empty();
}

std::optional<std::string> validar_archivo_lista(const std::filesystem::path& archivo) {
  std::filesystem::path nombre = archivo.filename();
  // Letter case and surrounding spaces in the name do not matter. The name is checked before the
  // extension, so a file wrong in both gets the name message.
  if (comun::mayusculas(comun::recortar(nombre.stem().string())) != NOMBRE_LISTA_CLIENTES) {
    return std::string(MENSAJE_NOMBRE_LISTA);
  }
  std::string extension = comun::minusculas(nombre.extension().string());
  if (extension != ".xlsx" && extension != ".xls") return std::string(MENSAJE_EXTENSION_LISTA);
  return std::nullopt;
}

std::vector<ClienteForm> lista_actual_para_carga(const std::vector<ClienteForm>& crudos) {
  std::vector<ClienteForm> lista;
  std::unordered_set<std::string> vistos;
  for (const auto& crudo : crudos) {
    ClienteForm limpio = limpiar_cliente(crudo);
    // Clients without a NIT are dropped, and the first of several with the same NIT wins: A,
    // empty, A, B becomes A, B. The empty test runs first, so an empty NIT never enters the set.
    if (limpio.nit.empty() || !vistos.insert(limpio.nit).second) continue;
    lista.push_back(std::move(limpio));
  }
  return lista;
}

ResultadoCargaMasiva mezclar_lista_clientes(const std::vector<ClienteForm>& actuales, const Filas& filas) {
  ResultadoCargaMasiva r;
  if (!encabezados_correctos(filas)) {
    r.cuadro = cuadro_error(MENSAJE_COLUMNAS_LISTA);
    return r;
  }
  r.clientes = actuales;
  // Holds indexes, not pointers, because push_back below may reallocate the vector.
  std::unordered_map<std::string, std::size_t> posicion;
  for (std::size_t i = 0; i < r.clientes.size(); ++i) posicion.emplace(r.clientes[i].nit, i);
  std::unordered_set<std::string> vistos_en_libro;
  for (std::size_t f = 1; f < filas.size(); ++f) {
    if (!puede_ser_completa(filas[f])) continue;
    ClienteForm fila = cliente_de_fila(filas[f]);
    // The first complete row for a NIT wins. Thanks to the short circuit an incomplete row does
    // not claim its NIT, so a complete one further down still counts.
    if (!es_cliente_completo(fila) || !vistos_en_libro.insert(fila.nit).second) continue;
    auto donde = posicion.find(fila.nit);
    if (donde != posicion.end()) {
      // The whole client is replaced in its place, so an empty ID in the sheet also clears the
      // stored one. It counts as updated even if nothing differs.
      r.clientes[donde->second] = std::move(fila);
      ++r.actualizados;
    } else {
      // Must precede the push_back: size() is still the index the new client will get, and
      // fila.nit has not been moved away yet.
      posicion.emplace(fila.nit, r.clientes.size());
      r.clientes.push_back(std::move(fila));
      ++r.agregados;
    }
  }
  return r;
}

LibroListaClientes leer_libro_lista_clientes(const std::filesystem::path& archivo) {
  LibroListaClientes libro;
  if (auto error = validar_archivo_lista(archivo)) {
    libro.cuadro = cuadro_error(*error);
    return libro;
  }
  try {
    libro.filas = lectura_excel::leer_primera_hoja(archivo).filas;
  } catch (const std::exception& e) {
    libro.cuadro = cuadro_error(std::string("No se pudo leer el archivo Excel:\n") + e.what());
  }
  return libro;
}

ResultadoCargaMasiva mezclar_libro_lista_clientes(const Filas& filas, const std::vector<ClienteForm>& actuales_crudos) {
  ResultadoCargaMasiva r = mezclar_lista_clientes(lista_actual_para_carga(actuales_crudos), filas);
  // A heading error keeps its own message. Otherwise, no additions and no updates means that no
  // row was usable, and the cleaned current list still comes back with the warning.
  if (!r.cuadro && r.agregados == 0 && r.actualizados == 0) {
    r.cuadro = CuadroCarga{TipoCuadro::advertencia, "Atención", MENSAJE_SIN_DATOS_LISTA};
  }
  return r;
}

ResultadoCargaMasiva preparar_carga_masiva(const std::filesystem::path& archivo,
                                           const std::vector<ClienteForm>& actuales_crudos) {
  LibroListaClientes libro = leer_libro_lista_clientes(archivo);
  // On a read failure the message is passed on and `clientes` stays empty, so that list must not
  // replace the current one.
  if (libro.cuadro) {
    ResultadoCargaMasiva r;
    r.cuadro = std::move(libro.cuadro);
    return r;
  }
  return mezclar_libro_lista_clientes(libro.filas, actuales_crudos);
}

std::string texto_carga_completada(std::size_t agregados, std::size_t actualizados) {
  return "Carga completada: " + std::to_string(agregados) + " agregados y " + std::to_string(actualizados) +
         " actualizados.";
}

}  // namespace kestrova::clientes
