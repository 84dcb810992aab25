#pragma once
// Carpetas recordadas entre sesiones: la última carpeta de documentos leída, la
// última carpeta donde se guardó una exportación, la de la última lista de la SAT
// elegida para conciliar y las tres del último cierre del mes (la carpeta del mes,
// la de salida y la de las listas de la SAT), para proponerlas la vez siguiente. Se
// guardan como miembros de texto de config.json ("ultima_carpeta_entrada",
// "ultima_carpeta_exportacion", "ultima_carpeta_lista_sat",
// "ultima_carpeta_cierre", "ultima_carpeta_salida_cierre",
// "ultima_carpeta_listas_cierre"); todos los demás miembros del archivo se
// conservan tal cual y en su orden.
//
// Recordar es una comodidad: si el archivo no se puede escribir, o está dañado
// (no se reemplaza un archivo dañado por guardar una carpeta), no se recuerda y
// no se muestra nada.

#include <filesystem>

namespace kestrova::clientes {

enum class CarpetaRecordada { entrada, exportacion, lista_sat, cierre_raiz, cierre_salida, cierre_listas };

// Nombre del miembro de config.json de cada carpeta.
const char* clave_carpeta_recordada(CarpetaRecordada cual);

// La carpeta guardada, o vacía cuando no hay ninguna o ya no existe.
std::filesystem::path carpeta_recordada(CarpetaRecordada cual);

// Guarda `carpeta` (vacía: no hace nada). Devuelve si quedó guardada.
bool recordar_carpeta(CarpetaRecordada cual, const std::filesystem::path& carpeta);

}  // namespace kestrova::clientes
