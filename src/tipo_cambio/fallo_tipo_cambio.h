#pragma once
// Por qué no se obtuvo un tipo de cambio, como una clase de fallo y no solo como un
// texto: quien muestra el fallo decide según la clase (la ventana principal dice
// «No se pudo conectar con el Banco de Guatemala: …» cuando no hubo respuesta, y el
// texto de siempre cuando el servicio respondió pero no tiene tasa para ese día).
//
// texto_fallo() da el motivo en castellano, en minúsculas y sin punto final, para
// ponerlo detrás de dos puntos; mensaje_fallo() da la frase entera para el usuario.
// Ningún texto de libcurl (en inglés) llega al usuario: cada código de libcurl cae
// en una de estas clases.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrova::tipo_cambio {

enum class FalloTipoCambio {
  ninguno,  // se obtuvo la tasa
  // Sin respuesta del servicio (es_fallo_de_conexion):
  servidor_no_encontrado,  // el nombre del servidor no se pudo resolver
  conexion_rechazada,  // nadie atiende en esa dirección
  conexion_no_segura,  // la conexión cifrada o su certificado no se pudieron verificar
  tiempo_agotado,  // no respondió dentro del plazo
  respuesta_vacia,  // cerró la conexión sin responder nada
  conexion_cortada,  // la respuesta se cortó a medias
  direccion_invalida,  // la dirección configurada del servicio no sirve
  comunicacion,  // cualquier otro fallo de la comunicación
  // El servicio respondió, pero no con una tasa:
  estado_http,  // con un estado HTTP de error
  respuesta_demasiado_grande,  // con más de TAMANO_MAXIMO_RESPUESTA
  respuesta_ilegible,  // con algo que no es XML bien formado
  sin_tasa,  // sin tasa para ese día
  tasa_inverosimil,  // con una tasa fuera de BANDA_TASAS (ver banda_tasas.h)
};

// Motivo en castellano: "el servidor no respondió a tiempo".
std::string_view texto_fallo(FalloTipoCambio fallo);

// ¿Faltó la respuesta del servicio (no se pudo conectar, no contestó, cortó)?
bool es_fallo_de_conexion(FalloTipoCambio fallo);

// La frase para el usuario: "No se pudo conectar con el Banco de Guatemala: {motivo}."
// para los fallos de conexión; para los demás, una frase que dice qué respondió.
// Vacía con `ninguno`.
std::string mensaje_fallo(FalloTipoCambio fallo);

// Lo que lanza una petición al servicio que no obtuvo una respuesta completa, y la
// búsqueda de una tasa que no la encontró. what() es el texto para el usuario: el
// de la petición (mensaje_fallo) o, en la búsqueda por fecha de emisión, el de
// siempre ("No se pudo obtener tipo de cambio BANGUAT para la fecha …"), cuya clase
// dice si el servicio respondió sin tasa o si no respondió.
class TasaNoObtenida : public std::runtime_error {
 public:
  TasaNoObtenida(FalloTipoCambio fallo, const std::string& texto) : std::runtime_error(texto), fallo_(fallo) {}
  FalloTipoCambio fallo() const { return fallo_; }

 private:
  FalloTipoCambio fallo_;
};

// what() y, si el fallo fue de conexión y what() no lo dice ya, una segunda línea
// con mensaje_fallo(): lo que ven el usuario de la ventana y el de la consola.
std::string texto_con_motivo(const TasaNoObtenida& fallo);

}  // namespace kestrova::tipo_cambio
