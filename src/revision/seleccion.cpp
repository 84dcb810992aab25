/*
 * Works out which documents are marked, extracts them with their item rows and adds up their
 * amounts. Marks are one char per document, in the same order as the documents;
 * obtener_indices_marcados turns them into the positions that _filtrar_seleccionados and
 * tomar_seleccionados take. Rows are tied to documents by document key, not by position.
 * es_anulada is the single test for annulled documents behind the initial marks, the count and
 * sin_anuladas.
 */
#include "revision/seleccion.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "comun/campos.h"
#include "comun/clave_documento.h"
#include "comun/plural.h"
#include "comun/texto.h"
#include "revision/en_paralelo.h"
#include "revision/lista_documentos.h"

namespace kestrova::revision {

namespace campo = comun::campo;

namespace {

bool es_espacio_ascii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool es_ascii(std::string_view t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// A missing status, or one that is not text, counts as not annulled. The short and the long path
// must keep giving the same answer for the same word, so a change to one belongs in both.
bool es_anulada(const comun::Registro& doc) {
  const comun::Valor* valor = doc.buscar(campo::ESTADO);
  const auto* texto = valor == nullptr ? nullptr : std::get_if<std::string>(valor);
  if (texto == nullptr) return false;
  std::string_view t = *texto;
  // Camino corto sin copias para el texto ASCII de siempre ("Vigente", "anulada"): la
  // ventana lo pregunta por cada documento al abrirse.
  if (es_ascii(t)) {
    while (!t.empty() && es_espacio_ascii(t.front())) t.remove_prefix(1);
    while (!t.empty() && es_espacio_ascii(t.back())) t.remove_suffix(1);
    constexpr std::string_view ANULADA = "anulada";
    // The size is compared first because std::equal would otherwise read past the end of ANULADA.
    // " Anulada\n" is trimmed to seven characters and matches; "anuladas" does not.
    return t.size() == ANULADA.size() && std::equal(t.begin(), t.end(), ANULADA.begin(), [](char c, char a) {
             return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == a;
           });
  }
  std::string estado = comun::recortar(t);
  for (char& c : estado)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return estado == "anulada";
}

// Each range writes only its own elements. The marks are char and not bool because
// std::vector<bool> packs several into one byte, which ranges on different threads could not write
// without a race.
std::vector<char> marcas_iniciales(const std::vector<comun::Registro>& datos) {
  std::vector<char> marcas(datos.size());
  en_tramos(datos.size(), [&](std::size_t, std::size_t inicio, std::size_t fin) {
    for (std::size_t i = inicio; i < fin; ++i) marcas[i] = es_anulada(datos[i]) ? 0 : 1;
  });
  return marcas;
}

std::size_t contar_anuladas(const std::vector<comun::Registro>& datos) {
  std::size_t n = 0;
  for (const auto& d : datos) n += es_anulada(d) ? 1 : 0;
  return n;
}

std::string pregunta_anuladas_marcadas(std::size_t cuantas) {
  std::string t = comun::contar(cuantas, "documento anulado", "documentos anulados");
  t.append(comun::singular_o_plural(cuantas, " está marcado. ¿Incluirlo?", " están marcados. ¿Incluirlos?"));
  return t;
}

// Takes the pair by value and moves the records out of it, so the caller's copy is untouched
// unless it was moved in. Each key is computed before its document is moved.
std::pair<std::vector<comun::Registro>, std::vector<comun::Registro>> sin_anuladas(
    std::pair<std::vector<comun::Registro>, std::vector<comun::Registro>> elegidos) {
  auto& [documentos, filas] = elegidos;
  std::unordered_set<comun::ClaveDocumento, comun::HashClaveDocumento> claves_vigentes, claves_anuladas;
  std::vector<comun::Registro> vigentes;
  for (auto& d : documentos) {
    if (es_anulada(d)) {
      claves_anuladas.insert(comun::_clave_doc(d));
    } else {
      claves_vigentes.insert(comun::_clave_doc(d));
      vigentes.push_back(std::move(d));
    }
  }
  // Una fila de ítem queda si su documento sigue (dos documentos con la misma clave
  // comparten sus filas: basta que uno siga).
  std::vector<comun::Registro> filas_vigentes;
  for (auto& f : filas) {
    const comun::ClaveDocumento clave = comun::_clave_doc(f);
    // If an annulled and a valid document share key K, K is in both sets and its rows stay. A row
    // whose key matches no document also stays; only rows belonging solely to annulled documents
    // go.
    if (claves_vigentes.count(clave) || !claves_anuladas.count(clave)) filas_vigentes.push_back(std::move(f));
  }
  return {std::move(vigentes), std::move(filas_vigentes)};
}

std::vector<std::size_t> obtener_indices_marcados(const std::vector<char>& seleccionados) {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < seleccionados.size(); ++i)
    if (seleccionados[i]) indices.push_back(i);
  return indices;
}

// Copies, leaving the source intact. Documents come out in the order of the indices and rows in
// reading order; an index out of range is ignored, and a repeated one repeats the document but not
// its rows.
std::pair<std::vector<comun::Registro>, std::vector<comun::Registro>> _filtrar_seleccionados(
    const std::vector<comun::Registro>& datos, const std::vector<comun::Registro>& filas_itemizadas,
    const std::vector<std::size_t>& indices_marcados) {
  std::vector<comun::Registro> documentos;
  std::unordered_set<comun::ClaveDocumento, comun::HashClaveDocumento> claves;
  for (std::size_t i : indices_marcados) {
    if (i >= datos.size()) continue;
    documentos.push_back(datos[i]);
    claves.insert(comun::_clave_doc(datos[i]));
  }
  std::vector<comun::Registro> filas;
  for (const auto& fila : filas_itemizadas)
    if (claves.count(comun::_clave_doc(fila))) filas.push_back(fila);
  return {std::move(documentos), std::move(filas)};
}

// Gives the same result as _filtrar_seleccionados by moving the records instead of copying them,
// and leaves both source vectors empty.
std::pair<std::vector<comun::Registro>, std::vector<comun::Registro>> tomar_seleccionados(
    std::vector<comun::Registro>&& datos, std::vector<comun::Registro>&& filas_itemizadas,
    const std::vector<std::size_t>& indices_marcados) {
  constexpr std::size_t NINGUNA = static_cast<std::size_t>(-1);
  std::vector<std::size_t> tomado_en(datos.size(), NINGUNA);
  std::vector<comun::Registro> documentos;
  documentos.reserve(indices_marcados.size());
  std::unordered_set<comun::ClaveDocumento, comun::HashClaveDocumento> claves;
  for (std::size_t i : indices_marcados) {
    if (i >= datos.size()) continue;
    // The source record was already moved out, so the repeat is copied from its first place in the
    // result. With indices {2, 0, 2}, the third document is a copy of documentos[0].
    if (tomado_en[i] != NINGUNA) {
      comun::Registro copia = documentos[tomado_en[i]];
      documentos.push_back(std::move(copia));
      continue;
    }
    claves.insert(comun::_clave_doc(datos[i]));
    tomado_en[i] = documentos.size();
    documentos.push_back(std::move(datos[i]));
  }
  // Swapping with an empty vector releases the storage, which clear() would keep, before the rows
  // are gathered.
  std::vector<comun::Registro>().swap(datos);
  std::vector<comun::Registro> filas;
  for (auto& fila : filas_itemizadas)
    if (claves.count(comun::_clave_doc(fila))) filas.push_back(std::move(fila));
  std::vector<comun::Registro>().swap(filas_itemizadas);
  return {std::move(documentos), std::move(filas)};
}

// Unmarked documents keep 0.0 and their amounts are not read. The sum itself is left to
// sumar_montos_marcados, so both ways of adding run in the same order and round alike.
TotalesMarcados sumar_marcados(const std::vector<comun::Registro>& datos, const std::vector<char>& seleccionados) {
  const std::size_t n = std::min(datos.size(), seleccionados.size());
  std::vector<double> totales(n, 0.0), ivas(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    if (!seleccionados[i]) continue;
    totales[i] = monto_firmado(datos[i], campo::TOTAL);
    ivas[i] = monto_firmado(datos[i], campo::IVA);
  }
  return sumar_montos_marcados(totales, ivas, seleccionados);
}

TotalesMarcados sumar_montos_marcados(const std::vector<double>& totales, const std::vector<double>& ivas,
                                      const std::vector<char>& seleccionados) {
  TotalesMarcados t;
  // Vectors of different lengths are added up to the shortest; the rest is ignored.
  const std::size_t n = std::min({totales.size(), ivas.size(), seleccionados.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (!seleccionados[i]) continue;
    ++t.cantidad;
    t.total += totales[i];
    t.iva += ivas[i];
  }
  return t;
}

}  // namespace kestrova::revision
