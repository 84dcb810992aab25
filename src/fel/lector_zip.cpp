#include "fel/lector_zip.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "comun/error_sistema.h"
#include "comun/fallo_documento.h"
#include "comun/plataforma.h"
#include "comun/texto.h"

namespace kestrova::fel::detalle {

namespace {

using comun::FalloDocumento;
using comun::TipoFalloDocumento;

// Only the letters of `nombre` are folded, so `fin` must come in lowercase: "A.XML" matches
// ".xml", but a `fin` of ".XML" would match nothing.
bool termina_en(std::string_view nombre, std::string_view fin) {
  if (nombre.size() < fin.size()) return false;
  std::string_view cola = nombre.substr(nombre.size() - fin.size());
  for (std::size_t i = 0; i < fin.size(); ++i) {
    char c = cola[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != fin[i]) return false;
  }
  return true;
}

// La causa de un fallo de libzip en castellano: sus propios textos están en inglés.
std::string causa_zip(const zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP: return "no es un archivo zip válido";
    case ZIP_ER_INCONS: return "el archivo comprimido está dañado (su índice no concuerda con su contenido)";
    case ZIP_ER_MULTIDISK: return "es parte de un archivo comprimido dividido en varios volúmenes";
    case ZIP_ER_CRC: return "la entrada está dañada (su suma de verificación no coincide)";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return "la entrada está dañada (sus datos comprimidos no se pueden descomprimir)";
    case ZIP_ER_EOF: return "el archivo comprimido está incompleto";
    case ZIP_ER_COMPNOTSUPP: return "la entrada usa un método de compresión que no se puede leer";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return "la entrada está cifrada y no se puede leer";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_OPEN:
    case ZIP_ER_TELL: {
      const int sistema = zip_error_code_system(error);
      return sistema != 0 ? "no se pudo leer el archivo comprimido: " + comun::causa_error_sistema(sistema)
                          : "no se pudo leer el archivo comprimido";
    }
    default: return "el archivo comprimido está dañado";
  }
}

// Una falta de memoria de libzip no es del archivo: es std::bad_alloc, como cualquier otra.
[[noreturn]] void lanzar_fallo_zip(const zip_error_t* error) {
  if (zip_error_code_zip(error) == ZIP_ER_MEMORY) throw std::bad_alloc();
  throw FalloDocumento(TipoFalloDocumento::comprimido, causa_zip(error));
}

[[noreturn]] void fallar(zip_error_t& error) {
  const bool sin_memoria = zip_error_code_zip(&error) == ZIP_ER_MEMORY;
  const std::string causa = sin_memoria ? std::string() : causa_zip(&error);
  zip_error_fini(&error);
  if (sin_memoria) throw std::bad_alloc();
  throw FalloDocumento(TipoFalloDocumento::comprimido, causa);
}

// Solo archivos normales: una carpeta o una tubería con nombre ".zip" son un fallo
// del archivo, nunca una espera.
FILE* abrir_archivo(const std::filesystem::path& ruta) {
  std::optional<comun::ArchivoLectura> archivo;
  abrir_archivo_normal(archivo, ruta);
  try {
    return archivo->pasar_a_flujo();
  } catch (const std::system_error& e) {
    throw FalloDocumento(TipoFalloDocumento::ilegible, "no se pudo abrir el archivo: " + comun::causa_error_sistema(e.code().value()));
  }
}

// ¿Sale la ruta de la entrada fuera del archivo? Absoluta ("/x", "\x", "C:x") o con
// un componente "..", con "/" o "\" como separador (los dos se ven en archivos reales).
bool ruta_no_permitida(std::string_view nombre) {
  if (nombre.empty()) return true;
  if (nombre.front() == '/' || nombre.front() == '\\') return true;
  if (nombre.size() >= 2 && nombre[1] == ':') return true;
  std::size_t inicio = 0;
  // The loop runs one step past the last character so that the final component is compared too: in
  // "a/.." the ".." is only seen at i = 4, the size. Whole components are compared, so "a..b.xml"
  // is allowed.
  for (std::size_t i = 0; i <= nombre.size(); ++i) {
    if (i == nombre.size() || nombre[i] == '/' || nombre[i] == '\\') {
      if (nombre.substr(inicio, i - inicio) == "..") return true;
      inicio = i + 1;
    }
  }
  return false;
}

// Megabytes are truncated, not rounded: 1 << 30 reads "1024 MB", and 1048575 stays in bytes.
std::string tamano_legible(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t{1} << 20)) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool termina_en_zip(std::string_view nombre) { return termina_en(nombre, ".zip"); }
bool termina_en_xml(std::string_view nombre) { return termina_en(nombre, ".xml"); }

