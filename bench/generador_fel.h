#pragma once
// Documentos FEL típicos para las mediciones: de 5 a 10 KB, de 3 a 12 ítems, con
// bloque de firma, el 80 % del receptor 1234567K (con o sin guion), algunos en USD y
// algunos con PETROLEO. La misma semilla da siempre los mismos bytes.
//
// carpeta_generada() deja N documentos en una carpeta temporal con nombre fijo por
// semilla y cantidad y la reutiliza en las corridas siguientes.

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace kestrova::bench {

// Números de la semilla tomados directamente de mt19937 (sus salidas están fijadas
// por la norma), para que la carpeta sea la misma con cualquier biblioteca.
struct Azar {
  explicit Azar(std::uint32_t semilla) : g(semilla) {}
  std::mt19937 g;
  std::uint32_t hasta(std::uint32_t n) { return g() % n; }
  double monto(double min, double max) { return min + (max - min) * (g() % 1000000) / 1000000.0; }
  std::string base64(std::size_t n) {
    static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0 && i % 76 == 0) s += '\n';
      s += A[g() % 64];
    }
    return s;
  }
  std::string hex(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "0123456789ABCDEF"[g() % 16];
    return s;
  }
};

// Un documento completo (declaración XML incluida) tomado del azar dado.
std::string documento(Azar& a);

// Carpeta "<temporal>/kestrova-dte-<semilla>-<documentos>" con los archivos
// "dte-00000.xml"...; si ya está completa (tiene su marca) no se vuelve a escribir.
// `bytes` recibe el total de bytes de los documentos.
std::filesystem::path carpeta_generada(std::uint32_t semilla, int documentos, std::uintmax_t* bytes = nullptr);

}  // namespace kestrova::bench
