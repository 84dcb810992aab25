/*
 * Converts a spreadsheet or CSV list of DTE into normalised rows for one client. `leer_lista_sat`
 * picks the reader by extension and passes the sheet to `lista_de_hoja`, which finds the header
 * row, maps columns to positions, refuses altered sheets and then walks the data rows. Problems
 * with the whole sheet throw, while problems in one row add a warning and the walk goes on. Header
 * names, DTE types and yes/no marks are all compared through `normalizar_encabezado`, so a change
 * there affects each of them.
 */
#include "revision/lista_sat.h"

#include <array>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "comun/clave_documento.h"
#include "comun/nit.h"
#include "comun/numeros.h"
#include "comun/texto.h"
#include "lectura_excel/hoja_leida.h"
#include "lectura_excel/lector_csv.h"
#include "lectura_excel/lector_excel.h"
#include "reportes/hoja.h"

namespace kestrova::revision {

namespace {

using lectura_excel::HojaLeida;
using lectura_excel::TablaCeldas;
using std::runtime_error;
using std::string;
using std::string_view;

// Filas del principio donde se busca la de encabezados (la lista puede traer un título).
constexpr std::size_t FILAS_BUSCAR_ENCABEZADO = 20;
// Written in already normalised form, lower case and without accents, because it is compared after
// the header has been normalised.
constexpr string_view SUFIJO_IMPUESTO = "(monto de este impuesto)";

// The enumerators index `COLUMNAS` and `Posiciones` by their numeric value, so their order must
// match the rows of `COLUMNAS`, and `CUANTAS_COLUMNAS` must change with them.
enum class Columna {
  fecha, autorizacion, tipo, serie, numero, nit_emisor, nombre_emisor, id_receptor, nombre_receptor,
  estado, moneda, gran_total, iva, marca_anulado, fecha_anulacion,
};
constexpr std::size_t CUANTAS_COLUMNAS = 15;

// `obligatoria` refers to the column being present in the header row. Whether a row may leave the
// cell blank is decided separately, where `lista_de_hoja` chooses `texto` or `obligatorio`.
struct ColumnaConocida {
  Columna columna;
  const char* encabezado;  // como lo escribe la SAT
  bool obligatoria;
};
// clang-format off
constexpr std::array<ColumnaConocida, CUANTAS_COLUMNAS> COLUMNAS = {{
    {Columna::fecha, "Fecha de emisión", true},
    {Columna::autorizacion, "Número de Autorización", true},
    {Columna::tipo, "Tipo de DTE (nombre)", false},
    {Columna::serie, "Serie", false},
    {Columna::numero, "Número del DTE", false},
    {Columna::nit_emisor, "NIT del emisor", true},
    {Columna::nombre_emisor, "Nombre completo del emisor", false},
    {Columna::id_receptor, "ID del receptor", true},
    {Columna::nombre_receptor, "Nombre completo del receptor", false},
    {Columna::estado, "Estado", false},
    {Columna::moneda, "Moneda", false},
    {Columna::gran_total, "Gran Total (Moneda Original)", true},
    {Columna::iva, "IVA (monto de este impuesto)", false},
    {Columna::marca_anulado, "Marca de anulado", false},
    {Columna::fecha_anulacion, "Fecha de anulación", false},
}};

// Nombres de los tipos de DTE en la lista de la SAT.
constexpr std::array<std::pair<const char*, const char*>, 16> TIPOS_DTE = {{
    {"Factura", "FACT"}, {"Factura Cambiaria", "FCAM"}, {"Factura Pequeño Contribuyente", "FPEQ"},
    {"Factura Cambiaria Pequeño Contribuyente", "FCAP"}, {"Factura Especial", "FESP"}, {"Nota de Abono", "NABN"},
    {"Recibo por Donación", "RDON"}, {"Recibo", "RECI"}, {"Nota de Débito", "NDEB"}, {"Nota de Crédito", "NCRE"},
    {"Factura Contribuyente Agropecuario", "FACA"}, {"Factura Cambiaria Contribuyente Agropecuario", "FCCA"},
    {"Factura Pequeño Contribuyente Régimen Electrónico", "FAPE"},
    {"Factura Cambiaria Pequeño Contribuyente Régimen Electrónico", "FCPE"},
    {"Factura Contribuyente Agropecuario Régimen Electrónico Especial", "FAAE"},
    {"Factura Cambiaria Contribuyente Agropecuario Régimen Electrónico Especial", "FCAE"},
}};
// clang-format on

const ColumnaConocida& conocida(Columna c) { return COLUMNAS[static_cast<std::size_t>(c)]; }

// Posición de cada columna conocida en la hoja (sin valor: la lista no la trae).
using Posiciones = std::array<std::optional<std::size_t>, CUANTAS_COLUMNAS>;

// Maps one row's cells to known columns, or returns nothing if the row is not the header. The name
// table is built once, on the first call, with the same normalisation applied to the cells, so
// both sides of the lookup agree.
std::optional<Posiciones> posiciones_en_fila(const TablaCeldas::Fila& fila) {
  static const std::unordered_map<string, Columna> por_nombre = [] {
    std::unordered_map<string, Columna> m;
    for (const auto& c : COLUMNAS) m.emplace(normalizar_encabezado(c.encabezado), c.columna);
    m.emplace(normalizar_encabezado("Tipo de DTE"), Columna::tipo);  // exportaciones sin "(nombre)"
    return m;
  }();
  Posiciones pos{};
  for (std::size_t j = 0; j < fila.size(); ++j) {
    // Oversized cells are dropped before normalising, which would otherwise process the whole text
    // just to find no match.
    if (fila[j].empty() || fila[j].size() > LARGO_MAXIMO_VALOR_LISTA) continue;
    auto hallada = por_nombre.find(normalizar_encabezado(fila[j]));
    if (hallada == por_nombre.end()) continue;
    auto& p = pos[static_cast<std::size_t>(hallada->second)];
    if (!p) p = j;  // una columna repetida: cuenta la primera
  }
  // This column alone identifies the header row. A title row yields nothing and the search
  // continues; other missing columns are reported later by name.
  if (!pos[static_cast<std::size_t>(Columna::autorizacion)]) return std::nullopt;
  return pos;
}

// Row and column are stored from 0, while the reference shown to the user counts from 1: stored
// row 4 is written as 5.
string texto_de_celda(const lectura_excel::FormulaCelda& f) {
  return reportes::letra_columna(static_cast<int>(f.columna) + 1) + std::to_string(f.fila + 1);
}

// `fila_encabezados` is the index of the header row itself, from 0. The first problem found
// throws, so the user sees one reason at a time.
void rechazar_hoja_alterada(const HojaLeida& hoja, std::size_t fila_encabezados) {
  if (hoja.oculta) {
    throw runtime_error(
        "La primera hoja de la lista está oculta: la lista que descarga la SAT trae una sola hoja visible; "
        "descárguela de nuevo.");
  }
  // Formulas are refused wherever they are in the sheet, even above the headers, unlike merged
  // cells.
  if (!hoja.formulas.empty()) {
    throw runtime_error("La lista tiene fórmulas (la primera en " + texto_de_celda(hoja.formulas.front()) +
                        "): la lista que descarga la SAT solo trae valores; descárguela de nuevo.");
  }
  for (const string& rango : hoja.rangos_combinados) {
    // Un título combinado arriba de los encabezados no estorba; en la tabla, sí.
    const string_view fin = string_view(rango).substr(rango.find(':') == string::npos ? 0 : rango.find(':') + 1);
    // Only the end of the range matters: "A1:F2" is judged by "F2". A merge is tolerated when its
    // last row lies above the header row.
    std::size_t ultima_fila = 0;
    try {
      ultima_fila = lectura_excel::posicion_de_referencia(fin).fila;
    } catch (const std::exception&) {
      // A reference that cannot be parsed is treated as touching the table, so the sheet is
      // refused rather than read with an unknown merge.
      ultima_fila = fila_encabezados;
    }
    if (ultima_fila >= fila_encabezados) {
      throw runtime_error("La lista tiene celdas combinadas (" + rango +
                          "): la lista que descarga la SAT tiene una celda por valor; descárguela de nuevo.");
    }
  }
}

// Normalising removes the accent and the case, so "Sí", "SI" and "si" all match.
bool es_si(string_view texto) { return normalizar_encabezado(texto) == "si"; }
bool es_anulado(string_view texto) {
  const string t = normalizar_encabezado(texto);
  return t == "anulado" || t == "anulada";
}

// Lee los valores de una fila del cliente; un valor obligatorio ilegible da el aviso.
struct LecturaFila {
  // These are references, so the reader must not outlive the row, the positions or the warning
  // list. `lista_de_hoja` builds a new one for each row.
  const TablaCeldas::Fila& fila;
  const Posiciones& pos;
  std::size_t numero_fila;
  std::vector<string>& avisos;

