#include "tipo_cambio/respuesta_soap.h"

#include <cstring>
#include <vector>

#include "comun/texto.h"
#include "comun/xml.h"

namespace kestrova::tipo_cambio {

namespace {

bool calza(const NodoXml* n, const char* nombre, std::string_view espacio) {
  return n != nullptr && n->espacio != nullptr && std::strcmp(n->nombre, nombre) == 0 && espacio == n->espacio;
}

// ¿Es `n` el final de la ruta? Sus antepasados, de abajo arriba, deben calzar con
// los pasos anteriores; el primer paso no puede ser la raíz.
bool cierra_ruta(const NodoXml* n, const std::vector<const char*>& pasos, const NodoXml* raiz,
                 std::string_view espacio) {
  for (std::size_t i = pasos.size(); i-- > 0;) {
    if (n == nullptr || n == raiz || !calza(n, pasos[i], espacio)) return false;
    n = n->padre;
  }
  return true;
}

}  // namespace

const NodoXml* buscar_ruta(const NodoXml* raiz, std::initializer_list<const char*> pasos_ruta,
                           std::string_view espacio) {
  if (raiz == nullptr || pasos_ruta.size() == 0) return nullptr;
  const std::vector<const char*> pasos(pasos_ruta);
  const NodoXml* hallado = nullptr;
  comun::recorrer_descendientes(raiz, [&](const NodoXml* n) {
    if (!cierra_ruta(n, pasos, raiz, espacio)) return true;
    hallado = n;
    return false;
  });
  return hallado;
}

std::string texto_en_ruta(const NodoXml* raiz, std::initializer_list<const char*> pasos, std::string_view espacio) {
  auto texto = comun::texto(buscar_ruta(raiz, pasos, espacio));
  return texto ? comun::recortar(*texto) : std::string{};
}

}  // namespace kestrova::tipo_cambio
