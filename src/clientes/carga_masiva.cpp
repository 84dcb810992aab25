/*
 * Merges the rows of a client workbook into the current client list and puts the outcome into
 * words. Reading and merging are separate steps: leer_libro_lista_clientes checks the extension
 * and loads the first sheet, then mezclar_libro_lista_clientes cleans the current list and folds
 * the rows into it. Each step reports a problem through the optional cuadro of its result, so
 * callers look at that first. Rows and clients are matched by normalised NIT. The counts and
 * records kept during the merge feed texto_carga_completada and detalle_carga.
 */
#include "clientes/carga_masiva.h"

#include <new>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "comun/nit.h"
#include "comun/plural.h"
#include "comun/texto.h"
#include "lectura_excel/lector_excel.h"

namespace kestrova::clientes {

namespace {

using Filas = lectura_excel::TablaCeldas;

CuadroCarga cuadro_error(std::string texto) { return CuadroCarga{TipoCuadro::error, "Error", std::move(texto)}; }

bool encabezados_correctos(const Filas& filas) {
  // The empty test has to come first, since front() needs a row. Columns beyond the fifth are
  // tolerated.
  if (filas.empty() || filas.front().size() < 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    // Surrounding blanks are forgiven but case is not: " NIT " passes, "nit" does not.
    if (comun::recortar(filas.front()[i]) != ENCABEZADOS_LISTA[i]) return false;
  }
  return true;
}

// Una celda obligatoria vacía ya deja la fila incompleta: se salta sin copiar sus textos
// (muchas filas pueden usar la misma cadena compartida de megas; tabla_celdas.h).
bool puede_ser_completa(const Filas::Fila& fila) {
  // Column 3, the ID, is left out because a client is complete without it. A cell holding only
  // spaces passes here and is caught by es_cliente_completo after cleaning.
  return !fila[0].empty() && !fila[1].empty() && !fila[2].empty() && !fila[4].empty();
}

ClienteForm cliente_de_fila(const Filas::Fila& fila) {
  // The initialisation is positional, so the sheet's column order must match the member order of
  // ClienteForm.
  return limpiar_cliente(ClienteForm{fila[0], fila[1], fila[2], fila[3], fila[4]});
}

// ¿Es el texto solo espacio en blanco? Sin copiar un texto largo que no lo es: casi
// siempre basta mirar su comienzo (una celda puede ser una cadena compartida de megas).
bool en_blanco(std::string_view texto) {
  constexpr std::size_t COMIENZO = 64;
  if (texto.empty()) return true;
  if (!comun::recortar(texto.substr(0, COMIENZO)).empty()) return false;
  // With 10 spaces the first test already saw everything; with 100 spaces the whole text still has
  // to be trimmed, because a letter could follow the first 64 characters.
  return texto.size() <= COMIENZO || comun::recortar(texto).empty();
}

// Rótulos de los campos que una fila debe traer, en el orden de las columnas.
struct CampoObligatorio {
  std::size_t columna;
  const char* con_articulo;
};
constexpr CampoObligatorio OBLIGATORIOS[] = {{0, "el Nombre o Razón Social"},
                                             {1, "el Nombre Comercial"},
                                             {2, "el NIT"},
                                             {4, "el Régimen"}};

// "falta el NIT" o "faltan el Nombre Comercial y el Régimen"; vacío si no falta nada.
std::string motivo_incompleta(const Filas::Fila& fila) {
  std::vector<std::string> faltan;
  // A NIT cell can hold text that normalises to nothing. It counts as missing too; otherwise such
  // a row would be skipped with an empty reason.
  for (const CampoObligatorio& c : OBLIGATORIOS)
    if (en_blanco(fila[c.columna]) || (c.columna == 2 && comun::normalizar_nit(fila[c.columna]).empty()))
      faltan.emplace_back(c.con_articulo);
  if (faltan.empty()) return {};
  std::string texto = faltan.size() == 1 ? "falta " : "faltan ";
  for (std::size_t i = 0; i < faltan.size(); ++i) {
    // The last item takes " y " and the earlier ones a comma, so three missing fields read "faltan
    // A, B y C".
    if (i > 0) texto += i + 1 == faltan.size() ? " y " : ", ";
    texto += faltan[i];
  }
  return texto;
}

// The ID is checked as well, so a row with only an ID is not blank and gets reported as
// incomplete.
bool fila_en_blanco(const Filas::Fila& fila) {
  for (std::size_t i = 0; i < 5; ++i)
    if (!en_blanco(fila[i])) return false;
  return true;
}

// El nombre con que un cliente se nombra en el detalle: su razón social y su NIT.
std::string nombre_en_detalle(const ClienteForm& c) { return c.nombre_razon_social + " (NIT " + c.nit + ")"; }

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
  // Only the last extension counts: "lista.v2.XLSX" gives ".xlsx". The file itself is not opened
  // here.
  std::string extension = comun::minusculas(archivo.filename().extension().string());
  if (extension != ".xlsx" && extension != ".xls") return std::string(MENSAJE_EXTENSION_LISTA);
  return std::nullopt;
}

std::vector<ClienteForm> lista_actual_para_carga(const std::vector<ClienteForm>& crudos) {
  std::vector<ClienteForm> lista;
  std::unordered_set<std::string> vistos;
  for (const auto& crudo : crudos) {
    ClienteForm limpio = limpiar_cliente(crudo);
    // Cleaning comes before this test so that different spellings of one NIT collide. insert
    // reports false for a NIT already seen, which keeps the first client.
    if (limpio.nit.empty() || !vistos.insert(limpio.nit).second) continue;
    lista.push_back(std::move(limpio));
  }
  return lista;
}

ResultadoCargaMasiva mezclar_lista_clientes(const std::vector<ClienteForm>& actuales, const Filas& filas,
                                            const std::set<std::string>& no_cambiar) {
  ResultadoCargaMasiva r;
  if (!encabezados_correctos(filas)) {
    // r.clientes has not been filled yet, so a result with this cuadro carries no list that could
    // be saved.
    r.cuadro = cuadro_error(MENSAJE_COLUMNAS_LISTA);
    return r;
  }
  r.clientes = actuales;
  std::unordered_map<std::string, std::size_t> posicion;
  // These indices stay valid through the merge because clients are replaced in place or appended,
  // never removed or reordered.
  for (std::size_t i = 0; i < r.clientes.size(); ++i) posicion.emplace(r.clientes[i].nit, i);
  std::unordered_map<std::string, std::size_t> fila_del_nit;  // la primera fila de cada NIT del libro
  // Index 0 is the header, shown as row 1, so f = 1 is reported as row 2.
  auto omitir = [&r](std::size_t f, std::string motivo) { r.omitidas.push_back({f + 1, std::move(motivo)}); };
  for (std::size_t f = 1; f < filas.size(); ++f) {
    if (!puede_ser_completa(filas[f])) {
      if (!fila_en_blanco(filas[f])) omitir(f, motivo_incompleta(filas[f]));
      continue;
    }
    ClienteForm fila = cliente_de_fila(filas[f]);
    if (!es_cliente_completo(fila)) {
      omitir(f, motivo_incompleta(filas[f]));
      continue;
    }
    // Only complete rows claim a NIT: if row 2 is incomplete and row 5 is complete, row 5 is used.
    // A row later skipped because of no_cambiar has still claimed its NIT, so a repeat is reported
    // as a duplicate.
    auto [primera, nueva] = fila_del_nit.emplace(fila.nit, f + 1);
    if (!nueva) {
      omitir(f, "el NIT " + fila.nit + " ya venía en la fila " + std::to_string(primera->second));
      continue;
    }
    auto donde = posicion.find(fila.nit);
    if (donde != posicion.end()) {
      ClienteForm& actual = r.clientes[donde->second];
      if (actual != fila && no_cambiar.contains(fila.nit)) {
        omitir(f, "el cliente guardado " + nombre_en_detalle(actual) + " quedó como estaba");
        continue;
      }
      // Both versions are copied before the next line overwrites the client and empties fila.
      r.actualizaciones.push_back({actual, fila});
      actual = std::move(fila);
      ++r.actualizados;
    } else {
      // The size before push_back is the new client's index, and the NIT must be copied as key
      // before fila is moved.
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
  // bad_alloc derives from std::exception, so its handler must stay first or the general one would
  // swallow it.
  try {
    libro.filas = lectura_excel::leer_primera_hoja(archivo).filas;
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception& e) {
    libro.cuadro = cuadro_error(std::string("No se pudo leer el archivo Excel:\n") + e.what());
  }
  return libro;
}

ResultadoCargaMasiva mezclar_libro_lista_clientes(const Filas& filas, const std::vector<ClienteForm>& actuales_crudos,
                                                  const std::set<std::string>& no_cambiar) {
  ResultadoCargaMasiva r = mezclar_lista_clientes(lista_actual_para_carga(actuales_crudos), filas, no_cambiar);
  // A header error keeps its own cuadro. Rows identical to saved clients count as updated, so they
  // do not trigger this warning.
  if (!r.cuadro && r.agregados == 0 && r.actualizados == 0) {
    r.cuadro = CuadroCarga{TipoCuadro::advertencia, "Atención", MENSAJE_SIN_DATOS_LISTA};
  }
  return r;
}

std::string texto_carga_completada(std::size_t agregados, std::size_t actualizados) {
  return "Carga completada: " + comun::contar(agregados, "agregado", "agregados") + " y " +
         comun::contar(actualizados, "actualizado", "actualizados") + ".";
}

std::vector<std::string> cambios_cliente(const ClienteForm& antes, const ClienteForm& despues) {
  // The order must follow ENCABEZADOS_LISTA, because index i pairs each member with its label.
  const std::string ClienteForm::*miembros[5] = {&ClienteForm::nombre_razon_social, &ClienteForm::nombre_comercial,
                                                 &ClienteForm::nit, &ClienteForm::id, &ClienteForm::regimen};
  std::vector<std::string> cambios;
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string& a = antes.*miembros[i];
    const std::string& d = despues.*miembros[i];
    if (a != d) cambios.push_back(std::string(ENCABEZADOS_LISTA[i]) + ": «" + a + "» → «" + d + "»");
  }
  return cambios;
}

std::string detalle_carga(const ResultadoCargaMasiva& r) {
  std::string texto;
  if (!r.actualizaciones.empty()) {
    texto += r.actualizaciones.size() == 1 ? "Cliente actualizado:" : "Clientes actualizados:";
    for (const ClienteActualizado& a : r.actualizaciones) {
      std::vector<std::string> cambios = cambios_cliente(a.antes, a.despues);
      // The new name heads the entry; a previous name shows up among the changes.
      texto += "\n- " + nombre_en_detalle(a.despues) + ": ";
      if (cambios.empty()) texto += "sin cambios";
      for (std::size_t i = 0; i < cambios.size(); ++i) texto += (i > 0 ? "; " : "") + cambios[i];
    }
  }
  if (!r.omitidas.empty()) {
    // The blank line separates the two sections only when the first one was written.
    if (!texto.empty()) texto += "\n\n";
    texto += r.omitidas.size() == 1 ? "Fila omitida:" : "Filas omitidas:";
    for (const FilaOmitida& o : r.omitidas) texto += "\n- Fila " + std::to_string(o.fila) + ": " + o.motivo;
  }
  return texto;
}

}  // namespace kestrova::clientes
