#include "lote/salida_json.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "comun/error_sistema.h"
#include "comun/plataforma.h"

namespace kestrova::lote {

SalidaEnBloques::SalidaEnBloques(int descriptor, std::size_t capacidad)
    : descriptor_(descriptor), bloque_(capacidad > 0 ? capacidad : 1) {}

SalidaEnBloques::SalidaEnBloques(std::string& destino, std::size_t capacidad)
    : destino_(&destino), bloque_(capacidad > 0 ? capacidad : 1) {}

void SalidaEnBloques::copiar(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(bloque_.data() + usado_, bytes.data(), bytes.size());
  usado_ += bytes.size();
}

void SalidaEnBloques::escribir_largo(std::string_view bytes) {
  const std::size_t primero = libre();
  copiar(bytes.substr(0, primero));
  bytes.remove_prefix(primero);
  mandar();
  // Un trozo tan grande como el bloque entero no se copia: va directo.
  if (bytes.size() >= bloque_.size()) mandar_directo(bytes.data(), bytes.size());
  else copiar(bytes);
}

void SalidaEnBloques::mandar() {
  mandar_directo(bloque_.data(), usado_);
  usado_ = 0;
}

void SalidaEnBloques::mandar_directo(const char* datos, std::size_t n) {
  if (destino_ != nullptr) {
    destino_->append(datos, n);
    return;
  }
  while (n > 0 && error_ == 0) {
    int error = 0;
    const long long escritos = comun::escribir_descriptor(descriptor_, datos, n, error);
    if (escritos < 0) {
      error_ = error;
      break;
    }
    if (escritos == 0) {  // no debería pasar con un archivo o una tubería; no se reintenta sin fin
      error_ = EIO;
      break;
    }
    datos += escritos;
    n -= static_cast<std::size_t>(escritos);
  }
}

bool SalidaEnBloques::vaciar() {
  mandar();
  return error_ == 0;
}

namespace {

// Largo del trozo de UTF-8 que empieza en p (un carácter completo si `valido`
// queda en true). Si no es válido, el largo es el de su parte inicial bien
// formada más larga (al menos 1): ese trozo se cambia por un solo U+FFFD y la
// lectura sigue en el byte que lo rompió.
std::size_t trozo_utf8(const unsigned char* p, std::size_t n, bool& valido) {
  const unsigned char c = p[0];
  std::size_t largo = 0;
  unsigned char minimo = 0x80, maximo = 0xBF;  // límites del segundo byte
  if (c >= 0xC2 && c <= 0xDF) {
    largo = 2;
  } else if (c == 0xE0) {
    largo = 3, minimo = 0xA0;
  } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
    largo = 3;
  } else if (c == 0xED) {
    largo = 3, maximo = 0x9F;  // sin sustitutos UTF-16
  } else if (c == 0xF0) {
    largo = 4, minimo = 0x90;
  } else if (c >= 0xF1 && c <= 0xF3) {
    largo = 4;
  } else if (c == 0xF4) {
    largo = 4, maximo = 0x8F;  // nada más allá de U+10FFFF
  } else {
    valido = false;
    return 1;
  }
  for (std::size_t k = 1; k < largo; ++k) {
    if (k >= n) {
      valido = false;
      return k;
    }
    const unsigned char b = p[k];
    if (b < (k == 1 ? minimo : 0x80) || b > (k == 1 ? maximo : 0xBF)) {
      valido = false;
      return k;
    }
  }
  valido = true;
  return largo;
}

constexpr std::string_view REEMPLAZO = "\xEF\xBF\xBD";

// Los ocho bytes desde p son ASCII imprimible sin comillas ni barra inversa.
bool ascii_llano(const unsigned char* p) {
  constexpr std::uint64_t UNOS = 0x0101010101010101ULL, ALTOS = 0x8080808080808080ULL;
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  auto hay_cero = [](std::uint64_t x) { return (x - UNOS) & ~x & ALTOS; };
  const std::uint64_t control = (w - 0x20 * UNOS) & ~w & ALTOS;  // algún byte menor que 0x20
  return ((w & ALTOS) | control | hay_cero(w ^ ('"' * UNOS)) | hay_cero(w ^ ('\\' * UNOS))) == 0;
}

// Para guardar la forma escrita de un nombre en un texto en vez de mandarla.
struct SalidaTexto {
  std::string& texto;
  void escribir(std::string_view bytes) { texto.append(bytes); }
};

// El texto entre comillas con sus escapes (sin las comillas) hacia `destino`.
template <class Destino>
void escapar(Destino& destino, std::string_view valor) {
  const auto* p = reinterpret_cast<const unsigned char*>(valor.data());
  const auto* const fin = p + valor.size();
  const auto* tramo = p;  // inicio de lo que aún no se copió tal cual
  auto copiar_tramo = [&] {
    destino.escribir(std::string_view(reinterpret_cast<const char*>(tramo), static_cast<std::size_t>(p - tramo)));
  };
  while (p < fin) {
    // De ocho en ocho mientras todo sea ASCII que se copia tal cual.
    while (fin - p >= 8 && ascii_llano(p)) p += 8;
    if (p == fin) break;
    const unsigned char c = *p;
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++p;
      continue;
    }
    if (c >= 0x80) {
      bool valido = false;
      const std::size_t largo = trozo_utf8(p, static_cast<std::size_t>(fin - p), valido);
      if (valido) {
        p += largo;
        continue;
      }
      copiar_tramo();
      destino.escribir(REEMPLAZO);
      p += largo;
      tramo = p;
      continue;
    }
    copiar_tramo();
    switch (c) {
      case '"': destino.escribir("\\\""); break;
      case '\\': destino.escribir("\\\\"); break;
      case '\b': destino.escribir("\\b"); break;
      case '\t': destino.escribir("\\t"); break;
      case '\n': destino.escribir("\\n"); break;
      case '\f': destino.escribir("\\f"); break;
      case '\r': destino.escribir("\\r"); break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', "0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 0xF]};
        destino.escribir(std::string_view(escape, sizeof escape));
      }
    }
    ++p;
    tramo = p;
  }
  copiar_tramo();
}

}  // namespace

