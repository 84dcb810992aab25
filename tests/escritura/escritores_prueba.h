#pragma once
// Los archivos que el programa guarda, para las pruebas de fallos: cada escritor
// sabe escribir su archivo en un destino con un contenido de `copias` veces los
// documentos de ejemplos/ (0: la carpeta tal cual; para la configuración, una
// lista de clientes que crece igual) y reconocer si unos bytes son ese archivo
// entero. Más copias dan siempre un archivo claramente mayor.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "comun/cliente.h"
#include "comun/resultado.h"
#include "fel/lector.h"

namespace kestrova::prueba {

// Los documentos de ejemplos/ de la operación, repetidos `copias` veces (0: una).
const fel::ResultadoLectura& ejemplos(const std::string& operacion, int copias);

extern const comun::ClienteForm CLIENTE_LIBRO;

// Una lista de 3 + 20 × `copias` clientes con nombres acentuados.
std::vector<comun::ClienteForm> lista_clientes(int copias);

struct Escritor {
  std::string nombre;
  std::function<comun::Resultado(const std::filesystem::path& destino, int copias)> escribir;
  std::function<bool(const std::string& bytes)> entero;
  // La configuración no elige su destino (es ruta_configuracion() según APPDATA) y
  // deja a su lado el archivo de su cerrojo, que no es un temporal.
  bool destino_fijo = false;
  std::set<std::string> acompanantes;
};

// El resumen por ítems, el libro de ventas en Excel, el de compras en PDF y la
// configuración.
const std::vector<Escritor>& escritores();

bool xlsx_entero(const std::string& bytes);
bool pdf_entero(const std::string& bytes);

}  // namespace kestrova::prueba
