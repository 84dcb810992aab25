#pragma once
// Lo que la ventana de clientes guarda cuando otro proceso (otra ventana, una
// importación de kestrova-lote) cambió la lista desde que la ventana la leyó.
// La ventana no escribe su copia: aplica sus ediciones, bloque por bloque, a la
// lista recién leída del archivo, con el cerrojo de la configuración tomado. Sin
// nadie más guardando, el resultado es exactamente el de guardar los bloques.

#include <vector>

#include "comun/carga_clientes.h"
#include "comun/cliente.h"

namespace kestrova::clientes {

using comun::BloqueEditado;
using comun::ClienteForm;

// La lista nueva, en el orden de los bloques:
// - un bloque que nadie editó muestra el cliente de su NIT tal como está en
//   `guardada` (quizá cambiado por otro proceso), o desaparece si otro lo borró;
// - un bloque editado aporta lo escrito, limpio (si quedó vacío, el cliente que
//   mostraba se borra; uno sin NIT se conserva para la ventana aunque el archivo
//   no lo guarde);
// - los clientes de `guardada` que ningún bloque mostraba (los agregó otro) van al
//   final, salvo que un bloque ya traiga su NIT (gana lo escrito en la ventana).
std::vector<ClienteForm> aplicar_ediciones(const std::vector<BloqueEditado>& bloques,
                                           const std::vector<ClienteForm>& guardada);

}  // namespace kestrova::clientes
