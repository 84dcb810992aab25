#pragma once
// Redondeo decimal exacto de importes en coma flotante binaria.
//
// Se redondea el valor binario exacto del double (no su forma corta): solo hay
// empate cuando el double cae justo a mitad de camino, como 0.0078125 (= 1/128)
// a seis decimales, y entonces gana la última cifra par (0.007812). El resultado
// es el double más cercano al decimal redondeado. Infinitos y NaN quedan igual.

#include <string>

namespace kestrova::tipo_cambio {

// `x` llevado al múltiplo de 10^-decimales más cercano, empates al par.
// `decimales` va de 0 a 17.
double redondear_decimales(double x, int decimales);

// Seis decimales: los importes convertidos de dólares a quetzales.
inline double redondear_6(double x) { return redondear_decimales(x, 6); }

// Notación fija con exactamente `decimales` cifras tras el punto y sin separador
// de miles, redondeando el valor exacto con empates al par (7.8 -> "7.80000").
std::string texto_fijo(double x, int decimales);

}  // namespace kestrova::tipo_cambio
