#include "revision/seleccion.h"

#include <cmath>
#include <unordered_set>

#include "comun/campos.h"
#include "comun/clave_documento.h"
#include "comun/plural.h"
#include "comun/texto.h"
#include "revision/lista_documentos.h"

namespace kestrova::revision {

namespace campo = comun::campo;

bool es_anulada(const comun::Registro& doc) {
  const comun::Valor* valor = doc.buscar(campo::ESTADO);
  const auto* texto = valor == nullptr ? nullptr : std::get_if<std::string>(valor);
  if (texto == nullptr) return false;
  std::string estado = comun::recortar(*texto);
  for (char& c : estado)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return estado == "anulada";
}

std::vector<char> marcas_iniciales(const std::vector<comun::Registro>& datos) {
  std::vector<char> marcas;
  marcas.reserve(datos.size());
  for (const auto& d : datos) marcas.push_back(es_anulada(d) ? 0 : 1);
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
    if (tomado_en[i] != NINGUNA) {
      comun::Registro copia = documentos[tomado_en[i]];
      documentos.push_back(std::move(copia));
      continue;
    }
    claves.insert(comun::_clave_doc(datos[i]));
    tomado_en[i] = documentos.size();
    documentos.push_back(std::move(datos[i]));
  }
  std::vector<comun::Registro>().swap(datos);
  std::vector<comun::Registro> filas;
  for (auto& fila : filas_itemizadas)
    if (claves.count(comun::_clave_doc(fila))) filas.push_back(std::move(fila));
  std::vector<comun::Registro>().swap(filas_itemizadas);
  return {std::move(documentos), std::move(filas)};
}

TotalesMarcados sumar_marcados(const std::vector<comun::Registro>& datos, const std::vector<char>& seleccionados) {
  TotalesMarcados t;
  for (std::size_t i = 0; i < datos.size() && i < seleccionados.size(); ++i) {
    if (!seleccionados[i]) continue;
    ++t.cantidad;
    double total = datos[i].numero(campo::TOTAL), iva = datos[i].numero(campo::IVA);
    if (es_nota_credito(datos[i])) total = -std::fabs(total), iva = -std::fabs(iva);
    t.total += total;
    t.iva += iva;
  }
  return t;
}

}  // namespace kestrova::revision
