#include "lectura_excel/biff8.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "comun/texto.h"
#include "lectura_excel/directorio_ole.h"
#include "lectura_excel/hoja_leida.h"

namespace kestrova::lectura_excel {

namespace {

[[noreturn]] void danado(const char* detalle) {
  throw std::runtime_error(std::string("el archivo está dañado (") + detalle + ")");
}

std::uint16_t u16_en(std::string_view d, std::size_t i) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[i]) | (static_cast<unsigned char>(d[i + 1]) << 8));
}

// Pasa al trozo siguiente cuando el actual se acabó; false si no hay más.
bool hay_bytes(CursorBiff& c) {
  while (c.trozo < c.trozos->size() && c.pos >= (*c.trozos)[c.trozo].size()) {
    ++c.trozo;
    c.pos = 0;
  }
  return c.trozo < c.trozos->size();
}

// Unidades UTF-16 a UTF-8, con los pares sustitutos unidos; una mitad suelta da U+FFFD.
struct Utf16aUtf8 {
  std::string& texto;
  char32_t alto = 0;  // primera mitad de un par, a la espera de la segunda

  void unidad(char32_t u) {
    if (alto != 0 && u >= 0xDC00 && u < 0xE000) {
      comun::anexar_utf8(texto, 0x10000 + ((alto - 0xD800) << 10) + (u - 0xDC00));
      alto = 0;
      return;
    }
    soltar();
    if (u >= 0xD800 && u < 0xDC00) alto = u;
    else comun::anexar_utf8(texto, u);  // un sustituto bajo suelto queda como U+FFFD
  }
  void soltar() {
    if (alto != 0) comun::anexar_utf8(texto, 0xFFFD);
    alto = 0;
  }
};

// Bytes Latin-1 (la forma compacta de BIFF8) a UTF-8: los ASCII de corrido, de una vez.
void anexar_latin1(std::string& texto, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t j = i;
    while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
    texto.append(bytes.data() + i, j - i);
    if (j == bytes.size()) break;
    const auto b = static_cast<unsigned char>(bytes[j]);
    texto.push_back(static_cast<char>(0xC0 | (b >> 6)));
    texto.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    i = j + 1;
  }
}

// Caracteres de una cadena, de a tramos dentro de cada trozo: en cada trozo nuevo, su primer
// byte dice si son de 1 o 2 bytes.
void leer_caracteres(CursorBiff& c, std::size_t cuantos, bool dos_bytes, std::string& texto) {
  Utf16aUtf8 utf8{texto};
  std::size_t leidos = 0;
  while (leidos < cuantos) {
    if (quedan_en_trozo(c) == 0) {
      if (!hay_bytes(c)) danado("una cadena se sale de su registro");
      dos_bytes = (leer_u8(c) & 0x01) != 0;
      continue;
    }
    const std::string_view tramo = (*c.trozos)[c.trozo].substr(c.pos);
    if (!dos_bytes) {
      const std::size_t n = std::min(cuantos - leidos, tramo.size());
      utf8.soltar();
      anexar_latin1(texto, tramo.substr(0, n));
      c.pos += n;
      leidos += n;
      continue;
    }
    const std::size_t n = std::min(cuantos - leidos, tramo.size() / 2);
    if (n == 0) {  // un carácter partido entre dos trozos: solo en un archivo manipulado
      utf8.unidad(leer_u16(c));
      ++leidos;
      continue;
    }
    for (std::size_t i = 0; i < n; ++i) utf8.unidad(u16_en(tramo, 2 * i));
    c.pos += 2 * n;
    leidos += n;
  }
  utf8.soltar();
}

struct SoltarGObject {
  void operator()(void* p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <typename T>
using Objeto = std::unique_ptr<T, SoltarGObject>;

void callar_aviso(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libgsf avisa por la salida de errores de cada contenedor dañado ("Invalid metabat
// item", algunos avisos sin dominio); el motivo ya llega a quien llama en la excepción,
// y en kestrova-lote esa salida es la de los mensajes para el usuario.
void iniciar_libgsf() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] {
    gsf_init();
    const auto niveles = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                                     G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_CRITICAL);
    for (const char* dominio : {"libgsf", "libgsf:msole"}) g_log_set_handler(dominio, niveles, callar_aviso, nullptr);
    g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, callar_aviso, nullptr);  // solo los avisos sin dominio
  });
}

}  // namespace

bool siguiente_registro(std::string_view flujo, std::size_t& pos, RegistroBiff& registro) {
  if (pos == flujo.size()) return false;
  registro.trozos.clear();
  registro.posicion = pos;
  bool primero = true;
  while (pos < flujo.size()) {
    if (flujo.size() - pos < 4) danado("un registro está cortado");
    const std::uint16_t tipo = u16_en(flujo, pos);
    const std::size_t largo = u16_en(flujo, pos + 2);
    if (!primero && tipo != BIFF_CONTINUE) break;
    if (flujo.size() - pos - 4 < largo) danado("un registro se sale del flujo");
    if (primero) registro.tipo = tipo;
    registro.trozos.push_back(flujo.substr(pos + 4, largo));
    pos += 4 + largo;
    primero = false;
  }
  return true;
}

CursorBiff cursor_de(const RegistroBiff& registro) { return CursorBiff{&registro.trozos, 0, 0}; }

std::size_t quedan_en_trozo(const CursorBiff& c) {
  if (c.trozo >= c.trozos->size()) return 0;
  return (*c.trozos)[c.trozo].size() - c.pos;
}

