#pragma once
// Marcas de la lista y selección de lo que se exporta: posiciones marcadas,
// documentos con sus filas de ítem, y totales de los marcados. Los documentos
// devueltos son los mismos registros de la ventana (copias de valor, sin cambios);
// quien lee una vez y exporta (kestrova-lote) los toma de la lectura en lugar de
// copiarlos, para que la exportación quepa en la memoria de la lectura.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "comun/registro.h"

namespace kestrova::revision {

// ¿Está anulado el documento ("Estado" "anulada", recortado y sin distinguir mayúsculas)?
bool es_anulada(const comun::Registro& doc);

// Marcas con que empieza una revisión: todo marcado menos los documentos anulados, para
// que ninguna exportación los cuente si el contador no los marca a propósito.
std::vector<char> marcas_iniciales(const std::vector<comun::Registro>& datos);

// Cuántos documentos anulados hay.
std::size_t contar_anuladas(const std::vector<comun::Registro>& datos);

// "N documentos anulados están marcados. ¿Incluirlos?" (en singular con uno). Se
// pregunta antes de escribir un libro o un resumen con anulados marcados; "No" los
// deja fuera de esa exportación.
std::string pregunta_anuladas_marcadas(std::size_t cuantas);

// Los documentos sin los anulados, y las filas de ítem sin las de ellos (las demás
// en su orden).
std::pair<std::vector<comun::Registro>, std::vector<comun::Registro>> sin_anuladas(
    std::pair<std::vector<comun::Registro>, std::vector<comun::Registro>> elegidos);

// Posiciones (desde 0, ascendentes) de los documentos marcados.
std::vector<std::size_t> obtener_indices_marcados(const std::vector<char>& seleccionados);

// Documentos de las posiciones dadas (en ese orden; las de fuera se saltan) y
// las filas de ítem cuya clave es la de alguno de ellos, en su orden guardado.
std::pair<std::vector<comun::Registro>, std::vector<comun::Registro>> _filtrar_seleccionados(
    const std::vector<comun::Registro>& datos, const std::vector<comun::Registro>& filas_itemizadas,
    const std::vector<std::size_t>& indices_marcados);

// Lo mismo que _filtrar_seleccionados, pero los registros elegidos se toman de las
// listas en lugar de copiarse: al volver, `datos` y `filas_itemizadas` quedan vacías
// (lo no elegido se libera). Una posición repetida da una copia del mismo documento.
std::pair<std::vector<comun::Registro>, std::vector<comun::Registro>> tomar_seleccionados(
    std::vector<comun::Registro>&& datos, std::vector<comun::Registro>&& filas_itemizadas,
    const std::vector<std::size_t>& indices_marcados);

struct TotalesMarcados {
  std::size_t cantidad = 0;
  double total = 0.0;  // suma de los totales con signo (NCRE/NABN negativos)
  double iva = 0.0;  // suma de los IVA con signo
};

// Cuenta y suma los documentos marcados, monedas mezcladas tal como están.
TotalesMarcados sumar_marcados(const std::vector<comun::Registro>& datos, const std::vector<char>& seleccionados);

// Lo mismo con los importes con signo ya tomados de los documentos (totales[k] e ivas[k]
// son los del documento k, como los da monto_firmado): sin leer los registros.
TotalesMarcados sumar_montos_marcados(const std::vector<double>& totales, const std::vector<double>& ivas,
                                      const std::vector<char>& seleccionados);

}  // namespace kestrova::revision
