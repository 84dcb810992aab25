#pragma once
// Clave de documento: los cuatro textos "Número de Certificación", "Serie",
// "Número" y "Tipo de Factura" de un registro o de una fila de ítem, tal cual
// (sin recortar; ausente o vacío da el texto vacío). Es lo que ata cada fila de
// ítem a su documento en los libros, la conversión de moneda y las ventanas.
//
// El agrupamiento guarda posiciones dentro del vector de ítems recibido, en el
// orden de entrada: sirven igual para leer (libros) que para cambiar copias
// (conversión). Las posiciones valen mientras ese vector no cambie de tamaño.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "comun/registro.h"

namespace kestrova::comun {

struct ClaveDocumento {
  std::string certificacion;
  std::string serie;
  std::string numero;
  std::string tipo;

  bool operator==(const ClaveDocumento&) const = default;
};

struct HashClaveDocumento {
  std::size_t operator()(const ClaveDocumento& clave) const;
};

// Número de autorización ("Número de Certificación") para comparar: recortado y con las
// letras ASCII en minúscula. Así se reconoce el mismo DTE en dos archivos, en su anulación y
// en la lista de la SAT.
std::string clave_autorizacion(std::string_view numero);

// Clave de un registro de documento o de una fila de ítem.
ClaveDocumento _clave_doc(const comun::Registro& doc);

// Cómo se nombra un documento (o el de una fila de ítem) en un mensaje al usuario:
// tipo, serie y número y su fecha de emisión ("FACT A-1001, emitido
// 2025-01-15T10:30:00-06:00"; "Documento 7, sin fecha de emisión" si faltan).
std::string describir_documento(const comun::Registro& doc);

// Clave -> posiciones (en `filas_itemizadas`) de sus filas, cada lista en orden de entrada.
using GruposItems = std::unordered_map<ClaveDocumento, std::vector<std::size_t>, HashClaveDocumento>;

GruposItems _agrupar_items_por_factura(const std::vector<comun::Registro>& filas_itemizadas);

// Posiciones de las filas de una clave; una lista vacía cuando la clave no tiene ítems.
const std::vector<std::size_t>& items_de(const GruposItems& grupos, const ClaveDocumento& clave);

// La misma clave como vistas sobre los textos del registro, sin copias, para los
// recorridos de muchas filas. Vale mientras vivan el registro y `respaldo`, donde
// queda el texto de un campo numérico (que no tiene texto propio).
struct VistaClave {
  std::string_view certificacion, serie, numero, tipo;
  bool operator==(const VistaClave&) const = default;
};

struct HashVistaClave {
  std::size_t operator()(const VistaClave& clave) const;
};

// Se arma desde los cuatro valores ya buscados en el registro (nullptr: campo ausente).
VistaClave vista_clave(const comun::Valor* certificacion, const comun::Valor* serie, const comun::Valor* numero,
                       const comun::Valor* tipo, std::deque<std::string>& respaldo);

}  // namespace kestrova::comun