std::uint8_t leer_u8(CursorBiff& c) {
  if (!hay_bytes(c)) danado("un registro es más corto de lo que declara");
  return static_cast<std::uint8_t>((*c.trozos)[c.trozo][c.pos++]);
}

std::uint16_t leer_u16(CursorBiff& c) {
  if (quedan_en_trozo(c) >= 2) {  // lo de siempre: el entero entero en el trozo actual
    const std::uint16_t v = u16_en((*c.trozos)[c.trozo], c.pos);
    c.pos += 2;
    return v;
  }
  const std::uint16_t bajo = leer_u8(c);
  return static_cast<std::uint16_t>(bajo | (leer_u8(c) << 8));
}

std::uint32_t leer_u32(CursorBiff& c) {
  const std::uint32_t bajo = leer_u16(c);
  return bajo | (static_cast<std::uint32_t>(leer_u16(c)) << 16);
}

double leer_f64(CursorBiff& c) {
  std::uint64_t bits = leer_u32(c);
  bits |= static_cast<std::uint64_t>(leer_u32(c)) << 32;
  double x = 0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

void saltar(CursorBiff& c, std::size_t bytes) {
  while (bytes > 0) {
    if (!hay_bytes(c)) danado("un registro es más corto de lo que declara");
    const std::size_t aqui = std::min(bytes, quedan_en_trozo(c));
    c.pos += aqui;
    bytes -= aqui;
  }
}

std::string leer_cadena_biff8(CursorBiff& c, bool largo_de_un_byte) {
  const std::size_t cuantos = largo_de_un_byte ? leer_u8(c) : leer_u16(c);
  const std::uint8_t marca = leer_u8(c);
  const std::size_t corridas = (marca & 0x08) != 0 ? leer_u16(c) : 0;
  const std::size_t extendidos = (marca & 0x04) != 0 ? leer_u32(c) : 0;
  std::string texto;
  texto.reserve(std::min<std::size_t>(cuantos, 4096));
  leer_caracteres(c, cuantos, (marca & 0x01) != 0, texto);
  saltar(c, corridas * 4);
  saltar(c, extendidos);
  return texto;
}

std::string leer_bytes_biff5(CursorBiff& c, bool largo_de_un_byte) {
  const std::size_t cuantos = largo_de_un_byte ? leer_u8(c) : leer_u16(c);
  std::string bytes;
  for (std::size_t n = 0; n < cuantos; ++n) bytes.push_back(static_cast<char>(leer_u8(c)));
  return bytes;
}

double valor_rk(std::uint32_t rk) {
  double x = 0;
  if ((rk & 0x02) != 0) {
    x = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);  // entero con signo de 30 bits
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&x, &bits, sizeof x);
  }
  return (rk & 0x01) != 0 ? x / 100 : x;
}

namespace {

// El archivo entero, sin pasar del límite de tamaño de los libros.
std::string leer_archivo_acotado(const std::filesystem::path& ruta) {
  std::ifstream archivo(ruta, std::ios::binary);
  if (!archivo) throw std::runtime_error("no se encontró el archivo o no se puede leer");
  std::string bytes;
  char bloque[64 * 1024];
  while (archivo.read(bloque, sizeof bloque) || archivo.gcount() > 0) {
    if (bytes.size() + static_cast<std::size_t>(archivo.gcount()) > LIMITE_BYTES_PARTE_XLSX) {
      throw std::runtime_error("el libro pasa del tamaño máximo permitido (" +
                               std::to_string(LIMITE_BYTES_PARTE_XLSX / (1024 * 1024)) + " MB)");
    }
    bytes.append(bloque, static_cast<std::size_t>(archivo.gcount()));
  }
  if (archivo.bad()) throw std::runtime_error("no se encontró el archivo o no se puede leer");
  return bytes;
}

}  // namespace

std::string leer_flujo_libro_ole(const std::filesystem::path& ruta) {
  iniciar_libgsf();
  std::string archivo = leer_archivo_acotado(ruta);
  revisar_directorio_ole(archivo);  // antes de libgsf, que recorre el árbol con recursión
  GError* error = nullptr;
  Objeto<GsfInput> entrada(gsf_input_memory_new(reinterpret_cast<const guint8*>(archivo.data()),
                                                static_cast<gsf_off_t>(archivo.size()), FALSE));
  if (!entrada) throw std::runtime_error("no hay memoria suficiente");
  Objeto<GsfInfile> ole(gsf_infile_msole_new(entrada.get(), &error));
  if (error != nullptr) g_clear_error(&error);
  if (!ole) throw std::runtime_error("no es un libro de Excel .xls");
  Objeto<GsfInput> flujo(gsf_infile_child_by_name(ole.get(), "Workbook"));
  if (!flujo) flujo.reset(gsf_infile_child_by_name(ole.get(), "Book"));
  if (!flujo) throw std::runtime_error("el archivo no contiene un libro de Excel");
  const gsf_off_t tam = gsf_input_size(flujo.get());
  if (tam < 0 || static_cast<std::uint64_t>(tam) > LIMITE_BYTES_PARTE_XLSX) {
    throw std::runtime_error("el libro pasa del tamaño máximo permitido (" +
                             std::to_string(LIMITE_BYTES_PARTE_XLSX / (1024 * 1024)) + " MB)");
  }
  std::string datos(static_cast<std::size_t>(tam), '\0');
  if (tam > 0 &&
      gsf_input_read(flujo.get(), static_cast<std::size_t>(tam), reinterpret_cast<guint8*>(datos.data())) == nullptr) {
    throw std::runtime_error("el archivo está dañado");
  }
  return datos;
}

}  // namespace kestrova::lectura_excel
