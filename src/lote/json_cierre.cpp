/*
 * Writes a month-end result to an EscritorJson by walking it from the top: the general data, each
 * client with its two operations, the totals, and last the entries without a client. The totals
 * are added up here from the clients and not read from the result. A client's operation and a
 * total share the helper for their common figures, so those keep the same names and order in both.
 * The writer keeps the nesting and comma state, so every key must be followed by one value and
 * every opening call needs its closing call.
 */
#include "lote/json_cierre.h"

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrova::lote {

namespace {

using comun::CierreCliente;
using comun::CierreOperacion;
using comun::Operacion;

using CuentasConciliacion = std::array<std::size_t, comun::CUANTOS_ESTADOS>;

// Un cero negativo (la suma de notas de crédito en cero) se escribe 0.0.
void monto(EscritorJson& j, double x) { j.numero(x == 0.0 ? 0.0 : x); }

void entero(EscritorJson& j, std::size_t n) { j.entero(static_cast<long long>(n)); }

// Un miembro "clave": valor de cada clase.
void miembro(EscritorJson& j, std::string_view clave, std::size_t cuenta) {
  j.clave(clave);
  entero(j, cuenta);
}
// The argument's type picks the overload and so the form of the number: a size_t 3 is written as
// 3, a double 3 as 3.0. An int would be ambiguous between the two, so convert it first.
void miembro(EscritorJson& j, std::string_view clave, double importe) {
  j.clave(clave);
  monto(j, importe);
}
void miembro(EscritorJson& j, std::string_view clave, std::string_view texto) {
  j.clave(clave);
  j.texto(texto);
}

void textos(EscritorJson& j, const std::vector<std::string>& lineas) {
  j.abrir_lista();
  for (const std::string& linea : lineas) j.texto(linea);
  j.cerrar_lista();
}

void conciliacion(EscritorJson& j, const std::optional<CuentasConciliacion>& cuentas) {
  if (!cuentas) {
    j.numero(std::numeric_limits<double>::quiet_NaN());  // el escritor da null
    return;
  }
  j.abrir_lista();
  // The index pairs each count with ESTADOS_CONCILIACION[i], so the array must be filled in that
  // same order. States with a count of zero are written too, which keeps the list at a fixed
  // length.
  for (std::size_t i = 0; i < comun::CUANTOS_ESTADOS; ++i) {
    j.abrir_objeto();
    miembro(j, "estado", comun::texto_estado(comun::ESTADOS_CONCILIACION[i]));
    miembro(j, "documentos", (*cuentas)[i]);
    j.cerrar_objeto();
  }
  j.cerrar_lista();
}

// Los miembros que el cliente y los totales comparten.
void cifras(EscritorJson& j, const CierreOperacion& o) {
  miembro(j, "documentos", o.documentos);
  miembro(j, "total", o.total);
  miembro(j, "iva", o.iva);
  miembro(j, "total_usd", o.total_usd);
  miembro(j, "iva_usd", o.iva_usd);
  miembro(j, "anulados", o.anulados);
  miembro(j, "repetidos", o.repetidos);
  miembro(j, "otros_meses", o.otros_meses);
}

void operacion(EscritorJson& j, const CierreOperacion& o) {
  j.abrir_objeto();
  // cifras opens no object of its own: it adds its members to the one already open, here and in
  // totales.
  cifras(j, o);
  j.clave("errores");
  textos(j, o.errores);
  j.clave("conciliacion");
  conciliacion(j, o.conciliacion);
  j.clave("folios");
  if (o.folios) {
    j.abrir_objeto();
    j.clave("primero");
    j.entero(o.folios->primero);
    j.clave("ultimo");
    j.entero(o.folios->ultimo);
    j.cerrar_objeto();
  } else {
    // numero turns any value that is not finite into null, so NaN serves to write it. The "folios"
    // key is therefore present even when there is no range.
    j.numero(std::numeric_limits<double>::quiet_NaN());
  }
  j.clave("archivos");
  textos(j, o.archivos);
  j.cerrar_objeto();
}

void cliente(EscritorJson& j, const CierreCliente& c) {
  j.abrir_objeto();
  miembro(j, "nit", c.nit);
  miembro(j, "nombre_comercial", c.nombre_comercial);
  miembro(j, "razon_social", c.razon_social);
  miembro(j, "estado", comun::clave_estado_cierre(c.estado));
  miembro(j, "motivo", c.motivo);
  j.clave("avisos");
  textos(j, c.avisos);
  j.clave("compras");
  operacion(j, c.compras);
  j.clave("ventas");
  operacion(j, c.ventas);
  j.cerrar_objeto();
}

// La suma de una operación de todos los clientes (sin las líneas de error, que solo
// se cuentan, ni los folios y archivos, que no se suman).
struct Totales {
  CierreOperacion cifras;
  std::size_t errores = 0;
  std::optional<CuentasConciliacion> conciliacion;
};

Totales sumar(const comun::ResultadoCierre& r, Operacion op) {
  Totales t;
  for (const CierreCliente& c : r.clientes) {
    const CierreOperacion& o = c.operacion(op);
    t.cifras.documentos += o.documentos;
    t.cifras.total += o.total;
    t.cifras.iva += o.iva;
    t.cifras.total_usd += o.total_usd;
    t.cifras.iva_usd += o.iva_usd;
    t.cifras.anulados += o.anulados;
    t.cifras.repetidos += o.repetidos;
    t.cifras.otros_meses += o.otros_meses;
    // Here the error lines become a count: clients with 2, 0 and 3 lines give 5. The errores list
    // inside t.cifras stays empty, and totales writes t.errores in its place.
    t.errores += o.errores.size();
    if (o.conciliacion) {
      // emplace() value-initialises the array, so the counts start at zero before the first
      // addition. A client without a list adds nothing, and if none has one the optional stays
      // empty and the total is written as null.
      if (!t.conciliacion) t.conciliacion.emplace();
      for (std::size_t i = 0; i < comun::CUANTOS_ESTADOS; ++i) (*t.conciliacion)[i] += (*o.conciliacion)[i];
    }
  }
  return t;
}

void totales(EscritorJson& j, const Totales& t) {
  j.abrir_objeto();
  cifras(j, t.cifras);
  miembro(j, "errores", t.errores);
  j.clave("conciliacion");
  conciliacion(j, t.conciliacion);
  j.cerrar_objeto();
}

}  // namespace

// The writer must be at a point where a value fits. This call leaves it just after the closing
// brace and does not flush, so the caller ends the document and empties the output.
void escribir_cierre_json(EscritorJson& j, const comun::ResultadoCierre& r, std::string_view indice) {
  j.abrir_objeto();
  miembro(j, "mes", r.mes);
  j.clave("anio");
  j.entero(r.anio);
  miembro(j, "carpeta", r.carpeta_raiz);
  miembro(j, "indice", indice);
  j.clave("clientes");
  j.abrir_lista();
  for (const CierreCliente& c : r.clientes) cliente(j, c);
  j.cerrar_lista();
  j.clave("totales");
  j.abrir_objeto();
  j.clave("compras");
  totales(j, sumar(r, Operacion::compras));
  j.clave("ventas");
  totales(j, sumar(r, Operacion::ventas));
  j.cerrar_objeto();
  j.clave("sin_cliente");
  textos(j, r.sin_cliente);
  j.cerrar_objeto();
}

std::string texto_cierre_json(const comun::ResultadoCierre& r, std::string_view indice) {
  std::string texto;
  {
    // The output block refers to `texto` and may still hold bytes when the writing ends. vaciar()
    // must come after fin(), or the tail would be lacking from the returned string. Its result is
    // not needed: with a string as target it only appends and never sets an error.
    SalidaEnBloques salida(texto);
    EscritorJson j(salida);
    escribir_cierre_json(j, r, indice);
    j.fin();
    salida.vaciar();
  }
  return texto;
}

}  // namespace kestrova::lote
