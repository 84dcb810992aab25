#pragma once
// Números: lectura indulgente de importes y las formas de mostrarlos.

#include <optional>
#include <string>
#include <string_view>

#include "comun/valor.h"

namespace kestrova::comun {

// Lectura estricta de un decimal: espacios Unicode alrededor permitidos, luego
// [+-]?(dígitos[.dígitos?]|.dígitos)([eE][+-]?dígitos)? con dígitos ASCII.
// Sin "inf", "nan", hexadecimal ni separadores. Un exponente desbordado da ±inf
// (o 0 por abajo), como cualquier lector de coma flotante correcto.
// No quita comas: "1,250.00" no es un número aquí.
std::optional<double> leer_decimal(std::string_view texto);

// Número indulgente de un texto: quita todas las comas y lee el resto con
// leer_decimal; un texto vacío o que no se lee da 0.0.
double _nfloat(std::string_view texto);

// Número indulgente de un valor: ausente (nullptr), texto vacío o "-" dan 0.0;
// un número vale lo que vale; un texto se recorta, se le quitan las comas y se lee;
// lo que no se lee da 0.0.
double _safe_num(const Valor* valor);
inline double _safe_num(const Valor& valor) { return _safe_num(&valor); }

// Forma de mostrar importes en ventanas y PDF: dos decimales, punto decimal y
// comas de miles ("1,234.50"), con los mismos centavos que muestra una hoja de
// cálculo con el formato "#,##0.00" para el mismo número guardado: se redondea su
// forma decimal con la mitad hacia arriba (1224.125 da "1,224.13"). Lo que
// redondea a cero se muestra "0.00", sin signo (también un cero negativo).
std::string formato_monto(double monto);

// Texto más corto que, leído de vuelta, da el mismo double ("0.1", "1e+16", "-0").
std::string texto_numero_corto(double x);

// El número como lo escribe repr() de Python: forma corta de ida y vuelta,
// siempre con punto o exponente ("1250.0", "-0.0", "0.0001", "1e-05", "1e+16").
// Se usa donde el sistema muestra un número "como texto".
std::string repr_python(double x);

// Inserta comas de miles en la parte entera de un número ya escrito en decimal
// ("-1234567.5" -> "-1,234,567.5").
std::string con_separador_miles(std::string_view decimal);

}  // namespace kestrova::comun
