#pragma once
// Orden en que los libros del mes asientan sus documentos: cronológico por la
// "Fecha y hora de Emisión", y entre documentos emitidos en el mismo instante por
// "Serie" (texto recortado) y luego por "Número" (comun/numero_documento.h). Es el
// orden de los libros de compras y de ventas, en Excel y en PDF, sea cual sea el
// orden de la lista de revisión; el libro de resumen conserva el de la lista.
//
// La fecha se lee como la escribe un DTE ("2025-01-13T10:20:30-06:00", con
// fracción de segundo o "Z" opcionales, o solo "2025-01-13"); la zona horaria
// cuenta, y sin ella se entiende la de Guatemala (-06:00). Los documentos cuya
// fecha no se entiende van al final, en el orden en que llegaron.

#include <compare>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "comun/operacion.h"
#include "comun/registro.h"
#include "reportes/filas_libro.h"

namespace kestrova::reportes {

// Instante de una fecha de emisión: segundos desde 1970-01-01 UTC y la fracción
// de segundo en nanosegundos.
struct InstanteEmision {
  long long segundos = 0;
  long long nanos = 0;
  auto operator<=>(const InstanteEmision&) const = default;
};
std::optional<InstanteEmision> instante_emision(std::string_view fecha_emision);

// Posiciones de `datos` en el orden del libro (orden estable).
std::vector<std::size_t> orden_de_libro(const std::vector<comun::Registro>& datos);

// Las filas del libro de compras (operación compras) o de ventas de los
// documentos, una por documento, en el orden del libro.
std::vector<FilaLibro> filas_libro_en_orden(comun::Operacion clase, const std::vector<comun::Registro>& datos_sel,
                                            const std::vector<comun::Registro>& filas_itemizadas_sel);

}  // namespace kestrova::reportes
