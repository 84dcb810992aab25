// La página de manual kestrova-lote(1) sigue a las opciones del programa: cada
// opción que anuncia la ayuda de cada orden tiene su entrada en la sección de esa
// orden, y la página no describe opciones que la orden no tiene.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../fel/documento_prueba.h"
#include "correr_lote.h"
#include "ordenes_lote.h"

namespace kestrova::lote {
namespace {

namespace fs = std::filesystem;
using fel::prueba::CarpetaTemporal;

const fs::path PAGINA = fs::path(KESTROVA_DIR_FUENTES) / "src" / "lote" / "kestrova-lote.1";
constexpr const char* GENERALES = "OPCIONES GENERALES";

// El texto de roff sin escapes de guion ni de tipo de letra.
std::string sin_escapes(std::string s) {
  s = std::regex_replace(s, std::regex(R"(\\-)"), "-");
  s = std::regex_replace(s, std::regex(R"(\\f[BIRP])"), "");
  s = std::regex_replace(s, std::regex(R"(\\e)"), "\\");
  return s;
}

struct Seccion {
  std::string texto;
  std::vector<std::string> entradas;  // la línea que sigue a cada .TP
};

// Secciones por título: las .SS de cada orden ("kestrova-lote libro") y la .SH
// de las opciones generales.
std::map<std::string, Seccion> secciones(const std::string& pagina) {
  std::map<std::string, Seccion> out;
  Seccion* actual = nullptr;
  bool tras_tp = false;
  for (std::string linea : prueba::lineas_de(sin_escapes(pagina))) {
    if (linea.rfind(".SS ", 0) == 0 || linea.rfind(".SH ", 0) == 0) {
      std::string titulo = linea.substr(4);
      titulo.erase(std::remove(titulo.begin(), titulo.end(), '"'), titulo.end());
      const bool de_orden = linea.rfind(".SS ", 0) == 0;
      actual = de_orden || titulo == GENERALES ? &out[titulo] : nullptr;
      tras_tp = false;
      continue;
    }
    if (actual == nullptr) continue;
    actual->texto += linea + "\n";
    if (tras_tp) actual->entradas.push_back(linea);
    tras_tp = linea == ".TP";
  }
  return out;
}

bool nombra(const std::string& texto, const std::string& opcion) {
  const std::regex palabra("(^|[^-A-Za-z0-9_])" + std::regex_replace(opcion, std::regex("[-]"), "\\-") +
                           "($|[^-A-Za-z0-9_])");
  return std::regex_search(texto, palabra);
}

TEST(LoteManual, CadaOpcionDeCadaOrdenEstaEnLaPagina) {
  CarpetaTemporal trabajo;
  const std::string pagina = prueba::contenido(PAGINA);
  ASSERT_FALSE(pagina.empty()) << "falta " << PAGINA;
  const std::map<std::string, Seccion> s = secciones(pagina);
  for (const prueba::OrdenAnunciada& orden : prueba::ordenes_anunciadas(trabajo.ruta())) {
    const std::string titulo = orden.ruta.empty() ? GENERALES : "kestrova-lote " + orden.ruta;
    const auto it = s.find(titulo);
    ASSERT_NE(it, s.end()) << "La página de manual src/lote/kestrova-lote.1 no tiene la sección de la orden «" << titulo
                           << "»: añada .SS \"" << std::regex_replace(titulo, std::regex("-"), "\\-")
                           << "\" con una entrada .TP por opción.";
    for (const prueba::OpcionAnunciada& op : orden.opciones) {
      for (const std::string& nombre : op.nombres) {
        // La ayuda de cada orden (-h, --help) se explica una vez, en las opciones generales.
        if (!orden.ruta.empty() && (nombre == "-h" || nombre == "--help")) continue;
        bool en_una_entrada = false;
        for (const std::string& e : it->second.entradas) en_una_entrada = en_una_entrada || nombra(e, nombre);
        EXPECT_TRUE(en_una_entrada) << "La página de manual src/lote/kestrova-lote.1 no documenta la opción " << nombre
                                    << " de «" << titulo << "»: añada una entrada .TP con "
                                    << std::regex_replace(nombre, std::regex("-"), "\\-") << " en su sección .SS.";
      }
    }
    // Y al revés: lo que la página da como opción de la orden, la orden lo tiene.
    for (const std::string& e : it->second.entradas) {
      std::smatch m;
      if (!std::regex_search(e, m, std::regex("(^|[ .])(--?[a-z][-a-z]*)"))) continue;
      const std::string nombre = m[2];
      bool existe = false;
      for (const prueba::OpcionAnunciada& op : orden.opciones)
        for (const std::string& n : op.nombres) existe = existe || n == nombre;
      EXPECT_TRUE(existe) << "La página de manual describe " << nombre << " en «" << titulo
                          << "», pero la orden no la tiene.";
    }
  }
}

TEST(LoteManual, LaPaginaSeFormateaSinAvisos) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff no está instalado";
  CarpetaTemporal trabajo;
  const fs::path avisos = trabajo.ruta() / "avisos.txt";
  const std::string orden = "groff -k -man -Tutf8 -ww -z '" + PAGINA.string() + "' 2>'" + avisos.string() + "'";
  EXPECT_EQ(std::system(orden.c_str()), 0);
  EXPECT_EQ(prueba::contenido(avisos), "");
}

}  // namespace
}  // namespace kestrova::lote
