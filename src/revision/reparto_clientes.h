#pragma once
// Reparto de la carpeta raíz de un mes entre los clientes guardados, para el cierre
// del mes (revision/cierre_mes.h). La raíz puede traer, mezclados:
//   - una subcarpeta o un .zip por cliente, cuyo nombre tiene el NIT (o el ID) del
//     cliente o su nombre comercial: todo lo que tiene es de ese cliente (la
//     subcarpeta con sus propias subcarpetas, como "Compras" y "Ventas");
//   - documentos sueltos de muchos clientes (.xml, y los .zip cuyo nombre no es de
//     ningún cliente): se leen una sola vez para todos, y cada documento va a cada
//     cliente que le toca (venta del emisor, compra del receptor).
// Una subcarpeta cuyo cliente no se sabe (ningún cliente, o más de uno) es una línea
// que la nombra, y no se lee: nunca se adivina. Lo que empieza con "." se pasa por alto.
//
// La memoria: las carpetas propias de un cliente se leen cuando le toca, y de los
// sueltos solo se guardan los registros de los clientes que se cierran.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "comun/cliente.h"
#include "comun/resultado_lectura.h"

namespace kestrova::revision {

struct RepartoRaiz {
  // Por cliente (en el orden de `guardados`), sus archivos propios: los .xml y .zip de
  // su subcarpeta (y de las de dentro) y sus .zip de la raíz.
  std::vector<std::vector<std::filesystem::path>> propios;
  // Los .xml y .zip sueltos de la raíz, en orden de nombre.
  std::vector<std::filesystem::path> sueltos;
  // "Carpeta «X»: …" por cada entrada de la raíz cuyo cliente no se sabe.
  std::vector<std::string> sin_cliente;
};

// ¿De qué clientes es un nombre? Las posiciones en `guardados` de los clientes cuyo
// NIT o ID es una de las palabras del nombre (sin guiones ni blancos: "1234567-K"), o,
// si ninguno, cuyo nombre comercial (o razón social, sin él) está en el nombre como
// palabras enteras, sin distinguir tildes ni mayúsculas; un nombre contenido en el de
// otro cliente que también coincide no cuenta ("ABC" frente a "ABC DEL SUR").
std::vector<std::size_t> clientes_del_nombre(std::string_view nombre, const std::vector<comun::ClienteForm>& guardados);

// ¿Es alguna palabra del nombre (sin guiones ni blancos) uno de los identificadores
// normalizados dados? Así se reconoce la lista de la SAT de un cliente por su NIT.
bool nombre_tiene_identificador(std::string_view nombre, const std::vector<std::string>& identificadores);

// Reparte las entradas de la raíz. Los archivos propios solo se listan para los
// clientes marcados en `cerrar` (misma posición que en `guardados`); una carpeta de
// otro cliente guardado se pasa por alto. Lanza std::runtime_error si la raíz no se
// puede listar.
RepartoRaiz repartir_raiz(const std::filesystem::path& raiz, const std::vector<comun::ClienteForm>& guardados,
                          const std::vector<char>& cerrar);

// Lo leído de un cliente en sus dos operaciones.
struct LecturaDelCliente {
  comun::ResultadoLectura ventas;
  comun::ResultadoLectura compras;
};

// Lee archivos para los clientes dados (identificadores normalizados de cada uno, en
// su orden) en una sola pasada y reparte cada documento y sus filas de ítem a cada
// cliente que le toca. Las líneas de error de los archivos (los dañados, los repetidos)
// no son de ningún cliente: quedan en `errores`, una vez cada una.
struct LecturaRepartida {
  std::vector<LecturaDelCliente> clientes;
  std::vector<std::string> errores;
  std::size_t documentos = 0;  // documentos leídos (en cualquier operación)
};
LecturaRepartida leer_y_repartir(const std::vector<std::filesystem::path>& archivos,
                                 const std::vector<std::vector<std::string>>& identificadores, unsigned hilos);

// Lee los archivos propios de un cliente en una sola pasada para sus dos operaciones.
LecturaDelCliente leer_archivos_del_cliente(const std::vector<std::filesystem::path>& archivos,
                                            const std::vector<std::string>& identificadores, unsigned hilos);

// Agrega a `destino` lo leído de los sueltos para el cliente. Un documento que ya está
// en `destino` (el mismo Número de Certificación) cuenta como repetido, con su línea.
void sumar_sueltos(comun::ResultadoLectura& destino, comun::ResultadoLectura&& sueltos);

}  // namespace kestrova::revision
