#pragma once
// Lo que un documento dañado o que no es lo que dice ser le hace a su lectura: un
// FalloDocumento, con su tipo y su motivo en castellano. Quien lee muchos archivos lo
// atrapa por archivo ("Error en {archivo}: {motivo}") y sigue con el siguiente.
//
// Todo lo demás (falta de memoria, un fallo del sistema, un invariante roto) no es de
// un documento y nunca se disfraza de uno: sigue su camino hasta quien puede terminar
// la tarea con un mensaje del sistema. Una falta de memoria es siempre std::bad_alloc,
// también cuando la avisa una biblioteca de C.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrova::comun {

enum class TipoFalloDocumento {
  ilegible,  // no se pudo abrir o leer: permisos, una carpeta, no es un archivo normal
  no_es_xml,  // vacío, un PDF, un zip, un texto JSON, una codificación que no se lee
  mal_formado,  // el analizador XML lo rechaza
  codificacion,  // sus bytes no corresponden a la codificación declarada
  entidades,  // declara entidades que no se admiten o que se expanden sin medida
  demasiado_grande,  // pasa de lo que se admite en un documento
  contenido,  // bien formado, pero le falta un dato o trae uno que no es válido
  comprimido,  // un .zip dañado, cifrado, demasiado grande o con rutas no permitidas
};

// El motivo propio de un tipo, cuando no hay uno más preciso ("XML mal formado").
std::string_view texto_fallo_documento(TipoFalloDocumento tipo);

class FalloDocumento : public std::runtime_error {
 public:
  // El motivo es el texto del tipo.
  explicit FalloDocumento(TipoFalloDocumento tipo);
  FalloDocumento(TipoFalloDocumento tipo, const std::string& motivo);
  TipoFalloDocumento tipo() const noexcept { return tipo_; }

 private:
  TipoFalloDocumento tipo_;
};

}  // namespace kestrova::comun
