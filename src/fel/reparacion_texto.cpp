#include "fel/reparacion_texto.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "comun/codificaciones.h"
#include "comun/texto.h"

namespace kestrova::fel {

namespace {

using comun::a_utf32;
using comun::a_utf8;
using comun::anexar_utf8;

// Caracteres que delatan UTF-8 leído como un código de un byte, escritos en
// UTF-8: Ã, Â, â, Ð y el carácter de reemplazo U+FFFD.
constexpr std::array<std::string_view, 5> MARCAS_MOJIBAKE = {"\xC3\x83", "\xC3\x82", "\xC3\xA2", "\xC3\x90",
                                                             "\xEF\xBF\xBD"};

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

template <std::size_t N>
constexpr bool un_solo_signo(const std::array<Reemplazo, N>& tabla) {
  for (const Reemplazo& r : tabla)
    if (std::count(r.buscado.begin(), r.buscado.end(), '?') != 1) return false;
  return true;
}
static_assert(un_solo_signo(REEMPLAZOS_FRECUENTES) && un_solo_signo(REEMPLAZOS_FINALES));

// Palabras de descripciones frecuentes, en minúsculas y sin acentos.
// clang-format off
constexpr auto LEXICO_DESC_BASE = std::to_array<std::string_view>({
    "de", "del", "la", "el", "los", "las", "por", "para", "con", "sin", "una", "un", "segun", "instalacion",
    "especificaciones", "documento", "ambiente", "cliente", "puesta", "marcha", "consumo", "alimentos",
    "servicio", "transporte", "sobres", "paquetes", "toda", "republica", "detalle", "guias", "adjunto",
    "periodo", "apoyo", "traslado", "mueble", "bodega", "centro", "comercial", "realizado", "febrero",
    "enero", "factura", "credito", "tarifa", "normal", "parqueo", "vehiculos", "vehiculo", "hospedaje",
    "habitacion", "sencilla", "deluxe", "tecnico", "reparacion", "electronica", "clasica", "clasico", "linea",
    "blanca", "afiches", "dangler", "energia", "electrica", "administrativo", "cargo", "arrendamiento",
    "oficina", "contador", "correlativo", "profesionales", "legales", "mes", "claro", "espiga", "gran",
    "total", "promocion", "promociones", "dia", "dias", "ano", "anos", "estano", "tecnica", "instalaciones",
});
// clang-format on
static_assert(LEXICO_DESC_BASE.size() == 85);
static_assert(
    [] {
      for (std::size_t i = 0; i < LEXICO_DESC_BASE.size(); ++i)
        for (std::size_t j = i + 1; j < LEXICO_DESC_BASE.size(); ++j)
          if (LEXICO_DESC_BASE[i] == LEXICO_DESC_BASE[j]) return false;
      return true;
    }(),
    "el léxico no repite palabras");

constexpr std::string_view VOCALES = "aeiou";

constexpr bool es_letra_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char a_minuscula_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool solo_letras_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return es_letra_ascii(c); });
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
    case U'Á':
    case U'À':
    case U'Â':
    case U'Ä':
    case U'Ã':
    case U'Å': return 'A';
    case U'á':
    case U'à':
    case U'â':
    case U'ä':
    case U'ã':
    case U'å': return 'a';
    case U'É':
    case U'È':
    case U'Ê':
    case U'Ë': return 'E';
    case U'é':
    case U'è':
    case U'ê':
    case U'ë': return 'e';
    case U'Í':
    case U'Ì':
    case U'Î':
    case U'Ï': return 'I';
    case U'í':
    case U'ì':
    case U'î':
    case U'ï': return 'i';
    case U'Ó':
    case U'Ò':
    case U'Ô':
    case U'Ö':
    case U'Õ': return 'O';
    case U'ó':
    case U'ò':
    case U'ô':
    case U'ö':
    case U'õ': return 'o';
    case U'Ú':
    case U'Ù':
    case U'Û':
    case U'Ü': return 'U';
    case U'ú':
    case U'ù':
    case U'û':
    case U'ü': return 'u';
    case U'Ý':
    case U'Ÿ': return 'Y';
    case U'ý':
    case U'ÿ': return 'y';
    case U'Ñ': return 'N';
    case U'ñ': return 'n';
    case U'Ç': return 'C';
    case U'ç': return 'c';
    default: return 0;
  }
}

