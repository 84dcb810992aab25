#pragma once
// Acceso al XML de un DTE: lo propio del esquema FEL sobre la lectura de comun/xml.h.
//
// Los elementos se buscan por URI de espacio de nombres y nombre local, nunca por
// prefijo. "dte" es el espacio del esquema FEL 0.2.0 (URI que termina en
// /dte/fel/0.2.0), "cno" el del complemento ComplementoReferenciaNota 0.1.0 y
// "anulacion" el de las anulaciones (GTAnulacionDocumento, URI que termina en
// /dte/fel/0.1.0).

#include <optional>
#include <string>
#include <vector>

#include "comun/xml.h"

namespace kestrova::fel {

// El lector trabaja con la lectura general de XML como vocabulario propio.
using comun::AnalizadorXml;
using comun::analizar_xml;
using comun::atributo;
using comun::atributo_o_vacio;
using comun::DocumentoXml;
using comun::NodoXml;
using comun::recorrer_descendientes;
using comun::texto;

enum class Espacio { dte, cno, anulacion };

// ¿Pertenece el elemento al espacio de nombres indicado?
bool en_espacio(const NodoXml* nodo, Espacio espacio);

// Igual que en_espacio, pero recuerda la última URI que sí y la última que no
// pertenecía, para no compararla en cada elemento de un mismo documento: libxml2
// guarda cada URI una sola vez en su diccionario, así que basta comparar punteros.
// Vale mientras viva el documento cuyos nodos se le pasan.
struct FiltroEspacio {
  Espacio espacio = Espacio::dte;
  const char* si = nullptr;
  const char* no = nullptr;

  bool operator()(const NodoXml* nodo) {
    if (nodo == nullptr || nodo->espacio == nullptr) return false;
    if (nodo->espacio == si) return true;
    if (nodo->espacio == no) return false;
    bool pertenece = en_espacio(nodo, espacio);
    (pertenece ? si : no) = nodo->espacio;
    return pertenece;
  }
};

// ¿Es el nodo un elemento `nombre` del espacio indicado?
bool es_elemento(const NodoXml* nodo, const char* nombre, Espacio espacio = Espacio::dte);

// Primer elemento `nombre` del espacio indicado por debajo de `raiz` (la raíz
// misma excluida), en orden de documento; nullptr si no hay.
const NodoXml* primer_descendiente(const NodoXml* raiz, const char* nombre, Espacio espacio = Espacio::dte);

// Todos los elementos `nombre` por debajo de `raiz`, en orden de documento.
std::vector<const NodoXml*> descendientes(const NodoXml* raiz, const char* nombre, Espacio espacio = Espacio::dte);

// Primer hijo directo `nombre` del elemento; nullptr si no hay.
const NodoXml* primer_hijo(const NodoXml* padre, const char* nombre, Espacio espacio = Espacio::dte);

// Texto del primer descendiente `nombre` del elemento, o nullopt si no hay
// descendiente o no tiene texto.
std::optional<std::string> texto_descendiente(const NodoXml* nodo, const char* nombre);

}  // namespace kestrova::fel
