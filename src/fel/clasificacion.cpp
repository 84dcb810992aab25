/*
 * Works out the tax profile of a document: goods or services, a joined description, the issuer's
 * regime and the withholdings. Items and phrases are read independently, and no mutable state is
 * shared between calls. The two halves of the regime logic meet only through text: the label
 * chosen by deducir_regimen is what calcular_retenciones normalizes and looks up in its groups, so
 * renaming a label in the table can change the withholdings. Unreadable amounts count as zero,
 * while a missing or non-integer phrase code raises a FalloDocumento.
 */
#include "fel/clasificacion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "comun/fallo_documento.h"
#include "comun/numeros.h"
#include "comun/texto.h"
#include "fel/item_xml.h"
#include "fel/reparacion_texto.h"
#include "fel/xml_dte.h"

namespace kestrova::fel {

namespace {

// ---- Régimen -------------------------------------------------------------

// Par TipoFrase/CodigoEscenario de una Frase.
struct ParFrase {
  // The defaulted comparison follows declaration order, so pairs sort by tipo first and codigo
  // second: {2,1} comes before {4,3}.
  long long tipo;
  long long codigo;
  friend constexpr auto operator<=>(const ParFrase&, const ParFrase&) = default;
};

// Positions beyond `cuantos` hold {0,0} padding and must not take part in a comparison.
struct FilaRegimen {
  std::array<ParFrase, 4> pares;  // ordenados; sólo valen los primeros `cuantos`
  std::size_t cuantos;
  std::string_view etiqueta;
};

// Conjuntos exactos de frases y su etiqueta, en el orden en que se prueban.
constexpr std::array<FilaRegimen, 20> TABLA_REGIMEN = {{
    {{{{1, 1}, {2, 1}, {4, 21}}}, 3, "Trimestral/Ret. IVA(Otros)"},
    {{{{1, 1}, {2, 1}, {4, 9}}}, 3, "Trimestral/Ret.IVA/Medicamentos Ex.IVA"},
    {{{{1, 1}, {9, 18}, {9, 19}}}, 3, "Trimestral(Combustibles)"},
    {{{{1, 1}, {2, 1}, {9, 18}, {9, 19}}}, 4, "Trimestral/Ret.IVA(Combustibles)"},
    {{{{1, 1}, {2, 1}, {4, 3}}}, 3, "Trimestral/Ret.IVA/Ex. IVA"},
    {{{{3, 1}, {7, 1}}}, 2, "Pequeño Contribuyente Electronico"},
    {{{{3, 1}, {9, 18}, {9, 19}}}, 3, "Pequeño Contribuyente(Combustibles)"},
    {{{{1, 1}, {2, 1}}}, 2, "Trimestral/Ret. IVA"},
    {{{{1, 1}}}, 1, "Trimestral"},
    {{{{1, 3}, {2, 1}}}, 2, "Mensual ISR Pago Directo/Ret. IVA"},
    {{{{1, 3}}}, 1, "Mensual ISR Pago Directo"},
    {{{{3, 1}}}, 1, "Pequeño Contribuyente"},
    {{{{1, 2}}}, 1, "Retención Definitiva ISR"},
    {{{{4, 4}}}, 1, "Entidad Exenta del IVA"},
    {{{{4, 5}, {8, 4}}}, 2, "Entidad Exenta del IVA, ISR"},
    {{{{1, 2}, {2, 1}}}, 2, "ISR Mensual/Ret. IVA"},
    {{{{9, 9}, {9, 10}}}, 2, "Otras entidades excentas"},
    {{{{1, 1}, {4, 9}}}, 2, "Trimestral(Medicamentos Ex.IVA)"},
    {{{{1, 1}, {4, 22}}}, 2, "Trimestral(Fact. Origen no incluye IVA)"},
    {{{{1, 1}, {2, 1}, {4, 2}}}, 3, "Trimestral/Ret.IVA(Electricidad)"},
}};

constexpr bool tabla_ordenada() {
  // Only the first `cuantos` pairs are checked: in a row with just {1,1}, the {0,0} padding that
  // follows would look out of order.
  for (const FilaRegimen& f : TABLA_REGIMEN)
    if (!std::is_sorted(f.pares.begin(), f.pares.begin() + static_cast<std::ptrdiff_t>(f.cuantos))) return false;
  return true;
}
// deducir_regimen compares against sorted pairs, so a row written out of order could never match;
// this stops the build instead.
static_assert(tabla_ordenada(), "cada fila de la tabla de régimen va ordenada");

constexpr std::string_view REGIMEN_NO_CLASIFICADO = "Régimen no clasificada";

// Códigos de más dígitos que éstos no pueden ser los de ninguna fila; se guardan
// como un valor fuera de la tabla en lugar de desbordar.
constexpr std::size_t MAX_DIGITOS_CODIGO = 15;
constexpr long long CODIGO_FUERA_DE_TABLA = std::numeric_limits<long long>::max();

// Entero de un código de frase: recortado, signo opcional y dígitos ASCII.
std::optional<long long> leer_entero(std::string_view texto) {
  // `v` is a view into `s`, so `s` has to live until the digits have been converted.
  const std::string s = comun::recortar(texto);
  std::string_view v = s;
  bool negativo = false;
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
    negativo = v.front() == '-';
    v.remove_prefix(1);
  }
  // The empty check is needed because all_of accepts an empty range: without it a lone "+" or "-"
  // would be read as 0.
  if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  while (v.size() > 1 && v.front() == '0') v.remove_prefix(1);
  // Leading zeros are gone by now, so "0000000000000000021" is still 21, while 16 significant
  // digits give the out-of-table value. Negating the maximum fits in a long long.
  if (v.size() > MAX_DIGITOS_CODIGO) return negativo ? -CODIGO_FUERA_DE_TABLA : CODIGO_FUERA_DE_TABLA;
  long long n = 0;
  // The result code needs no check: there are between 1 and 15 ASCII digits here, which always
  // fit.
  std::from_chars(v.data(), v.data() + v.size(), n);
  return negativo ? -n : n;
}

long long codigo_de_frase(const NodoXml* frase, const char* nombre) {
  std::optional<std::string> valor = atributo(frase, nombre);
  if (!valor) throw comun::FalloDocumento(comun::TipoFalloDocumento::contenido, std::string("falta el atributo ") + nombre + " en una Frase");
  std::optional<long long> n = leer_entero(*valor);
  if (!n)
    throw comun::FalloDocumento(comun::TipoFalloDocumento::contenido, std::string("el atributo ") + nombre + " de una Frase no es un número entero: \"" +
                                                           *valor + "\"");
  return *n;
}

// ---- Retenciones ---------------------------------------------------------

constexpr double UMBRAL_RETENCION = 2500.0;
constexpr double TASA_RET_IVA = 0.15;
constexpr double TASA_RET_IVA_PEQUENO = 0.05;
constexpr double TASA_IVA = 0.12;
constexpr double LIMITE_TRAMO_ISR = 30000.0;
constexpr double TASA_ISR_PRIMER_TRAMO = 0.05;
// Equals 5% of 30000, the tax on a full first bracket, so the scale has no jump at the limit. The
// limit, the first rate and this amount must change together.
constexpr double CUOTA_ISR_SEGUNDO_TRAMO = 1500.0;
constexpr double TASA_ISR_SEGUNDO_TRAMO = 0.07;

// Entries in these groups are compared with the output of clave_regimen, so they must be
// uppercase, without accents and single-spaced. The match is exact: "Trimestral/Ret. IVA" is in no
// group and withholds nothing.
constexpr std::array<std::string_view, 2> GRUPO_TRIMESTRAL = {"TRIMESTRAL", "TRIMESTRAL(COMBUSTIBLES)"};
constexpr std::array<std::string_view, 3> GRUPO_PEQUENO = {"PEQUENO CONTRIBUYENTE", "PEQUENO CONTRIBUYENTE ELECTRONICO",
                                                           "PEQUENO CONTRIBUYENTE(COMBUSTIBLES)"};
constexpr std::array<std::string_view, 2> GRUPO_ISR_DEFINITIVA = {"RETENCION DEFINITIVA ISR",
                                                                  "SUJETO A RETENCION DEFINITIVA ISR"};
constexpr std::array<std::string_view, 3> GRUPO_PAGO_DIRECTO = {"MENSUAL ISR PAGO DIRECTO", "SUJETO PAGO DIRECTO ISR",
                                                                "SUJETO A PAGO DIRECTO ISR"};

template <std::size_t N>
bool en_grupo(const std::array<std::string_view, N>& grupo, std::string_view clave) {
  return std::find(grupo.begin(), grupo.end(), clave) != grupo.end();
}

// Recorta, pasa a mayúsculas, quita marcas por NFKD y deja un solo blanco entre
// palabras, para que una etiqueta escrita a mano con acentos o blancos de más
// encuentre su grupo.
std::string clave_regimen(std::string_view regimen) {
  const std::string base = comun::sin_marcas_nfkd(comun::mayusculas(comun::recortar(regimen)));
  std::string clave;
  clave.reserve(base.size());
  bool blanco_pendiente = false;
  for (char32_t c : comun::a_utf32(base)) {
    if (comun::es_espacio_unicode(c)) {
      // A blank is only remembered here and is written when another word follows, so runs collapse
      // to one space and none is left at either end.
      blanco_pendiente = !clave.empty();
      continue;
    }
    if (blanco_pendiente) clave.push_back(' ');
    blanco_pendiente = false;
    comun::anexar_utf8(clave, c);
  }
  return clave;
}

// Escala del ISR sobre la base (IVA / 0.12).
double isr_por_escala(double base) {
  // A base of 30000 gives 1500 and one of 40000 gives 1500 + 0.07 * 10000 = 2200.
  if (base <= LIMITE_TRAMO_ISR) return TASA_ISR_PRIMER_TRAMO * base;
  return CUOTA_ISR_SEGUNDO_TRAMO + TASA_ISR_SEGUNDO_TRAMO * (base - LIMITE_TRAMO_ISR);
}

// ---- Ítems ---------------------------------------------------------------

// Número indulgente de un texto que puede faltar.
double _num(const std::optional<std::string>& x) { return comun::_nfloat(x.value_or("")); }

// Valor de un ítem para decidir qué predomina: el primero que no sea cero.
double valor_item(const ItemXml& item, double cantidad) {
  if (double v = _num(item.precio_total_atributo); v != 0.0) return v;
  if (double v = _num(item.precio_total); v != 0.0) return v;
  const double unitario = _num(item.precio_unitario);
  // With no total above, a unit price of 12.5 and a quantity of 4 give 50. If either is zero or
  // negative the product is not used and Precio decides, whatever its value.
  if (unitario > 0.0 && cantidad > 0.0) {
    if (double v = unitario * cantidad; v != 0.0) return v;
  }
  return _num(item.precio);
}

// Absorbs the residue of adding doubles, so that 0.1 + 0.2 against 0.3 counts as a tie.
constexpr double TOLERANCIA_PREDOMINIO = 1e-06;

std::string clasificacion(int servicios, int bienes, double total_servicios, double total_bienes) {
  if (servicios > 0 && bienes > 0) {
    // Two services and three goods worth 150 each side give "Mixto 2s, 3b, ="; the letter marks
    // the side with the larger total, not the larger count.
    const char* predominio = "=";
    if (total_servicios - total_bienes > TOLERANCIA_PREDOMINIO) predominio = "s";
    else if (total_bienes - total_servicios > TOLERANCIA_PREDOMINIO) predominio = "b";
    return "Mixto " + std::to_string(servicios) + "s, " + std::to_string(bienes) + "b, " + predominio;
  }
  if (bienes > 0) return "Bien";
  if (servicios > 0) return "Servicio";
  return "sin clasificar";
}

struct LineaDescripcion {
  double cantidad;
  std::string descripcion;
};

// A single line goes out without its quantity; several become "[2] Cable; [1.5] Pintura".
std::string descripcion_documento(const std::vector<LineaDescripcion>& lineas) {
  if (lineas.empty()) return {};
  if (lineas.size() == 1) return lineas.front().descripcion;
  std::string out;
  for (const LineaDescripcion& l : lineas) {
    if (!out.empty()) out += "; ";
    out += '[';
    out += _fmt_cant(l.cantidad);
    out += "] ";
    out += l.descripcion;
  }
  return out;
}

}  // namespace