// ---- Mojibake ------------------------------------------------------------

// Sobre los bytes: una secuencia UTF-8 inválida se lee como U+FFFD, que es marca.
bool tiene_marca_mojibake(std::string_view utf8) {
  if (!comun::es_utf8_valido(utf8)) return true;
  return std::any_of(MARCAS_MOJIBAKE.begin(), MARCAS_MOJIBAKE.end(),
                     [&](std::string_view marca) { return utf8.find(marca) != std::string_view::npos; });
}

// Vuelve a escribir el texto con la codificación de un byte que lo estropeó y lo
// lee como UTF-8. Todo el texto a la vez: si una sola letra no encaja, no se toca.
std::string reparar_mojibake(std::string texto) {
  if (!tiene_marca_mojibake(texto)) return texto;
  std::u32string u = a_utf32(texto);
  for (auto codificar : {comun::codificar_latin1, comun::codificar_cp1252}) {
    std::optional<std::string> bytes = codificar(u);
    if (bytes && !bytes->empty() && comun::es_utf8_valido(*bytes)) return *bytes;
  }
  return texto;
}

// ---- Reemplazos ----------------------------------------------------------

// Posiciones de los "?" de un texto, en orden.
std::vector<std::size_t> posiciones_signo(const std::string& texto) {
  std::vector<std::size_t> out;
  for (std::size_t q = texto.find('?'); q != std::string::npos; q = texto.find('?', q + 1)) out.push_back(q);
  return out;
}

