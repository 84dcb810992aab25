#pragma once
// Lo que el diálogo "Guardar como" de la ventana propone y lo que acepta: el nombre
// de archivo con el cliente y el mes ("Libro de Compras - EL QUETZAL - Enero
// 2025.pdf"), la extensión del formato siempre presente (un PDF nunca queda con
// nombre ".xlsx") y la ruta que se eligió, para decir dónde quedó el archivo.
// kestrova-lote no pasa por aquí: escribe en la ruta exacta de --salida.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "comun/cliente.h"
#include "comun/modo_salida.h"
#include "comun/operacion.h"
#include "comun/pedido_libro.h"
#include "comun/ruta_guardar.h"
#include "revision/exportar_libro.h"
#include "revision/mes_libro.h"

namespace kestrova::revision {

// Un nombre de archivo válido en cualquier sistema: los caracteres que Windows o
// Linux no admiten en un nombre (/ \ : * ? " < > | y los de control, saltos de
// línea incluidos) pasan a un blanco, los blancos seguidos quedan en uno y se
// recortan los extremos.
std::string nombre_de_archivo_seguro(std::string_view nombre);

// "{base} - {cliente} - {periodo}{extension}", sin las partes vacías; el cliente y
// el periodo pasan por nombre_de_archivo_seguro.
std::string nombre_propuesto(std::string_view base, std::string_view cliente, std::string_view periodo,
                             std::string_view extension);

// El cliente como va en un nombre de archivo: su nombre comercial, o su razón
// social si no tiene.
std::string cliente_para_nombre(const comun::ClienteForm& cliente);

// "Libro de Compras - {cliente} - Enero 2025.pdf" (o .xlsx, y "Libro de Ventas").
std::string nombre_propuesto_libro(FormatoLibro formato, const comun::PedidoLibro& pedido);

// "Resultado por facturas-Compras - {cliente} - Enero 2025.xlsx" (o "Resultado por
// items"), con el periodo que comparten más documentos exportados.
std::string nombre_propuesto_resumen(comun::ModoSalida modo, comun::Operacion operacion,
                                     const comun::ClienteForm* cliente, std::optional<AnioMes> periodo);

// La ruta elegida con la extensión de la petición: si no termina en ella (sin
// distinguir mayúsculas), se le agrega.
std::filesystem::path con_extension(const std::filesystem::path& ruta, std::string_view extension);

// La costura de la ventana para una exportación: propone `nombre` (si no está
// vacío) en lugar del nombre del escritor, agrega la extensión que falte y guarda
// en `elegida` la ruta con que se escribió.
comun::PedirRutaGuardar proponer_y_forzar_extension(comun::PedirRutaGuardar pedir, std::string nombre,
                                                    std::shared_ptr<std::optional<std::filesystem::path>> elegida);

}  // namespace kestrova::revision
