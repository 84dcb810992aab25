#pragma once
// Carga masiva de clientes desde un libro de Excel (.xlsx o .xls; su nombre habitual es
// "LISTA DE CLIENTES", pero vale cualquiera que el sistema admita, también la copia
// "Lista de clientes (1).xlsx" que deja el navegador): las pruebas de la extensión y de
// los encabezados, y la mezcla de sus filas con la lista actual. No guarda nada ni muestra
// nada: devuelve la lista mezclada con sus cuentas, cada fila saltada con su motivo y cada
// cliente reemplazado con lo que tenía, o el cuadro (tipo, título, texto) con que la carga
// se detiene. La ventana de clientes y kestrova-lote la usan igual; guardar la lista es
// cosa de quien llama.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "comun/carga_clientes.h"
#include "comun/cliente.h"
#include "lectura_excel/tabla_celdas.h"

namespace kestrova::clientes {

// Los tipos de la carga (cuadros, filas omitidas, resultado) son los llanos de
// comun/carga_clientes.h, que también ven las interfaces.
using comun::ClienteActualizado;
using comun::ClienteForm;
using comun::CuadroCarga;
using comun::FilaOmitida;
using comun::MENSAJE_SIN_DATOS_LISTA;
using comun::ResultadoCargaMasiva;
using comun::TipoArchivo;
using comun::TipoCuadro;
using comun::TIPOS_ARCHIVO_LISTA;
using comun::TITULO_DIALOGO_CARGA_MASIVA;

inline constexpr const char* MENSAJE_EXTENSION_LISTA = "El archivo debe ser Excel .xlsx o .xls";
inline constexpr const char* MENSAJE_COLUMNAS_LISTA =
    "Las columnas deben ser: Nombre o Razón Social, Nombre Comercial, NIT, ID y Régimen";

// Los cinco encabezados exigidos, en orden.
inline constexpr const char* ENCABEZADOS_LISTA[5] = {"Nombre o Razón Social", "Nombre Comercial", "NIT", "ID",
                                                     "Régimen"};

// Valores limpios de un cliente: nombres y régimen recortados, NIT e ID normalizados.
ClienteForm limpiar_cliente(const ClienteForm& crudo);
// Sobre valores limpios: ¿todo vacío? ¿completo (todo salvo el ID con valor)?
bool es_cliente_vacio(const ClienteForm& limpio);
bool es_cliente_completo(const ClienteForm& limpio);

// Prueba de la extensión (".xlsx" o ".xls" en cualquier caja; el nombre puede ser
// cualquiera). Devuelve el texto del error, o nada si el archivo pasa.
std::optional<std::string> validar_archivo_lista(const std::filesystem::path& archivo);

// La lista de partida: los valores limpios de cada cliente con NIT, en orden; de varios
// con el mismo NIT cuenta el primero. `crudos` pueden venir tal como se escribieron.
std::vector<ClienteForm> lista_actual_para_carga(const std::vector<ClienteForm>& crudos);

// Mezcla las filas de la hoja (la primera son los encabezados) con `actuales` (ya pasados
// por lista_actual_para_carga). Filas incompletas o con un NIT ya visto en el libro se
// saltan; un NIT de la lista reemplaza a ese cliente en su lugar (actualizado, aunque sea
// igual); los demás se agregan al final. Una fila que cambiaría a un cliente cuyo NIT está
// en `no_cambiar` se salta (el usuario pidió dejarlo como estaba); una que lo deja igual
// cuenta como actualizada. Las filas en blanco se saltan sin anotarse. Encabezados malos
// dan el cuadro de columnas.
ResultadoCargaMasiva mezclar_lista_clientes(const std::vector<ClienteForm>& actuales,
                                            const lectura_excel::TablaCeldas& filas,
                                            const std::set<std::string>& no_cambiar = {});

// El libro leído: con `cuadro`, la carga se detiene ahí (extensión o lectura).
struct LibroListaClientes {
  std::optional<CuadroCarga> cuadro;
  lectura_excel::TablaCeldas filas;  // la primera hoja, encabezados incluidos
};

// La prueba de la extensión y la lectura de la primera hoja. Es la parte
// lenta de la carga: se hace antes de tomar el cerrojo de la configuración.
LibroListaClientes leer_libro_lista_clientes(const std::filesystem::path& archivo);

// El resto: encabezados, mezcla con `actuales_crudos` (sin limpiar) y el aviso de "sin
// datos". Rápido: se hace sobre la lista recién leída con el cerrojo tomado.
ResultadoCargaMasiva mezclar_libro_lista_clientes(const lectura_excel::TablaCeldas& filas,
                                                  const std::vector<ClienteForm>& actuales_crudos,
                                                  const std::set<std::string>& no_cambiar = {});

// "Carga completada: {agregados} agregados y {actualizados} actualizados.", con cada
// cuenta en singular cuando es 1 ("1 agregado y 1 actualizado").
std::string texto_carga_completada(std::size_t agregados, std::size_t actualizados);

// Lo que cambia de `antes` a `despues`, un renglón por campo distinto, con su rótulo:
// "Régimen: «General» → «Pequeño Contribuyente»" (un valor vacío se escribe «»).
std::vector<std::string> cambios_cliente(const ClienteForm& antes, const ClienteForm& despues);

// El detalle que sigue al texto de carga completada: cada cliente actualizado con lo que
// cambió ("sin cambios" si nada) y cada fila saltada con su motivo. Vacío si no hay nada.
std::string detalle_carga(const ResultadoCargaMasiva& r);

}  // namespace kestrova::clientes
