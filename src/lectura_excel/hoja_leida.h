#pragma once
// La primera hoja de un libro de Excel tal como la entregan los lectores de .xlsx
// (lector_xlsx.h) y de .xls (lector_xls.h): una tabla rectangular de textos (las celdas
// que faltan son textos vacíos) que no depende del archivo una vez leído, con cada texto
// guardado una vez (tabla_celdas.h); copiar una HojaLeida copia esos textos y 4 bytes por
// celda. Aquí están también los límites que comparten los dos lectores y las reglas de
// texto de una celda numérica y de una referencia "B3".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lectura_excel/tabla_celdas.h"

namespace kestrova::lectura_excel {

// Fórmula de una celda de un .xlsx, tal como se guardó, con "=" delante ("=SUM(V2:V15)").
// Las celdas que siguen a una fórmula compartida no traen texto propio y no aparecen.
struct FormulaCelda {
  std::size_t fila = 0;  // desde 0
  std::size_t columna = 0;  // desde 0
  std::string texto;
};

struct HojaLeida {
  std::string nombre;  // nombre de la hoja
  bool oculta = false;  // la primera hoja está oculta (quien abre el libro ve otra)
  TablaCeldas filas;  // todas del mismo ancho; se lee filas[i][j]
  std::vector<FormulaCelda> formulas;  // solo .xlsx, en orden de lectura
  std::vector<std::string> rangos_combinados;  // solo .xlsx: "A1:M1", como se guardaron
};

// Límites: un libro que los pase se rechaza con un error claro en lugar de agotar la memoria.
inline constexpr std::size_t LIMITE_BYTES_PARTE_XLSX = 256u * 1024u * 1024u;
inline constexpr std::size_t LIMITE_CELDAS_HOJA = 5'000'000;
inline constexpr std::size_t LIMITE_FILAS_HOJA = 1'048'576;
inline constexpr std::size_t LIMITE_COLUMNAS_HOJA = 16'384;
// Bytes que la lectura de una hoja guarda en memoria: cada texto de su tabla una vez (las
// cadenas compartidas y el texto propio de las demás celdas) y los índices de sus celdas,
// 4 bytes cada una (tabla_hoja.h). Una celda que usa una cadena compartida no la copia ni
// la cuenta otra vez: una cadena de megas en miles de celdas se guarda una sola vez. Un
// libro pequeño en disco aún podría pedir gigabytes (decenas de millones de cadenas
// vacías, cada una con su objeto): se rechaza en cuanto pasa de aquí, antes de reservar.
inline constexpr std::size_t LIMITE_BYTES_HOJA = 256u * 1024u * 1024u;

// Texto de una celda numérica: entero sin parte decimal ("1250", "-3"), si no la forma
// decimal más corta que devuelve el mismo número ("0.1", "1234.5", "0.00001").
std::string texto_celda_numerica(double valor);

// Fórmula guardada en (fila, columna), o el texto vacío si la celda no tiene fórmula.
std::string formula_en(const HojaLeida& hoja, std::size_t fila, std::size_t columna);

// Referencia "B3" a (fila 2, columna 1), desde 0. Lanza con un texto claro si no es válida.
struct PosicionCelda {
  std::size_t fila = 0;
  std::size_t columna = 0;
};
PosicionCelda posicion_de_referencia(std::string_view referencia);

}  // namespace kestrova::lectura_excel