Clasificacion clasificar_items(const std::vector<const NodoXml*>& items) {
  std::vector<ItemXml> datos;
  datos.reserve(items.size());
  for (const NodoXml* item : items) datos.push_back(reunir_item(item));
  return clasificar_items(datos);
}

Clasificacion clasificar_items(const std::vector<ItemXml>& items) {
  int servicios = 0, bienes = 0;
  double total_servicios = 0.0, total_bienes = 0.0;
  std::vector<LineaDescripcion> lineas;
  std::vector<std::string> reparadas;
  reparadas.reserve(items.size());
  for (const ItemXml& item : items) {
    const double cantidad = _num(item.cantidad);
    // One entry is stored per item, even an empty one, because leer_de_raiz pairs this vector with
    // the items by index. `lineas`, in contrast, skips blank descriptions.
    reparadas.push_back(_reparar_texto_descriptivo(item.descripcion ? std::string_view(*item.descripcion) : ""));
    std::string descripcion = comun::recortar(reparadas.back());
    if (!descripcion.empty()) lineas.push_back({cantidad, std::move(descripcion)});
    const double valor = valor_item(item, cantidad);
    // Whatever is not "S", including an empty attribute, counts as goods, the same rule fila_item
    // applies to each row.
    if (es_servicio(item.bien_o_servicio)) {
      ++servicios;
      total_servicios += valor;
    } else {
      ++bienes;
      total_bienes += valor;
    }
  }
  return {clasificacion(servicios, bienes, total_servicios, total_bienes), descripcion_documento(lineas),
          std::move(reparadas)};
}

