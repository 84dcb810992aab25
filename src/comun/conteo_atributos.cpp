#include "comun/conteo_atributos.h"

#include <cstdint>
#include <cstring>

namespace kestrova::comun {

namespace {

// El texto como unidades: bytes, o pares de bytes de UTF-16 en su orden.
struct Unidades {
  std::string_view bytes;
  int ancho = 1;  // 1 o 2
  bool mayor_primero = false;

  std::size_t size() const { return bytes.size() / static_cast<std::size_t>(ancho); }
  char32_t operator[](std::size_t i) const {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    if (ancho == 1) return b(i);
    const std::size_t k = 2 * i;
    return mayor_primero ? char32_t((b(k) << 8) | b(k + 1)) : char32_t(b(k) | (b(k + 1) << 8));
  }
  // Primera posición desde `desde` con la unidad `c`; size() si no hay.
  std::size_t buscar(char32_t c, std::size_t desde) const {
    if (ancho == 1) {
      if (desde >= bytes.size()) return bytes.size();
      const void* p = std::memchr(bytes.data() + desde, static_cast<int>(c), bytes.size() - desde);
      return p == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(p) - bytes.data());
    }
    for (std::size_t i = desde; i < size(); ++i)
      if ((*this)[i] == c) return i;
    return size();
  }
  bool empieza(std::size_t i, std::string_view patron) const {
    if (i + patron.size() > size()) return false;
    for (std::size_t k = 0; k < patron.size(); ++k)
      if ((*this)[i + k] != static_cast<unsigned char>(patron[k])) return false;
    return true;
  }
  // Posición justo después de la primera aparición de `patron` desde `desde`.
  std::size_t despues_de(std::string_view patron, std::size_t desde) const {
    for (std::size_t i = buscar(static_cast<unsigned char>(patron[0]), desde); i < size();
         i = buscar(static_cast<unsigned char>(patron[0]), i + 1))
      if (empieza(i, patron)) return i + patron.size();
    return size();
  }
};

Unidades unidades_de(std::string_view b) {
  using namespace std::string_view_literals;
  if (b.starts_with("\xFF\xFE"sv) || b.starts_with("<\0"sv)) return {b, 2, false};
  if (b.starts_with("\xFE\xFF"sv) || b.starts_with("\0<"sv)) return {b, 2, true};
  return {b, 1, false};
}

// Después de una declaración "<!...>" (DOCTYPE con su subconjunto interno entre corchetes).
std::size_t despues_de_declaracion(const Unidades& u, std::size_t i) {
  int corchetes = 0;
  char32_t comilla = 0;
  for (; i < u.size(); ++i) {
    const char32_t c = u[i];
    if (comilla != 0) {
      if (c == comilla) comilla = 0;
    } else if (c == '"' || c == '\'') {
      comilla = c;
    } else if (c == '[') {
      ++corchetes;
    } else if (c == ']') {
      --corchetes;
    } else if (c == '>' && corchetes <= 0) {
      return i + 1;
    }
  }
  return i;
}

std::size_t linea_de(const Unidades& u, std::size_t posicion) {
  std::size_t linea = 1;
  for (std::size_t i = u.buscar('\n', 0); i < posicion; i = u.buscar('\n', i + 1)) ++linea;
  return linea;
}

}  // namespace

std::optional<std::size_t> linea_con_demasiados_atributos(std::string_view bytes, std::size_t maximo) {
  const Unidades u = unidades_de(bytes);
  const std::size_t n = u.size();
  for (std::size_t i = u.buscar('<', 0); i < n; i = u.buscar('<', i)) {
    const std::size_t inicio = i;
    if (u.empieza(i, "<!--")) {
      i = u.despues_de("-->", i + 4);
    } else if (u.empieza(i, "<![CDATA[")) {
      i = u.despues_de("]]>", i + 9);
    } else if (u.empieza(i, "<!")) {
      i = despues_de_declaracion(u, i + 2);
    } else if (u.empieza(i, "<?")) {
      i = u.despues_de("?>", i + 2);
    } else if (u.empieza(i, "</")) {
      i = u.buscar('>', i + 2);
    } else {
      std::size_t iguales = 0;
      char32_t comilla = 0;
      for (++i; i < n; ++i) {
        const char32_t c = u[i];
        if (comilla != 0) {
          if (c == comilla) comilla = 0;
        } else if (c == '"' || c == '\'') {
          comilla = c;
        } else if (c == '=') {
          if (++iguales > maximo) return linea_de(u, inicio);
        } else if (c == '>' || c == '<') {
          break;
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace kestrova::comun
