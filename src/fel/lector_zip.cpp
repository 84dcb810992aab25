#include "fel/lector_zip.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "comun/error_sistema.h"
#include "comun/fallo_documento.h"
#include "comun/plataforma.h"

namespace kestrova::fel::detalle {

namespace {

using comun::FalloDocumento;
using comun::TipoFalloDocumento;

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
  for (std::size_t i = 0; i <= nombre.size(); ++i) {
    if (i == nombre.size() || nombre[i] == '/' || nombre[i] == '\\') {
      if (nombre.substr(inicio, i - inicio) == "..") return true;
      inicio = i + 1;
    }
  }
  return false;
}

std::string tamano_legible(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t{1} << 20)) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool termina_en_zip(std::string_view nombre) { return termina_en(nombre, ".zip"); }
bool termina_en_xml(std::string_view nombre) { return termina_en(nombre, ".xml"); }

ZipAbierto abrir_zip(const OrigenZip& origen, bool revisar) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* fuente = nullptr;
  if (origen.en_memoria) {
    fuente = zip_source_buffer_create(origen.bytes.data(), origen.bytes.size(), 0, &error);
  } else {
    FILE* f = abrir_archivo(origen.ruta);
    fuente = zip_source_filep_create(f, 0, -1, &error);
    if (fuente == nullptr) std::fclose(f);
  }
  if (fuente == nullptr) fallar(error);
  zip_t* z = zip_open_from_source(fuente, ZIP_RDONLY | (revisar ? ZIP_CHECKCONS : 0), &error);
  if (z == nullptr) {
    zip_source_free(fuente);
    fallar(error);
  }
  zip_error_fini(&error);
  return ZipAbierto(z);
}

std::vector<EntradaZip> listar_zip(zip_t* zip, const LimitesZip& limites) {
  const zip_int64_t n = zip_get_num_entries(zip, 0);
  if (n < 0) throw FalloDocumento(TipoFalloDocumento::comprimido);
  std::vector<EntradaZip> entradas;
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
