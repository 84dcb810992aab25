// El JSON que escribe la línea de órdenes, byte por byte frente a la forma
// escrita de la biblioteca JSON (dump con sangría 2 y reemplazo del UTF-8
// inválido): textos con todo tipo de bytes, números de todas las formas y
// árboles al azar. Y la salida con fallos reales: /dev/full y una tubería sin
// lector.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "../escritura/vigias_prueba.h"
#include "comun/plataforma_costura.h"
#include "lote/salida_json.h"

namespace kestrova::lote {
namespace {

using Json = nlohmann::ordered_json;

// The final newline matches the one EscritorJson leaves after the document. ordered_json keeps
// keys in insertion order, the same order in which escribir() visits them, and the replace handler
// turns invalid UTF-8 into U+FFFD where the default one would throw.
std::string como_la_biblioteca(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"; }

// Lo que escribe EscritorJson a un archivo temporal, leído de vuelta.
class Captura {
 public:
  explicit Captura(std::size_t capacidad = 256 * 1024) {
    char plantilla[] = "/tmp/kestrova-json-XXXXXX";
    descriptor_ = ::mkstemp(plantilla);
    ::unlink(plantilla);
    salida_ = std::make_unique<SalidaEnBloques>(descriptor_, capacidad);
    escritor_ = std::make_unique<EscritorJson>(*salida_);
  }
  ~Captura() { ::close(descriptor_); }
  EscritorJson& j() { return *escritor_; }
  SalidaEnBloques& salida() { return *salida_; }
  std::string texto() {
    EXPECT_TRUE(salida_->vaciar());
    std::string out;
    char bloque[4096];
    ::lseek(descriptor_, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(descriptor_, bloque, sizeof bloque)) > 0;)
      out.append(bloque, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int descriptor_ = -1;
  std::unique_ptr<SalidaEnBloques> salida_;
  std::unique_ptr<EscritorJson> escritor_;
};

// Escribe un árbol de la biblioteca con EscritorJson, recorriéndolo.
void escribir(EscritorJson& j, const Json& v) {
  // The stored type picks the call: a double holding 3.0 goes to numero(), while a signed 3 goes
  // to entero(). Booleans, nulls and unsigned integers end in FAIL(), which needs a void function
  // and leaves only the current level of the recursion.
  switch (v.type()) {
    case Json::value_t::object:
      j.abrir_objeto();
      for (const auto& [k, hijo] : v.items()) {
        j.clave(k);
        escribir(j, hijo);
      }
      j.cerrar_objeto();
      break;
    case Json::value_t::array:
      j.abrir_lista();
      for (const auto& hijo : v) escribir(j, hijo);
      j.cerrar_lista();
      break;
    case Json::value_t::string: j.texto(v.get_ref<const std::string&>()); break;
    case Json::value_t::number_float: j.numero(v.get<double>()); break;
    case Json::value_t::number_integer: j.entero(v.get<long long>()); break;
    default: FAIL() << "tipo que la línea de órdenes no escribe";
  }
}

std::string con_escritor(const Json& v, std::size_t capacidad = 256 * 1024) {
  Captura c(capacidad);
  escribir(c.j(), v);
  // fin() goes after the whole tree and before texto(), which reads back only what has been
  // written so far.
  c.j().fin();
  return c.texto();
}

// Una lista grande se compara de una vez; si difiere, se busca el primer
// elemento que la biblioteca escribe distinto para nombrarlo en el fallo.
void comparar_lista(const Json& lista) {
  // Texts are compared rather than Json values, so a NaN in the list does not count as a
  // difference.
  if (con_escritor(lista) == como_la_biblioteca(lista)) return;
  for (const Json& v : lista) {
    // The one-element list keeps the indentation the value had in the big one. ASSERT_EQ stops at
    // the first mismatch, and its message is dumped as pure ASCII so that odd bytes stay readable.
    const Json uno = Json::array({v});
    ASSERT_EQ(con_escritor(uno), como_la_biblioteca(uno)) << v.dump(-1, ' ', true, Json::error_handler_t::replace);
  }
  // Getting here means the values are right one by one, so the difference depends on the long
  // output, such as separators or the places where a block fills up.
  FAIL() << "la lista difiere aunque cada elemento coincide";
}

TEST(SalidaJson, TextosConEscapesYUtf8InvalidoComoLaBiblioteca) {
  // Two literals need care: the one with a NUL gives its length, 10, or it would end after "nulo",
  // and "ma\xF1" is split from "ana.xml" because the hex escape would otherwise swallow the next
  // "a".
  std::vector<std::string> casos = {
      "",
      "Cemento gris 42.5 kg",
      "COMPAÑÍA AGRÍCOLA, S.A. — “comillas” ☑ 😀",
      "comillas \" y barra \\ y barra / normal",
      "\b\t\n\f\r",
      std::string("nulo\0medio", 10),
      "\x7f borrar",
      "\x80 continuación suelta",
      "\xC0\xAF larga de más",
      "\xC2 corta al final\xC2",
      "\xE2\x82 a medias\xE2\x82",
      "\xE2\x82\x41",
      "\xE0\x80\x80 larga de más",
      "\xED\xA0\x80 sustituto",
      "\xF0\x80\x80\x80 larga de más",
      "\xF4\x90\x80\x80 más allá de U+10FFFF",
      "\xF5\xFF\xFE",
      "\xF0\x9F\x98",
      "ma\xF1"
      "ana.xml",
      "\xEF\xBF\xBD ya reemplazado",
  };
  for (int c = 0; c < 0x20; ++c) casos.push_back(std::string("x") + static_cast<char>(c) + "y");
  for (const std::string& s : casos) {
    Json j = Json::object();
    j[s.empty() ? "vacía" : "clave " + s] = s;  // las claves se escapan igual
    EXPECT_EQ(con_escritor(j), como_la_biblioteca(j)) << s;
  }
}

TEST(SalidaJson, BytesAlAzarComoLaBiblioteca) {
  // The seed is fixed and the raw values are reduced with %, so a failure comes back with the same
  // strings on the next run.
  std::mt19937 azar(20251221);
  // Bytes elegidos para caer seguido en los bordes del UTF-8 y en los escapes.
  const unsigned char especiales[] = {0x00, 0x08, 0x0A, 0x1F, 0x20, '"',  '\\', 0x7F, 0x80, 0x8F, 0x90,
                                      0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED,
                                      0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF, 'a',  'Z'};
  // With 11.5 bytes per string on average and 6 of quotes, comma, newline and indentation, the
  // list takes about 350,000 bytes, so it also crosses the default block of 262,144.
  Json lista = Json::array();
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int largo = static_cast<int>(azar() % 24);
    for (int k = 0; k < largo; ++k)
      s += static_cast<char>(azar() % 3 == 0 ? azar() % 256 : especiales[azar() % std::size(especiales)]);
    lista.push_back(s);
  }
  comparar_lista(lista);
}

TEST(SalidaJson, NumerosComoLaBiblioteca) {
  // The pairs 0.0001 and 1e-05, and 1e14 and 1e15, sit on either side of the library's change from
  // plain to exponent notation. NaN and the infinities have no JSON form and are dumped as null.
  std::vector<double> casos = {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               1250.0,
                               0.1,
                               0.30000000000000004,
                               1e-05,
                               0.0001,
                               123.45,
                               -2680.5,
                               1e14,
                               99999999999999.0,
                               999999999999999.0,
                               1e15,
                               1e16,
                               123456789012345678.0,
                               9007199254740992.0,
                               -1e300,
                               5e-324,
                               2.2250738585072014e-308,
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
  std::mt19937_64 azar(17);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = azar();
    double d;
    // memcpy reinterprets the 64 bits without breaking the aliasing rules. The result may be a
    // NaN, an infinity or a subnormal.
    std::memcpy(&d, &bits, sizeof d);
    casos.push_back(d);  // cualquier patrón de bits
    casos.push_back(static_cast<double>(azar() % 100000000) / 100.0);  // montos con centavos
    // Whole numbers from -1e15 to just under 1e15. The cast to long long comes before the
    // subtraction because an unsigned remainder would wrap around instead of going negative.
    casos.push_back(static_cast<double>(static_cast<long long>(azar() % 2000000000000000ULL) - 1000000000000000LL));
    casos.push_back(static_cast<double>(azar() % 1000) / 1000.0 * std::pow(10.0, static_cast<int>(azar() % 40) - 20));
  }
  Json lista = Json::array();
  for (double d : casos) lista.push_back(d);
  comparar_lista(lista);
  // Integers take the entero() path, so they are checked apart from the doubles. The minimum of
  // long long has no positive counterpart, which makes it the edge case for writing the sign.
  Json enteros = Json::array({0, -1, 7, std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()});
  EXPECT_EQ(con_escritor(enteros), como_la_biblioteca(enteros));
}

Json arbol_al_azar(std::mt19937& azar, int profundidad) {
  const unsigned tipo = azar() % (profundidad > 3 ? 3 : 5);
  switch (tipo) {
    case 0: return std::string(azar() % 5, static_cast<char>('a' + azar() % 26)) + (azar() % 4 == 0 ? "\n\xC3" : "");
    case 1: return static_cast<double>(azar() % 100000) / 100.0;
    case 2: return static_cast<long long>(azar() % 1000);
    case 3: {
      Json o = Json::object();
      for (unsigned n = azar() % 4; n > 0; --n)
        o[std::string("k").append(std::to_string(azar() % 10))] = arbol_al_azar(azar, profundidad + 1);
      return o;
    }
    default: {
      Json a = Json::array();
      for (unsigned n = azar() % 4; n > 0; --n) a.push_back(arbol_al_azar(azar, profundidad + 1));
      return a;
    }
  }
}

TEST(SalidaJson, ArbolesAlAzarConVaciosYAnidadosComoLaBiblioteca) {
  std::mt19937 azar(4);
  // The block size cycles from 1 to 7 bytes: i = 0 gives 1, i = 6 gives 7 and i = 7 gives 1 again.
  for (int i = 0; i < 3000; ++i) {
    Json j = arbol_al_azar(azar, 0);
    // Un bloque diminuto obliga a partir la salida en todos los puntos posibles.
    ASSERT_EQ(con_escritor(j, 1 + i % 7), como_la_biblioteca(j)) << j.dump();
  }
  // These two are compared with literals, which pins the one-line form of empty containers without
  // relying on the library.
  EXPECT_EQ(con_escritor(Json::object()), "{}\n");
  EXPECT_EQ(con_escritor(Json::array({Json::array(), Json::object()})), "[\n  [],\n  {}\n]\n");
}

// Los elementos de una lista escritos aparte, en trozos de cualquier tamaño (cada uno
// en su texto, con un bloque diminuto), y pegados en orden dan los mismos bytes que la
// biblioteca: la lista como valor de más afuera y dentro de un objeto, vacía o no.
TEST(SalidaJson, ElementosEscritosAparteYPegadosComoLaBiblioteca) {
  std::mt19937 azar(11);
  for (std::size_t elementos : {0u, 1u, 2u, 5u, 40u}) {
    Json lista = Json::array();
    for (std::size_t k = 0; k < elementos; ++k) lista.push_back(arbol_al_azar(azar, 1));
    for (std::size_t por_trozo : {1u, 2u, 3u, 64u}) {
      for (bool dentro_de_objeto : {false, true}) {
        Captura c;
        if (dentro_de_objeto) {
          c.j().abrir_objeto();
          c.j().clave("datos");
        }
        c.j().abrir_lista();
        for (std::size_t desde = 0; desde < elementos; desde += por_trozo) {
          std::string texto;
          SalidaEnBloques a_texto(texto, 1 + desde % 5);
          EscritorJson parte(a_texto, dentro_de_objeto ? 2 : 1, desde > 0);
          for (std::size_t k = desde; k < std::min(elementos, desde + por_trozo); ++k) escribir(parte, lista[k]);
          ASSERT_TRUE(a_texto.vaciar());
          c.j().elementos_aparte(texto);
        }
        c.j().cerrar_lista();
        Json esperado = lista;
        if (dentro_de_objeto) {
          c.j().clave("errores");
          c.j().entero(0);
          c.j().cerrar_objeto();
          esperado = Json::object();
          esperado["datos"] = lista;
          esperado["errores"] = 0;
        }
        c.j().fin();
        ASSERT_EQ(c.texto(), como_la_biblioteca(esperado))
            << elementos << " elementos, " << por_trozo << " por trozo, " << dentro_de_objeto;
      }
    }
  }
}

TEST(SalidaJson, UnTrozoMayorQueElBloqueSaleEnteroYEnOrden) {
  Captura c(16);
  std::string largo(1000, 'x');
  // A digit every 97 positions (0 at 0, 7 at 97, 4 at 194) breaks up the run of x's, so pieces
  // written out of order would show.
  for (int i = 0; i < 1000; i += 97) largo[static_cast<std::size_t>(i)] = static_cast<char>('0' + i % 10);
  // "ab" is still waiting in the 16-byte block when the 1000-byte text arrives, so it has to come
  // out first, and the single character has to follow the long text.
  c.salida().escribir("ab");
  c.salida().escribir(largo);
  c.salida().escribir('c');
  EXPECT_EQ(c.texto(), "ab" + largo + "c");
}

TEST(SalidaJson, DiscoLlenoYTuberiaSinLectorSeReportanAlVaciar) {
  std::signal(SIGPIPE, SIG_IGN);  // como kestrova-lote: el fallo llega como EPIPE
  const int lleno = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(lleno, 0);
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  ::close(tubo[0]);
  struct Caso {
    int descriptor;
    int error;
    const char* mensaje;
  };
  const Caso casos[] = {
      {lleno, ENOSPC, "No se pudo escribir la salida: el disco está lleno"},
      {tubo[1], EPIPE, "No se pudo escribir la salida: quien recibía los datos dejó de leerlos (la tubería se cerró)"},
  };
  for (const Caso& caso : casos) {
    SalidaEnBloques s(caso.descriptor, 64);
    EscritorJson j(s);
    j.abrir_lista();
    for (int i = 0; i < 100; ++i) j.texto("un texto que llena el bloque más de una vez");
    j.cerrar_lista();
    EXPECT_FALSE(s.vaciar());
    EXPECT_EQ(s.error(), caso.error);
    EXPECT_EQ(mensaje_fallo_salida(s.error()), caso.mensaje);
  }
  ::close(lleno);
  ::close(tubo[1]);
}

// Un fallo a mitad de la salida (la tercera escritura del bloque, con la costura del
// disco): lo ya mandado queda, lo que sigue se descarta y el fallo se dice al vaciar.
TEST(SalidaJson, UnFalloAMitadDejaLoMandadoYDescartaLoDemas) {
  for (const int error : {ENOSPC, EIO}) {
    SCOPED_TRACE(error);
    char plantilla[] = "/tmp/kestrova-json-XXXXXX";
    const int descriptor = ::mkstemp(plantilla);
    ASSERT_GE(descriptor, 0);
    ::unlink(plantilla);
    {
      SalidaEnBloques s(descriptor, 16);
      prueba::FallarEnLaEnesima tercera(2, error, comun::OperacionDisco::escribir);
      comun::VigilarDisco vigilar(tercera);
      for (char c = 'a'; c <= 'z'; ++c) s.escribir(std::string(8, c));
      EXPECT_FALSE(s.vaciar());
      EXPECT_EQ(s.error(), error);
    }
    std::string escrito(1024, '\0');
    escrito.resize(static_cast<std::size_t>(::pread(descriptor, escrito.data(), escrito.size(), 0)));
    EXPECT_EQ(escrito, std::string(8, 'a') + std::string(8, 'b') + std::string(8, 'c') + std::string(8, 'd'));
    ::close(descriptor);
  }
}

}  // namespace
}  // namespace kestrova::lote
