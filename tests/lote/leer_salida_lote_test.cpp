// kestrova-lote leer, byte por byte: lo que escribe el ejecutable frente a la
// forma escrita de la biblioteca JSON (dump con sangría 2 y reemplazo del UTF-8
// inválido) del resultado que el lector da, en este mismo proceso, para la misma
// carpeta. Carpetas: los ejemplos del repositorio, los documentos reales de la
// carpeta compartida, 2 000 documentos generados con textos difíciles y otra de
// archivos estropeados; cada una como VENTAS y como COMPRAS.
//
// Y los fallos de escritura: una tubería cerrada y un disco lleno dan código 1
// con su mensaje, nunca un éxito ni una señal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "../fel/documento_prueba.h"
#include "correr_lote.h"
#include "fel/lector.h"

namespace kestrova::lote {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using fel::prueba::CarpetaTemporal;
using fel::prueba::Documento;

// Los receptores y emisores de todas las carpetas, para que cada una dé datos
// como VENTAS y como COMPRAS.
const std::vector<std::string> CLIENTES = {"1234567K", "576937K",     "800000001026",  "42412692", "28733657",
                                           "CF",       "9300000118K", "2768220480502", "79121128", "2163551",
                                           "2391597",  "60010207",    "4455667"};

// La salida de leer armada como árbol de la biblioteca y escrita por ella.
std::string esperado(const fel::ResultadoLectura& r) {
  auto registros = [](const std::vector<comun::Registro>& v) {
    Json a = Json::array();
    for (const comun::Registro& reg : v) {
      Json o = Json::object();
      for (std::size_t i = 0; i < reg.tamano(); ++i) {
        const comun::Valor& valor = reg.valor(i);
        if (const double* d = std::get_if<double>(&valor)) o[std::string(reg.nombre(i))] = *d;
        else o[std::string(reg.nombre(i))] = std::get<std::string>(valor);
      }
      a.push_back(std::move(o));
    }
    return a;
  };
  Json salida = Json::object();
  salida["datos"] = registros(r.datos);
  salida["errores"] = r.errores;
  Json resumen = Json::object();
  resumen["q_count"] = r.resumen.q_count;
  resumen["usd_count"] = r.resumen.usd_count;
  resumen["q_total"] = r.resumen.q_total;
  resumen["usd_total"] = r.resumen.usd_total;
  resumen["q_iva"] = r.resumen.q_iva;
  resumen["usd_iva"] = r.resumen.usd_iva;
  resumen["errores"] = r.resumen.errores;
  salida["resumen"] = resumen;
  salida["filas_itemizadas"] = registros(r.filas_itemizadas);
  return salida.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Dónde empiezan a diferir dos salidas, con un poco de cada una (no las salidas enteras).
std::string primera_diferencia(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t desde = i > 60 ? i - 60 : 0;
  return "difieren en el byte " + std::to_string(i) + " (largos " + std::to_string(a.size()) + " y " +
         std::to_string(b.size()) + ")\nkestrova-lote: ..." + a.substr(desde, 120) + "\nbiblioteca:    ..." +
         b.substr(desde, 120);
}

// La última línea de un texto (sin su salto de línea final).
std::string ultima_linea(const std::string& texto) {
  std::string t = texto;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  const std::size_t p = t.rfind('\n');
  return p == std::string::npos ? t : t.substr(p + 1);
}

std::vector<std::string> argumentos_leer(const fs::path& carpeta, const std::string& operacion) {
  std::vector<std::string> a = {"leer", "--carpeta", carpeta.string(), "--operacion", operacion};
  for (const std::string& c : CLIENTES) {
    a.push_back("--id");
    a.push_back(c);
  }
  return a;
}

// Textos con lo que más cuesta escribir en JSON: comillas, barras, tabuladores,
// saltos de línea, acentos, símbolos de cuatro bytes y caracteres de control
// permitidos en XML solo como referencias.
std::string texto_dificil(std::mt19937& azar) {
  static const char* const TROZOS[] = {"Cemento gris",
                                       "&quot;LA ESCUADRA&quot;",
                                       "barra \\ inversa",
                                       "&#9;tab",
                                       "línea&#10;nueva",
                                       "COMPAÑÍA",
                                       "☑ ⚠",
                                       "😀",
                                       "&lt;&gt;&amp;",
                                       "&#13;",
                                       "  espacios  ",
                                       "José López",
                                       "Ñandú",
                                       "/"};
  std::string s;
  for (unsigned n = 1 + azar() % 4; n > 0; --n) s += std::string(TROZOS[azar() % std::size(TROZOS)]) + " ";
  return s;
}

// `formas` 5: también con separador de miles y negativos; 3: solo las simples.
std::string monto(std::mt19937& azar, unsigned formas = 5) {
  switch (azar() % formas) {
    case 0: return std::to_string(azar() % 1000);
    case 1: return std::to_string(azar() % 100000) + "." + std::to_string(azar() % 100);
    case 2: return "0." + std::to_string(azar() % 1000000);
    case 3: return std::to_string(azar() % 10) + "," + std::to_string(100 + azar() % 900) + ".50";
    default: return "-" + std::to_string(azar() % 500) + ".125";
  }
}

Documento documento_al_azar(std::mt19937& azar) {
  static const char* const TIPOS[] = {"FACT", "NCRE", "FPEQ", "FESP", "NDEB", "FCAM"};
  Documento d;
  d.datos_generales = std::string("<dte:DatosGenerales CodigoMoneda=\"") + (azar() % 5 == 0 ? "USD" : "GTQ") +
                      "\" FechaHoraEmision=\"2025-01-" + std::to_string(10 + azar() % 18) +
                      "T09:14:27-06:00\" Tipo=\"" + TIPOS[azar() % std::size(TIPOS)] + "\"/>";
  if (azar() % 3 == 0) {  // el cliente es el emisor: cuenta como VENTAS
    d.emisor =
        "<dte:Emisor AfiliacionIVA=\"GEN\" CodigoEstablecimiento=\"1\" NITEmisor=\"1234567K\" NombreComercial=\"" +
        texto_dificil(azar) + "\" NombreEmisor=\"DISTRIBUIDORA EL QUETZAL\"/>";
    d.receptor = "<dte:Receptor IDReceptor=\"CF\" NombreReceptor=\"" + texto_dificil(azar) + "\"/>";
  } else {
    d.receptor = std::string("<dte:Receptor IDReceptor=\"") + (azar() % 2 ? "1234567K" : "1234567-k") +
                 "\" NombreReceptor=\"" + texto_dificil(azar) + "\"/>";
  }
  d.items.clear();
  for (unsigned n = 1 + azar() % 8; n > 0; --n)
    d.items += fel::prueba::item(monto(azar), texto_dificil(azar), monto(azar), monto(azar),
                                 fel::prueba::impuesto("IVA", monto(azar)) +
                                     (azar() % 4 == 0 ? fel::prueba::impuesto("PETROLEO", monto(azar)) : ""));
  d.totales = "<dte:Totales><dte:TotalImpuestos>" + fel::prueba::total_impuesto("IVA", monto(azar)) +
              "</dte:TotalImpuestos><dte:GranTotal>" + monto(azar, 3) + "</dte:GranTotal></dte:Totales>";
  return d;
}

class LoteLeerBytes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    generada_ = new CarpetaTemporal;
    estropeada_ = new CarpetaTemporal;
    std::mt19937 azar(2000);
    std::vector<std::string> originales;
    for (int i = 0; i < 2000; ++i) {
      const std::string x = documento_al_azar(azar).xml();
      char nombre[32];
      std::snprintf(nombre, sizeof nombre, "dte-%05d.xml", i);
      generada_->escribir(nombre, x);
      if (i < 100) originales.push_back(x);
    }
    for (const char* ejemplo : {"compras/fact-ferreteria.xml", "compras/fact-energia.xml", "ventas/fesp-productor.xml"})
      originales.push_back(prueba::contenido(fs::path(KESTROVA_DIR_FUENTES) / "ejemplos" / ejemplo));
    // Estropeados como los deja un disco o una descarga a medias: bytes cambiados,
    // trozos de marcado o de UTF-8 roto metidos, cortes; y nombres que no son UTF-8.
    const char* const TROZOS[] = {"<",    "&",  "\"", "</dte:Item>", "\xFF",  "\xC3", "\xE2\x82", "\xED\xA0\x80",
                                  "\x01", "\t", "\\", "<![CDATA[",   "1e400", "-0"};
    for (int i = 0; i < 300; ++i) {
      std::string x = originales[azar() % originales.size()];
      for (unsigned c = 1 + azar() % 3; c > 0; --c) {
        const std::size_t p = azar() % (x.size() + 1);
        switch (azar() % 4) {
          case 0: x[p % x.size()] = static_cast<char>(azar()); break;
          case 1: x.insert(p, TROZOS[azar() % std::size(TROZOS)]); break;
          case 2: x.erase(p, azar() % 40); break;
          default: x.resize(p);
        }
      }
      std::string nombre = std::string("e").append(std::to_string(i));
      if (i % 37 == 0) nombre += "\xF1\xFF";
      if (i % 41 == 0) nombre += " \"comillas\\\"";
      if (i % 43 == 0) nombre += "\x01\x1B";
      estropeada_->escribir(nombre + ".xml", x);
    }
    estropeada_->escribir("vacio.xml", "");
  }
  static void TearDownTestSuite() {
    delete generada_;
    delete estropeada_;
  }