  // An absent column and an empty cell look the same here. Code that must tell them apart uses
  // `lista.columnas`.
  string_view celda(Columna c) const {
    const auto& p = pos[static_cast<std::size_t>(c)];
    return p ? string_view(fila[*p]) : string_view();
  }
  // Returns false in all cases so that a failing read can report and fail in one `return`.
  bool avisar(const string& que) const {
    avisos.push_back("Fila " + std::to_string(numero_fila) + " de la lista: " + que + ".");
    return false;
  }
  // El valor recortado; false (con el aviso) si es demasiado largo.
  bool texto(Columna c, string& destino) const {
    // The limit applies to the raw bytes, before trimming, so surrounding blanks count towards it.
    const string_view crudo = celda(c);
    if (crudo.size() > LARGO_MAXIMO_VALOR_LISTA) {
      return avisar("«" + string(conocida(c).encabezado) + "» es demasiado largo (" + std::to_string(crudo.size()) +
                    " bytes)");
    }
    destino = comun::recortar(crudo);
    return true;
  }
  // Adds the "not blank" rule to `texto`. Either failure leaves exactly one warning, so callers
  // only need to skip the row.
  bool obligatorio(Columna c, string& destino) const {
    if (!texto(c, destino)) return false;
    if (destino.empty()) return avisar("no tiene «" + string(conocida(c).encabezado) + "»");
    return true;
  }
};

// Muestra un valor ilegible en el aviso sin volverlo enorme.
string citado(string_view valor) {
  string t = comun::recortar(valor);
  if (t.size() > 40) t = t.substr(0, 40) + "…";
  return "«" + t + "»";
}

}  // namespace

// Turns " Número  del DTE " into "numero del dte". Used for lookup keys and for cell values, so
// both must go through it to match.
string normalizar_encabezado(string_view encabezado) {
  const string sin_tildes = comun::minusculas(comun::sin_marcas_nfkd(encabezado));
  string t;
  bool blanco = false;
  for (char32_t c : comun::a_utf32(sin_tildes)) {
    if (comun::es_espacio_unicode(c)) {
      blanco = true;
      continue;
    }
    // A blank is written only when another character follows it, which collapses runs and drops
    // leading and trailing blanks in one pass.
    if (blanco && !t.empty()) t.push_back(' ');
    blanco = false;
    comun::anexar_utf8(t, c);
  }
  // "IVA (monto de este impuesto)" loses its suffix and then the space before it, leaving "iva".
  if (t.size() >= SUFIJO_IMPUESTO.size() && t.ends_with(SUFIJO_IMPUESTO)) {
    t.resize(t.size() - SUFIJO_IMPUESTO.size());
    while (!t.empty() && t.back() == ' ') t.pop_back();
  }
  return t;
}

namespace {

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool es_bisiesto(int anio) { return (anio % 4 == 0 && anio % 100 != 0) || anio % 400 == 0; }

std::optional<string> fecha_valida(int anio, int mes, int dia) {
  static constexpr int DIAS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month range must be checked before it is used to index `DIAS`. These limits also keep
  // month and day within the two digits that `dos` can write.
  if (anio < 1900 || anio > 9999 || mes < 1 || mes > 12 || dia < 1) return std::nullopt;
  if (dia > DIAS[mes - 1] + (mes == 2 && es_bisiesto(anio) ? 1 : 0)) return std::nullopt;
  auto dos = [](int n) { return string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
  return std::to_string(anio) + "-" + dos(mes) + "-" + dos(dia);
}

// Dígitos ASCII desde `desde`, exactamente `cuantos` (o de 1 a `cuantos` con `hasta_n`).
std::optional<int> digitos(string_view t, std::size_t& desde, std::size_t minimo, std::size_t maximo) {
  // `desde` moves only on success. Reading stops at `maximo`, so with a maximum of 2 the text
  // "123/" gives 12 and leaves "3/", which the caller then rejects for lacking a separator.
  std::size_t n = 0;
  int valor = 0;
  while (desde + n < t.size() && n < maximo && t[desde + n] >= '0' && t[desde + n] <= '9') {
    valor = valor * 10 + (t[desde + n] - '0');
    ++n;
  }
  if (n < minimo) return std::nullopt;
  desde += n;
  return valor;
}

// Lo que sigue a la fecha: nada, o una hora tras un blanco o una "T".
bool resto_es_hora(string_view t, std::size_t desde) {
  // Only the first character of the time is looked at, because the result keeps just the day.
  if (desde == t.size()) return true;
  if (t[desde] != 'T' && t[desde] != ' ') return false;
  return desde + 1 < t.size() && t[desde + 1] >= '0' && t[desde + 1] <= '9';
}

// Día civil de un número de serie de hoja de cálculo (sistema de 1900, con su 29 de febrero
// de 1900 que no existió: los números desde el 61 cuentan desde el 30/12/1899).
std::optional<string> fecha_de_serie(double serie) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
  // upper limit keeps the year within 9999.
  if (!(serie >= 61 && serie < 2958466)) return std::nullopt;
  long long z = static_cast<long long>(std::floor(serie)) - 25569 + 719468;  // días desde 1970 + corrimiento
  // Splits the day count into 400-year cycles of 146097 days. For 45662, `z` is 739561, giving
  // `era` 5 and `doe` 9076, then `yoe` 24 and `doy` 310; `mp` is 10, so the day is 5, the month 1
  // and the year 2025.
  const long long era = z / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int dia = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Years are counted from March so that the leap day falls at the end. January and February
  // therefore belong to the next calendar year and need the extra 1.
  const int anio = static_cast<int>(yoe + era * 400 + (mes <= 2 ? 1 : 0));
  return fecha_valida(anio, mes, dia);
}

}  // namespace

// Tries ISO, then day/month/year, then a serial number. Once the first separator matches, the form
// is settled: "2025-1-5" fails for its one-digit month instead of being tried as something else.
std::optional<string> fecha_de_lista(string_view crudo) {
  const string texto = comun::recortar(crudo);
  const string_view t = texto;
  std::size_t i = 0;
  if (auto anio = digitos(t, i, 4, 4); anio && i < t.size() && t[i] == '-') {
    ++i;
    auto mes = digitos(t, i, 2, 2);
    if (!mes || i >= t.size() || t[i] != '-') return std::nullopt;
    ++i;
    auto dia = digitos(t, i, 2, 2);
    if (!dia || !resto_es_hora(t, i)) return std::nullopt;
    return fecha_valida(*anio, *mes, *dia);
  }
  // The ISO attempt may have moved `i` without finding a dash: "45662" reads 4566 and stops at
  // "2". Starting again from 0 lets the other forms see the whole text.
  i = 0;
  if (auto dia = digitos(t, i, 1, 2); dia && i < t.size() && t[i] == '/') {
    ++i;
    auto mes = digitos(t, i, 1, 2);
    if (!mes || i >= t.size() || t[i] != '/') return std::nullopt;
    ++i;
    auto anio = digitos(t, i, 4, 4);
    if (!anio || !resto_es_hora(t, i)) return std::nullopt;
    // The order is fixed as day first, so "01/13/2025" is refused for month 13 rather than
    // swapped.
    return fecha_valida(*anio, *mes, *dia);
  }
  if (auto serie = comun::leer_decimal(t)) return fecha_de_serie(*serie);
  return std::nullopt;
}

// Las comas solo se aceptan como separador de miles: en la parte entera, cada una
// seguida de tres dígitos y la primera precedida de uno a tres. Así un importe con
// coma decimal ("1.234,50") o con comas sueltas ("1,2,3") no se lee como otro
// número (1.2345, 123) sino que queda como ilegible y se avisa.
namespace {
bool comas_de_miles_validas(string_view t) {
  if (t.find(',') == string_view::npos) return true;
  size_t inicio = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  size_t fin = t.find_first_of(".eE");
  if (fin == string_view::npos) fin = t.size();
  // A comma after the decimal point or in the exponent can never separate thousands, which rejects
  // "1.234,50".
  if (t.find(',', fin) != string_view::npos) return false;
  const string_view entera = t.substr(inicio, fin - inicio);
  size_t digitos_del_grupo = 0;
  bool primer_grupo = true;
  for (char c : entera) {
    if (c == ',') {
      // Each comma closes a group. In "12,345,678" the first group has 2 digits, which is allowed,
      // and the next must have exactly 3.
      if (digitos_del_grupo == 0 || digitos_del_grupo > 3 || (!primer_grupo && digitos_del_grupo != 3)) return false;
      primer_grupo = false;
      digitos_del_grupo = 0;
    } else {
      // Any character other than a comma counts as a digit here; whether the text is a number is
      // left to `leer_decimal`.
      ++digitos_del_grupo;
    }
  }
  // No comma closes the last group, so it is checked after the loop: "1,23" fails here.
  return digitos_del_grupo == 3;
}
}  // namespace

std::optional<double> monto_de_lista(string_view texto) {
  const string recortado = comun::recortar(texto);
  // Must run before the commas are removed, since afterwards "1,2,3" would be indistinguishable
  // from 123.
  if (!comas_de_miles_validas(recortado)) return std::nullopt;
  string sin_comas;
  for (char c : recortado)
    if (c != ',') sin_comas.push_back(c);
  // Blank text is not zero here. The caller gives a blank IVA its 0 itself.
  if (sin_comas.empty()) return std::nullopt;
  std::optional<double> v = comun::leer_decimal(sin_comas);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Names and codes share one table, so a code already in place maps to itself, and differences in
// case or accents do not matter.
std::optional<string> codigo_tipo_dte(string_view nombre) {
  static const std::unordered_map<string, string> por_nombre = [] {
    std::unordered_map<string, string> m;
    for (const auto& [n, codigo] : TIPOS_DTE) {
      m.emplace(normalizar_encabezado(n), codigo);
      m.emplace(normalizar_encabezado(codigo), codigo);
    }
    return m;
  }();
  auto hallado = por_nombre.find(normalizar_encabezado(nombre));
  if (hallado == por_nombre.end()) return std::nullopt;
  return hallado->second;
}

ListaSat lista_de_hoja(const HojaLeida& hoja, comun::Operacion operacion, const std::vector<string>& ids) {
  const TablaCeldas& tabla = hoja.filas;
  std::optional<Posiciones> pos;
  std::size_t fila_encabezados = 0;
  for (; fila_encabezados < std::min(tabla.size(), FILAS_BUSCAR_ENCABEZADO) && !pos; ++fila_encabezados)
    pos = posiciones_en_fila(tabla[fila_encabezados]);
  if (!pos) {
    throw runtime_error(
        "La lista no tiene la columna «Número de Autorización» en sus primeras 20 filas: no parece una lista de "
        "DTE descargada de la SAT.");
  }
  // fila_encabezados quedó en la fila que sigue a la de encabezados (desde 0).
  rechazar_hoja_alterada(hoja, fila_encabezados - 1);
  // Checked once for the sheet, so a missing column gives one error instead of a warning on each
  // row.
  for (const auto& c : COLUMNAS) {
    if (c.obligatoria && !(*pos)[static_cast<std::size_t>(c.columna)])
      throw runtime_error(string("La lista de la SAT no tiene la columna «") + c.encabezado + "».");
  }
  auto tiene = [&](Columna c) { return (*pos)[static_cast<std::size_t>(c)].has_value(); };
  ListaSat lista;
  lista.columnas = {tiene(Columna::tipo), tiene(Columna::serie), tiene(Columna::numero), tiene(Columna::moneda),
                    tiene(Columna::iva)};
  const bool ventas = operacion == comun::Operacion::ventas;
  // The row's NIT is normalised before the lookup but these identifiers are used as received, so
  // the caller must pass them normalised or rows will be counted as belonging to others.
  const std::unordered_set<string> clientes(ids.begin(), ids.end());
  std::unordered_map<string, std::size_t> vistas;  // autorización -> fila donde apareció

  for (std::size_t f = fila_encabezados; f < tabla.size(); ++f) {
    const TablaCeldas::Fila fila = tabla[f];
    bool vacia = true;
    // Only known columns are examined: a row with text solely in ignored columns is skipped
    // without a warning.
    for (const auto& p : *pos)
      if (p && !comun::recortar(fila[*p]).empty()) vacia = false;
    if (vacia) continue;
    LecturaFila l{fila, *pos, f + 1, lista.avisos};
    FilaListaSat r;
    r.fila = f + 1;
    string nit_emisor, id_receptor;
    // Both identifiers are read before ownership is known, so an overlong one gives a warning even
    // on a row that may belong to someone else.
    if (!l.texto(Columna::nit_emisor, nit_emisor) || !l.texto(Columna::id_receptor, id_receptor)) continue;
    const string propio = comun::normalizar_nit(ventas ? nit_emisor : id_receptor);
    if (propio.empty()) {
      l.avisar(string("no tiene «") + conocida(ventas ? Columna::nit_emisor : Columna::id_receptor).encabezado + "»");
      continue;
    }
    // Ownership is settled before the remaining fields are read, so bad values in other taxpayers'
    // rows cause no warnings.
    if (!clientes.contains(propio)) {
      ++lista.filas_otros_contribuyentes;
      continue;
    }
    r.nit_contraparte = ventas ? id_receptor : nit_emisor;
    string fecha, total;
    // The chain stops at the first failure, which has already added its warning, so a row with
    // several bad fields is reported once.
    if (!l.obligatorio(Columna::autorizacion, r.autorizacion) || !l.obligatorio(Columna::fecha, fecha) ||
        !l.obligatorio(Columna::gran_total, total) ||
        !l.texto(ventas ? Columna::nombre_receptor : Columna::nombre_emisor, r.contraparte) ||
        !l.texto(Columna::tipo, r.tipo) || !l.texto(Columna::serie, r.serie) || !l.texto(Columna::numero, r.numero) ||
        !l.texto(Columna::moneda, r.moneda))
      continue;
    std::optional<string> dia = fecha_de_lista(fecha);
    if (!dia) {
      l.avisar("la «Fecha de emisión» " + citado(fecha) + " no es una fecha");
      continue;
    }
    r.fecha = *dia;
    std::optional<double> gran_total = monto_de_lista(total);
    if (!gran_total) {
      l.avisar("el «Gran Total (Moneda Original)» " + citado(total) + " no es un número");
      continue;
    }
    r.gran_total = *gran_total;
    if (lista.columnas.iva) {
      const string iva = comun::recortar(l.celda(Columna::iva));
      // A blank cell means 0.0, while unreadable text leaves the value unset. Unlike a bad total,
      // a bad IVA keeps the row, with a warning.
      r.iva = iva.empty() ? std::optional<double>(0.0) : monto_de_lista(iva);
      if (!r.iva) l.avisar("el «IVA» " + citado(iva) + " no es un número; no se compara");
    }
    if (auto codigo = codigo_tipo_dte(r.tipo)) r.tipo = *codigo;
    r.moneda = comun::mayusculas(r.moneda);
    // Either mark is enough, so a list that brings only one of the two columns still shows its
    // annulled documents.
    r.anulado = es_anulado(l.celda(Columna::estado)) || es_si(l.celda(Columna::marca_anulado));
    if (r.anulado) {
      string anulacion;
      // An unreadable date is kept as text. An overlong one adds a warning and leaves the field
      // empty, but the row stays.
      if (l.texto(Columna::fecha_anulacion, anulacion)) r.fecha_anulacion = fecha_de_lista(anulacion).value_or(anulacion);
    }
    // Registered only after the other checks, so a rejected row does not claim its authorisation
    // and a later good row with the same key is still accepted.
    auto [vista, nueva] = vistas.emplace(comun::clave_autorizacion(r.autorizacion), r.fila);
    if (!nueva) {
      l.avisar("el Número de Autorización " + citado(r.autorizacion) + " ya está en la fila " +
               std::to_string(vista->second) + "; se toma el de esa fila");
      continue;
    }
    lista.filas.push_back(std::move(r));
  }
  return lista;
}

ListaSat leer_lista_sat(const std::filesystem::path& ruta, comun::Operacion operacion,
                        const std::vector<string>& ids) {
  // Lower-casing lets ".XLSX" pass the comparisons here and below.
  const string extension = comun::minusculas(ruta.extension().string());
  if (extension != ".xlsx" && extension != ".xls" && extension != ".csv") {
    throw runtime_error("La lista de la SAT debe ser un libro de Excel (.xlsx o .xls) o un archivo .csv.");
  }
  HojaLeida hoja;
  try {
    hoja = extension == ".csv" ? lectura_excel::leer_csv(ruta) : lectura_excel::leer_primera_hoja(ruta);
  } catch (const std::bad_alloc&) {
    // This handler has to come before the general one, because `bad_alloc` derives from
    // `std::exception` and would be caught there.
    throw runtime_error("No se pudo leer la lista de la SAT: no hay memoria suficiente.");
  } catch (const std::exception& e) {
    throw runtime_error(string("No se pudo leer la lista de la SAT: ") + e.what());
  }
  // Called outside the `try` so that its own messages, already complete sentences, do not get the
  // "No se pudo leer" prefix.
  return lista_de_hoja(hoja, operacion, ids);
}

}  // namespace kestrova::revision
