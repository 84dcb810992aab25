#pragma once
// Las órdenes y opciones de kestrova-lote tal como las anuncia su ayuda: se pide
// "--help" a la aplicación y a cada orden (también las de dentro de otra, como
// "clientes importar") y se leen sus secciones "Órdenes:", "Opciones:" y
// "Argumentos:". Así las pruebas de la ayuda y del manual siguen solas a cada
// opción nueva.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "correr_lote.h"

namespace kestrova::lote::prueba {

struct OpcionAnunciada {
  std::vector<std::string> nombres;  // "-h", "--help"; el argumento posicional en mayúsculas ("ARCHIVO")
  bool con_valor = false;
  bool posicional = false;
};

struct OrdenAnunciada {
  std::string ruta;  // "" para la aplicación; "leer", "clientes importar"...
  std::string ayuda;
  std::vector<OpcionAnunciada> opciones;
  std::vector<std::string> ordenes;  // las de dentro
};

inline std::vector<std::string> lineas_de(const std::string& texto) {
  std::vector<std::string> out;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

inline std::vector<std::string> partir(const std::string& s, char separador) {
  std::vector<std::string> out;
  std::string actual;
  for (char c : s) {
    if (c == separador) {
      out.push_back(actual);
      actual.clear();
    } else {
      actual += c;
    }
  }
  out.push_back(actual);
  return out;
}

// Lee una ayuda: secciones de dos espacios de sangría bajo cada título.
inline OrdenAnunciada leer_ayuda(const std::string& ruta, const std::string& ayuda) {
  OrdenAnunciada orden{ruta, ayuda, {}, {}};
  std::string seccion;
  for (const std::string& l : lineas_de(ayuda)) {
    if (!l.empty() && l[0] != ' ' && l.back() == ':') {
      seccion = l.substr(0, l.size() - 1);
      continue;
    }
    if (l.size() < 3 || l.compare(0, 2, "  ") != 0 || l[2] == ' ') continue;
    // La columna izquierda termina donde empiezan dos espacios seguidos.
    const std::string izquierda =
        l.substr(2, l.find("  ", 2) == std::string::npos ? std::string::npos : l.find("  ", 2) - 2);
    std::istringstream palabras(izquierda);
    std::string nombres, siguiente;
    palabras >> nombres >> siguiente;
    if (seccion == "Órdenes") {
      orden.ordenes.push_back(nombres);
    } else if (seccion == "Opciones" || seccion == "Argumentos") {
      OpcionAnunciada o;
      o.nombres = partir(nombres, ',');
      o.posicional = seccion == "Argumentos";
      o.con_valor = o.posicional || (!siguiente.empty() && siguiente != "OBLIGATORIO" && siguiente != "Excluye:" &&
                                     siguiente != "Necesita:");
      orden.opciones.push_back(o);
    } else if (seccion == "Ejemplo") {
      continue;
    }
  }
  return orden;
}

// La aplicación y todas sus órdenes, de afuera hacia adentro.
inline std::vector<OrdenAnunciada> ordenes_anunciadas(const std::filesystem::path& trabajo) {
  std::vector<OrdenAnunciada> todas;
  std::vector<std::string> pendientes = {""};
  while (!pendientes.empty()) {
    const std::string ruta = pendientes.front();
    pendientes.erase(pendientes.begin());
    std::vector<std::string> argumentos = partir(ruta, ' ');
    if (ruta.empty()) argumentos.clear();
    argumentos.push_back("--help");
    const CorridaLote c = correr_lote(argumentos, trabajo);
    EXPECT_EQ(c.codigo, 0) << ruta << ": " << c.error;
    todas.push_back(leer_ayuda(ruta, c.salida));
    for (const std::string& sub : todas.back().ordenes) pendientes.push_back(ruta.empty() ? sub : ruta + " " + sub);
  }
  return todas;
}

}  // namespace kestrova::lote::prueba