namespace {

// Abre el archivo con `flags`; nulo (y la causa en `error`) si libzip no puede.
zip_t* intentar_abrir(const OrigenZip& origen, int flags, zip_error_t& error) {
  zip_source_t* fuente = nullptr;
  if (origen.en_memoria) {
    fuente = zip_source_buffer_create(origen.bytes.data(), origen.bytes.size(), 0, &error);
  } else {
    FILE* f = abrir_archivo(origen.ruta);
    fuente = zip_source_filep_create(f, 0, -1, &error);
    if (fuente == nullptr) std::fclose(f);
  }
  if (fuente == nullptr) return nullptr;
  zip_t* z = zip_open_from_source(fuente, ZIP_RDONLY | flags, &error);
  if (z == nullptr) zip_source_free(fuente);
  return z;
}

std::uint32_t leer16(const std::string& b, std::size_t p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[p])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[p + 1])) << 8;
}
std::uint32_t leer32(const std::string& b, std::size_t p) { return leer16(b, p) | leer16(b, p + 2) << 16; }

constexpr std::uint32_t MARCA_UTF8 = 1u << 11;  // bit 11 de las banderas: el nombre está en UTF-8

// Quita la marca UTF-8 de las entradas cuyo nombre no es UTF-8 válido, en el
// directorio central y en la cabecera local de cada una (sin tocar nada más), y
// devuelve sus posiciones en el directorio. Un archivo que no se deja recorrer (sin
// fin de directorio, ZIP64, posiciones fuera del archivo) se deja como está.
std::vector<zip_uint64_t> corregir_marcas_utf8(std::string& b) {
  std::vector<zip_uint64_t> corregidas;
  constexpr std::size_t FIN = 22;
  if (b.size() < FIN) return corregidas;
  std::size_t fin = std::string::npos;
  const std::size_t desde = b.size() > FIN + 0xFFFF ? b.size() - FIN - 0xFFFF : 0;
  for (std::size_t p = b.size() - FIN + 1; p-- > desde;)
    if (leer32(b, p) == 0x06054b50) {
      fin = p;
      break;
    }
  if (fin == std::string::npos) return corregidas;
  const std::uint32_t entradas = leer16(b, fin + 10);
  std::size_t p = leer32(b, fin + 16);
  for (std::uint32_t i = 0; i < entradas; ++i) {
    if (p > b.size() || b.size() - p < 46 || leer32(b, p) != 0x02014b50) return corregidas;
    const std::uint32_t banderas = leer16(b, p + 8);
    const std::size_t largo_nombre = leer16(b, p + 28);
    const std::size_t resto = largo_nombre + leer16(b, p + 30) + leer16(b, p + 32);
    if (b.size() - p - 46 < resto) return corregidas;
    const std::string_view nombre(b.data() + p + 46, largo_nombre);
    if ((banderas & MARCA_UTF8) != 0 && !comun::es_utf8_valido(nombre)) {
      b[p + 9] = static_cast<char>(b[p + 9] & ~0x08);
      const std::size_t local = leer32(b, p + 42);
      if (local <= b.size() && b.size() - local >= 30 && leer32(b, local) == 0x04034b50)
        b[local + 7] = static_cast<char>(b[local + 7] & ~0x08);
      corregidas.push_back(i);
    }
    p += 46 + resto;
  }
  return corregidas;
}

