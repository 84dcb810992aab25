// kestrova-lote clientes importar "LISTA DE CLIENTES.xlsx": la carga masiva de la ventana
// de clientes sobre la lista guardada. Mismas pruebas de nombre, extensión y encabezados,
// misma mezcla y mismos textos: el de éxito sale por la salida estándar; los de error o de
// "sin datos" por la salida de error, con código 1 y sin tocar el archivo de configuración.
// El libro se lee primero; la mezcla se hace con la configuración bloqueada, sobre la lista
// recién leída: dos importaciones a la vez en la misma carpeta guardan las dos listas.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "lote/comandos.h"
#include "lote/salida_json.h"
#include "revision/gestion_clientes.h"

namespace kestrova::lote {

namespace {

int ejecutar_importar(const std::string& archivo) {
  const revision::LibroClientes libro = revision::leer_libro_clientes(archivo);
  if (libro.cuadro) {
    std::cerr << libro.cuadro->texto << std::endl;
    return SALIDA_FALLO;
  }
  const revision::CargaGuardada carga =
      revision::cargar_libro_clientes(libro, {}, {}, revision::aviso_en_salida_error());
  if (!carga.guardado) return SALIDA_FALLO;
  const comun::ResultadoCargaMasiva& r = carga.resultado;
  if (r.cuadro) {
    std::cerr << r.cuadro->texto << std::endl;
    return SALIDA_FALLO;
  }
  // La lista ya está guardada: si el aviso no se pudo escribir (salida cerrada o
  // llena), se dice por qué, pero la importación se hizo y el código es 0.
  if (!escribir_salida_estandar(revision::texto_carga_completada(r.agregados, r.actualizados) + "\n"))
    std::cerr << "La lista de clientes sí se guardó." << std::endl;
  return SALIDA_OK;
}

}  // namespace

void registrar_clientes_importar(CLI::App& clientes, Accion& accion) {
  CLI::App* importar = clientes.add_subcommand(
      "importar", "Carga la lista de clientes de un libro \"LISTA DE CLIENTES\" (.xlsx o .xls).");
  auto archivo = std::make_shared<std::string>();
  importar->add_option("archivo", *archivo, "El libro \"LISTA DE CLIENTES.xlsx\" o \".xls\".")->required();
  importar->callback([&accion, archivo] { accion = [archivo] { return ejecutar_importar(*archivo); }; });
}

}  // namespace kestrova::lote
