#include "fel/reparacion_texto.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "comun/codificaciones.h"
#include "comun/texto.h"

namespace kestrova::fel {

namespace {

using comun::a_utf32;
using comun::a_utf8;
using comun::anexar_utf8;

// Caracteres que delatan UTF-8 leído como un código de un byte.
constexpr std::array<char32_t, 5> MARCAS_MOJIBAKE = {U'\u00C3', U'\u00C2', U'\u00E2', U'\u00D0', U'\uFFFD'};

struct Reemplazo {
  std::string_view buscado;
  std::string_view reemplazo;
};

// Palabras frecuentes cuyo "?" se sabe qué letra era.
constexpr std::array<Reemplazo, 16> REEMPLAZOS_FRECUENTES = {{
    {"AN?NIMA", "ANONIMA"},
    {"AN?NIMO", "ANONIMO"},
    {"CORPORACI?N", "CORPORACION"},
    {"ADMINISTRACI?N", "ADMINISTRACION"},
    {"OPERACI?N", "OPERACION"},
    {"DIRECCI?N", "DIRECCION"},
    {"NACI?N", "NACION"},
    {"COMPA?IA", "COMPANIA"},
    {"AGR?COLA", "AGRICOLA"},
    {"CONSUM?", "CONSUMO"},
    {"JOS?", "JOSE"},
    {"G?MEZ", "GOMEZ"},
    {"L?PEZ", "LOPEZ"},
    {"GARC?A", "GARCIA"},
    {"PEL?", "PELE"},
    {"CONSOM?", "CONSOME"},
}};

// Terminaciones "…XY?N" al final de palabra: el par XY y lo que lo reemplaza
// junto con "?N".
constexpr std::array<Reemplazo, 14> REGLAS_SUFIJO = {{
    {"CI", "CION"},
    {"SI", "SION"},
    {"GI", "GION"},
    {"LI", "LION"},
    {"RI", "RION"},
    {"TI", "TION"},
    {"DI", "DION"},
    {"NI", "NION"},
    {"TE", "TEN"},
    {"RE", "REN"},
    {"ME", "MEN"},
    {"PE", "PEN"},
    {"TO", "TON"},
    {"MO", "MON"},
}};

// Nombres de lugar que las reglas anteriores no alcanzan.
constexpr std::array<Reemplazo, 4> REEMPLAZOS_FINALES = {{
    {"VA?L", "VAIL"},
    {"CAJOL?", "CAJOLA"},
    {"CAJ?N", "CAJUN"},
    {"SALCAJ?", "SALCAJA"},
}};

constexpr auto LEXICO_DESC_BASE = std::to_array<std::string_view>({
    "de",          "del",           "la",         "el",          "los",          "las",
    "por",         "para",          "con",        "sin",         "una",          "un",
    "segun",       "instalacion",   "especificaciones", "documento", "ambiente", "cliente",
    "puesta",      "marcha",        "consumo",    "alimentos",   "servicio",     "transporte",
    "sobres",      "paquetes",      "toda",       "republica",   "detalle",      "guias",
    "adjunto",     "periodo",       "apoyo",      "traslado",    "mueble",       "bodega",
    "centro",      "comercial",     "realizado",  "febrero",     "enero",        "factura",
    "credito",     "tarifa",        "normal",     "parqueo",     "vehiculos",    "vehiculo",
    "hospedaje",   "habitacion",    "sencilla",   "deluxe",      "tecnico",      "reparacion",
    "electronica", "clasica",       "clasico",    "linea",       "blanca",       "afiches",
    "dangler",     "energia",       "electrica",  "administrativo", "cargo",     "arrendamiento",
    "oficina",     "contador",      "correlativo", "profesionales", "legales",   "mes",
    "claro",       "espiga",        "gran",       "total",       "promocion",    "promociones",
    "dia",         "dias",          "ano",        "anos",        "estano",       "tecnica",
    "instalaciones",
});
static_assert(LEXICO_DESC_BASE.size() == 85);

constexpr std::string_view VOCALES = "aeiou";

bool es_letra_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char a_minuscula_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool es_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool solo_letras_ascii(std::string_view s) { return std::all_of(s.begin(), s.end(), es_letra_ascii); }

std::string minusculas_ascii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), a_minuscula_ascii);
  return out;
}

