#pragma once
// Los avisos de error de libxml2 dichos en castellano. libxml2 redacta sus mensajes en
// inglés; aquí se copia de cada aviso solo lo que no es texto (el código, la línea, la
// columna y los nombres que cita) y se describe por su código, nunca por su mensaje.
// Solo para los lectores que ya usan libxml2 (comun/xml.cpp, lectura_excel/lector_xlsx.cpp):
// el resto del programa no ve tipos de libxml2.

#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

#include <string>

namespace kestrova::comun {

// libxml2 2.12 pasa el aviso a los manejadores como constante.
#if LIBXML_VERSION >= 21200
using ErrorLibxml2 = const xmlError*;
#else
using ErrorLibxml2 = xmlError*;
#endif

// Un aviso de libxml2 sin su texto en inglés.
struct AvisoXml {
  int codigo = XML_ERR_OK;  // xmlParserErrors
  int dominio = 0;  // xmlErrorDomain
  int linea = 0;  // 0: no se sabe
  int columna = 0;  // 0: no se sabe
  int numero = 0;  // el dato numérico que cita: la línea de una etiqueta abierta, un carácter
  std::string nombre;  // el primer nombre que cita (una etiqueta, un atributo, una entidad)
  std::string otro;  // el segundo (la etiqueta que cierra otra)
};

// Copia el aviso en `destino`. Nunca lanza (se llama desde el código C de libxml2):
// false si no hubo memoria para copiar los nombres.
bool copiar_aviso_xml(const xmlError& aviso, AvisoXml& destino) noexcept;

// Qué pasó, sin el lugar: "el archivo termina antes de cerrar la etiqueta «Impuesto»
// (abierta en la línea 40)". Un código sin descripción propia da una general con él.
std::string describir_aviso_xml(const AvisoXml& aviso);

// ¿Es un fallo de la codificación (bytes que no corresponden a la declarada, o una
// codificación que no se puede leer) y no de la forma del XML?
bool es_de_codificacion(const AvisoXml& aviso);

// Dónde: "línea 43, columna 7", "línea 43" o nada.
std::string lugar_aviso_xml(const AvisoXml& aviso);

}  // namespace kestrova::comun
