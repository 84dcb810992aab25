#pragma once
// Los casos de uso de la lista de clientes guardada que comparten la ventana de
// clientes y `kestrova-lote clientes importar`: leer la lista para editarla,
// revisar un cliente antes de guardarlo, guardar las ediciones de la ventana y
// cargar un libro "LISTA DE CLIENTES". Todo guardado es un ciclo bajo el cerrojo
// de la configuración sobre la lista recién leída, así que lo que otro proceso
// guardó mientras tanto no se pierde; un fallo al escribir llega a `aviso`
// (título y texto) y el archivo queda como estaba.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "comun/carga_clientes.h"
#include "comun/cliente.h"

namespace kestrova::lectura_excel {
class TablaCeldas;
}

namespace kestrova::revision {

// Cómo se muestra un fallo al guardar: la ventana, en un cuadro; kestrova-lote, en
// la salida de error (aviso_en_salida_error).
using AvisoGuardado = std::function<void(const std::string& titulo, const std::string& texto)>;
AvisoGuardado aviso_en_salida_error();

// La lista guardada, limpia, en su orden (un archivo que falta o no sirve: vacía).
std::vector<comun::ClienteForm> clientes_guardados();

// Valores limpios (nombres y régimen recortados, NIT e ID normalizados) y las dos
// preguntas sobre ellos: ¿todo vacío? ¿completo (todo salvo el ID con valor)?
comun::ClienteForm limpiar_cliente(const comun::ClienteForm& crudo);
bool es_cliente_vacio(const comun::ClienteForm& limpio);
bool es_cliente_completo(const comun::ClienteForm& limpio);

// ¿Tiene otro elemento (saltando la posición `ignorar`) el mismo NIT normalizado?
bool existe_nit_duplicado(const std::vector<comun::ClienteForm>& lista, std::string_view nit,
                          std::optional<std::size_t> ignorar = std::nullopt);

// Aplica los bloques de la ventana a la lista recién leída y la guarda. Devuelve
// la lista guardada, o nada si no se pudo escribir (`aviso` ya lo dijo).
std::optional<std::vector<comun::ClienteForm>> guardar_ediciones(const std::vector<comun::BloqueEditado>& bloques,
                                                                 const AvisoGuardado& aviso);

// Un libro "LISTA DE CLIENTES" leído (su primera hoja), o el cuadro con que la
// carga se detiene (extensión, lectura). Leerlo es la parte lenta: va antes de
// tomar el cerrojo.
class LibroClientes {
 public:
  std::optional<comun::CuadroCarga> cuadro;

 private:
  friend LibroClientes leer_libro_clientes(const std::filesystem::path& archivo);
  friend const lectura_excel::TablaCeldas& filas_de(const LibroClientes& libro);
  std::shared_ptr<const lectura_excel::TablaCeldas> filas_;
};
LibroClientes leer_libro_clientes(const std::filesystem::path& archivo);

// Sin guardar nada: lo que la carga haría con `guardada` (con las ediciones de la
// ventana aplicadas, si hay bloques), para preguntar antes de cambiar clientes.
comun::ResultadoCargaMasiva previa_carga(const LibroClientes& libro, const std::vector<comun::BloqueEditado>& bloques,
                                         const std::vector<comun::ClienteForm>& guardada);

struct CargaGuardada {
  bool guardado = false;  // false: no se pudo escribir (`aviso` ya lo dijo)
  comun::ResultadoCargaMasiva resultado;  // con `cuadro`, no se guardó nada
};

// Mezcla el libro con la lista recién leída (con los bloques de la ventana
// aplicados; sin bloques, la lista guardada tal cual) y la guarda. Un cliente cuyo
// NIT está en `no_cambiar` queda como estaba.
CargaGuardada cargar_libro_clientes(const LibroClientes& libro, const std::vector<comun::BloqueEditado>& bloques,
                                    const std::set<std::string>& no_cambiar, const AvisoGuardado& aviso);

// "Carga completada: 2 agregados y 1 actualizado.", el detalle que le sigue (cada
// actualizado con lo que cambió y cada fila saltada con su motivo) y los renglones
// de lo que cambia de un cliente a otro ("Régimen: «General» → «…»").
std::string texto_carga_completada(std::size_t agregados, std::size_t actualizados);
std::string detalle_carga(const comun::ResultadoCargaMasiva& r);
std::vector<std::string> cambios_cliente(const comun::ClienteForm& antes, const comun::ClienteForm& despues);

}  // namespace kestrova::revision
