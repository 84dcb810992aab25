/*
 * Groups itemized rows by the four texts that identify their document. The groups hold positions,
 * not rows, so they are valid only against the same vector, unchanged, from which they were built.
 */
#include "reportes/clave_documento.h"

#include <functional>
#include <string_view>

#include "comun/campos.h"

namespace kestrova::reportes {

namespace campo = comun::campo;

std::size_t HashClaveDocumento::operator()(const ClaveDocumento& clave) const {
  std::hash<std::string_view> h;
  std::size_t r = h(clave.certificacion);
  // Each step mixes in the r built so far, so the order of the parts counts: swapping serie and
  // numero normally changes the hash.
  for (const std::string* parte : {&clave.serie, &clave.numero, &clave.tipo})
    r ^= h(*parte) + 0x9e3779b97f4a7c15ULL + (r << 6) + (r >> 2);
  return r;
}

ClaveDocumento _clave_doc(const comun::Registro& doc) {
  return {doc.texto(campo::NUMERO_CERTIFICACION), doc.texto(campo::SERIE), doc.texto(campo::NUMERO),
          doc.texto(campo::TIPO_FACTURA)};
}

GruposItems _agrupar_items_por_factura(const std::vector<comun::Registro>& filas_itemizadas) {
  GruposItems grupos;
  for (std::size_t i = 0; i < filas_itemizadas.size(); ++i)
    grupos[_clave_doc(filas_itemizadas[i])].push_back(i);
  return grupos;
}

const std::vector<std::size_t>& items_de(const GruposItems& grupos, const ClaveDocumento& clave) {
  // Static, so the reference returned for a key without rows outlives the call.
  static const std::vector<std::size_t> ninguno;
  auto it = grupos.find(clave);
  return it == grupos.end() ? ninguno : it->second;
}

}  // namespace kestrova::reportes