// Los bytes del .zip en la carpeta, si no pasan de `tope`.
std::optional<std::string> bytes_de_archivo(const std::filesystem::path& ruta, std::uint64_t tope) {
  FILE* f = abrir_archivo(ruta);
  std::string b;
  char trozo[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(trozo, 1, sizeof trozo, f)) > 0) {
    if (b.size() + n > tope) {
      std::fclose(f);
      return std::nullopt;
    }
    b.append(trozo, n);
  }
  const bool fallo = std::ferror(f) != 0;
  std::fclose(f);
  if (fallo) return std::nullopt;
  return b;
}

}  // namespace

ZipAbierto abrir_zip(const OrigenZip& origen, bool revisar) {
  zip_error_t error;
  zip_error_init(&error);
  zip_t* z = intentar_abrir(origen, revisar ? ZIP_CHECKCONS : 0, error);
  if (z == nullptr) fallar(error);
  zip_error_fini(&error);
  return ZipAbierto(z);
}

ZipParaListar abrir_zip_para_listar(const OrigenZip& origen, const LimitesZip& limites) {
  zip_error_t error;
  zip_error_init(&error);
  // Primero con la revisión completa; dos entradas con el mismo nombre solo la hacen
  // fallar a ella, así que sin revisión el archivo se lee entrada por entrada.
  zip_t* z = intentar_abrir(origen, ZIP_CHECKCONS, error);
  if (z == nullptr && zip_error_code_zip(&error) == ZIP_ER_EXISTS) {
    zip_error_fini(&error);
    zip_error_init(&error);
    z = intentar_abrir(origen, 0, error);
  }
  if (z != nullptr) {
    zip_error_fini(&error);
    return {ZipAbierto(z), nullptr, {}};
  }
  // libzip rechaza el archivo entero si un nombre marcado como UTF-8 no lo es: se
  // corrige la marca en una copia y se abre esa copia.
  if (zip_error_code_zip(&error) != ZIP_ER_INCONS) fallar(error);
  std::optional<std::string> bytes =
      origen.en_memoria ? std::optional<std::string>(std::string(origen.bytes)) : bytes_de_archivo(origen.ruta, limites.total);
  std::vector<zip_uint64_t> corregidas;
  if (bytes) corregidas = corregir_marcas_utf8(*bytes);
  if (corregidas.empty()) fallar(error);
  auto copia = std::make_shared<OrigenZip>();
  copia->ruta = origen.ruta;
  copia->en_memoria = true;
  copia->propios = std::make_shared<const std::string>(std::move(*bytes));
  copia->bytes = *copia->propios;
  copia->limite_memoria = origen.limite_memoria;
  zip_error_fini(&error);
  zip_error_init(&error);
  z = intentar_abrir(*copia, 0, error);
  if (z == nullptr) fallar(error);
  zip_error_fini(&error);
  return {ZipAbierto(z), std::move(copia), std::move(corregidas)};
}

