#pragma once
// Folios que continúan de un mes a otro: por cliente (NIT normalizado) y libro
// (compras, ventas), los folios que usó el libro de cada mes. El libro de un mes
// nuevo empieza en el último folio usado más uno; volver a exportar un mes que ya
// tiene folios reutiliza su propio folio inicial. Un hueco o un traslape con otro
// mes se informa: la línea de órdenes lo rechaza salvo que el folio se pida a mano.
//
// El archivo ("folios_libros.json", en la carpeta de la aplicación) es un JSON
// pequeño {"NIT": {"compras": {"2025-01": [primero, último], …}, …}, …}. Se trata
// como el historial de tasas: uno que falta, no es regular, no es JSON, es
// demasiado grande o no tiene la forma de arriba cuenta como vacío, y lo que no
// tiene esa forma se pasa por alto (el siguiente guardado lo rehace sin ello).
// Guardar es leer, cambiar y reemplazar de forma atómica bajo el cerrojo de la
// configuración, esperado a lo sumo un tiempo fijo. Sin Qt.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "comun/operacion.h"

namespace kestrova::revision {

// Los folios de un libro de un mes, ambos incluidos (primero <= ultimo).
struct TramoFolios {
  long long primero = 0;
  long long ultimo = 0;
  bool operator==(const TramoFolios&) const = default;
};

// Mes "AAAA-MM" (ordena como las fechas) → tramo.
using FoliosPorMes = std::map<std::string, TramoFolios>;

// NIT normalizado → libro ("compras" / "ventas") → meses.
using RegistroFolios = std::map<std::string, std::map<std::string, FoliosPorMes>>;

// Más que esto no es un registro nuestro.
inline constexpr std::size_t TAMANO_MAXIMO_FOLIOS = 4 * 1024 * 1024;

// "folios_libros.json" en la carpeta de la aplicación.
std::filesystem::path ruta_folios_libros();

// El registro del archivo (ver arriba qué se pasa por alto). Nunca lanza.
RegistroFolios leer_folios(const std::filesystem::path& archivo);

// El texto que se escribe para un registro.
std::string texto_folios(const RegistroFolios& registro);

// Clave "AAAA-MM" del mes ("Enero" … "Diciembre") y el año (cuatro dígitos);
// nada si alguno no es válido.
std::optional<std::string> clave_mes(std::string_view mes, std::string_view anio);

// Anota el tramo del mes del cliente y libro (reemplaza el que tuviera) bajo el
// cerrojo `cerrojo` (vacío: "{archivo}.lock"), esperado a lo sumo `espera`.
// Lanza std::runtime_error con un texto en castellano si no pudo guardar.
void anotar_folios(const std::filesystem::path& archivo, std::string_view nit, comun::Operacion libro,
                   const std::string& mes_clave, TramoFolios tramo, const std::filesystem::path& cerrojo = {},
                   std::chrono::milliseconds espera = std::chrono::milliseconds(3000));

// anotar_folios() sobre ruta_folios_libros(), bajo el cerrojo de la
// configuración y con su espera.
void anotar_folios_en_la_aplicacion(std::string_view nit, comun::Operacion libro, const std::string& mes_clave,
                                    TramoFolios tramo);

// De dónde sale el folio inicial de un libro.
enum class OrigenFolio {
  pedido,         // lo dio el usuario
  primer_libro,   // el cliente no tiene folios de ese libro: se empieza en 1
  continua,       // el último folio usado por un mes anterior, más uno
  reexportacion,  // el mes ya tenía folios: se reutiliza su folio inicial
};

struct FolioPropuesto {
  long long folio = 1;
  OrigenFolio origen = OrigenFolio::primer_libro;
  std::string mensaje;  // lo que se dice al usuario (vacío si no hay nada que decir)
};

// El folio inicial del libro del mes: el pedido si lo hay; si no, el que el mes
// ya tenía, o el último de los meses anteriores más uno, o 1.
FolioPropuesto proponer_folio(const FoliosPorMes& meses, const std::string& mes_clave,
                              std::optional<long long> pedido);

// El primer problema del tramo frente a los demás meses del libro, o nada: un
// traslape con otro mes, o un hueco tras el mes anterior o (con
// `ultimo_conocido`) antes del siguiente. Antes de escribir el libro solo se
// conoce su folio inicial: el hueco con el mes siguiente se mira después.
// "El folio 12 ya lo usó el libro de 2025-01 (folios 1 a 15)." y semejantes.
std::optional<std::string> problema_folios(const FoliosPorMes& meses, const std::string& mes_clave,
                                           TramoFolios tramo, bool ultimo_conocido = true);

// Los folios que usó el libro del mes recién escrito desde el folio `primero`: en PDF,
// uno por cada una de sus `paginas` con folio; en Excel (sin páginas), que no dice
// cuántas hojas imprime, los que ya tenía anotados el mes si empezaban en el mismo
// folio (los del PDF), o solo el inicial.
TramoFolios tramo_escrito(const FoliosPorMes& meses, const std::string& mes_clave, long long primero,
                          std::optional<long long> paginas);

// Los meses del cliente y libro en el registro (vacío si no hay).
FoliosPorMes meses_del_libro(const RegistroFolios& registro, std::string_view nit, comun::Operacion libro);

// Páginas con folio de un libro en PDF escrito por nuestros libros (las
// horizontales: la del resumen no lleva folio); nada si el archivo no se puede
// leer o no tiene ninguna.
std::optional<long long> paginas_con_folio(const std::filesystem::path& archivo);

}  // namespace kestrova::revision
