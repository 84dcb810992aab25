#pragma once
// Lector de documentos FEL: recorre los archivos ".xml" de una carpeta (y los ".xml"
// de sus archivos ".zip"), conserva los documentos del cliente para la operación
// (emisor en VENTAS, receptor en COMPRAS) y arma un registro por documento y una fila
// por ítem. Los archivos que fallan se vuelven "Error en {archivo}: {e}", una línea
// en la consola y una entrada en `errores`; la lectura sigue con el siguiente archivo.
//
// Además, en la misma pasada:
// - una anulación (GTAnulacionDocumento) del cliente deja "Estado" "anulada" en el
//   documento cuyo "Número de Certificación" anula, esté antes o después en la
//   carpeta; nunca es un registro ni un error ni cuenta en el resumen. La consola
//   dice "Anulada: {documento} por {anulación}" o "Anulación sin documento en la
//   carpeta: {anulación} (anula {número})".
// - un documento cuyo "Número de Certificación" (recortado, sin distinguir
//   mayúsculas ASCII) ya se leyó es el error "Documento repetido: ya se leyó en
//   {archivo}"; gana el primero en el orden de la carpeta.
// - un archivo bien formado que no se puede atribuir a nadie (otra versión del
//   esquema, sin espacio de nombres, sin Emisor o Receptor) se omite como antes, con
//   una línea "Omitido: {archivo}: {motivo}" que no cuenta como error.
// - las entradas de un ".zip" se nombran "{archivo.zip}/{entrada}"; las reglas de
//   seguridad están en fel/lector_zip.h.
// Todo nombre y todo motivo llega a la consola en una sola línea, escapado.
//
// No guarda estado entre llamadas; quien llama es dueño de los cuatro resultados.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "comun/consola.h"
#include "comun/registro.h"
#include "comun/resultado_lectura.h"
#include "fel/xml_dte.h"

namespace kestrova::fel {

// Los resultados son los tipos llanos de comun/resultado_lectura.h.
using comun::ResultadoLectura;
using comun::Resumen;

// `operacion` se recorta y pasa a mayúsculas; todo lo que no sea "VENTAS" actúa
// como "COMPRAS". `lista_clientes_normalizados` trae los identificadores ya
// normalizados (sin vacíos). Se leen, en el orden en que los da el sistema y sin
// entrar en subcarpetas, las entradas cuyo nombre en minúsculas termina en ".xml";
// una que no es un archivo normal (carpeta, enlace roto, tubería) es un error de
// ese archivo. Un fallo al listar la carpeta misma no se atrapa: llega a quien
// llama como std::filesystem::filesystem_error. `consola` puede ser nulo.
//
// `hilos` lectores leen los archivos a la vez (0: según los núcleos, hasta 4; 1: todo
// en el hilo que llama). El resultado y las líneas de la consola son los mismos con
// cualquier número de hilos: se unen en el orden de la carpeta, y la consola se
// llama siempre desde el hilo que llama, al cerrar cada tanda de archivos.
//
// `memoria` dice qué se hace con los registros que leyeron los otros hilos (ver
// MemoriaLectura); no cambia el resultado.
enum class MemoriaLectura {
  // Se copian a la memoria del hilo que llama: un proceso que lee muchas veces (la
  // ventana) no ve crecer su memoria residente, porque la de cada hilo se libera entera.
  copiar,
  // Se traspasan sin copiar: más rápido, para un proceso que lee una vez y termina.
  traspasar,
};
ResultadoLectura procesar_carpeta_xml(const std::filesystem::path& ruta_carpeta, std::string_view operacion,
                                      const std::vector<std::string>& lista_clientes_normalizados,
                                      const comun::SalidaConsola& consola = comun::salida_estandar(),
                                      unsigned hilos = 0, MemoriaLectura memoria = MemoriaLectura::copiar);

// Lee un solo archivo ya cargado en memoria y anexa su documento (si es del
// cliente) a `resultado`; una anulación no anexa nada (se aplica al leer la carpeta).
// Lanza ante cualquier fallo del archivo, sin tocar `resultado`. Es el camino por
// archivo que usan la carpeta y las pruebas.
void procesar_bytes_fel(std::string_view bytes, bool ventas, const std::vector<std::string>& clientes,
                        ResultadoLectura& resultado);

// Igual, con el contexto del analizador que se reutiliza de un archivo al siguiente.
void procesar_bytes_fel(AnalizadorXml& analizador, std::string_view bytes, bool ventas,
                        const std::vector<std::string>& clientes, ResultadoLectura& resultado);

// Nombre corto de impuesto recortado y en mayúsculas (acentos conservados).
std::string _norma(std::string_view s);

// Total e IVA de un ítem (elemento dte:Item).
double _get_item_total_strict(const comun::NodoXml* item);
double _get_item_iva_strict(const comun::NodoXml* item);

}  // namespace kestrova::fel
