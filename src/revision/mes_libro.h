#pragma once
// Comprobaciones antes de escribir un libro del mes: qué documentos no son del mes
// y año elegidos (por su "Fecha y hora de Emisión") y cuántos siguen en dólares.
// Un libro "Febrero 2025" con documentos de enero o con importes en USD sin
// convertir sale bien formado y con cifras equivocadas, así que la ventana pregunta
// antes de seguir y kestrova-lote lo rechaza salvo que se le pida lo contrario.
// Sin Qt: las dos interfaces usan las mismas reglas y los mismos textos.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/clave_documento.h"
#include "comun/registro.h"

namespace kestrova::revision {

// Número del mes (1 a 12) de un nombre de _lista_meses(), recortado; otro texto da nada.
std::optional<int> numero_mes(std::string_view mes);

// Año y mes de una fecha de emisión "AAAA-MM-DD..." (la parte antes de la "T"),
// o nada cuando la fecha no tiene esa forma.
struct AnioMes {
  int anio = 0;
  int mes = 0;
  bool operator==(const AnioMes&) const = default;
};
std::optional<AnioMes> anio_mes_emision(std::string_view fecha_emision);

// Posiciones en `datos`, en orden, de los documentos cuya fecha de emisión no cae
// en `mes` (nombre) de `anio` (texto). Un documento sin fecha legible cuenta como
// fuera del mes; con un mes o un año que no se entienden, todos están fuera.
std::vector<std::size_t> documentos_fuera_del_mes(const std::vector<comun::Registro>& datos, std::string_view mes,
                                                  std::string_view anio);

// Cuántos documentos tienen "Moneda" USD (recortada, sin importar mayúsculas).
std::size_t contar_documentos_usd(const std::vector<comun::Registro>& datos);

// "N de los documentos marcados no son de {Mes} {Año}. ¿Generar el libro de todos modos?"
std::string pregunta_otros_meses(std::size_t cuantos, std::string_view mes, std::string_view anio);
// La misma pregunta nombrando, en el orden del libro, los primeros documentos de
// `fuera` (posiciones en `datos`): un renglón por documento con su fecha, serie y
// número, hasta DOCUMENTOS_NOMBRADOS, y "y N más." si hay otros.
inline constexpr std::size_t DOCUMENTOS_NOMBRADOS = 5;
std::string pregunta_otros_meses(const std::vector<comun::Registro>& datos, const std::vector<std::size_t>& fuera,
                                 std::string_view mes, std::string_view anio);

// El año y mes de emisión que más documentos marcados comparten (sin ninguno
// marcado, los de todos); en un empate, el más antiguo. Nada si ninguno tiene
// fecha legible.
std::optional<AnioMes> mes_de_la_mayoria(const std::vector<comun::Registro>& datos, const std::vector<char>& marcas);

// "Enero" para 1 ... "Diciembre" para 12 (los nombres de _lista_meses()).
std::string nombre_mes(int mes);
// "Enero 2025".
std::string texto_periodo(AnioMes periodo);

// Marcas que dejan marcados exactamente los documentos emitidos en `periodo`.
std::vector<char> marcas_solo_del_mes(const std::vector<comun::Registro>& datos, AnioMes periodo);
// "Marcar solo Enero 2025".
std::string texto_marcar_solo(AnioMes periodo);
// "N documentos están en dólares y no se convertirán a quetzales. ¿Continuar?"
std::string pregunta_dolares_sin_convertir(std::size_t cuantos);

// Cómo se nombra un documento al decir que está fuera del mes (comun/clave_documento.h).
using comun::describir_documento;

}  // namespace kestrova::revision
