/*
 * Builds the four-text key that ties item rows to their document, in an owned form and in a view
 * form. Both forms hash through one shared function. The grouping walks the rows once and files
 * each position under its owned key, and the lookup then returns the positions for a key. Separate
 * helpers normalize an authorization number and name a document in messages.
 */
#include "comun/clave_documento.h"

#include <functional>
#include <string_view>

#include "comun/campos.h"
#include "comun/texto.h"

namespace kestrova::comun {

namespace {

// Both hashers call this with the fields in the same order, so equal texts hash alike whether they
// are owned or viewed.
std::size_t mezclar(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
  std::hash<std::string_view> h;
  std::size_t r = h(a);
  // The shifts of the running value make position count: swapping serie and numero normally gives
  // another hash, which a plain XOR would not.
  for (std::string_view parte : {b, c, d}) r ^= h(parte) + 0x9e3779b97f4a7c15ULL + (r << 6) + (r >> 2);
  return r;
}

std::string_view vista(const comun::Valor* v, std::deque<std::string>& respaldo) {
  if (!v) return {};
  if (const std::string* t = std::get_if<std::string>(v)) return *t;
  // A deque keeps references to its elements valid when it grows at the end. A vector could move
  // its strings and leave earlier views dangling.
  return respaldo.emplace_back(comun::como_texto(v));
}

}  // namespace

std::string clave_autorizacion(std::string_view numero) {
  std::string c = recortar(numero);
  // Only A to Z change, so the bytes of multibyte UTF-8 characters stay intact: " AB-1 " becomes
  // "ab-1".
  for (char& ch : c)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return c;
}

std::size_t HashClaveDocumento::operator()(const ClaveDocumento& clave) const {
  return mezclar(clave.certificacion, clave.serie, clave.numero, clave.tipo);
}

std::size_t HashVistaClave::operator()(const VistaClave& clave) const {
  return mezclar(clave.certificacion, clave.serie, clave.numero, clave.tipo);
}

VistaClave vista_clave(const comun::Valor* certificacion, const comun::Valor* serie, const comun::Valor* numero,
                       const comun::Valor* tipo, std::deque<std::string>& respaldo) {
  return {vista(certificacion, respaldo), vista(serie, respaldo), vista(numero, respaldo), vista(tipo, respaldo)};
}

ClaveDocumento _clave_doc(const comun::Registro& doc) {
  return {doc.texto(campo::NUMERO_CERTIFICACION), doc.texto(campo::SERIE), doc.texto(campo::NUMERO),
          doc.texto(campo::TIPO_FACTURA)};
}

GruposItems _agrupar_items_por_factura(const std::vector<comun::Registro>& filas_itemizadas) {
  GruposItems grupos;
  for (std::size_t i = 0; i < filas_itemizadas.size(); ++i) grupos[_clave_doc(filas_itemizadas[i])].push_back(i);
  return grupos;
}

const std::vector<std::size_t>& items_de(const GruposItems& grupos, const ClaveDocumento& clave) {
  // Static because the function returns a reference, which must outlive the call when the key is
  // not found.
  static const std::vector<std::size_t> ninguno;
  auto it = grupos.find(clave);
  return it == grupos.end() ? ninguno : it->second;
}

std::string describir_documento(const Registro& doc) {
  using namespace campo;
  const std::string tipo = recortar(doc.texto(TIPO_FACTURA));
  const std::string serie = recortar(doc.texto(SERIE));
  const std::string numero = recortar(doc.texto(NUMERO));
  const std::string fecha = recortar(doc.texto(FECHA_EMISION));
  std::string d = tipo.empty() ? std::string("Documento") : tipo;
  d.append(" ");
  if (!serie.empty()) d.append(serie).append("-");
  d.append(numero);
  if (fecha.empty()) d.append(", sin fecha de emisión");
  else d.append(", emitido ").append(fecha);
  return d;
}

}  // namespace kestrova::comun