void EscritorJson::texto_escapado(std::string_view valor) { escapar(salida_, valor); }

namespace {

// Un salto de línea seguido de la sangría más honda que se escribe de un tirón.
constexpr std::size_t NIVELES_DE_UN_TIRON = 32;
const std::string SALTO_Y_ESPACIOS = "\n" + std::string(2 * NIVELES_DE_UN_TIRON, ' ');

}  // namespace

void EscritorJson::salto_y_sangria(std::size_t nivel) {
  if (nivel <= NIVELES_DE_UN_TIRON) {
    salida_.escribir(std::string_view(SALTO_Y_ESPACIOS.data(), 1 + 2 * nivel));
    return;
  }
  salida_.escribir('\n');
  for (std::size_t n = 2 * nivel; n > 0;) {
    const std::size_t k = std::min(n, SALTO_Y_ESPACIOS.size() - 1);
    salida_.escribir(std::string_view(SALTO_Y_ESPACIOS.data() + 1, k));
    n -= k;
  }
}

void EscritorJson::antes_de_valor() {
  if (tras_clave_) {
    tras_clave_ = false;
    return;
  }
  if (vacio_.empty()) return;  // el valor de más afuera
  if (vacio_.back()) {
    vacio_.back() = false;
  } else {
    salida_.escribir(',');
  }
  salto_y_sangria(vacio_.size());
}

void EscritorJson::clave(std::string_view nombre) {
  // Un miembro se escribe como el elemento de una lista más su nombre. Los mismos
  // nombres se repiten al mismo nivel en cada registro: el salto, la sangría y el
  // nombre escrito ("nombre": ) se guardan la primera vez y se copian las demás.
  // El lugar se elige por la dirección del nombre (los de un esquema son
  // constantes); que el texto y el nivel coincidan se comprueba siempre.
  const bool primero = vacio_.back() != 0;
  vacio_.back() = 0;
  const std::size_t nivel = vacio_.size();
  const std::uint64_t direccion = reinterpret_cast<std::uintptr_t>(nombre.data());
  const std::uint64_t mezcla =
      (direccion ^ (std::uint64_t{nombre.size()} << 1) ^ (std::uint64_t{nivel} << 40)) * 0x9E3779B97F4A7C15ULL;
  const std::size_t conjunto = static_cast<std::size_t>(mezcla >> 56);  // 256 conjuntos de dos lugares
  auto coincide = [&](const ClaveEscrita& c) { return c.nivel == nivel && c.nombre == nombre; };
  std::size_t lugar = 2 * conjunto;
  if (!coincide(claves_[lugar])) {
    if (coincide(claves_[lugar + 1])) {
      ++lugar;
    } else {
      // Se reemplaza el de los dos que no se usó la última vez.
      lugar += reciente_[conjunto] == 0 ? 1 : 0;
      ClaveEscrita& nueva = claves_[lugar];
      nueva.nombre.assign(nombre);
      nueva.nivel = nivel;
      nueva.escrita.clear();
      SalidaTexto a_texto{nueva.escrita};
      a_texto.escribir("\n");
      nueva.escrita.append(2 * nivel, ' ');
      a_texto.escribir("\"");
      escapar(a_texto, nombre);
      a_texto.escribir("\": ");
    }
  }
  reciente_[conjunto] = static_cast<unsigned char>(lugar - 2 * conjunto);
  const ClaveEscrita& guardada = claves_[lugar];
  if (!primero) salida_.escribir(',');
  salida_.escribir(guardada.escrita);
  tras_clave_ = true;
}

