#include "lectura_excel/directorio_ole.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrova::lectura_excel {

namespace {

constexpr std::string_view FIRMA_OLE("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::uint32_t SIN_ENTRADA = 0xFFFFFFFF;
constexpr std::uint32_t ULTIMO_SECTOR_NORMAL = 0xFFFFFFFA;  // de aquí en adelante, marcas
constexpr std::size_t CABECERA = 512;
constexpr std::size_t ENTRADA = 128;
constexpr std::size_t DIFAT_EN_CABECERA = 109;
constexpr std::uint8_t TIPO_ALMACEN = 1, TIPO_FLUJO = 2, TIPO_RAIZ = 5;

[[noreturn]] void danado(const char* detalle) {
  throw std::runtime_error(std::string("el archivo está dañado (") + detalle + ")");
}

std::uint32_t u32(std::string_view d, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(d[i + k])); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

struct Contenedor {
  std::string_view bytes;
  std::size_t tam_sector = 512;
  std::size_t sectores = 0;  // sectores enteros tras la cabecera
  std::vector<std::uint32_t> sectores_fat;  // dónde está cada sector de la tabla de asignación
};

std::string_view sector(const Contenedor& c, std::uint32_t n) {
  if (n >= c.sectores) danado("un sector del contenedor está fuera del archivo");
  return c.bytes.substr((static_cast<std::size_t>(n) + 1) * c.tam_sector, c.tam_sector);
}

// Los sectores de la tabla de asignación: 109 en la cabecera y el resto en la cadena DIFAT.
void leer_sectores_fat(Contenedor& c) {
  const std::uint32_t cuantos = u32(c.bytes, 0x2C);
  if (cuantos > c.sectores) danado("la tabla de asignación es más grande que el archivo");
  for (std::size_t i = 0; i < DIFAT_EN_CABECERA && c.sectores_fat.size() < cuantos; ++i) {
    c.sectores_fat.push_back(u32(c.bytes, 0x4C + i * 4));
  }
  std::uint32_t difat = u32(c.bytes, 0x44);
  const std::size_t por_sector = c.tam_sector / 4 - 1;
  for (std::size_t vueltas = 0; c.sectores_fat.size() < cuantos; ++vueltas) {
    if (vueltas > c.sectores) danado("la cadena DIFAT no termina");
    const std::string_view s = sector(c, difat);
    for (std::size_t i = 0; i < por_sector && c.sectores_fat.size() < cuantos; ++i)
      c.sectores_fat.push_back(u32(s, i * 4));
    difat = u32(s, por_sector * 4);
  }
}

std::uint32_t siguiente_sector(const Contenedor& c, std::uint32_t n) {
  const std::size_t por_sector = c.tam_sector / 4;
  if (n / por_sector >= c.sectores_fat.size()) danado("un sector no está en la tabla de asignación");
  return u32(sector(c, c.sectores_fat[n / por_sector]), (n % por_sector) * 4);
}

// Dónde empieza cada entrada del directorio en el archivo, en el orden de su cadena de sectores.
std::vector<std::size_t> leer_entradas(const Contenedor& c) {
  std::vector<std::size_t> entradas;
  std::vector<bool> visto(c.sectores, false);
  for (std::uint32_t n = u32(c.bytes, 0x30); n < ULTIMO_SECTOR_NORMAL; n = siguiente_sector(c, n)) {
    const std::string_view s = sector(c, n);
    if (visto[n]) danado("la cadena del directorio vuelve sobre sí misma");
    visto[n] = true;
    const std::size_t inicio = static_cast<std::size_t>(s.data() - c.bytes.data());
    for (std::size_t e = 0; e + ENTRADA <= s.size(); e += ENTRADA) entradas.push_back(inicio + e);
    if (entradas.size() > LIMITE_ENTRADAS_OLE) danado("el directorio tiene demasiadas entradas");
  }
  return entradas;
}

// Recorre el árbol (hermanos izquierdo y derecho, primer hijo) con una pila propia: cada
// entrada a lo sumo una vez y de un tipo conocido. La raíz no tiene hermanas.
void revisar_arbol(std::string_view archivo, const std::vector<std::size_t>& entradas) {
  if (entradas.empty()) danado("el directorio está vacío");
  if (static_cast<std::uint8_t>(archivo[entradas[0] + 0x42]) != TIPO_RAIZ) {
    danado("la primera entrada del directorio no es la raíz");
  }
  std::vector<bool> visto(entradas.size(), false);
  std::vector<std::uint32_t> pendientes = {0};
  while (!pendientes.empty()) {
    const std::uint32_t n = pendientes.back();
    pendientes.pop_back();
    if (n == SIN_ENTRADA) continue;
    if (n >= entradas.size() || visto[n]) danado("el árbol del directorio no es un árbol");
    visto[n] = true;
    const std::string_view e = archivo.substr(entradas[n], ENTRADA);
    const auto tipo = static_cast<std::uint8_t>(e[0x42]);
    if (n != 0 && tipo != TIPO_ALMACEN && tipo != TIPO_FLUJO)
      danado("una entrada del directorio es de un tipo desconocido");
    // Un enlace a sí misma no se sigue (libgsf tampoco lo sigue).
    auto seguir = [&](std::uint32_t enlace) {
      if (enlace != n) pendientes.push_back(enlace);
    };
    if (n != 0) {
      seguir(u32(e, 0x44));
      seguir(u32(e, 0x48));
    }
    if (tipo != TIPO_FLUJO) seguir(u32(e, 0x4C));
  }
}

}  // namespace

void revisar_directorio_ole(std::string& archivo) {
  if (archivo.size() < CABECERA || std::string_view(archivo).substr(0, FIRMA_OLE.size()) != FIRMA_OLE) {
    throw std::runtime_error("no es un libro de Excel .xls");
  }
  Contenedor c;
  c.bytes = archivo;
  const unsigned desplazamiento =
      static_cast<unsigned char>(archivo[0x1E]) | (static_cast<unsigned char>(archivo[0x1F]) << 8);
  if (desplazamiento != 9 && desplazamiento != 12) danado("tamaño de sector imposible");
  c.tam_sector = std::size_t{1} << desplazamiento;
  if (archivo.size() < 2 * c.tam_sector) danado("el contenedor está cortado");
  c.sectores = archivo.size() / c.tam_sector - 1;
  leer_sectores_fat(c);
  const std::vector<std::size_t> entradas = leer_entradas(c);
  revisar_arbol(archivo, entradas);
  // Lo que cuelga como hermana de la raíz no está en ningún almacén: libgsf lo arma y lo
  // pierde. Se borra el enlace, y el resto del contenedor se lee igual.
  archivo.replace(entradas[0] + 0x44, 8, 8, '\xFF');
}

}  // namespace kestrova::lectura_excel
