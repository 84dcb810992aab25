/*
 * Reads a zip archive back and throws at the first XML entry whose text stops before its root
 * element closes. The public function opens the archive and passes each .xml or .rels entry to a
 * reader, which streams it once and keeps just its first 1024 bytes, its last 256 and the byte
 * count. Those three values decide completeness, so memory use does not grow with the size of the
 * entry.
 */
#include "reportes/partes_xlsx.h"

#include <zip.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrova::reportes {

namespace {

struct CerrarZip {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct CerrarParte {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

constexpr std::size_t CABEZA = 1024;  // basta para la declaración y la etiqueta raíz
constexpr std::size_t COLA = 256;  // el cierre de la raíz y los blancos finales

bool es_parte_xml(std::string_view nombre) { return nombre.ends_with(".xml") || nombre.ends_with(".rels"); }

bool es_blanco(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Nombre de la raíz: la primera etiqueta que no es declaración, comentario ni
// instrucción. `autocerrada` dice si la raíz es "<raiz .../>" y dónde acaba.
std::string raiz_de(std::string_view cabeza, std::size_t& fin_autocerrada) {
  // npos means no self-closing root was seen; parte_completa relies on it when it falls back to
  // the length check.
  fin_autocerrada = std::string_view::npos;
  std::size_t i = 0;
  while ((i = cabeza.find('<', i)) != std::string_view::npos) {
    if (i + 1 < cabeza.size() && (cabeza[i + 1] == '?' || cabeza[i + 1] == '!')) {
      ++i;
      continue;
    }
    std::size_t fin = cabeza.find_first_of(" \t\r\n/>", i + 1);
    // A tag name still unfinished where the head ends yields an empty name, which parte_completa
    // counts as incomplete.
    if (fin == std::string_view::npos) return {};
    std::size_t cierre = cabeza.find('>', fin);
    if (cierre != std::string_view::npos && cabeza[cierre - 1] == '/') fin_autocerrada = cierre + 1;
    return std::string(cabeza.substr(i + 1, fin - i - 1));
  }
  return {};
}

bool parte_completa(const std::string& cabeza, const std::string& cola, std::uint64_t total) {
  std::size_t fin_autocerrada;
  const std::string raiz = raiz_de(cabeza, fin_autocerrada);
  if (raiz.empty()) return false;
  std::string_view resto = cola;
  while (!resto.empty() && es_blanco(resto.back())) resto.remove_suffix(1);
  if (resto.ends_with("</" + raiz + ">")) return true;
  // Raíz vacía "<raiz/>": el documento acaba con ella.
  const std::uint64_t recortado = total - (cola.size() - resto.size());
  // For "<a/>\n" total is 5 and one blank is trimmed, giving 4, the offset just past "/>". Any
  // content after that tag makes the two differ.
  return fin_autocerrada != std::string_view::npos && recortado == fin_autocerrada;
}

void comprobar_parte(zip_t* z, zip_uint64_t indice, const std::string& nombre) {
  std::unique_ptr<zip_file_t, CerrarParte> parte(zip_fopen_index(z, indice, 0));
  if (!parte) throw std::runtime_error("no se puede leer la parte '" + nombre + "' del libro");
  std::string cabeza, cola;
  std::uint64_t total = 0;
  char bloque[1 << 16];
  // zip_fread returns 0 at the end of the entry and a negative value on failure, so the two must
  // be told apart before n becomes a size.
  for (zip_int64_t n; (n = zip_fread(parte.get(), bloque, sizeof bloque)) != 0;) {
    if (n < 0) throw std::runtime_error("la parte '" + nombre + "' del libro está dañada");
    std::string_view leido(bloque, static_cast<std::size_t>(n));
    if (cabeza.size() < CABEZA) cabeza.append(leido.substr(0, CABEZA - cabeza.size()));
    // A short last block must not displace the earlier tail: with 256 bytes held and 10 read, cola
    // grows to 266 and loses its oldest 10.
    cola.append(leido.size() > COLA ? leido.substr(leido.size() - COLA) : leido);
    if (cola.size() > COLA) cola.erase(0, cola.size() - COLA);
    total += static_cast<std::uint64_t>(n);
  }
  if (!parte_completa(cabeza, cola, total))
    throw std::runtime_error("la parte '" + nombre + "' del libro quedó incompleta (¿falta espacio en disco?)");
}

}  // namespace

void comprobar_partes_completas(const std::filesystem::path& libro) {
  int error = 0;
  // ZIP_CHECKCONS adds consistency checks on opening, so a damaged archive structure already fails
  // here.
  std::unique_ptr<zip_t, CerrarZip> z(zip_open(libro.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!z) throw std::runtime_error("el libro escrito no es un archivo zip completo");
  const zip_int64_t n = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* nombre = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0);
    if (nombre != nullptr && es_parte_xml(nombre)) comprobar_parte(z.get(), static_cast<zip_uint64_t>(i), nombre);
  }
}

}  // namespace kestrova::reportes