  static CarpetaTemporal* generada_;
  static CarpetaTemporal* estropeada_;
};

CarpetaTemporal* LoteLeerBytes::generada_ = nullptr;
CarpetaTemporal* LoteLeerBytes::estropeada_ = nullptr;

TEST_F(LoteLeerBytes, SalidaIgualByteAByteALaDeLaBibliotecaJson) {
  CarpetaTemporal trabajo;
  struct Carpeta {
    const char* nombre;
    fs::path ruta;
  };
  std::vector<Carpeta> carpetas = {
      {"ejemplos/compras", fs::path(KESTROVA_DIR_FUENTES) / "ejemplos" / "compras"},
      {"ejemplos/ventas", fs::path(KESTROVA_DIR_FUENTES) / "ejemplos" / "ventas"},
      {"generada", generada_->ruta()},
      {"estropeada", estropeada_->ruta()},
  };
  const fs::path reales = fs::path(KESTROVA_DIR_COMPARTIDO) / "fel-reales";
  if (fs::is_directory(reales)) carpetas.push_back({"fel-reales", reales});
  std::size_t con_datos = 0;
  for (const Carpeta& c : carpetas) {
    for (const std::string operacion : {"VENTAS", "COMPRAS"}) {
      const prueba::CorridaLote corrida = prueba::correr_lote(argumentos_leer(c.ruta, operacion), trabajo.ruta());
      ASSERT_EQ(corrida.codigo, 0) << c.nombre << " " << operacion << ": " << corrida.error;
      const std::string biblioteca = esperado(fel::procesar_carpeta_xml(c.ruta, operacion, CLIENTES, nullptr));
      EXPECT_TRUE(corrida.salida == biblioteca)
          << c.nombre << " " << operacion << ": " << primera_diferencia(corrida.salida, biblioteca);
      if (corrida.salida.size() > 300) ++con_datos;  // más que el objeto sin registros ni errores
    }
  }
  // Solo los ejemplos de compras leídos como VENTAS no dan nada: la tabla no prueba carpetas vacías.
  EXPECT_GE(con_datos, 2 * carpetas.size() - 1);
}