std::vector<EntradaZip> listar_zip(zip_t* zip, const LimitesZip& limites,
                                   const std::vector<zip_uint64_t>& nombres_corregidos) {
  const zip_int64_t n = zip_get_num_entries(zip, 0);
  if (n < 0) throw FalloDocumento(TipoFalloDocumento::comprimido);
  std::vector<EntradaZip> entradas;
  std::unordered_set<std::string> vistos;
  std::uint64_t suma = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(n); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, i, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 || st.name == nullptr)
      throw FalloDocumento(TipoFalloDocumento::comprimido, "el archivo comprimido está dañado (una entrada no tiene nombre)");
    std::string nombre = st.name;
    if (!nombre.empty() && (nombre.back() == '/' || nombre.back() == '\\')) continue;  // una carpeta del archivo
    EntradaZip e;
    e.indice = i;
    e.nombre = nombre;
    e.tamano = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    if (std::find(nombres_corregidos.begin(), nombres_corregidos.end(), i) != nombres_corregidos.end()) {
      const char* crudo = zip_get_name(zip, i, ZIP_FL_ENC_RAW);
      e.aviso = "su nombre («" + std::string(crudo != nullptr ? crudo : "") +
                "») está marcado como UTF-8 pero no lo es; se leyó con el nombre tal como viene";
    }
    if (!vistos.insert(nombre).second)
      e.aviso = "el archivo comprimido tiene otra entrada con este mismo nombre; se leen las dos";
    if (ruta_no_permitida(nombre)) {
      e.fallo = "la entrada tiene una ruta no permitida (absoluta o con \"..\"); no se lee";
    } else if (termina_en_zip(nombre)) {
      e.omision = "es un archivo comprimido dentro de otro; no se abre";
    } else if (termina_en_xml(nombre)) {
      suma += e.tamano;
      if (suma > limites.total || suma < e.tamano)
        throw FalloDocumento(TipoFalloDocumento::comprimido, "sus documentos descomprimidos suman más de " + tamano_legible(limites.total) +
                                 ", más de lo que se admite en un archivo comprimido");
    } else {
      continue;
    }
    entradas.push_back(std::move(e));
  }
  return entradas;
}

std::string_view leer_entrada_zip(zip_t* zip, const EntradaZip& entrada, const LimitesZip& limites,
                                  BufferArchivo& buffer) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, entrada.indice, 0, &st) != 0 || st.name == nullptr || entrada.nombre != st.name)
    throw FalloDocumento(TipoFalloDocumento::comprimido, "el archivo comprimido cambió mientras se leía");
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    throw FalloDocumento(TipoFalloDocumento::comprimido, "la entrada está cifrada y no se puede leer");
  if ((st.valid & ZIP_STAT_SIZE) == 0 || (st.valid & ZIP_STAT_COMP_SIZE) == 0)
    throw FalloDocumento(TipoFalloDocumento::comprimido, "el archivo comprimido está dañado (no declara el tamaño de la entrada)");
  if (st.size > limites.entrada || st.size > LIMITE_ARCHIVO)
    throw FalloDocumento(TipoFalloDocumento::demasiado_grande);
  // size / comp_size > proporcion, sin desbordar: comp_size * proporcion < size.
  const unsigned __int128 tope = static_cast<unsigned __int128>(st.comp_size) * limites.proporcion;
  if (st.size > 0 && tope < st.size)
    throw FalloDocumento(TipoFalloDocumento::comprimido, "la entrada se expande más de " + std::to_string(limites.proporcion) +
                             " veces su tamaño comprimido (posible bomba de descompresión); no se lee");
  zip_file_t* f = zip_fopen_index(zip, entrada.indice, 0);
  if (f == nullptr) {
    const zip_error_t copia = *zip_get_error(zip);
    zip_error_clear(zip);
    lanzar_fallo_zip(&copia);
  }
  struct Cerrar {
    zip_file_t* f;
    ~Cerrar() { zip_fclose(f); }
  } cerrar{f};
  // Un byte más de lo declarado: si llega, la entrada miente sobre su tamaño.
  const std::size_t tope_lectura = static_cast<std::size_t>(st.size) + 1;
  char* datos = buffer.al_menos(tope_lectura);
  std::size_t leidos = 0;
  while (leidos < tope_lectura) {
    const zip_int64_t n = zip_fread(f, datos + leidos, tope_lectura - leidos);
    if (n < 0) lanzar_fallo_zip(zip_file_get_error(f));
    if (n == 0) break;
    leidos += static_cast<std::size_t>(n);
  }
  if (leidos != st.size) throw FalloDocumento(TipoFalloDocumento::comprimido, "la entrada está dañada (su tamaño no coincide con el declarado)");
  return {datos, leidos};
}

}  // namespace kestrova::fel::detalle
