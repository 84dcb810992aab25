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
//
// Por dentro, de abajo arriba: fel/archivo_normal.h y fel/lector_zip.h abren archivos
// y entradas de .zip; fel/documento_fel.h convierte un documento en su registro;
// fel/archivo_fel.h lee y revisa un archivo; la carpeta se arma con sus unidades
// (fel/unidad_lectura.h, fel/unidades_zip.h), sus hilos (fel/hilos_lectura.h) y la
// unión en orden con repetidos y anulaciones (fel/union_lectura.h).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "comun/consola.h"
#include "fel/archivo_fel.h"
#include "fel/documento_fel.h"
#include "fel/resultado_lectura.h"

namespace kestrova::fel {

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
ResultadoLectura procesar_carpeta_xml(const std::filesystem::path& ruta_carpeta, std::string_view operacion,
                                      const std::vector<std::string>& lista_clientes_normalizados,
                                      const comun::SalidaConsola& consola = comun::salida_estandar(),
                                      unsigned hilos = 0, MemoriaLectura memoria = MemoriaLectura::copiar);

// ¿Toma el lector este archivo de una carpeta? Los que terminan en ".xml" o ".zip",
// en mayúsculas o minúsculas; los demás se pasan por alto.
bool lo_toma_el_lector(std::string_view nombre_archivo);

// Lo de una lectura para las dos operaciones a la vez.
struct LecturaAmbas {
  ResultadoLectura ventas;  // los documentos cuyo emisor es uno de los clientes
  ResultadoLectura compras;  // los documentos cuyo receptor es uno de los clientes
};

// Lee los archivos dados (".xml" o ".zip"; lo demás se pasa por alto), en ese orden,
// una sola vez, y da lo que darían dos lecturas de una carpeta con solo esos archivos,
// una para VENTAS y otra para COMPRAS: cada archivo se analiza una vez. Las líneas de
// la consola salen una vez por operación (un archivo dañado da su línea en las dos).
LecturaAmbas procesar_archivos_xml_ambas(const std::vector<std::filesystem::path>& archivos,
                                         const std::vector<std::string>& lista_clientes_normalizados,
                                         const comun::SalidaConsola& consola = comun::salida_estandar(),
                                         unsigned hilos = 0, MemoriaLectura memoria = MemoriaLectura::copiar);

}  // namespace kestrova::fel