// Igualdad que ignora mayúsculas y minúsculas de las letras ASCII (el resto se
// compara tal cual; los bytes de UTF-8 no ASCII nunca igualan a un ASCII).
bool iguales_sin_caja(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a_minuscula_ascii(a[i]) != a_minuscula_ascii(b[i])) return false;
  return true;
}

// ---- Tabla de acentos ----------------------------------------------------

// Letra simple para las letras de la tabla de acentos (y Ñ, Ç, cuya forma
// simple da igualmente NFKD); 0 cuando el carácter no está.
char letra_simple(char32_t c) {
  switch (c) {
    case U'Á': case U'À': case U'Â': case U'Ä': case U'Ã': case U'Å': return 'A';
    case U'á': case U'à': case U'â': case U'ä': case U'ã': case U'å': return 'a';
    case U'É': case U'È': case U'Ê': case U'Ë': return 'E';
    case U'é': case U'è': case U'ê': case U'ë': return 'e';
    case U'Í': case U'Ì': case U'Î': case U'Ï': return 'I';
    case U'í': case U'ì': case U'î': case U'ï': return 'i';
    case U'Ó': case U'Ò': case U'Ô': case U'Ö': case U'Õ': return 'O';
    case U'ó': case U'ò': case U'ô': case U'ö': case U'õ': return 'o';
    case U'Ú': case U'Ù': case U'Û': case U'Ü': return 'U';
    case U'ú': case U'ù': case U'û': case U'ü': return 'u';
    case U'Ý': case U'Ÿ': return 'Y';
    case U'ý': case U'ÿ': return 'y';
    case U'Ñ': return 'N';
    case U'ñ': return 'n';
    case U'Ç': return 'C';
    case U'ç': return 'c';
    default: return 0;
  }
}

// ---- Mojibake ------------------------------------------------------------

bool tiene_marca_mojibake(std::u32string_view u) {
  return std::any_of(u.begin(), u.end(), [](char32_t c) {
    return std::find(MARCAS_MOJIBAKE.begin(), MARCAS_MOJIBAKE.end(), c) != MARCAS_MOJIBAKE.end();
  });
}

// Vuelve a escribir el texto con la codificación de un byte que lo estropeó y lo
// lee como UTF-8. Todo el texto a la vez: si una sola letra no encaja, no se toca.
std::string reparar_mojibake(std::string texto) {
  std::u32string u = a_utf32(texto);
  if (!tiene_marca_mojibake(u)) return texto;
  for (auto codificar : {comun::codificar_latin1, comun::codificar_cp1252}) {
    std::optional<std::string> bytes = codificar(u);
    if (bytes && !bytes->empty() && comun::es_utf8_valido(*bytes)) return *bytes;
  }
  return texto;
}

// ---- Reemplazos ----------------------------------------------------------

// Cada aparición de `buscado` (letras ASCII en cualquier caja, también dentro de
// una palabra más larga), de izquierda a derecha y sin solaparse, se vuelve
// `reemplazo` con la caja de lo hallado.
std::string reemplazar_sin_caja(const std::string& texto, const Reemplazo& r) {
  if (texto.size() < r.buscado.size()) return texto;
  std::string out;
  out.reserve(texto.size() + 4);
  std::size_t i = 0;
  while (i < texto.size()) {
    std::string_view aqui = std::string_view(texto).substr(i, r.buscado.size());
    if (iguales_sin_caja(aqui, r.buscado)) {
      out += _match_case_externo(aqui, r.reemplazo);
      i += r.buscado.size();
    } else {
      out.push_back(texto[i++]);
    }
  }
  return out;
}

// ¿Es de palabra el carácter UTF-8 que empieza en p[i]? (i < n)
bool es_palabra_en(const uint8_t* p, int32_t i, int32_t n) {
  if (p[i] < 0x80) return comun::es_caracter_palabra(p[i]);
  UChar32 c;
  U8_NEXT(p, i, n, c);
  return c >= 0 && comun::es_caracter_palabra(static_cast<char32_t>(c));
}

// ¿Termina la palabra en `pos` (fin del texto o un carácter que no es de palabra)?
bool fin_de_palabra(const std::string& texto, std::size_t pos) {
  if (pos >= texto.size()) return true;
  return !es_palabra_en(reinterpret_cast<const uint8_t*>(texto.data()), static_cast<int32_t>(pos),
                        static_cast<int32_t>(texto.size()));
}

