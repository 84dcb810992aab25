/*
 * Puts each class of exchange-rate failure into words for the user. texto_fallo gives the bare
 * reason and es_fallo_de_conexion separates failures to reach the service from answers without a
 * usable rate. mensaje_fallo combines both into a full sentence, which texto_con_motivo adds to an
 * exception's own text when it is missing there.
 */
#include "tipo_cambio/fallo_tipo_cambio.h"

#include "comun/numeros.h"
#include "tipo_cambio/banda_tasas.h"

namespace kestrova::tipo_cambio {

namespace {

// "de 1 a 50 quetzales por dólar", de la banda misma: el texto no puede quedarse
// atrás si la banda cambia.
std::string texto_banda() {
  return "de " + comun::texto_numero_corto(BANDA_TASAS.minima) + " a " +
         comun::texto_numero_corto(BANDA_TASAS.maxima) + " quetzales por dólar";
}

}  // namespace

// The reasons are fragments without capital or full stop, because mensaje_fallo places them after
// a colon. They are literals, so the returned view stays valid.
std::string_view texto_fallo(FalloTipoCambio fallo) {
  switch (fallo) {
    case FalloTipoCambio::ninguno: return "";
    case FalloTipoCambio::servidor_no_encontrado: return "no se encontró el servidor (revise la conexión a internet)";
    case FalloTipoCambio::conexion_rechazada: return "el servidor no aceptó la conexión";
    case FalloTipoCambio::conexion_no_segura: return "no se pudo verificar la conexión segura con el servidor";
    case FalloTipoCambio::tiempo_agotado: return "el servidor no respondió a tiempo";
    case FalloTipoCambio::respuesta_vacia: return "el servidor cerró la conexión sin responder";
    case FalloTipoCambio::conexion_cortada: return "la conexión se cortó antes de terminar la respuesta";
    case FalloTipoCambio::direccion_invalida: return "la dirección del servicio en la configuración no es válida";
    case FalloTipoCambio::comunicacion: return "falló la comunicación con el servidor";
    case FalloTipoCambio::estado_http: return "respondió con un estado de error";
    case FalloTipoCambio::respuesta_demasiado_grande: return "su respuesta es demasiado grande";
    case FalloTipoCambio::respuesta_ilegible: return "su respuesta no se puede leer como XML";
    case FalloTipoCambio::sin_tasa: return "no tiene tasa publicada para ese día";
    case FalloTipoCambio::tasa_inverosimil: return "la tasa que dio está fuera de lo creíble";
  }
  // Reached only by a value that matches no case above; the wording is that of comunicacion.
  return "falló la comunicación con el servidor";
}

// BuscadorTasas also relies on this split: one day that failed for another reason, such as
// sin_tasa, is enough for the whole search to count as answered. A class not listed here falls
// into that second group.
bool es_fallo_de_conexion(FalloTipoCambio fallo) {
  switch (fallo) {
    case FalloTipoCambio::servidor_no_encontrado:
    case FalloTipoCambio::conexion_rechazada:
    case FalloTipoCambio::conexion_no_segura:
    case FalloTipoCambio::tiempo_agotado:
    case FalloTipoCambio::respuesta_vacia:
    case FalloTipoCambio::conexion_cortada:
    case FalloTipoCambio::direccion_invalida:
    case FalloTipoCambio::comunicacion: return true;
    default: return false;
  }
}

std::string mensaje_fallo(FalloTipoCambio fallo) {
  // The empty text is how TasaDelDia shows that there is a rate.
  if (fallo == FalloTipoCambio::ninguno) return {};
  const std::string motivo(texto_fallo(fallo));
  if (es_fallo_de_conexion(fallo)) return "No se pudo conectar con el Banco de Guatemala: " + motivo + ".";
  if (fallo == FalloTipoCambio::tasa_inverosimil)
    return "El Banco de Guatemala no dio un tipo de cambio: " + motivo + " (" + texto_banda() + ").";
  return "El Banco de Guatemala no dio un tipo de cambio: " + motivo + ".";
}

std::string texto_con_motivo(const TasaNoObtenida& fallo) {
  std::string texto = fallo.what();
  // When the service did answer, what() is enough and no second line is added.
  if (!es_fallo_de_conexion(fallo.fallo())) return texto;
  const std::string motivo = mensaje_fallo(fallo.fallo());
  // The search keeps the reason from appearing twice when what() already contains the whole
  // sentence. Otherwise tiempo_agotado adds "No se pudo conectar con el Banco de Guatemala: el
  // servidor no respondió a tiempo."
  if (texto.find(motivo) == std::string::npos) texto += "\n" + motivo;
  return texto;
}

}  // namespace kestrova::tipo_cambio
