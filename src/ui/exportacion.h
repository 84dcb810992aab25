#pragma once
// Sección de exportación de la ventana de revisión: la casilla de conversión a
// quetzales, los dos botones del libro de resumen y el recuadro "Libros" (cliente,
// mes, año, folio inicial; PDF o Excel). Cada acción trabaja sobre los documentos
// marcados, en el orden actual de la lista, con sus filas de ítem; convierte copias
// si la casilla está marcada y entrega el resultado a un escritor, que pide la ruta
// por la costura de diálogos. Ninguna acción cambia los datos ni las marcas.

#include <optional>
#include <string>
#include <vector>

#include "clientes/cliente.h"
#include "comun/registro.h"

class QWidget;

namespace kestrova::ui {

struct VentanaDocumentos;

// Arma la sección (con la vista previa de ítems en su bloque izquierdo) y guarda
// sus controles en v.exportacion. Lee una vez los nombres de clientes para los libros.
QWidget* construir_seccion_exportacion(VentanaDocumentos& v, QWidget* vista_previa, QWidget* padre);

struct ParametrosLibro {
  clientes::ClienteForm cliente;
  std::string mes;
  std::string anio;
  long long folio_inicial = 0;
  std::vector<comun::Registro> datos;             // seleccionados, quizá convertidos
  std::vector<comun::Registro> filas_itemizadas;  // sus filas, quizá convertidas
  std::string operacion;                          // recortada y en mayúsculas
};

void exportar_clasico(VentanaDocumentos& v);
void exportar_detalle(VentanaDocumentos& v);
// Revisa marcas y recuadro "Libros" en orden; ante el primer fallo muestra su aviso
// (o el error de la conversión) y devuelve nada.
std::optional<ParametrosLibro> validar_libro(VentanaDocumentos& v);
void exportar_libro_excel(VentanaDocumentos& v);
void exportar_libro_pdf(VentanaDocumentos& v);

}  // namespace kestrova::ui
