#include "revision/indice_items.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "comun/campos.h"
#include "comun/clave_documento.h"
#include "revision/en_paralelo.h"

namespace kestrova::revision {

namespace campo = comun::campo;

namespace {

// El "Número" de un registro sin copiarlo; el de un campo numérico se escribe en
// `respaldo`.
std::string_view numero(const comun::Registro& r, std::string& respaldo) {
  const comun::Valor* valor = r.buscar(campo::NUMERO);
  if (valor == nullptr) return {};
  if (const auto* texto = std::get_if<std::string>(valor)) return *texto;
  respaldo = comun::como_texto(valor);
  return respaldo;
}

comun::VistaClave clave_de(const comun::Registro& r, std::deque<std::string>& respaldo) {
  return comun::vista_clave(r.buscar(campo::NUMERO_CERTIFICACION), r.buscar(campo::SERIE), r.buscar(campo::NUMERO),
                            r.buscar(campo::TIPO_FACTURA), respaldo);
}

// El resumen de un registro con ese número: el del número o, si no tiene, el de su clave
// entera, para que los documentos sin número no caigan todos en la misma entrada.
std::uint64_t resumen_de(const comun::Registro& r, std::string_view numero) {
  if (!numero.empty()) return std::hash<std::string_view>{}(numero);
  std::deque<std::string> respaldo;
  return comun::HashVistaClave{}(clave_de(r, respaldo));
}

// ¿Van las filas a y b (seguidas) en el mismo tramo? Con número, si es el mismo; sin
// él, si la clave entera es la misma.
bool mismo_tramo(const comun::Registro& a, std::string_view numero_a, const comun::Registro& b,
                 std::string_view numero_b) {
  if (numero_a != numero_b) return false;
  if (!numero_a.empty()) return true;
  std::deque<std::string> respaldo;
  return clave_de(a, respaldo) == clave_de(b, respaldo);
}

}  // namespace

IndiceItems::IndiceItems(const std::vector<comun::Registro>& filas_itemizadas) {
  // Cada tramo de filas se indexa por separado (en varios hilos); un número partido
  // entre dos tramos queda en dos entradas seguidas, que la búsqueda encuentra juntas.
  struct Parte {
    std::vector<std::uint64_t> resumenes;
    std::vector<std::size_t> inicios;
  };
  std::vector<Parte> partes(tramos_de(filas_itemizadas.size()));
  en_tramos(filas_itemizadas.size(), [&](std::size_t t, std::size_t inicio, std::size_t fin) {
    Parte& parte = partes[t];
    // Dos respaldos que se alternan: el de la fila anterior sigue vivo al comparar.
    std::string respaldo[2];
    int libre = 0;
    std::string_view anterior;
    for (std::size_t i = inicio; i < fin; ++i) {
      const std::string_view actual = numero(filas_itemizadas[i], respaldo[libre]);
      if (actual.data() == respaldo[libre].data()) libre ^= 1;
      if (i == inicio || !mismo_tramo(filas_itemizadas[i - 1], anterior, filas_itemizadas[i], actual)) {
        parte.resumenes.push_back(resumen_de(filas_itemizadas[i], actual));
        parte.inicios.push_back(i);
      }
      anterior = actual;
    }
  });
  for (const Parte& parte : partes) {
    resumenes_.insert(resumenes_.end(), parte.resumenes.begin(), parte.resumenes.end());
    inicios_.insert(inicios_.end(), parte.inicios.begin(), parte.inicios.end());
  }
}

std::vector<std::size_t> IndiceItems::posiciones(const comun::Registro& doc,
                                                 const std::vector<comun::Registro>& filas_itemizadas) const {
  std::string respaldo_numero;
  const std::uint64_t resumen = resumen_de(doc, numero(doc, respaldo_numero));
  std::deque<std::string> respaldo;
  const comun::VistaClave clave = clave_de(doc, respaldo);
  std::vector<std::size_t> posiciones;
  for (std::size_t k = 0; k < resumenes_.size(); ++k) {
    if (resumenes_[k] != resumen) continue;
    const std::size_t fin = std::min(k + 1 < inicios_.size() ? inicios_[k + 1] : filas_itemizadas.size(),
                                     filas_itemizadas.size());
    for (std::size_t i = inicios_[k]; i < fin; ++i)
      if (clave_de(filas_itemizadas[i], respaldo) == clave) posiciones.push_back(i);
  }
  return posiciones;
}

}  // namespace kestrova::revision
