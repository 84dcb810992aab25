#include "revision/orden_documentos.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <variant>

#include "comun/campos.h"
#include "comun/numero_documento.h"
#include "comun/numeros.h"
#include "comun/texto.h"

namespace kestrova::revision {

namespace campo = comun::campo;

bool es_columna_ordenable(Columna columna) { return columna != Columna::marcar; }

namespace {

// Entero como lo leería int(): espacio alrededor, signo opcional y dígitos ASCII.
std::optional<long long> leer_entero(std::string_view texto) {
  std::string s = comun::recortar(texto);
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  if (i == s.size() || s.size() - i > 15) return std::nullopt;
  long long n = 0;
  for (std::size_t j = i; j < s.size(); ++j) {
    if (s[j] < '0' || s[j] > '9') return std::nullopt;
    n = n * 10 + (s[j] - '0');
  }
  return s[0] == '-' ? -n : n;
}

// Importes con su signo; un NaN (que el lector no produce) va primero para que el
// orden siga siendo total.
struct ClaveMonto {
  double valor;
  bool operator<(const ClaveMonto& o) const {
    if (std::isnan(valor) || std::isnan(o.valor)) return std::isnan(valor) && !std::isnan(o.valor);
    return valor < o.valor;
  }
};

std::string texto_mayusculas(std::string_view s) { return comun::mayusculas(comun::recortar(s)); }

template <typename Clave>
std::vector<std::size_t> ordenar_claves(const std::vector<Clave>& claves, bool descendente) {
  std::vector<std::size_t> orden(claves.size());
  std::iota(orden.begin(), orden.end(), std::size_t{0});
  if (descendente)
    std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) { return claves[b] < claves[a]; });
  else
    std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) { return claves[a] < claves[b]; });
  return orden;
}

template <typename Funcion>
auto claves_de(const std::vector<comun::Registro>& datos, Funcion clave) {
  std::vector<decltype(clave(datos.front()))> claves;
  claves.reserve(datos.size());
  for (const auto& doc : datos) claves.push_back(clave(doc));
  return claves;
}

}  // namespace

std::tuple<long long, long long, long long> clave_fecha(std::string_view fecha_corta) {
  std::vector<std::string_view> piezas;
  std::size_t inicio = 0;
  for (;;) {
    std::size_t pos = fecha_corta.find('/', inicio);
    piezas.push_back(fecha_corta.substr(inicio, pos == std::string_view::npos ? pos : pos - inicio));
    if (pos == std::string_view::npos) break;
    inicio = pos + 1;
  }
  if (piezas.size() != 3) return {0, 0, 0};
  auto dia = leer_entero(piezas[0]), mes = leer_entero(piezas[1]), anio = leer_entero(piezas[2]);
  if (!dia || !mes || !anio) return {0, 0, 0};
  long long a = *anio < 100 ? *anio + 2000 : *anio;
  return {a, *mes, *dia};
}

std::vector<std::size_t> orden_por_columna(const std::vector<comun::Registro>& datos, Columna columna, bool descendente,
                                           comun::Operacion operacion) {
  if (datos.empty() || !es_columna_ordenable(columna)) {
    std::vector<std::size_t> orden(datos.size());
    std::iota(orden.begin(), orden.end(), std::size_t{0});
    return orden;
  }
  switch (columna) {
    case Columna::fecha:
      return ordenar_claves(claves_de(datos,
                                      [](const comun::Registro& d) {
                                        return clave_fecha(_formatear_fecha_corta(d.texto(campo::FECHA_EMISION)));
                                      }),
                            descendente);
    case Columna::nombre:
      return ordenar_claves(
          claves_de(datos, [&](const comun::Registro& d) { return texto_mayusculas(nombre_visible(d, operacion)); }),
          descendente);
    case Columna::tipo:
    case Columna::moneda: {
      const comun::Campo nombre = columna == Columna::tipo ? campo::TIPO_FACTURA : campo::MONEDA;
      return ordenar_claves(
          claves_de(datos, [&](const comun::Registro& d) { return texto_mayusculas(d.texto(nombre)); }), descendente);
    }
    case Columna::numero:
      return ordenar_claves(
          claves_de(datos,
                    [](const comun::Registro& d) { return comun::clave_numero_documento(d.texto(campo::NUMERO)); }),
          descendente);
    case Columna::total:
    case Columna::iva: {
      const comun::Campo nombre = columna == Columna::total ? campo::TOTAL : campo::IVA;
      // Por el importe que la lista muestra (con el signo de las notas de crédito), no
      // por el guardado: de menor a mayor, -314.00 va antes que 62.50.
      return ordenar_claves(
          claves_de(datos, [&](const comun::Registro& d) { return ClaveMonto{monto_firmado(d, nombre)}; }),
          descendente);
    }
    case Columna::marcar: break;
  }
  return {};
}

void ordenar_documentos(std::vector<comun::Registro>& datos, Columna columna, bool descendente,
                        comun::Operacion operacion) {
  reordenar_en_su_lugar(datos, orden_por_columna(datos, columna, descendente, operacion));
}

}  // namespace kestrova::revision