TEST_F(LoteLeerBytes, LosMismosBytesConCualquierNumeroDeHilos) {
  CarpetaTemporal trabajo;
  std::vector<std::string> argumentos = argumentos_leer(estropeada_->ruta(), "COMPRAS");
  const std::string con_los_de_siempre = prueba::correr_lote(argumentos, trabajo.ruta()).salida;
  ASSERT_GT(con_los_de_siempre.size(), 300u);
  for (const char* hilos : {"1", "3"}) {
    std::vector<std::string> con_hilos = argumentos;
    con_hilos.insert(con_hilos.end(), {"--hilos", hilos});
    const prueba::CorridaLote c = prueba::correr_lote(con_hilos, trabajo.ruta());
    EXPECT_EQ(c.codigo, 0) << c.error;
    EXPECT_TRUE(c.salida == con_los_de_siempre)
        << "--hilos " << hilos << ": " << primera_diferencia(c.salida, con_los_de_siempre);
  }
}

// Corre leer con la salida estándar en `descriptor` (la de error a un archivo).
prueba::CorridaLote correr_con_salida(const std::vector<std::string>& argumentos, int descriptor,
                                      const fs::path& carpeta) {
  const fs::path ejecutable = fs::path(KESTROVA_DIR_BINARIO) / "src" / "lote" / "kestrova-lote";
  std::vector<std::string> todos = {ejecutable.string()};
  todos.insert(todos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& a : todos) argv.push_back(a.data());
  argv.push_back(nullptr);
  const fs::path error = carpeta / "error.txt";
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, descriptor, 1);
  posix_spawn_file_actions_addopen(&acciones, 2, error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  prueba::CorridaLote c;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ) == 0) {
    int estado = 0;
    waitpid(pid, &estado, 0);
    c.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  }
  posix_spawn_file_actions_destroy(&acciones);
  c.error = prueba::contenido(error);
  return c;
}

