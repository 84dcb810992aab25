#pragma once
// Historial de las tasas de referencia ya publicadas: un archivo JSON pequeño,
// {"DD/MM/AAAA": venta, …}, en orden de fecha. Una tasa del Banco de Guatemala no
// cambia una vez publicada, así que lo que el servicio dio para un día pasado vale
// para siempre y no hace falta pedirlo otra vez.
//
// Solo guarda días anteriores a hoy en Guatemala (hoy_guatemala()): la tasa de hoy
// todavía puede cambiar. El archivo es un caché, nunca un dato del usuario: uno que
// falta, no es un archivo regular, no es JSON, es más grande que
// TAMANO_MAXIMO_HISTORIAL o no es un objeto cuenta como vacío, y los miembros que no
// son una fecha DD/MM/AAAA pasada con un número dentro de BANDA_TASAS
// (tipo_cambio/banda_tasas.h) se pasan por alto: tampoco se escriben nunca.
// El siguiente guardado lo rehace sin ellos. Nada de esto es un error para el usuario.
//
// La ruta la da quien llama (el borde del programa sabe dónde está la carpeta de
// la aplicación); este módulo no lee la configuración.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "comun/servicio_banguat.h"
#include "tipo_cambio/fecha_es.h"

namespace kestrova::tipo_cambio {

// Tasa (quetzales por dólar) de cada día.
using TasasPorDia = std::map<Fecha, double>;

// Más que esto no es un historial nuestro: treinta años de días caben en ~300 KB.
inline constexpr std::size_t TAMANO_MAXIMO_HISTORIAL = 4 * 1024 * 1024;

// Las tasas del archivo (ver arriba qué se pasa por alto). Nunca lanza.
TasasPorDia leer_historial(const std::filesystem::path& archivo);

using comun::ESPERA_CERROJO_HISTORIAL;

// Añade al archivo las tasas de `nuevas` que son de días pasados. Es una lectura,
// cambio y escritura bajo un candado exclusivo (flock sobre `cerrojo`, o si está
// vacío "{archivo}.lock", a su lado, retenido solo durante el ciclo y esperado a lo
// sumo `espera`): se lee el archivo de nuevo, se suman las tasas que le faltan (las
// que ya tiene no se tocan) y se reemplaza de forma atómica. Si no hay nada nuevo
// no escribe. Nunca lanza: devuelve false si no pudo escribir (carpeta de solo
// lectura, disco lleno, candado tomado por otro más de `espera`); el historial es
// solo un atajo y quien llama sigue sin él.
bool agregar_al_historial(const std::filesystem::path& archivo, const TasasPorDia& nuevas,
                          const std::filesystem::path& cerrojo = {},
                          std::chrono::milliseconds espera = ESPERA_CERROJO_HISTORIAL);

// El texto que se escribe para unas tasas (las que haya, sin filtrar).
std::string texto_historial(const TasasPorDia& tasas);

}  // namespace kestrova::tipo_cambio