void EscritorJson::abrir(char signo) {
  antes_de_valor();
  salida_.escribir(signo);
  vacio_.push_back(true);
}

void EscritorJson::cerrar(char signo) {
  const bool vacio = vacio_.back();
  vacio_.pop_back();
  if (!vacio) salto_y_sangria(vacio_.size());
  salida_.escribir(signo);
}

void EscritorJson::texto(std::string_view valor) {
  antes_de_valor();
  salida_.escribir('"');
  texto_escapado(valor);
  salida_.escribir('"');
}

void EscritorJson::numero(double valor) {
  antes_de_valor();
  if (!std::isfinite(valor)) {
    salida_.escribir("null");
    return;
  }
  // Un entero de hasta 15 cifras (lo más común: cantidades, ceros) se escribe
  // con sus cifras y ".0", que es justo la forma corta que da la rutina de abajo.
  if (valor == std::trunc(valor) && std::fabs(valor) < 1e15) {
    char cifras[24];
    char* fin = cifras;
    if (std::signbit(valor)) *fin++ = '-';
    fin = std::to_chars(fin, cifras + sizeof cifras, static_cast<long long>(std::fabs(valor))).ptr;
    *fin++ = '.';
    *fin++ = '0';
    salida_.escribir(std::string_view(cifras, static_cast<std::size_t>(fin - cifras)));
    return;
  }
  // La misma rutina de forma corta con que la biblioteca JSON escribe sus
  // números: así los bytes coinciden con los que ella daría para este valor.
  char cifras[64];
  const char* fin = nlohmann::detail::to_chars(cifras, cifras + sizeof cifras, valor);
  salida_.escribir(std::string_view(cifras, static_cast<std::size_t>(fin - cifras)));
}

void EscritorJson::entero(long long valor) {
  antes_de_valor();
  char cifras[24];
  const char* fin = std::to_chars(cifras, cifras + sizeof cifras, valor).ptr;
  salida_.escribir(std::string_view(cifras, static_cast<std::size_t>(fin - cifras)));
}

std::string mensaje_fallo_salida(int numero_error) {
  if (numero_error == 0) return "No se pudo escribir la salida.";
  return "No se pudo escribir la salida: " + comun::causa_error_sistema(numero_error, comun::AccesoArchivo::escribir);
}

bool escribir_json_en_salida_estandar(const std::function<void(EscritorJson&)>& escribir) {
  SalidaEnBloques salida(comun::descriptor_salida_estandar());
  EscritorJson j(salida);
  escribir(j);
  if (salida.vaciar()) return true;
  std::fprintf(stderr, "%s\n", mensaje_fallo_salida(salida.error()).c_str());
  return false;
}

bool escribir_salida_estandar(std::string_view texto) {
  SalidaEnBloques salida(comun::descriptor_salida_estandar(), 4096);
  salida.escribir(texto);
  if (salida.vaciar()) return true;
  std::fprintf(stderr, "%s\n", mensaje_fallo_salida(salida.error()).c_str());
  return false;
}

bool terminar_salida_estandar() {
  errno = 0;
  std::cout.flush();
  const int causa = errno;
  if (std::cout) return true;
  std::fprintf(stderr, "%s\n", mensaje_fallo_salida(causa).c_str());
  return false;
}

}  // namespace kestrova::lote
