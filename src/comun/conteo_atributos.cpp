#include "comun/conteo_atributos.h"

#include <cstring>

namespace kestrova::comun {

namespace {

// El texto como unidades de `Ancho` bytes (1, o 2 de UTF-16 en el orden dado). El
// ancho es parte del tipo: el recorrido de un archivo UTF-8, que es casi siempre el
// caso, no pregunta por él en cada byte.
template <int Ancho, bool MayorPrimero = false>
struct Unidades {
  std::string_view bytes;

  std::size_t size() const { return bytes.size() / Ancho; }
  char32_t operator[](std::size_t i) const {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    if constexpr (Ancho == 1) {
      return b(i);
    } else {
      const std::size_t k = 2 * i;
      return MayorPrimero ? char32_t((b(k) << 8) | b(k + 1)) : char32_t(b(k) | (b(k + 1) << 8));
    }
  }
  // Primera posición desde `desde` con la unidad `c`; size() si no hay.
  std::size_t buscar(char32_t c, std::size_t desde) const {
    if constexpr (Ancho == 1) {
      if (desde >= bytes.size()) return bytes.size();
      const void* p = std::memchr(bytes.data() + desde, static_cast<int>(c), bytes.size() - desde);
      return p == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(p) - bytes.data());
    } else {
      for (std::size_t i = desde; i < size(); ++i)
        if ((*this)[i] == c) return i;
      return size();
    }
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

// Después de una declaración "<!...>" (DOCTYPE con su subconjunto interno entre corchetes).
template <class U>
std::size_t despues_de_declaracion(const U& u, std::size_t i) {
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

template <class U>
std::size_t linea_de(const U& u, std::size_t posicion) {
  std::size_t linea = 1;
  for (std::size_t i = u.buscar('\n', 0); i < posicion; i = u.buscar('\n', i + 1)) ++linea;
  return linea;
}

template <class U>
std::optional<std::size_t> primera_con_demasiados(const U& u, std::size_t maximo) {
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
      for (++i; i < n; ++i) {
        const char32_t c = u[i];
        if (c == '"' || c == '\'') {
          // El valor entre comillas se salta de una vez: lo que lleve dentro ("=",
          // ">" o "<") no es parte de la etiqueta. Sin comilla de cierre, no hay más.
          i = u.buscar(c, i + 1);
          if (i == n) break;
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

}  // namespace

std::optional<std::size_t> linea_con_demasiados_atributos(std::string_view b, std::size_t maximo) {
  using namespace std::string_view_literals;
  if (b.starts_with("\xFF\xFE"sv) || b.starts_with("<\0"sv)) return primera_con_demasiados(Unidades<2>{b}, maximo);
  if (b.starts_with("\xFE\xFF"sv) || b.starts_with("\0<"sv))
    return primera_con_demasiados(Unidades<2, true>{b}, maximo);
  return primera_con_demasiados(Unidades<1>{b}, maximo);
}

}  // namespace kestrova::comun