// Regla de sufijo: letras ASCII, el par, "?" y N al final de una palabra se
// vuelven las mismas letras y la terminación de la regla.
std::string aplicar_sufijo(const std::string& texto, const Reemplazo& regla) {
  std::string out;
  std::size_t copiado = 0;  // lo anterior ya está en `out`
  for (std::size_t q = texto.find('?', 3); q != std::string::npos; q = texto.find('?', q + 1)) {
    if (q + 1 >= texto.size() || a_minuscula_ascii(texto[q + 1]) != 'n') continue;
    if (!iguales_sin_caja(std::string_view(texto).substr(q - 2, 2), regla.buscado)) continue;
    if (!es_letra_ascii(texto[q - 3]) || !fin_de_palabra(texto, q + 2)) continue;
    std::size_t inicio = q - 3;
    while (inicio > copiado && es_letra_ascii(texto[inicio - 1])) --inicio;
    std::string_view hallado = std::string_view(texto).substr(inicio, q + 2 - inicio);
    std::string nuevo(texto, inicio, q - 2 - inicio);
    nuevo += regla.reemplazo;
    out.append(texto, copiado, inicio - copiado);
    out += _match_case_externo(hallado, nuevo);
    copiado = q + 2;
  }
  if (copiado == 0) return texto;
  out.append(texto, copiado, std::string::npos);
  return out;
}

// Paso de las interrogaciones sobre un texto ya sin acentos.
std::string reparar_interrogaciones(std::string texto) {
  for (const Reemplazo& r : REEMPLAZOS_FRECUENTES) texto = reemplazar_sin_caja(texto, r);
  for (const Reemplazo& r : REGLAS_SUFIJO) texto = aplicar_sufijo(texto, r);
  for (const Reemplazo& r : REEMPLAZOS_FINALES) texto = reemplazar_sin_caja(texto, r);
  std::erase(texto, '?');
  return texto;
}

// ---- Caja ----------------------------------------------------------------

bool es_mayuscula(char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)) || u_istitle(static_cast<UChar32>(c)); }
bool es_minuscula(char32_t c) { return u_isULowercase(static_cast<UChar32>(c)); }

enum class FormaCaja { mayusculas, minusculas, titulo, mezclada };

FormaCaja forma_caja(std::u32string_view m) {
  bool hay_mayus = false, hay_minus = false, titulo = true, anterior_con_caja = false;
  for (char32_t c : m) {
    if (es_mayuscula(c)) {
      hay_mayus = true;
      if (anterior_con_caja) titulo = false;
      anterior_con_caja = true;
    } else if (es_minuscula(c)) {
      hay_minus = true;
      if (!anterior_con_caja) titulo = false;
      anterior_con_caja = true;
    } else {
      anterior_con_caja = false;
    }
  }
  if (hay_mayus && !hay_minus) return FormaCaja::mayusculas;
  if (hay_minus && !hay_mayus) return FormaCaja::minusculas;
  if (titulo && hay_mayus) return FormaCaja::titulo;
  return FormaCaja::mezclada;
}

std::string caja_del_caracter(char32_t c, bool mayuscula) {
  std::string uno;
  anexar_utf8(uno, c);
  return mayuscula ? comun::mayusculas(uno) : comun::minusculas(uno);
}

std::string caja_posicion_por_posicion(std::u32string_view modelo, std::u32string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    char32_t ref = modelo[std::min(i, modelo.size() - 1)];
    if (u_isalpha(static_cast<UChar32>(texto[i])))
      out += caja_del_caracter(texto[i], u_isUUppercase(static_cast<UChar32>(ref)));
    else
      anexar_utf8(out, texto[i]);
  }
  return out;
}

// ---- Léxico --------------------------------------------------------------

const std::unordered_set<std::string_view>& lexico() {
  static const std::unordered_set<std::string_view> conjunto(LEXICO_DESC_BASE.begin(), LEXICO_DESC_BASE.end());
  return conjunto;
}

