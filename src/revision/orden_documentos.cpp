#include "revision/orden_documentos.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "comun/campos.h"
#include "comun/numero_documento.h"
#include "comun/numeros.h"
#include "comun/texto.h"
#include "revision/en_paralelo.h"

namespace kestrova::revision {

namespace campo = comun::campo;

bool es_columna_ordenable(Columna columna) { return columna != Columna::marcar; }

namespace {

// Entero como lo leería int(): espacio alrededor, signo opcional y dígitos ASCII.
std::optional<long long> leer_entero(std::string_view texto) {
  std::string s = comun::recortar(texto);
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  // An empty text or a lone sign has no digits. The limit of 15 digits keeps n well inside long
  // long, so the loop needs no overflow check.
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
    // NaN is less than any number and two NaN tie. With plain < a NaN would tie with every number,
    // which breaks the consistent order stable_sort requires.
    if (std::isnan(valor) || std::isnan(o.valor)) return std::isnan(valor) && !std::isnan(o.valor);
    return valor < o.valor;
  }
};

using ClaveFecha = std::tuple<long long, long long, long long>;

// "Número": un número hecho solo de dígitos con a lo más 19 cifras significativas
// (caben en 64 bits) se compara por su valor, que para esos números da lo mismo que
// comparar su ClaveNumeroDocumento; los demás (números más largos y textos), por ella.
struct ClaveNumero {
  bool corto = false;
  std::uint64_t valor = 0;
  comun::ClaveNumeroDocumento resto;
  bool operator<(const ClaveNumero& o) const {
    if (corto != o.corto) return corto;
    if (corto) return valor < o.valor;
    return resto < o.resto;
  }
};

// El texto de un campo sin copiarlo; el de un número (que no tiene texto propio) se
// escribe en `respaldo`. Un campo ausente es el texto vacío, como en Registro::texto.
std::string_view texto_de(const comun::Valor* valor, std::string& respaldo) {
  if (valor == nullptr) return {};
  if (const auto* texto = std::get_if<std::string>(valor)) return *texto;
  respaldo = comun::como_texto(valor);
  return respaldo;
}

bool es_digito(char c) { return c >= '0' && c <= '9'; }

// La forma de siempre, "aaaa-mm-dd" sola o seguida de "T…", sin nada delante: su clave
// sale de leer los dígitos, igual que clave_fecha(_formatear_fecha_corta(texto)) (el
// año corto "aa" suma 2000). Cualquier otra forma da nada y pasa por el camino largo.
std::optional<ClaveFecha> clave_fecha_directa(std::string_view t) {
  if (t.size() < 10 || (t.size() > 10 && t[10] != 'T') || t[4] != '-' || t[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!es_digito(t[i])) return std::nullopt;
  auto dos = [&](std::size_t i) { return static_cast<long long>((t[i] - '0') * 10 + (t[i + 1] - '0')); };
  return ClaveFecha{2000 + dos(2), dos(5), dos(8)};
}

// Lo mismo que clave_numero_documento, sin copiar el texto en el caso de siempre (solo
// dígitos, sin espacios). Dos textos con la misma ClaveNumeroDocumento (" 42" y "042")
// dan la misma clave.
ClaveNumero clave_numero(std::string_view t) {
  comun::ClaveNumeroDocumento larga;
  std::string_view digitos;
  if (!t.empty() && std::all_of(t.begin(), t.end(), es_digito)) {
    digitos = t.substr(std::min(t.find_first_not_of('0'), t.size()));
  } else {
    larga = comun::clave_numero_documento(t);
    if (larga.es_texto) return {false, 0, std::move(larga)};
    digitos = larga.texto;
  }
  if (digitos.size() > 19) return {false, 0, comun::ClaveNumeroDocumento{false, std::string(digitos)}};
  ClaveNumero corta{true, 0, {}};
  for (char d : digitos) corta.valor = corta.valor * 10 + static_cast<std::uint64_t>(d - '0');
  return corta;
}

std::string texto_mayusculas(std::string_view s) { return comun::mayusculas(comun::recortar(s)); }

// Rangos de claves que se comparan con <: se ordenan una vez las claves junto con su
// posición (seguidas en memoria, sin saltar de una posición a su clave) y cada clave
// mayor que la anterior abre un rango nuevo.
template <typename Clave>
Rangos rangos_de_claves(std::vector<Clave> claves) {
  std::vector<std::pair<Clave, std::uint32_t>> pares;
  pares.reserve(claves.size());
  for (std::size_t k = 0; k < claves.size(); ++k) pares.emplace_back(std::move(claves[k]), static_cast<std::uint32_t>(k));
  std::vector<Clave>().swap(claves);
  std::sort(pares.begin(), pares.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Rangos rangos(pares.size());
  std::uint32_t rango = 0;
  for (std::size_t k = 0; k < pares.size(); ++k) {
    if (k > 0 && pares[k - 1].first < pares[k].first) ++rango;
    rangos[pares[k].second] = rango;
  }
  return rangos;
}

// Rangos de una columna de texto: la clave (mayúsculas del texto recortado) se calcula
// una sola vez por texto distinto, y solo se ordenan los distintos. En una lista real
// los nombres, tipos y monedas se repiten mucho. Cada tramo de documentos junta sus
// textos distintos en su hilo; luego se unen los de todos los tramos.
Rangos rangos_de_textos(const std::vector<comun::Registro>& datos, comun::Campo campo) {
  struct Parte {
    std::unordered_map<std::string_view, std::uint32_t> distintos;
    std::vector<std::string_view> textos;  // los distintos del tramo, en su orden de aparición
    std::deque<std::string> numeros;  // el texto de los campos numéricos, vivo mientras se usa su vista
  };
  std::vector<Parte> partes(tramos_de(datos.size()));
  Rangos grupo(datos.size());  // primero, el texto distinto de cada documento dentro de su tramo
  en_tramos(datos.size(), [&](std::size_t t, std::size_t inicio, std::size_t fin) {
    Parte& parte = partes[t];
    std::string respaldo;
    for (std::size_t i = inicio; i < fin; ++i) {
      std::string_view texto = texto_de(datos[i].buscar(campo), respaldo);
      if (texto.data() == respaldo.data()) texto = parte.numeros.emplace_back(std::move(respaldo));
      auto [lugar, nuevo] = parte.distintos.try_emplace(texto, static_cast<std::uint32_t>(parte.textos.size()));
      if (nuevo) parte.textos.push_back(texto);
      grupo[i] = lugar->second;
    }
  });
  std::unordered_map<std::string_view, std::uint32_t> distintos;
  std::vector<std::string> claves;
  std::vector<std::vector<std::uint32_t>> en_claves(partes.size());  // texto del tramo -> su clave
  for (std::size_t t = 0; t < partes.size(); ++t)
    for (std::string_view texto : partes[t].textos) {
      auto [lugar, nuevo] = distintos.try_emplace(texto, static_cast<std::uint32_t>(claves.size()));
      if (nuevo) claves.push_back(texto_mayusculas(texto));
      en_claves[t].push_back(lugar->second);
    }
  const Rangos de_cada_clave = rangos_de_claves(std::move(claves));
  en_tramos(datos.size(), [&](std::size_t t, std::size_t inicio, std::size_t fin) {
    for (std::size_t i = inicio; i < fin; ++i) grupo[i] = de_cada_clave[en_claves[t][grupo[i]]];
  });
  return grupo;
}

// La clave de cada documento, clave(documento, respaldo), tomadas en varios hilos;
// `respaldo` es de cada hilo (texto_de).
template <typename Funcion>
auto claves_de(const std::vector<comun::Registro>& datos, Funcion clave) {
  std::string ejemplo;
  std::vector<decltype(clave(datos.front(), ejemplo))> claves(datos.size());
  en_tramos(datos.size(), [&](std::size_t, std::size_t inicio, std::size_t fin) {
    std::string respaldo;
    for (std::size_t i = inicio; i < fin; ++i) claves[i] = clave(datos[i], respaldo);
  });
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
  // The short date carries two year digits, so "15/01/25" gives (2025, 1, 15). Year first makes
  // the tuple compare chronologically.
  long long a = *anio < 100 ? *anio + 2000 : *anio;
  return {a, *mes, *dia};
}

Rangos rangos_de_montos(const std::vector<double>& montos) {
  std::vector<ClaveMonto> claves;
  claves.reserve(montos.size());
  for (double m : montos) claves.push_back({m});
  return rangos_de_claves(std::move(claves));
}

Rangos rangos_por_columna(const std::vector<comun::Registro>& datos, Columna columna, comun::Operacion operacion) {
  switch (columna) {
    case Columna::marcar: break;
    case Columna::fecha:
      return rangos_de_claves(claves_de(datos, [](const comun::Registro& d, std::string& respaldo) {
        const std::string_view texto = texto_de(d.buscar(campo::FECHA_EMISION), respaldo);
        if (auto clave = clave_fecha_directa(texto)) return *clave;
        return clave_fecha(_formatear_fecha_corta(texto));
      }));
    case Columna::nombre:
      return rangos_de_textos(datos,
                              operacion == comun::Operacion::ventas ? campo::NOMBRE_RECEPTOR : campo::NOMBRE_EMISOR);
    case Columna::tipo: return rangos_de_textos(datos, campo::TIPO_FACTURA);
    case Columna::moneda: return rangos_de_textos(datos, campo::MONEDA);
    case Columna::numero:
      return rangos_de_claves(claves_de(datos, [](const comun::Registro& d, std::string& respaldo) {
        return clave_numero(texto_de(d.buscar(campo::NUMERO), respaldo));
      }));
    case Columna::total:
    case Columna::iva: {
      // Por el importe que la lista muestra (con el signo de las notas de crédito), no
      // por el guardado: de menor a mayor, -314.00 va antes que 62.50.
      const comun::Campo nombre = columna == Columna::total ? campo::TOTAL : campo::IVA;
      return rangos_de_montos(
          claves_de(datos, [&](const comun::Registro& d, std::string&) { return monto_firmado(d, nombre); }));
    }
  }
  return Rangos(datos.size(), 0);
}

std::vector<std::size_t> orden_por_rangos(const Rangos& rangos, bool descendente) {
  // Un casillero por rango; al descender, los casilleros van del mayor al menor. Cada
  // posición entra a su casillero en el orden actual: los iguales no se cruzan.
  const std::uint32_t cuantos = rangos.empty() ? 0 : *std::max_element(rangos.begin(), rangos.end()) + 1;
  std::vector<std::size_t> inicio(static_cast<std::size_t>(cuantos) + 1, 0);
  auto casillero = [&](std::uint32_t r) { return descendente ? cuantos - 1 - r : r; };
  for (std::uint32_t r : rangos) ++inicio[casillero(r) + 1];
  std::partial_sum(inicio.begin(), inicio.end(), inicio.begin());
  std::vector<std::size_t> orden(rangos.size());
  for (std::size_t i = 0; i < rangos.size(); ++i) orden[inicio[casillero(rangos[i])]++] = i;
  return orden;
}

std::vector<std::size_t> orden_por_columna(const std::vector<comun::Registro>& datos, Columna columna, bool descendente,
                                           comun::Operacion operacion) {
  return orden_por_rangos(rangos_por_columna(datos, columna, operacion), descendente);
}

void ordenar_documentos(std::vector<comun::Registro>& datos, Columna columna, bool descendente,
                        comun::Operacion operacion) {
  // The positions are complete before any record moves, and each position appears once, so no
  // record is read after it was moved from.
  reordenar_en_su_lugar(datos, orden_por_columna(datos, columna, descendente, operacion));
}

}  // namespace kestrova::revision