// Cada aparición de `buscado` (letras ASCII en cualquier caja, también dentro de
// una palabra más larga), de izquierda a derecha y sin solaparse, se vuelve
// `reemplazo` con la caja de lo hallado. Toda búsqueda lleva un solo "?", así que
// basta mirar alrededor de cada "?" del texto (`signos`). Dice si cambió algo.
bool reemplazar_sin_caja(std::string& texto, const std::vector<std::size_t>& signos, const Reemplazo& r) {
  const std::size_t k = r.buscado.find('?');
  std::string out;
  std::size_t copiado = 0;  // lo anterior ya está en `out`
  bool hubo = false;
  for (std::size_t q : signos) {
    if (q < k || q - k < copiado) continue;
    const std::size_t inicio = q - k;
    std::string_view aqui = std::string_view(texto).substr(inicio, r.buscado.size());
    if (!iguales_sin_caja(aqui, r.buscado)) continue;
    out.append(texto, copiado, inicio - copiado);
    out += _match_case_externo(aqui, r.reemplazo);
    copiado = inicio + r.buscado.size();
    hubo = true;
  }
  if (!hubo) return false;
  out.append(texto, copiado, std::string::npos);
  texto = std::move(out);
  return true;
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

// ¿Tiene el "?" de la posición q la forma de una regla de sufijo, sea cual sea el
// par: una letra ASCII o más, dos letras, "?", N y el final de la palabra?
bool forma_de_sufijo(const std::string& texto, std::size_t q) {
  return q >= 3 && q + 1 < texto.size() && a_minuscula_ascii(texto[q + 1]) == 'n' && es_letra_ascii(texto[q - 1]) &&
         es_letra_ascii(texto[q - 2]) && es_letra_ascii(texto[q - 3]) && fin_de_palabra(texto, q + 2);
}

// Regla de sufijo: letras ASCII, el par, "?" y N al final de una palabra se
// vuelven las mismas letras y la terminación de la regla. `candidatos` son los
// "?" con forma de sufijo. Dice si cambió algo.
bool aplicar_sufijo(std::string& texto, const std::vector<std::size_t>& candidatos, const Reemplazo& regla) {
  std::string out;
  std::size_t copiado = 0;  // lo anterior ya está en `out`
  for (std::size_t q : candidatos) {
    if (!iguales_sin_caja(std::string_view(texto).substr(q - 2, 2), regla.buscado)) continue;
    std::size_t inicio = q - 3;
    while (inicio > copiado && es_letra_ascii(texto[inicio - 1])) --inicio;
    std::string_view hallado = std::string_view(texto).substr(inicio, q + 2 - inicio);
    std::string nuevo(texto, inicio, q - 2 - inicio);
    nuevo += regla.reemplazo;
    out.append(texto, copiado, inicio - copiado);
    out += _match_case_externo(hallado, nuevo);
    copiado = q + 2;
  }
  if (copiado == 0) return false;
  out.append(texto, copiado, std::string::npos);
  texto = std::move(out);
  return true;
}

// Paso de las interrogaciones sobre un texto ya sin acentos. Las posiciones de
// los "?" se buscan una vez y sólo de nuevo cuando una regla cambia el texto.
std::string reparar_interrogaciones(std::string texto) {
  std::vector<std::size_t> signos = posiciones_signo(texto);
  for (const Reemplazo& r : REEMPLAZOS_FRECUENTES)
    if (reemplazar_sin_caja(texto, signos, r)) signos = posiciones_signo(texto);
  auto con_forma_de_sufijo = [&] {
    std::vector<std::size_t> c;
    for (std::size_t q : signos)
      if (forma_de_sufijo(texto, q)) c.push_back(q);
    return c;
  };
  std::vector<std::size_t> candidatos = con_forma_de_sufijo();
  for (std::size_t i = 0; i < REGLAS_SUFIJO.size() && !candidatos.empty(); ++i) {
    if (!aplicar_sufijo(texto, candidatos, REGLAS_SUFIJO[i])) continue;
    signos = posiciones_signo(texto);
    candidatos = con_forma_de_sufijo();
  }
  for (const Reemplazo& r : REEMPLAZOS_FINALES)
    if (reemplazar_sin_caja(texto, signos, r)) signos = posiciones_signo(texto);
  std::erase(texto, '?');
  return texto;
}

// ---- Caja ----------------------------------------------------------------

bool es_mayuscula(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_isUUppercase(static_cast<UChar32>(c)) || u_istitle(static_cast<UChar32>(c));
}
bool es_minuscula(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return u_isULowercase(static_cast<UChar32>(c));
}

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
  if (c < 0x80) {
    const char a = static_cast<char>(c);
    return std::string(1,
                       mayuscula ? static_cast<char>(a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) : a_minuscula_ascii(a));
  }
  std::string uno;
  anexar_utf8(uno, c);
  return mayuscula ? comun::mayusculas(uno) : comun::minusculas(uno);
}

std::string caja_posicion_por_posicion(std::u32string_view modelo, std::u32string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char32_t ref = modelo[std::min(i, modelo.size() - 1)];
    const bool mayuscula = ref < 0x80 ? (ref >= 'A' && ref <= 'Z') : u_isUUppercase(static_cast<UChar32>(ref));
    if (texto[i] < 0x80 ? es_letra_ascii(static_cast<char>(texto[i])) : u_isalpha(static_cast<UChar32>(texto[i])))
      out += caja_del_caracter(texto[i], mayuscula);
    else anexar_utf8(out, texto[i]);
  }
  return out;
}

// ---- Léxico --------------------------------------------------------------

constexpr std::size_t LARGO_MAXIMO_LEXICO = [] {
  std::size_t n = 0;
  for (std::string_view p : LEXICO_DESC_BASE) n = std::max(n, p.size());
  return n;
}();

