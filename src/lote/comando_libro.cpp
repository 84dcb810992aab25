// kestrova-lote libro: el libro de compras o de ventas del mes de un cliente
// guardado (--nit), como lo escribe la ventana de revisión. La clase de libro
// sigue a --operacion y el formato a --formato (xlsx o pdf); el escritor lo elige
// revision/exportar_libro.h, igual que en la ventana.
//
// Un libro con documentos de otro mes sale con cifras equivocadas bajo el título
// del mes: se rechaza, nombrando los documentos que están fuera, salvo que se pida
// --permitir-otros-meses (la ventana hace la misma comprobación y pregunta).
//
// Sin --folio, el folio inicial sale de los folios ya usados por el cliente en ese
// libro (revision/folios_libros.h): el mes que ya tiene folios reutiliza el suyo y
// uno nuevo sigue al último mes anterior. Un hueco o un traslape con otro mes se
// rechaza; con --folio el usuario manda y solo se avisa. Tras escribir, se anotan
// los folios que usó el libro (uno por página del libro en PDF; el libro en Excel lleva solo
// su folio inicial).

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include "comun/plural.h"
#include "comun/resultado.h"
#include "comun/ruta_guardar.h"
#include "comun/texto.h"
#include "lote/comandos.h"
#include "lote/preparacion.h"
#include "revision/exportar_libro.h"
#include "revision/folios_libros.h"
#include "revision/mes_libro.h"
#include "revision/parametros_libro.h"

