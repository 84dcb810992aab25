#pragma once
// Revisión del directorio de un contenedor OLE (Compound File) antes de abrirlo con libgsf.
// libgsf arma el árbol del directorio con recursión sobre sus enlaces (un árbol degenerado
// de decenas de miles de entradas agota la pila) y pierde la memoria de las entradas que
// cuelgan como hermanas de la raíz; aquí se recorre el mismo árbol sin recursión, con un
// límite de entradas que acota también la profundidad de la de libgsf.
//
// Recibe el archivo entero y borra en él los enlaces a hermanas de la raíz, que el formato
// no admite. Un árbol roto o un directorio que no se puede recorrer lanza
// std::runtime_error con el motivo en español; lo demás lo decide libgsf al abrirlo.

#include <cstddef>
#include <string>

namespace kestrova::lectura_excel {

// Un .xls trae unas pocas entradas (algunas decenas con macros u objetos incrustados).
inline constexpr std::size_t LIMITE_ENTRADAS_OLE = 4096;

void revisar_directorio_ole(std::string& archivo);

}  // namespace kestrova::lectura_excel