TEST_F(LoteLeerBytes, TuberiaCerradaYDiscoLlenoDanCodigo1ConSuMensaje) {
  CarpetaTemporal trabajo;
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  ::close(tubo[0]);  // nadie va a leer
  const int lleno = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(lleno, 0);
  struct Caso {
    const char* nombre;
    int descriptor;
    std::vector<std::string> argumentos;
    const char* mensaje;
  };
  const Caso casos[] = {
      {"tubería cerrada", tubo[1], argumentos_leer(generada_->ruta(), "COMPRAS"),
       "No se pudo escribir la salida: quien recibía los datos dejó de leerlos (la tubería se cerró)"},
      {"disco lleno", lleno, argumentos_leer(generada_->ruta(), "COMPRAS"),
       "No se pudo escribir la salida: el disco está lleno"},
      {"ayuda a un disco lleno", lleno, {"leer", "--help"}, "No se pudo escribir la salida: el disco está lleno"},
      {"versión a una tubería cerrada",
       tubo[1],
       {"--version"},
       "No se pudo escribir la salida: quien recibía los datos dejó de leerlos (la tubería se cerró)"},
  };
  for (const Caso& c : casos) {
    const prueba::CorridaLote corrida = correr_con_salida(c.argumentos, c.descriptor, trabajo.ruta());
    EXPECT_EQ(corrida.codigo, 1) << c.nombre << " (-1: terminó por una señal)";
    // Antes pueden venir las líneas de error por archivo; el aviso es la última.
    EXPECT_EQ(ultima_linea(corrida.error), c.mensaje) << c.nombre;
  }
  ::close(tubo[1]);
  ::close(lleno);
}

TEST_F(LoteLeerBytes, ConHeadQueCortaTerminaConCodigo1SinFallarDeOtraForma) {
  CarpetaTemporal trabajo;
  const fs::path ejecutable = fs::path(KESTROVA_DIR_BINARIO) / "src" / "lote" / "kestrova-lote";
  std::string orden = "'" + ejecutable.string() + "'";
  for (const std::string& a : argumentos_leer(generada_->ruta(), "COMPRAS")) orden += " '" + a + "'";
  const fs::path guion = trabajo.ruta() / "guion.sh";
  {
    std::ofstream g(guion);
    g << orden << " 2>'" << (trabajo.ruta() / "error.txt").string() << "' | head -c 10 >'"
      << (trabajo.ruta() / "diez.txt").string() << "'\necho ${PIPESTATUS[0]} >'"
      << (trabajo.ruta() / "codigo.txt").string() << "'\n";
  }
  ASSERT_EQ(std::system(("bash '" + guion.string() + "'").c_str()), 0);
  EXPECT_EQ(prueba::contenido(trabajo.ruta() / "diez.txt"), "{\n  \"datos");
  EXPECT_EQ(prueba::contenido(trabajo.ruta() / "codigo.txt"), "1\n");
  EXPECT_EQ(ultima_linea(prueba::contenido(trabajo.ruta() / "error.txt")),
            "No se pudo escribir la salida: quien recibía los datos dejó de leerlos (la tubería se cerró)");
}

}  // namespace
}  // namespace kestrova::lote
