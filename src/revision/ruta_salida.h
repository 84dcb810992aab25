#pragma once
// Dónde puede escribir una exportación. Antes de escribir un libro, un resumen o
// una conciliación, la ruta elegida (en el diálogo "Guardar como" o con
// kestrova-lote --salida) se comprueba aquí, y se rechaza con una frase si
// reemplazarla destruiría algo que el usuario no pidió reemplazar:
//   - lo que existe y no es un archivo normal: una carpeta, un dispositivo
//     (/dev/null), una tubería con nombre, un socket;
//   - uno de los archivos que la corrida lee: los .xml y .zip de la carpeta de
//     documentos y los demás archivos de entrada (la lista de la SAT), también si
//     se llega a ellos por otro nombre (un enlace simbólico o un enlace duro);
//   - los archivos del programa: config.json (la lista de clientes), su cerrojo y
//     el historial de tipos de cambio.
// Un enlace simbólico a un archivo normal se escribe a través de él: se reemplaza,
// de forma atómica, el archivo al que apunta, y el enlace queda. Un enlace a algo
// que no existe o que no es un archivo normal se rechaza.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "comun/ruta_guardar.h"

namespace kestrova::revision {

// Lo que la corrida lee y por eso no se puede reemplazar.
struct EntradasDeLaCorrida {
  std::filesystem::path carpeta;  // la carpeta de documentos (vacía: ninguna)
  std::vector<std::filesystem::path> archivos;  // otros archivos leídos
};

// what(): "No se puede guardar en '{ruta}': {motivo}."
struct RutaSalidaRechazada : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// La ruta donde se escribe de verdad lo pedido en `pedida`: ella misma o, si es un
// enlace simbólico a un archivo normal, ese archivo. Lanza RutaSalidaRechazada.
std::filesystem::path comprobar_ruta_salida(const std::filesystem::path& pedida, const EntradasDeLaCorrida& entradas);

// La costura "Guardar como" con la comprobación detrás: la ruta que dé `pedir` pasa
// por comprobar_ruta_salida (con las entradas que dé `entradas` en ese momento) y
// lo que se devuelve es la ruta donde se escribe. Los escritores convierten el
// rechazo en su resultado {false, mensaje}; un "Cancelar" sigue siendo nada.
comun::PedirRutaGuardar con_ruta_comprobada(comun::PedirRutaGuardar pedir,
                                            std::function<EntradasDeLaCorrida()> entradas);

}  // namespace kestrova::revision
