/*
 * Walks the directory chain of an OLE file held in memory and throws as soon as a sector, link or
 * name length does not fit. The sector size is fixed first, then sectores_fat is filled, and only
 * then is the directory walked, because siguiente_sector finds each link through that table. Bytes
 * without the signature return without an error.
 */
#include "reportes/contenedor_ole.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "reportes/lector_libro.h"

namespace kestrova::reportes {

namespace {

constexpr std::string_view FIRMA_OLE("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::uint32_t FIN_DE_CADENA = 0xFFFFFFFE;
constexpr std::size_t CABECERA = 512;
constexpr std::size_t ENTRADA_DIRECTORIO = 128;
constexpr std::size_t ENTRADAS_DIFAT_CABECERA = 109;

struct Ole {
  // A view of the caller's buffer, which must outlive this struct.
  std::string_view bytes;
  std::size_t tam_sector = 512;
  std::vector<std::uint32_t> sectores_fat;
};

std::runtime_error danado(const std::filesystem::path& ruta) {
  return std::runtime_error("No se pudo leer el libro .xls " + ruta.filename().string() +
                            ": el archivo está dañado.");
}

// Reads little-endian without a bounds check: the caller guarantees four bytes from i. The cast to
// unsigned char keeps bytes from 0x80 up from being sign-extended.
std::uint32_t u32(std::string_view d, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(d[i + k])); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}
std::uint16_t u16(std::string_view d, std::size_t i) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[i]) | (static_cast<unsigned char>(d[i + 1]) << 8));
}

// La cabecera ocupa el primer sector entero (512 o 4096 bytes); el sector n empieza en (n + 1).
std::size_t sectores_en_archivo(const Ole& o) { return o.bytes.size() / o.tam_sector - 1; }

// Los bytes de un sector, o nada si cae fuera del archivo.
std::optional<std::string_view> sector(const Ole& o, std::uint32_t n) {
  if (n >= sectores_en_archivo(o)) return std::nullopt;
  return o.bytes.substr((static_cast<std::size_t>(n) + 1) * o.tam_sector, o.tam_sector);
}

// Siguiente sector de una cadena según la tabla de asignación.
std::optional<std::uint32_t> siguiente_sector(const Ole& o, std::uint32_t n) {
  // With 512-byte sectors each table sector holds 128 links, so the link of n = 300 is entry 44 of
  // sectores_fat[2], at byte 176.
  std::size_t por_sector = o.tam_sector / 4;
  std::size_t cual = n / por_sector;
  if (cual >= o.sectores_fat.size()) return std::nullopt;
  auto s = sector(o, o.sectores_fat[cual]);
  if (!s) return std::nullopt;
  return u32(*s, (n % por_sector) * 4);
}

void leer_tabla_asignacion(Ole& o, const std::filesystem::path& ruta) {
  std::uint32_t cuantos = u32(o.bytes, 0x2C);
  // Limits how far sectores_fat can grow on a damaged count.
  if (cuantos > sectores_en_archivo(o)) throw danado(ruta);
  for (std::size_t i = 0; i < ENTRADAS_DIFAT_CABECERA && o.sectores_fat.size() < cuantos; ++i) {
    o.sectores_fat.push_back(u32(o.bytes, 0x4C + i * 4));
  }
  // The header holds the first 109 table sectors; the rest come from chained sectors whose last
  // four bytes give the next one, which leaves 127 entries in a 512-byte sector.
  std::uint32_t difat = u32(o.bytes, 0x44);
  for (std::size_t vueltas = 0; o.sectores_fat.size() < cuantos; ++vueltas) {
    auto s = sector(o, difat);
    if (!s || vueltas > sectores_en_archivo(o)) throw danado(ruta);
    std::size_t por_sector = o.tam_sector / 4 - 1;
    for (std::size_t i = 0; i < por_sector && o.sectores_fat.size() < cuantos; ++i) o.sectores_fat.push_back(u32(*s, i * 4));
    difat = u32(*s, por_sector * 4);
  }
}

// Cada entrada usada del directorio debe tener un nombre de a lo sumo 32 caracteres UTF-16.
void revisar_directorio(const Ole& o, const std::filesystem::path& ruta) {
  std::uint32_t n = u32(o.bytes, 0x30);
  for (std::size_t vueltas = 0; n != FIN_DE_CADENA; ++vueltas) {
    auto s = sector(o, n);
    // A chain that loops never reaches FIN_DE_CADENA; the lap count ends it, since a chain without
    // repeats cannot visit more sectors than the file has.
    if (!s || vueltas > sectores_en_archivo(o)) throw danado(ruta);
    for (std::size_t e = 0; e + ENTRADA_DIRECTORIO <= s->size(); e += ENTRADA_DIRECTORIO) {
      std::string_view entrada = s->substr(e, ENTRADA_DIRECTORIO);
      bool usada = entrada[0x42] != 0;
      std::uint16_t largo_nombre = u16(entrada, 0x40);
      // The length is in bytes, two per UTF-16 unit: 64 passes, 66 and 7 do not.
      if (usada && (largo_nombre > 64 || largo_nombre % 2 != 0)) throw danado(ruta);
    }
    auto siguiente = siguiente_sector(o, n);
    if (!siguiente) throw danado(ruta);
    n = *siguiente;
  }
}

}  // namespace

void revisar_contenedor_ole(std::string_view bytes, const std::filesystem::path& ruta) {
  if (bytes.size() < CABECERA || bytes.substr(0, FIRMA_OLE.size()) != FIRMA_OLE) return;
  Ole o;
  o.bytes = bytes;
  std::uint16_t desplazamiento = u16(bytes, 0x1E);
  if (desplazamiento != 9 && desplazamiento != 12) throw danado(ruta);
  o.tam_sector = std::size_t{1} << desplazamiento;
  // Without at least two sectors, sectores_en_archivo could compute 0 - 1 and wrap to a huge
  // count, as with 600 bytes and 4096-byte sectors.
  if (bytes.size() < 2 * o.tam_sector) throw danado(ruta);
  leer_tabla_asignacion(o, ruta);
  revisar_directorio(o, ruta);
}

void revisar_archivo_ole(const std::filesystem::path& ruta) {
  std::ifstream archivo(ruta, std::ios::binary);
  if (!archivo) return;  // FreeXL dirá que no lo puede abrir
  std::string bytes;
  char bloque[64 * 1024];
  // The last, short block makes read fail, yet gcount still reports its bytes, so they are
  // appended too.
  while (archivo.read(bloque, sizeof bloque) || archivo.gcount() > 0) {
    bytes.append(bloque, static_cast<std::size_t>(archivo.gcount()));
    if (bytes.size() > LIMITE_BYTES_PARTE_XLSX) {
      throw std::runtime_error("No se pudo leer el libro .xls " + ruta.filename().string() +
                               ": pasa del tamaño máximo permitido.");
    }
  }
  revisar_contenedor_ole(bytes, ruta);
}

}  // namespace kestrova::reportes
