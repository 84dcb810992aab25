#pragma once
// Estado de una ventana de revisión: los documentos en el orden actual de la lista,
// una marca por documento (en la misma posición), las filas de ítem (nunca
// reordenadas), las banderas de orden por columna y el índice de ítems de la vista
// previa.
//
// Lo que la lista vuelve a necesitar de cada documento en cada clic (los importes con
// signo para los totales de los marcados y los rangos de orden de cada columna ya
// ordenada) se guarda aparte, junto y en el mismo orden que `datos`: así un orden o
// "Marcar Todo" con cientos de miles de documentos no vuelve a recorrer los registros.
// Quien cambia los documentos de otra forma que con ordenar_revision llama a
// rehacer_claves_lista.

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "comun/operacion.h"
#include "comun/registro.h"
#include "revision/indice_items.h"
#include "revision/lista_documentos.h"
#include "revision/orden_documentos.h"
#include "revision/seleccion.h"

namespace kestrova::revision {

struct ClavesLista {
  std::vector<double> totales;  // monto_firmado de "Total", por documento
  std::vector<double> ivas;  // monto_firmado de "IVA"
  // Los rangos de cada columna (orden_documentos.h), vacíos hasta el primer orden por ella.
  std::array<Rangos, NUM_COLUMNAS> rangos;
};

struct EstadoRevision {
  std::vector<comun::Registro> datos;
  std::vector<comun::Registro> filas_itemizadas;
  std::vector<char> seleccionados;  // 1 marcado, 0 no
  std::map<Columna, bool> sort_reverse;  // siguiente orden descendente, por columna ordenable
  IndiceItems items_por_clave_preview;
  comun::Operacion operacion = comun::Operacion::ventas;
  // La carpeta de donde se leyeron (vacía si no se sabe): una exportación no puede
  // reemplazar ninguno de sus documentos (revision/ruta_salida.h).
  std::filesystem::path carpeta_entrada;
  ClavesLista claves;
};

// Arma el estado de una revisión con los documentos y las filas de una lectura: todo
// marcado menos los anulados (marcas_iniciales), ninguna columna ordenada aún, el
// índice de ítems y las claves de la lista.
void iniciar_revision(EstadoRevision& e, std::vector<comun::Registro> datos,
                      std::vector<comun::Registro> filas_itemizadas, comun::Operacion operacion);

// Vuelve a tomar de los documentos las claves de la lista (tras cambiarlos).
void rehacer_claves_lista(EstadoRevision& e);

// Ordena la lista por la columna en el sentido dado, como orden_por_columna (estable):
// documentos, marcas y claves se mueven juntos. Una columna sin orden no cambia nada.
void ordenar_revision(EstadoRevision& e, Columna columna, bool descendente);

// Cantidad y sumas con signo de los documentos marcados (como sumar_marcados).
TotalesMarcados totales_marcados(const EstadoRevision& e);

// Posiciones en `filas_itemizadas` de los ítems del documento de la fila `fila`.
std::vector<std::size_t> items_de_fila(const EstadoRevision& e, std::size_t fila);

}  // namespace kestrova::revision