struct HashTexto {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Posición de una palabra en minúsculas en el filtro (largo, primera, última letra).
constexpr std::size_t clave_filtro(std::size_t largo, char primera, char ultima) {
  return (largo * 26 + static_cast<std::size_t>(primera - 'a')) * 26 + static_cast<std::size_t>(ultima - 'a');
}

// Palabras (en minúsculas) que ganan una vocal: cada forma que resulta de quitarle
// una vocal a una palabra del léxico, con la primera palabra (en orden
// alfabético) que la da. Buscar aquí equivale a probar todas las inserciones.
// Las palabras del léxico no están: se quedan como están aunque quitándole una
// vocal a otra se llegue a ellas. El filtro descarta casi todas las palabras sin
// llegar a la tabla.
struct IndiceVocales {
  std::unordered_map<std::string, std::string_view, HashTexto, std::equal_to<>> correcciones;
  std::bitset<clave_filtro(LARGO_MAXIMO_LEXICO, 'z', 'z') + 1> filtro;
};

const IndiceVocales& indice_vocales() {
  static const IndiceVocales indice = [] {
    IndiceVocales ix;
    for (std::string_view palabra : LEXICO_DESC_BASE) {
      for (std::size_t i = 0; i < palabra.size(); ++i) {
        if (VOCALES.find(palabra[i]) == std::string_view::npos) continue;
        std::string sin_vocal(palabra.substr(0, i));
        sin_vocal += palabra.substr(i + 1);
        auto [it, nuevo] = ix.correcciones.emplace(std::move(sin_vocal), palabra);
        if (!nuevo && palabra < it->second) it->second = palabra;
      }
    }
    for (std::string_view palabra : LEXICO_DESC_BASE) ix.correcciones.erase(std::string(palabra));
    for (const auto& [forma, _] : ix.correcciones)
      if (!forma.empty()) ix.filtro.set(clave_filtro(forma.size(), forma.front(), forma.back()));
    return ix;
  }();
  return indice;
}

struct Trozo {
  bool de_palabra;
  bool letras_ascii;  // trozo de palabra hecho sólo de letras ASCII
};

// Clase de cada carácter ASCII en el corte en trozos.
enum ClaseAscii : uint8_t { NO_PALABRA = 0, DIGITO_O_GUION = 1, LETRA = 2 };
constexpr std::array<uint8_t, 128> CLASE_ASCII = [] {
  std::array<uint8_t, 128> t{};
  for (int c = 0; c < 128; ++c) {
    if (es_letra_ascii(static_cast<char>(c))) t[c] = LETRA;
    else if ((c >= '0' && c <= '9') || c == '_') t[c] = DIGITO_O_GUION;
  }
  return t;
}();

// Avanza `i` hasta el final del trozo (de palabra o no) que empieza en él.
Trozo leer_trozo(const std::string& texto, std::size_t& i) {
  const auto* p = reinterpret_cast<const uint8_t*>(texto.data());
  const std::size_t n = texto.size();
  const bool de_palabra = es_palabra_en(p, static_cast<int32_t>(i), static_cast<int32_t>(n));
  bool letras_ascii = de_palabra;
  while (i < n) {
    if (p[i] < 0x80) {
      const uint8_t clase = CLASE_ASCII[p[i]];
      if ((clase != NO_PALABRA) != de_palabra) break;
      letras_ascii = letras_ascii && clase == LETRA;
      ++i;
      continue;
    }
    if (es_palabra_en(p, static_cast<int32_t>(i), static_cast<int32_t>(n)) != de_palabra) break;
    letras_ascii = false;
    int32_t j = static_cast<int32_t>(i);
    U8_FWD_1(p, j, static_cast<int32_t>(n));
    i = static_cast<std::size_t>(j);
  }
  return {de_palabra, letras_ascii};
}

// Tabla de acentos y luego NFKD sin marcas combinantes, para cualquier texto.
std::string quitar_acentos_general(std::string_view texto) {
  std::u32string u = a_utf32(texto);
  for (char32_t& c : u)
    if (char l = letra_simple(c)) c = static_cast<char32_t>(l);
  return comun::sin_marcas_nfkd(a_utf8(u));
}

// Palabra del léxico (en minúsculas) que corrige a `palabra` insertando una vocal;
// nullopt cuando la palabra queda como está.
std::optional<std::string_view> correccion_por_vocal(std::string_view palabra) {
  // Tres letras o menos quedan siempre; una palabra que gana una vocal es más
  // corta que la mayor del léxico.
  const std::size_t n = palabra.size();
  if (n <= 3 || n >= LARGO_MAXIMO_LEXICO || !solo_letras_ascii(palabra)) return std::nullopt;
  const IndiceVocales& indice = indice_vocales();
  if (!indice.filtro.test(clave_filtro(n, a_minuscula_ascii(palabra.front()), a_minuscula_ascii(palabra.back()))))
    return std::nullopt;
  std::array<char, LARGO_MAXIMO_LEXICO> minuscula;
  std::transform(palabra.begin(), palabra.end(), minuscula.begin(), a_minuscula_ascii);
  auto it = indice.correcciones.find(std::string_view(minuscula.data(), n));
  if (it == indice.correcciones.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::string _quitar_acentos_reales(std::string_view texto) {
  if (comun::es_ascii(texto)) return std::string(texto);
  // Camino corto para el castellano corriente: si todo es ASCII o letras de la
  // tabla, la letra simple es ya lo que daría NFKD sin marcas.
  std::string simple;
  simple.reserve(texto.size());
  const auto* p = reinterpret_cast<const uint8_t*>(texto.data());
  const int32_t n = static_cast<int32_t>(texto.size());
  for (int32_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      simple.push_back(static_cast<char>(p[i++]));
      continue;
    }
    UChar32 c;
    U8_NEXT(p, i, n, c);
    const char l = c < 0 ? 0 : letra_simple(static_cast<char32_t>(c));
    if (l == 0) return quitar_acentos_general(texto);
    simple.push_back(l);
  }
  return simple;
}

std::string _match_case_externo(std::string_view modelo, std::string_view texto) {
  if (modelo.empty()) return std::string(texto);
  std::u32string m = a_utf32(modelo);
  switch (forma_caja(m)) {
    case FormaCaja::mayusculas: return comun::mayusculas(texto);
    case FormaCaja::minusculas: return comun::minusculas(texto);
    case FormaCaja::titulo: {
      std::u32string t = a_utf32(texto);
      if (t.empty()) return {};
      return caja_del_caracter(t[0], true) + comun::minusculas(a_utf8(std::u32string_view(t).substr(1)));
    }
    case FormaCaja::mezclada: break;
  }
  return caja_posicion_por_posicion(m, a_utf32(texto));
}

std::string _reparar_texto_xml(std::string_view valor) {
  if (valor.empty()) return {};
  // Camino rápido: sin bytes no ASCII no hay mojibake ni acentos; sin "?" no hay
  // nada que adivinar.
  bool ascii = true, con_signo = false;
  for (char c : valor) {
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    con_signo = con_signo || c == '?';
  }
  if (ascii && !con_signo) return std::string(valor);
  std::string texto(valor);
  if (!ascii) texto = reparar_mojibake(std::move(texto));
  const bool con_interrogacion = texto.find('?') != std::string::npos;
  std::string limpio = _quitar_acentos_reales(texto);
  if (!con_interrogacion) return limpio;
  return reparar_interrogaciones(std::move(limpio));
}

std::string _corregir_palabra_insercion_vocal(std::string_view palabra) {
  std::optional<std::string_view> correccion = correccion_por_vocal(palabra);
  return correccion ? _match_case_externo(palabra, *correccion) : std::string(palabra);
}

std::string _reparar_texto_descriptivo(std::string_view valor) {
  std::string texto = _reparar_texto_xml(valor);
  std::string out;
  std::size_t copiado = 0;  // lo anterior ya está en `out`
  std::size_t i = 0;
  // Trozos alternos de caracteres de palabra y de los demás; sólo los trozos de
  // letras ASCII pasan por la inserción de vocales.
  while (i < texto.size()) {
    const std::size_t inicio = i;
    const Trozo trozo = leer_trozo(texto, i);
    if (!trozo.letras_ascii || i - inicio <= 3) continue;
    std::string_view palabra(texto.data() + inicio, i - inicio);
    std::optional<std::string_view> correccion = correccion_por_vocal(palabra);
    if (!correccion) continue;
    out.append(texto, copiado, inicio - copiado);
    out += _match_case_externo(palabra, *correccion);
    copiado = i;
  }
  if (copiado == 0) return texto;
  out.append(texto, copiado, std::string::npos);
  return out;
}

}  // namespace kestrova::fel
