/*
 * Chooses the PDF or Excel writer for a book and supplies the texts shown about it. Standard
 * exceptions from the writer, except lack of memory, come back as a failed Resultado, so a caller
 * checks the result for ordinary failures.
 */
#include "revision/exportar_libro.h"

#include <new>
#include <exception>

#include "pdf/libro_pdf.h"
#include "reportes/libros_excel.h"

namespace kestrova::revision {

std::optional<FormatoLibro> formato_libro_por_nombre(std::string_view nombre) {
  // Exact, case-sensitive match: "PDF" or ".pdf" gives nullopt.
  if (nombre == "xlsx") return FormatoLibro::excel;
  if (nombre == "pdf") return FormatoLibro::pdf;
  return std::nullopt;
}

std::string nombre_libro(FormatoLibro formato, comun::Operacion operacion) {
  std::string nombre = operacion == comun::Operacion::compras ? "Libro de Compras" : "Libro de Ventas";
  if (formato == FormatoLibro::pdf) nombre += " PDF";
  return nombre;
}

comun::Resultado exportar_libro(FormatoLibro formato, const comun::PedidoLibro& pedido,
                                const comun::PedirRutaGuardar& pedir_ruta) {
  try {
    return formato == FormatoLibro::pdf ? pdf::escribir_libro_pdf(pedido, pedir_ruta)
                                        : reportes::escribir_libro_excel(pedido, pedir_ruta);
  } catch (const std::bad_alloc&) {
    // Must come before the handler below: bad_alloc derives from std::exception and would
    // otherwise become an ordinary failure message.
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception& e) {
    return {false, e.what()};
  }
}

std::string texto_libro_generado(FormatoLibro formato, comun::Operacion operacion) {
  // For compras in PDF: "Libro de Compras PDF generado correctamente."
  return nombre_libro(formato, operacion) + " generado correctamente.";
}

std::string texto_fallo_libro(FormatoLibro formato, comun::Operacion operacion, std::string_view mensaje) {
  return "No se pudo generar el " + nombre_libro(formato, operacion) + ":\n" + std::string(mensaje);
}

}  // namespace kestrova::revision