bool es_servicio(std::string_view bien_o_servicio) {
  return comun::mayusculas(comun::recortar(bien_o_servicio)) == "S";
}

std::string deducir_regimen(const std::vector<const NodoXml*>& frases) {
  std::vector<ParFrase> pares;
  pares.reserve(frases.size());
  for (const NodoXml* frase : frases) {
    // CodigoEscenario is read first, so it is the attribute named in the error when a phrase lacks
    // both.
    const long long codigo = codigo_de_frase(frase, "CodigoEscenario");
    const long long tipo = codigo_de_frase(frase, "TipoFrase");
    pares.push_back({tipo, codigo});
  }
  // Sorting must come before unique, which only drops adjacent repeats: (2,1), (1,1), (2,1)
  // becomes (1,1), (2,1), which matches "Trimestral/Ret. IVA".
  std::sort(pares.begin(), pares.end());
  pares.erase(std::unique(pares.begin(), pares.end()), pares.end());
  for (const FilaRegimen& fila : TABLA_REGIMEN) {
    // Passing both ends makes lengths count too, so a subset does not match: (1,1), (2,1) fails
    // the first row, which also asks for (4,21). With no phrases no row matches, since each has at
    // least one pair.
    if (std::equal(pares.begin(), pares.end(), fila.pares.begin(),
                   fila.pares.begin() + static_cast<std::ptrdiff_t>(fila.cuantos)))
      return std::string(fila.etiqueta);
  }
  return std::string(REGIMEN_NO_CLASIFICADO);
}

