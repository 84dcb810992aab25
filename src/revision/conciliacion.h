#pragma once
// Conciliación de los documentos leídos de una carpeta con la lista de DTE de la SAT
// (lista_sat.h). Los dos lados se juntan por el Número de Autorización (el "Número de
// Certificación" del registro), recortado y sin distinguir mayúsculas, y cada documento
// recibe un estado (comun/resultado_conciliacion.h). Se compara en la moneda del propio
// documento, antes de cualquier conversión: Gran Total e IVA (con medio centavo de
// tolerancia; las notas de crédito y de abono por su valor absoluto), moneda, tipo, serie y
// número, cada uno solo si la lista trae su columna.
//
// Un documento vigente en la carpeta que la lista da por anulado queda con "Estado"
// "anulada", él y sus filas de ítem, igual que si su anulación estuviera en la carpeta: la
// ventana lo deja sin marcar y las exportaciones lo dejan fuera.
//
// Es la misma operación para la ventana y para kestrova-lote: las dos dan el mismo resultado.

#include <cstddef>
#include <string>
#include <vector>

#include "comun/operacion.h"
#include "comun/registro.h"
#include "comun/resultado.h"
#include "comun/resultado_conciliacion.h"
#include "comun/ruta_guardar.h"
#include "revision/lista_sat.h"

namespace kestrova::revision {

struct ConciliacionAplicada {
  comun::Conciliacion conciliacion;
  std::vector<std::size_t> anulados;  // posiciones en `datos` que la lista acaba de anular
  std::vector<std::string> autorizaciones_anuladas;  // sus Números de Autorización (clave_autorizacion)
};

// Concilia y aplica las anulaciones de la lista a `datos` y a `filas_itemizadas` (no cambia
// nada más ni el orden). Los registros deben ser de la misma operación que la lista.
ConciliacionAplicada conciliar(std::vector<comun::Registro>& datos, std::vector<comun::Registro>& filas_itemizadas,
                               const ListaSat& lista, comun::Operacion operacion);

// Deshace lo que una lista anterior anuló (sus `autorizaciones_anuladas`): esos documentos
// y sus filas de ítem vuelven a "Vigente". Quien concilia otra vez la misma revisión lo
// llama antes, ya leída la lista nueva: así lo que la SAT anuló vuelve a salir "Anulado en
// la SAT" y no "Conciliado", y lo que la lista nueva ya no anula deja de estar anulado.
void deshacer_anulaciones_de_lista(std::vector<comun::Registro>& datos, std::vector<comun::Registro>& filas_itemizadas,
                                   const std::vector<std::string>& autorizaciones_anuladas);

// Las líneas que se muestran al aplicar una lista: los avisos de sus filas, las filas de
// otros contribuyentes, una línea por documento que pide atención y al final las cuentas.
// Cada una en una sola línea: lo que viene de fuera va escapado (comun/consola.h).
std::vector<std::string> lineas_conciliacion(const comun::Conciliacion& conciliacion);

// El libro "Conciliación" (reportes/conciliacion_excel.h): pide la ruta y nunca lanza.
comun::Resultado exportar_conciliacion(const comun::Conciliacion& conciliacion,
                                       const comun::PedirRutaGuardar& pedir_ruta);

}  // namespace kestrova::revision
