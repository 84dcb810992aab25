#pragma once
// Lector de la primera hoja de un libro de Excel (.xlsx con libzip + libxml2,
// lector_xlsx.h; .xls antiguo con nuestro lector de BIFF sobre libgsf, lector_xls.h),
// leída como texto: un número entero da sus dígitos, otro número su forma decimal más
// corta, una fórmula su resultado guardado y una celda vacía el texto vacío. Lo que se
// entrega está descrito en hoja_leida.h. Todo fallo (no es un libro, falta la hoja,
// archivo dañado, tamaño fuera de los límites) lanza std::runtime_error con un texto en
// español.

#include <filesystem>

#include "lectura_excel/hoja_leida.h"
#include "lectura_excel/lector_xls.h"
#include "lectura_excel/lector_xlsx.h"

namespace kestrova::lectura_excel {

// Lee la primera hoja según la extensión (".xlsx" o ".xls", en cualquier caja).
HojaLeida leer_primera_hoja(const std::filesystem::path& ruta);

}  // namespace kestrova::lectura_excel
