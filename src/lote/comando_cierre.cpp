// kestrova-lote cierre: el cierre del mes de la oficina (revision/cierre_mes.h). Para
// cada cliente guardado (o los de --clientes), sus libros de compras y de ventas y sus
// resúmenes por factura bajo --salida/{Nombre comercial} ({NIT})/, con folios que
// siguen a los del mes anterior, y el índice "Cierre {Mes} {Año}.xlsx".
//
// En una terminal, la salida de error lleva una línea de avance (cliente n de N y los
// documentos leídos) que se reescribe; en un archivo o una tubería no se escribe nada
// de ella. La salida estándar lleva las cifras del índice en JSON.
//
// Código de salida: 0 si todos los clientes cerraron limpios, 4 si alguno tiene
// documentos que faltan, difieren, anulados en la SAT, de otros meses o archivos que
// no se leyeron, 1 si alguno falló (los demás se escribieron igual) o el índice no se
// escribió, 2 uso incorrecto.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "comun/consola.h"
#include "comun/plataforma.h"
#include "comun/resultado_cierre.h"
#include "lote/comandos.h"
#include "lote/json_cierre.h"
#include "lote/preparacion.h"
#include "lote/salida_json.h"
#include "revision/cierre_mes.h"
#include "revision/parametros_libro.h"

namespace kestrova::lote {

namespace {

struct OpcionesCierre {
  std::string carpeta;
  std::string mes;
  std::string anio;
  std::string salida;
  std::vector<std::string> clientes;
  std::string listas;
  bool convertir_usd = false;
  bool sin_historial = false;
  std::vector<std::string> formatos;
};

// La línea de avance de la terminal: se reescribe en su lugar (retorno de carro y
// borrado hasta el final de la línea).
void mostrar_avance(const revision::AvanceCierre& a) {
  std::string linea = a.cliente == 0 ? std::string("Leyendo los documentos sueltos de la carpeta")
                                     : "Cliente " + std::to_string(a.cliente) + " de " + std::to_string(a.clientes) +
                                           ": " + comun::en_una_linea(a.nombre);
  linea += " (" + std::to_string(a.documentos_leidos) + " documentos leídos)";
  std::fprintf(stderr, "\r\x1b[K%s", linea.c_str());
  std::fflush(stderr);
}

int ejecutar_cierre(const OpcionesCierre& o) {
  revision::PedidoCierre pedido;
  pedido.carpeta_raiz = o.carpeta;
  pedido.mes = o.mes;
  pedido.anio = o.anio;
  pedido.carpeta_salida = o.salida;
  pedido.nits = o.clientes;
  pedido.carpeta_listas = o.listas;
  pedido.convertir_usd = o.convertir_usd;
  if (!o.formatos.empty()) {
    pedido.formatos.clear();
    for (const std::string& f : o.formatos)
      if (const auto formato = revision::formato_libro_por_nombre(f)) pedido.formatos.push_back(*formato);
  }
  if (auto problema = revision::problema_pedido_cierre(pedido)) throw ErrorUso(*problema);
  const comun::ServicioBanguat servicio = servicio_de_la_orden(o.sin_historial);
  const bool terminal = comun::salida_error_es_terminal();
  revision::CierreHecho hecho;
  try {
    hecho = revision::cerrar_mes(pedido, servicio, terminal ? revision::AvisoAvance(mostrar_avance)
                                                            : revision::AvisoAvance());
  } catch (const revision::PedidoCierreInvalido& e) {
    throw ErrorUso(e.what());
  }
  if (terminal) std::fputs("\r\x1b[K", stderr);
  for (const std::string& linea : hecho.resultado.sin_cliente) std::fprintf(stderr, "%s\n", linea.c_str());
  for (const comun::CierreCliente& c : hecho.resultado.clientes)
    if (c.estado == comun::EstadoCierre::fallido)
      std::fprintf(stderr, "%s (%s): %s\n", comun::en_una_linea(c.nombre_comercial).c_str(), c.nit.c_str(),
                   comun::en_una_linea(c.motivo).c_str());
  if (!hecho.fallo_indice.empty()) std::fprintf(stderr, "%s\n", comun::en_una_linea(hecho.fallo_indice).c_str());
  const std::string indice = hecho.indice ? hecho.indice->string() : std::string();
  if (!escribir_json_en_salida_estandar([&](EscritorJson& j) {
        escribir_cierre_json(j, hecho.resultado, indice);
        j.fin();
      }))
    return SALIDA_FALLO;
  if (!hecho.fallo_indice.empty()) return SALIDA_FALLO;
  return comun::codigo_salida_cierre(hecho.resultado);
}

}  // namespace

void registrar_cierre(CLI::App& app, Accion& accion) {
  auto o = std::make_shared<OpcionesCierre>();
  CLI::App* sub = app.add_subcommand(
      "cierre", "Cierra el mes de la oficina: los libros y resúmenes de cada cliente guardado y un índice.");
  sub->add_option("--carpeta", o->carpeta,
                  "Carpeta del mes: una subcarpeta o .zip por cliente (con su NIT o nombre comercial en el nombre), "
                  "documentos sueltos de muchos clientes, o las dos cosas")
      ->required();
  sub->add_option("--mes", o->mes, "Mes del cierre: Enero ... Diciembre")
      ->required()
      ->check(CLI::IsMember(revision::_lista_meses()));
  sub->add_option("--anio", o->anio, "Año del cierre, p. ej. 2025")->required();
  sub->add_option("--salida", o->salida, "Carpeta donde se escriben los libros de cada cliente y el índice")
      ->required();
  sub->add_option("--clientes", o->clientes, "NIT de los clientes a cerrar (sin esto, todos los guardados)")
      ->delimiter(',');
  sub->add_option("--listas", o->listas,
                  "Carpeta con las listas de DTE de la SAT: la que tiene el NIT del cliente en su nombre se concilia");
  sub->add_flag("--convertir-usd", o->convertir_usd,
                "Convierte los documentos en USD a GTQ con la tasa del Banco de Guatemala de su fecha");
  agregar_opcion_sin_historial(*sub, o->sin_historial);
  sub->add_option("--formato", o->formatos, "Formatos de los libros: xlsx, pdf o xlsx,pdf (sin esto, los dos)")
      ->delimiter(',')
      ->check(CLI::IsMember({"xlsx", "pdf"}));
  sub->callback([o, &accion] { accion = [o] { return ejecutar_cierre(*o); }; });
}

}  // namespace kestrova::lote
