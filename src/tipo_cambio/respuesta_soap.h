#pragma once
// Lectura de las respuestas SOAP del servicio de tipo de cambio.
//
// Una ruta como {"CambioDolar", "VarDolar", "referencia"} se busca por debajo de la
// raíz a cualquier profundidad: el primer paso calza con un elemento en cualquier
// lugar, cada paso siguiente con un hijo directo del anterior, todos del espacio de
// nombres del servicio (se compara el URI, nunca el prefijo). Si calzan varios,
// vale el primero en orden de documento.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "comun/xml.h"

namespace kestrova::tipo_cambio {

using comun::NodoXml;

// Último elemento de la ruta que calza primero en orden de documento, o nullptr.
// `raiz` es el elemento raíz de la respuesta; la raíz misma no cuenta como primer paso.
const NodoXml* buscar_ruta(const NodoXml* raiz, std::initializer_list<const char*> pasos, std::string_view espacio);

// Texto recortado del elemento de la ruta; vacío cuando falta el elemento o no
// tiene texto (el texto es el que está antes de su primer hijo elemento).
std::string texto_en_ruta(const NodoXml* raiz, std::initializer_list<const char*> pasos, std::string_view espacio);

}  // namespace kestrova::tipo_cambio