namespace kestrova::lote {

namespace {

struct OpcionesLibro {
  OpcionesPreparacion preparacion;
  std::string mes;
  std::string anio;
  std::optional<std::string> folio;  // sin él, sigue a los folios ya usados
  std::string formato;
  std::string salida;
  bool permitir_otros_meses = false;
};

// Anota los folios del libro recién escrito y dice si chocan con otro mes.
int anotar_folios_usados(const OpcionesLibro& o, revision::FormatoLibro formato, const comun::PedidoLibro& pedido,
                         const revision::FoliosPorMes& meses, const std::optional<std::string>& mes_clave) {
  if (!mes_clave) return SALIDA_OK;
  const std::optional<long long> paginas =
      formato == revision::FormatoLibro::pdf ? revision::paginas_con_folio(o.salida) : std::nullopt;
  const revision::TramoFolios tramo = revision::tramo_escrito(meses, *mes_clave, pedido.folio_inicial, paginas);
  const auto problema = revision::problema_folios(meses, *mes_clave, tramo);
  if (problema && !o.folio) {
    std::cerr << "El libro se escribió, pero sus folios no se anotaron: " << *problema
              << " Vuelva a generarlo con --folio.\n";
    return SALIDA_FALLO;
  }
  if (problema) std::cerr << "Aviso: " << *problema << '\n';
  try {
    revision::anotar_folios_en_la_aplicacion(pedido.cliente.nit, pedido.operacion, *mes_clave, tramo);
  } catch (const std::exception& e) {
    std::cerr << "El libro se escribió. " << e.what() << '\n';
    return SALIDA_FALLO;
  }
  return SALIDA_OK;
}

int ejecutar_libro(const OpcionesLibro& o) {
  const std::optional<revision::FormatoLibro> formato = revision::formato_libro_por_nombre(o.formato);
  if (!formato) throw ErrorUso("Formato de libro desconocido: " + o.formato);
  std::string mes = comun::recortar(o.mes), anio = comun::recortar(o.anio);
  if (anio.empty()) throw ErrorUso("Indique el año del libro con --anio.");
  // El año es un número de cuatro cifras: "2025x" no es un año ni se repite en los mensajes.
  if (anio.size() != 4 || !std::all_of(anio.begin(), anio.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw ErrorUso("El año de --anio debe ser un número de cuatro cifras, p. ej. 2025.");
  std::optional<long long> folio_pedido;
  if (o.folio) {
    folio_pedido = revision::leer_folio(*o.folio);
    if (!folio_pedido) throw ErrorUso(std::string(revision::mensaje_folio_invalido()));
  }
  // Con el mes y el año ya comprobados, la clave del mes siempre existe.
  const std::optional<std::string> mes_clave = revision::clave_mes(mes, anio);
  comun::ClienteForm cliente = cliente_por_nit(o.preparacion.cliente);
  const comun::PedirRutaGuardar ruta = salida_comprobada(o.salida, o.preparacion.carpeta, o.preparacion.lista);
  const revision::FoliosPorMes meses = revision::meses_del_libro(
      revision::leer_folios(revision::ruta_folios_libros()), cliente.nit, operacion_pedida(o.preparacion));
  const revision::FolioPropuesto propuesto =
      revision::proponer_folio(meses, mes_clave.value_or(std::string()), folio_pedido);
  if (!propuesto.mensaje.empty()) std::cerr << propuesto.mensaje << '\n';
  if (mes_clave && !folio_pedido) {
    if (const auto problema = revision::problema_folios(meses, *mes_clave, {propuesto.folio, propuesto.folio}, false)) {
      std::cerr << *problema << " No se generó el libro (use --folio para elegir el folio inicial).\n";
      return SALIDA_FALLO;
    }
  }
  DatosPreparados p = preparar_datos(o.preparacion);
  if (!o.permitir_otros_meses) {
    const auto fuera = revision::documentos_fuera_del_mes(p.datos, mes, anio);
    if (!fuera.empty()) {
      std::cerr << fuera.size() << comun::singular_o_plural(fuera.size(), " de los documentos no es de ",
                                                            " de los documentos no son de ")
                << mes << " " << anio
                << "; no se generó el libro (use --permitir-otros-meses para generarlo de todos modos):\n";
      for (std::size_t i : fuera) std::cerr << "  " << revision::describir_documento(p.datos[i]) << '\n';
      return SALIDA_FALLO;
    }
  }
  const comun::PedidoLibro pedido{
      operacion_pedida(o.preparacion), std::move(cliente), std::move(mes), std::move(anio), propuesto.folio, std::move(p.datos),
      std::move(p.filas_itemizadas)};
  const comun::Resultado r = revision::exportar_libro(*formato, pedido, ruta);
  if (!r.ok) {
    std::cerr << revision::texto_fallo_libro(*formato, pedido.operacion, r.mensaje) << '\n';
    // Sin documentos porque todos están anulados: se dice cómo incluirlos.
    if (pedido.datos.empty() && p.anuladas_fuera == 1)
      std::cerr << "El único documento del cliente está anulado; use --incluir-anuladas para incluirlo en el libro.\n";
    else if (pedido.datos.empty() && p.anuladas_fuera > 1)
      std::cerr << "Los " << p.anuladas_fuera
                << " documentos del cliente están anulados; use --incluir-anuladas para incluirlos en el libro.\n";
    return SALIDA_FALLO;
  }
  return anotar_folios_usados(o, *formato, pedido, meses, mes_clave);
}

}  // namespace

void registrar_libro(CLI::App& app, Accion& accion) {
  auto o = std::make_shared<OpcionesLibro>();
  CLI::App* sub =
      app.add_subcommand("libro", "Escribe el libro de compras o de ventas del mes de un cliente guardado.");
  agregar_opciones_preparacion(*sub, o->preparacion);
  sub->add_option("--mes", o->mes, "Mes del libro: Enero ... Diciembre")
      ->required()
      ->check(CLI::IsMember(revision::_lista_meses()));
  sub->add_option("--anio", o->anio, "Año del libro, p. ej. 2025")->required();
  sub->add_option("--folio", o->folio,
                  "Folio inicial (entero de 0 a " + std::to_string(revision::folio_maximo()) +
                      "); sin él, sigue al último folio usado por el cliente en ese libro");
  sub->add_option("--formato", o->formato, "Formato del libro")->required()->check(CLI::IsMember({"xlsx", "pdf"}));
  sub->add_option("--salida", o->salida, "Archivo a escribir")->required();
  sub->add_flag("--permitir-otros-meses", o->permitir_otros_meses,
                "Genera el libro aunque haya documentos de otros meses o años");
  sub->callback([o, &accion] { accion = [o] { return con_codigo_tipo_cambio([&] { return ejecutar_libro(*o); }); }; });
}

}  // namespace kestrova::lote
