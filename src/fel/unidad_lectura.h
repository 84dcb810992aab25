#pragma once
// La unidad de lectura de una carpeta: un archivo ".xml" suelto o una entrada ".xml"
// de un ".zip", con lo que dio al leerla. Las unidades se leen en cualquier hilo y
// luego se unen en el orden de la carpeta (fel/union_lectura.h); leer una no toca
// nada compartido.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fel/archivo_normal.h"
#include "fel/documento_fel.h"
#include "fel/lector_zip.h"
#include "fel/resultado_lectura.h"

namespace kestrova::fel::detalle {

// Lo que la lectura de una carpeta necesita en cada archivo.
struct Contexto {
  bool ventas = false;
  const std::vector<std::string>& clientes;
  const LimitesZip& limites;
  // Las dos operaciones en una sola pasada: `ventas` no cuenta, y cada unidad guarda
  // lo de las compras aparte (Unidad::compras).
  bool ambas = false;
};

// Estado de quien lee archivos uno tras otro: su analizador, su memoria de lectura y
// el último .zip que abrió (las entradas de un mismo archivo suelen seguirse).
struct Lector {
  AnalizadorXml analizador;
  BufferArchivo buffer;
  std::shared_ptr<const OrigenZip> zip_de;
  ZipAbierto zip;

  // Cierra el .zip abierto, si hay: el archivo no queda abierto de más.
  void soltar_zip() {
    zip.reset();
    zip_de = nullptr;
  }
};

// Un archivo de la carpeta o una entrada de un .zip, en el orden de lectura, y lo
// que dio al leerlo (para unirlo en orden aunque lo haya leído otro hilo).
struct Unidad {
  std::filesystem::path ruta;  // el archivo de la carpeta (o el .zip que lo contiene)
  std::string nombre;  // para los mensajes, sin escapar: "f.xml" o "a.zip/x.xml"
  std::shared_ptr<const OrigenZip> zip;  // nulo: un archivo de la carpeta
  EntradaZip entrada;
  std::string fallo;  // ya conocido al listar: la unidad es un error sin leer nada
  std::string omision;  // ya conocido al listar: la unidad se omite con este motivo
  std::string aviso;  // ya conocido al listar: se lee, y la consola dice esto de ella

  ResultadoLectura parcial;
  Aporte aporte;
  std::optional<std::string> linea_error;
  // Con Contexto::ambas, lo mismo para las compras (lo de arriba es de las ventas);
  // pasar_a_compras() lo pone en su lugar para unirlo.
  struct Compras {
    ResultadoLectura parcial;
    Aporte aporte;
    std::optional<std::string> linea_error;
  } compras;
  bool leido_a_la_vez = false;  // con los demás, quizá en otro hilo (los grandes los lee luego el que llama)
};

// "Error en {nombre}: {fallo}", en una sola línea.
std::string linea_error(const std::string& nombre, const std::string& fallo);

// Lee una unidad y deja en ella lo que dio; si el documento falla (comun::FalloDocumento),
// su línea "Error en {archivo}: {e}" y nada más. Cualquier otro fallo (falta de
// memoria) sale de aquí tal cual. Lo que dan las entradas de un .zip se suma en su
// origen; pasado el límite de memoria del .zip, sus entradas ya no se leen ni guardan
// nada (la unión da entonces un solo error por el archivo entero).
void leer_uno(Lector& lector, Unidad& u, const Contexto& ctx);

// Con una unidad leída para las dos operaciones y ya unida como venta: deja lo de las
// compras donde la unión lo busca.
void pasar_a_compras(Unidad& u);

}  // namespace kestrova::fel::detalle
