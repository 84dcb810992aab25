// kestrova-lote libro: el libro de compras o de ventas del mes de un cliente
// guardado (--nit), como lo escribe la ventana de revisión. La clase de libro
// sigue a --operacion (COMPRAS: compras; cualquier otra: ventas) y el formato a
// --formato; cada formato es una fila de la tabla FORMATOS.

#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "comun/registro.h"
#include "comun/resultado.h"
#include "comun/ruta_guardar.h"
#include "comun/texto.h"
#include "lote/comandos.h"
#include "lote/preparacion.h"
#include "pdf/libro_pdf.h"
#include "reportes/folio_libro.h"
#include "reportes/libros_excel.h"
#include "ui/parametros_libro.h"

namespace kestrova::lote {

namespace {

using EscritorLibro = comun::Resultado (*)(const clientes::ClienteForm&, std::string_view, std::string_view, long long,
                                           const std::vector<comun::Registro>&, const std::vector<comun::Registro>&,
                                           const comun::PedirRutaGuardar&);

// Escritores de un formato y el texto con que la ventana antecede sus fallos.
struct FormatoLibro {
  std::string_view nombre;
  EscritorLibro compras;
  EscritorLibro ventas;
  std::string_view fallo_compras;
  std::string_view fallo_ventas;
};

const FormatoLibro FORMATOS[] = {
    {"xlsx", reportes::generar_libro_compras_excel, reportes::generar_libro_ventas_excel,
     "No se pudo generar el Libro de Compras:\n", "No se pudo generar el Libro de Ventas:\n"},
    {"pdf", pdf::generar_libro_compras_pdf, pdf::generar_libro_ventas_pdf,
     "No se pudo generar el Libro de Compras PDF:\n", "No se pudo generar el Libro de Ventas PDF:\n"},
};

struct OpcionesLibro {
  OpcionesPreparacion preparacion;
  std::string mes;
  std::string anio;
  std::string folio;
  std::string formato;
  std::string salida;
};

const FormatoLibro& formato_pedido(const std::string& nombre) {
  for (const FormatoLibro& f : FORMATOS)
    if (f.nombre == nombre) return f;
  throw ErrorUso("Formato de libro desconocido: " + nombre);
}

int ejecutar_libro(const OpcionesLibro& o) {
  const FormatoLibro& formato = formato_pedido(o.formato);
  std::string mes = comun::recortar(o.mes), anio = comun::recortar(o.anio);
  if (anio.empty()) throw ErrorUso("Indique el año del libro con --anio.");
  long long folio = ui::leer_folio(o.folio);
  if (folio < 0) throw ErrorUso(reportes::MENSAJE_FOLIO_INVALIDO);
  clientes::ClienteForm cliente = cliente_por_nit(o.preparacion.cliente);
  DatosPreparados p = preparar_datos(o.preparacion);
  const bool compras = operacion_normalizada(o.preparacion) == "COMPRAS";
  EscritorLibro escribir = compras ? formato.compras : formato.ventas;
  comun::Resultado r =
      escribir(cliente, mes, anio, folio, p.datos, p.filas_itemizadas, comun::ruta_fija(o.salida));
  if (!r.ok) {
    std::cerr << (compras ? formato.fallo_compras : formato.fallo_ventas) << r.mensaje << '\n';
    return SALIDA_FALLO;
  }
  return SALIDA_OK;
}

}  // namespace

void registrar_libro(CLI::App& app, Accion& accion) {
  auto o = std::make_shared<OpcionesLibro>();
  CLI::App* sub = app.add_subcommand("libro", "Escribe el libro de compras o de ventas del mes de un cliente guardado.");
  agregar_opciones_preparacion(*sub, o->preparacion);
  sub->add_option("--mes", o->mes, "Mes del libro: Enero ... Diciembre")
      ->required()
      ->check(CLI::IsMember(ui::_lista_meses()));
  sub->add_option("--anio", o->anio, "Año del libro, p. ej. 2025")->required();
  sub->add_option("--folio", o->folio, "Folio inicial (entero de 0 a " + std::to_string(reportes::FOLIO_MAXIMO) + ")")->required();
  std::vector<std::string> formatos;
  for (const FormatoLibro& f : FORMATOS) formatos.emplace_back(f.nombre);
  sub->add_option("--formato", o->formato, "Formato del libro")->required()->check(CLI::IsMember(formatos));
  sub->add_option("--salida", o->salida, "Archivo a escribir")->required();
  sub->callback([o, &accion] { accion = [o] { return con_codigo_tipo_cambio([&] { return ejecutar_libro(*o); }); }; });
}

}  // namespace kestrova::lote
