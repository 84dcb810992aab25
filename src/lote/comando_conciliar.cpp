// kestrova-lote conciliar: compara los documentos de una carpeta con la lista de DTE que el
// contribuyente descarga de la SAT y escribe en la salida estándar un objeto JSON: primero el
// resumen (cuántos documentos y qué totales hay en cada estado), luego un elemento por
// documento. Con --salida escribe además el libro de Excel de la conciliación. Los avisos de
// la lista y las líneas de la lectura van a la salida de error.
//
// Código de salida: 0 si todo concilia, 4 si algo falta, difiere o la SAT lo anuló, 1 si la
// lista, la carpeta o el libro no se pudieron leer o escribir, 2 uso incorrecto.

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "comun/resultado_conciliacion.h"
#include "comun/ruta_guardar.h"
#include "lote/comandos.h"
#include "lote/lectura_carpeta.h"
#include "lote/opciones_cliente.h"
#include "lote/preparacion.h"
#include "lote/salida_json.h"
#include "revision/conciliacion.h"

namespace kestrova::lote {

namespace {

struct OpcionesConciliar {
  std::string carpeta;
  std::string lista;
  std::string operacion;
  OpcionesCliente cliente;
  std::string salida;
};

// Un importe que falta (el documento no está en ese lado) se escribe null: el escritor
// escribe null para todo número no finito.
void monto_o_nulo(EscritorJson& j, std::optional<double> monto) { j.numero(monto ? *monto : std::nan("")); }

void escribir_resumen(EscritorJson& j, const comun::Conciliacion& c) {
  j.abrir_objeto();
  j.clave("desde");
  j.texto(c.desde);
  j.clave("hasta");
  j.texto(c.hasta);
  j.clave("filas_otros_contribuyentes");
  j.entero(static_cast<long long>(c.filas_otros_contribuyentes));
  j.clave("estados");
  j.abrir_lista();
  for (comun::EstadoConciliacion e : comun::ESTADOS_CONCILIACION) {
    const comun::CuentaEstado& cuenta = c.cuenta(e);
    j.abrir_objeto();
    j.clave("estado");
    j.texto(comun::texto_estado(e));
    j.clave("documentos");
    j.entero(static_cast<long long>(cuenta.documentos));
    j.clave("totales");
    j.abrir_objeto();
    for (const auto& [moneda, totales] : cuenta.por_moneda) {
      j.clave(moneda);
      j.abrir_objeto();
      j.clave("xml");
      j.numero(totales.xml);
      j.clave("sat");
      j.numero(totales.sat);
      j.cerrar_objeto();
    }
    j.cerrar_objeto();
    j.cerrar_objeto();
  }
  j.cerrar_lista();
  j.clave("avisos");
  j.abrir_lista();
  for (const std::string& aviso : c.avisos) j.texto(aviso);
  j.cerrar_lista();
  j.cerrar_objeto();
}

void escribir_documento(EscritorJson& j, const comun::DocumentoConciliado& d) {
  j.abrir_objeto();
  const std::pair<const char*, const std::string*> textos[] = {
      {"autorizacion", &d.autorizacion}, {"fecha", &d.fecha}, {"tipo", &d.tipo}, {"serie", &d.serie},
      {"numero", &d.numero}, {"nit_contraparte", &d.nit_contraparte}, {"contraparte", &d.contraparte},
      {"moneda", &d.moneda}};
  j.clave("estado");
  j.texto(comun::texto_estado(d.estado));
  for (const auto& [clave, valor] : textos) {
    j.clave(clave);
    j.texto(*valor);
  }
  j.clave("total_xml");
  monto_o_nulo(j, d.total_xml);
  j.clave("total_sat");
  monto_o_nulo(j, d.total_sat);
  j.clave("diferencia");
  monto_o_nulo(j, comun::diferencia(d));
  j.clave("detalle");
  j.texto(d.detalle);
  j.cerrar_objeto();
}

int ejecutar_conciliar(const OpcionesConciliar& o) {
  const comun::Operacion operacion = comun::operacion_o_ventas(o.operacion);
  const std::vector<std::string> ids = identificadores_cliente(o.cliente);
  std::optional<comun::PedirRutaGuardar> ruta;
  if (!o.salida.empty()) ruta = salida_comprobada(o.salida, o.carpeta, o.lista);
  // La lista primero: si no sirve, se sabe sin haber leído la carpeta.
  const revision::ListaSat lista = revision::leer_lista_sat(o.lista, operacion, ids);
  comun::ResultadoLectura leidos = leer_carpeta_del_cliente(o.carpeta, operacion, o.cliente);
  const revision::ConciliacionAplicada r =
      revision::conciliar(leidos.datos, leidos.filas_itemizadas, lista, operacion);
  const comun::Conciliacion& c = r.conciliacion;
  for (const std::string& linea : revision::lineas_conciliacion(c)) std::fprintf(stderr, "%s\n", linea.c_str());

  if (!o.salida.empty()) {
    comun::Resultado escrito = revision::exportar_conciliacion(c, *ruta);
    if (!escrito.ok) {
      std::fprintf(stderr, "No se pudo exportar:\n%s\n", escrito.mensaje.c_str());
      return SALIDA_FALLO;
    }
  }
  const bool escrito = escribir_json_en_salida_estandar([&](EscritorJson& j) {
    j.abrir_objeto();
    j.clave("resumen");
    escribir_resumen(j, c);
    j.clave("documentos");
    j.abrir_lista();
    for (const comun::DocumentoConciliado& d : c.documentos) escribir_documento(j, d);
    j.cerrar_lista();
    j.cerrar_objeto();
    j.fin();
  });
  if (!escrito) return SALIDA_FALLO;
  return c.pide_atencion() ? SALIDA_CONCILIACION_PENDIENTE : SALIDA_OK;
}

}  // namespace

void registrar_conciliar(CLI::App& app, Accion& accion) {
  auto o = std::make_shared<OpcionesConciliar>();
  CLI::App* sub = app.add_subcommand(
      "conciliar", "Compara los documentos de una carpeta con la lista de DTE descargada de la SAT.");
  sub->add_option("--carpeta", o->carpeta, "Carpeta con los archivos .xml")->required();
  agregar_opcion_lista(*sub, o->lista)->required();
  sub->add_option("--operacion", o->operacion, "VENTAS o COMPRAS")
      ->required()
      ->check(CLI::IsMember({"VENTAS", "COMPRAS"}, CLI::ignore_case));
  agregar_opciones_cliente(*sub, o->cliente);
  sub->add_option("--salida", o->salida, "Libro .xlsx de la conciliación a escribir (si se da)");
  sub->callback([o, &accion] { accion = [o] { return ejecutar_conciliar(*o); }; });
}

}  // namespace kestrova::lote