Retenciones calcular_retenciones(std::string_view regimen, double total_factura, double iva_total) {
  const std::string clave = clave_regimen(regimen);
  const bool isr_definitiva = en_grupo(GRUPO_ISR_DEFINITIVA, clave);
  const bool retiene_sobre_iva =
      isr_definitiva || en_grupo(GRUPO_TRIMESTRAL, clave) || en_grupo(GRUPO_PAGO_DIRECTO, clave);
  const bool alcanza_umbral = total_factura >= UMBRAL_RETENCION;
  Retenciones r;
  // For a total of 2800 with IVA of 300, "Trimestral" withholds 0.15 * 300 = 45, while "Pequeño
  // Contribuyente" withholds 0.05 * 2800 = 140, because its rate applies to the whole total.
  if (retiene_sobre_iva && alcanza_umbral) r.ret_iva = TASA_RET_IVA * iva_total;
  else if (en_grupo(GRUPO_PEQUENO, clave) && alcanza_umbral) r.ret_iva = TASA_RET_IVA_PEQUENO * total_factura;
  if (isr_definitiva) {
    // The ISR threshold looks at the base without IVA, not at the total: a total of 2600 with IVA
    // of 278.57 has IVA withheld, but its base of about 2321 falls short and ret_isr stays 0.
    const double base = iva_total / TASA_IVA;
    if (base >= UMBRAL_RETENCION) r.ret_isr = isr_por_escala(base);
  }
  return r;
}

// For a FESP, leer_de_raiz replaces ret_isr with this result, so small invoices are taxed too: IVA
// of 60 gives a base of 500 and an ISR of 25.
double calcular_isr_fesp(double /*total_factura*/, double iva_total) { return isr_por_escala(iva_total / TASA_IVA); }

std::string _fmt_cant(double c) {
  // The finite check comes first because infinity equals its own truncation and would otherwise be
  // taken for an integer.
  if (std::isfinite(c) && std::trunc(c) == c) {
    if (c == 0.0) return "0";  // también el cero negativo
    // Dígitos exactos del entero, también para magnitudes enormes (1e20, 1e300).
    char buf[400];
    // The largest double has 309 integer digits, so the buffer holds any value with its sign and
    // the conversion cannot run out of room.
    auto r = std::to_chars(buf, buf + sizeof buf, c, std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
  }
  return comun::repr_python(c);
}

}  // namespace kestrova::fel
