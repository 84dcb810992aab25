#include "fel/lector.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "comun/hilos_trabajo.h"
#include "comun/operacion.h"
#include "fel/hilos_lectura.h"
#include "fel/lector_detalle.h"
#include "fel/union_lectura.h"
#include "fel/unidad_lectura.h"
#include "fel/unidades_zip.h"

namespace kestrova::fel {

namespace detalle {

namespace {

// Une una unidad leída: a un solo resultado, o a los dos de una lectura de ambas operaciones.
using UnirUnidad = std::function<void(Unidad&)>;

// `Entrada` recorre las entradas a leer (de la carpeta, o de una lista de archivos) y
// da cada una con ->path().
template <class Entrada>
void leer_en_un_hilo(Entrada entrada, Entrada fin, const Contexto& ctx, const UnirUnidad& unir_una) {
  Lector lector;
  // Sin orden ni recursión: las entradas en el orden en que las da el sistema.
  for (; entrada != fin; ++entrada) {
    std::vector<Unidad> unidades;
    agregar_unidades(entrada->path(), entrada->path().filename().string(), ctx, unidades);
    // Las entradas de un .zip se leen todas antes de unirlas: solo entonces se sabe si
    // sus registros caben en el tope de memoria del archivo.
    for (Unidad& un : unidades) leer_uno(lector, un, ctx);
    for (Unidad& un : unidades) unir_una(un);
  }
}

// Mientras los otros hilos leen una tanda, el que llama lista la siguiente y une la
// anterior: los hilos solo esperan lo que tarda en terminar el último archivo de cada
// tanda, nunca al listado ni a la unión.
template <class Entrada>
void leer_en_hilos(Entrada entrada, Entrada fin, const Contexto& ctx, unsigned hilos, const UnirUnidad& unir_una) {
  // Antes que el grupo: si algo falla con una tanda en camino, el grupo la espera al
  // deshacerse, y estas siguen vivas mientras tanto.
  std::vector<Unidad> actual, siguiente;
  std::vector<Lector> lectores(hilos);
  comun::HilosTrabajo grupo(hilos);
  // Un fallo al listar llega a quien llama después de los archivos ya listados,
  // como cuando se leen de a uno.
  std::exception_ptr fallo_listado;
  auto listar = [&](std::vector<Unidad>& tanda) {
    tanda.clear();
    if (fallo_listado) return;
    try {
      for (; entrada != fin && tanda.size() < ARCHIVOS_POR_TANDA; ++entrada)
        agregar_unidades(entrada->path(), entrada->path().filename().string(), ctx, tanda);
    } catch (...) {
      fallo_listado = std::current_exception();
    }
  };
  std::size_t numero = 0;  // el de la tanda `actual`
  listar(actual);
  if (!actual.empty()) empezar_tanda(actual, numero, lectores, grupo, ctx);
  for (; !actual.empty(); ++numero) {
    listar(siguiente);
    terminar_tanda(actual, lectores, grupo, ctx);
    if (!siguiente.empty()) empezar_tanda(siguiente, numero + 1, lectores, grupo, ctx);
    for (Unidad& a : actual) unir_una(a);
    devolver_listas(actual, numero, lectores);
    actual.swap(siguiente);
  }
  if (fallo_listado) std::rethrow_exception(fallo_listado);
}

template <class Entrada>
void leer_entradas(Entrada entrada, Entrada fin, const Contexto& ctx, unsigned hilos, const UnirUnidad& unir_una) {
  hilos = comun::hilos_de_trabajo(hilos);
  if (hilos == 1) leer_en_un_hilo(entrada, fin, ctx, unir_una);
  else leer_en_hilos(entrada, fin, ctx, hilos, unir_una);
}

}  // namespace

ResultadoLectura procesar_carpeta(const std::filesystem::path& ruta_carpeta, std::string_view operacion,
                                  const std::vector<std::string>& clientes, const comun::SalidaConsola& consola,
                                  unsigned hilos, const LimitesZip& limites, MemoriaLectura memoria) {
  // Lo que no es "VENTAS" se lee como compras.
  const Contexto ctx{comun::leer_operacion(operacion) == comun::Operacion::ventas, clientes, limites};
  ResultadoLectura resultado;
  Union u(resultado, consola, memoria);
  leer_entradas(std::filesystem::directory_iterator(ruta_carpeta), std::filesystem::directory_iterator(), ctx, hilos,
                [&u](Unidad& a) { unir(u, a); });
  terminar_union(u);
  return resultado;
}

LecturaAmbas procesar_archivos_ambas(const std::vector<std::filesystem::path>& archivos,
                                     const std::vector<std::string>& clientes, const comun::SalidaConsola& consola,
                                     unsigned hilos, const LimitesZip& limites, MemoriaLectura memoria) {
  const Contexto ctx{true, clientes, limites, true};
  std::vector<std::filesystem::directory_entry> entradas;
  entradas.reserve(archivos.size());
  for (const auto& archivo : archivos) entradas.emplace_back(archivo);
  LecturaAmbas leido;
  Union ventas(leido.ventas, consola, memoria);
  Union compras(leido.compras, consola, memoria);
  leer_entradas(entradas.begin(), entradas.end(), ctx, hilos, [&](Unidad& a) {
    unir(ventas, a);
    pasar_a_compras(a);
    unir(compras, a);
  });
  terminar_union(ventas);
  terminar_union(compras);
  return leido;
}

ResultadoLectura procesar_zip_en_memoria(std::string_view bytes, const std::string& nombre, std::string_view operacion,
                                         const std::vector<std::string>& clientes, const comun::SalidaConsola& consola,
                                         const LimitesZip& limites) {
  const Contexto ctx{comun::leer_operacion(operacion) == comun::Operacion::ventas, clientes, limites};
  ResultadoLectura resultado;
  Union u(resultado, consola, MemoriaLectura::copiar);
  auto origen = std::make_shared<OrigenZip>();
  origen->en_memoria = true;
  origen->bytes = bytes;
  std::vector<Unidad> unidades;
  agregar_unidades(nombre, nombre, ctx, unidades, origen);
  Lector lector;
  for (Unidad& un : unidades) leer_uno(lector, un, ctx);
  for (Unidad& un : unidades) unir(u, un);
  terminar_union(u);
  return resultado;
}

}  // namespace detalle

bool lo_toma_el_lector(std::string_view nombre_archivo) {
  return detalle::termina_en_xml(nombre_archivo) || detalle::termina_en_zip(nombre_archivo);
}

LecturaAmbas procesar_archivos_xml_ambas(const std::vector<std::filesystem::path>& archivos,
                                         const std::vector<std::string>& lista_clientes_normalizados,
                                         const comun::SalidaConsola& consola, unsigned hilos, MemoriaLectura memoria) {
  return detalle::procesar_archivos_ambas(archivos, lista_clientes_normalizados, consola, hilos, {}, memoria);
}

ResultadoLectura procesar_carpeta_xml(const std::filesystem::path& ruta_carpeta, std::string_view operacion,
                                      const std::vector<std::string>& lista_clientes_normalizados,
                                      const comun::SalidaConsola& consola, unsigned hilos, MemoriaLectura memoria) {
  return detalle::procesar_carpeta(ruta_carpeta, operacion, lista_clientes_normalizados, consola, hilos, {}, memoria);
}

}  // namespace kestrova::fel