// Para cada forma que resulta de quitar una vocal a una palabra del léxico, la
// primera palabra (en orden alfabético) que la da. Buscar aquí la palabra
// equivale a probar todas las inserciones de vocal y quedarse con la primera.
const std::unordered_map<std::string, std::string_view>& correcciones_por_vocal() {
  static const auto mapa = [] {
    std::unordered_map<std::string, std::string_view> m;
    for (std::string_view palabra : LEXICO_DESC_BASE) {
      for (std::size_t i = 0; i < palabra.size(); ++i) {
        if (VOCALES.find(palabra[i]) == std::string_view::npos) continue;
        std::string sin_vocal(palabra.substr(0, i));
        sin_vocal += palabra.substr(i + 1);
        auto [it, nuevo] = m.emplace(std::move(sin_vocal), palabra);
        if (!nuevo && palabra < it->second) it->second = palabra;
      }
    }
    return m;
  }();
  return mapa;
}

}  // namespace

std::string _quitar_acentos_reales(std::string_view texto) {
  if (es_ascii(texto)) return std::string(texto);
  std::u32string u = a_utf32(texto);
  // Camino corto para el castellano corriente: si todo es ASCII o letras de la
  // tabla, la letra simple es ya lo que daría NFKD sin marcas.
  std::string simple;
  simple.reserve(u.size());
  bool todo_simple = true;
  for (char32_t& c : u) {
    if (c < 0x80) {
      simple.push_back(static_cast<char>(c));
    } else if (char l = letra_simple(c)) {
      simple.push_back(l);
      c = static_cast<char32_t>(l);
    } else {
      todo_simple = false;
    }
  }
  if (todo_simple) return simple;
  return comun::sin_marcas_nfkd(a_utf8(u));
}

std::string _match_case_externo(std::string_view modelo, std::string_view texto) {
  if (modelo.empty()) return std::string(texto);
  std::u32string m = a_utf32(modelo);
  switch (forma_caja(m)) {
    case FormaCaja::mayusculas:
      return comun::mayusculas(texto);
    case FormaCaja::minusculas:
      return comun::minusculas(texto);
    case FormaCaja::titulo: {
      std::u32string t = a_utf32(texto);
      if (t.empty()) return {};
      return caja_del_caracter(t[0], true) + comun::minusculas(a_utf8(std::u32string_view(t).substr(1)));
    }
    case FormaCaja::mezclada:
      break;
  }
  return caja_posicion_por_posicion(m, a_utf32(texto));
}

std::string _reparar_texto_xml(std::string_view valor) {
  if (valor.empty()) return {};
  const bool ascii = es_ascii(valor);
  // Camino rápido: sin bytes no ASCII no hay mojibake ni acentos; sin "?" no hay
  // nada que adivinar.
  if (ascii && valor.find('?') == std::string_view::npos) return std::string(valor);
  std::string texto(valor);
  if (!ascii) texto = reparar_mojibake(std::move(texto));
  const bool con_interrogacion = texto.find('?') != std::string::npos;
  std::string limpio = _quitar_acentos_reales(texto);
  if (!con_interrogacion) return limpio;
  return reparar_interrogaciones(std::move(limpio));
}

std::string _corregir_palabra_insercion_vocal(std::string_view palabra) {
  if (palabra.empty() || !solo_letras_ascii(palabra)) return std::string(palabra);
  if (palabra.size() <= 3) return std::string(palabra);
  std::string minuscula = minusculas_ascii(palabra);
  if (lexico().contains(minuscula)) return std::string(palabra);
  const auto& correcciones = correcciones_por_vocal();
  auto it = correcciones.find(minuscula);
  if (it == correcciones.end()) return std::string(palabra);
  return _match_case_externo(palabra, it->second);
}

std::string _reparar_texto_descriptivo(std::string_view valor) {
  const std::string texto = _reparar_texto_xml(valor);
  std::string out;
  out.reserve(texto.size());
  const auto* p = reinterpret_cast<const uint8_t*>(texto.data());
  const int32_t n = static_cast<int32_t>(texto.size());
  int32_t i = 0;
  // Trozos alternos de caracteres de palabra y de los demás; sólo los trozos de
  // letras ASCII pasan por la inserción de vocales.
  while (i < n) {
    const int32_t inicio = i;
    const bool de_palabra = es_palabra_en(p, i, n);
    while (i < n && es_palabra_en(p, i, n) == de_palabra) U8_FWD_1(p, i, n);
    std::string_view trozo(texto.data() + inicio, static_cast<std::size_t>(i - inicio));
    if (de_palabra && trozo.size() > 3 && solo_letras_ascii(trozo))
      out += _corregir_palabra_insercion_vocal(trozo);
    else
      out += trozo;
  }
  return out;
}

}  // namespace kestrova::fel
