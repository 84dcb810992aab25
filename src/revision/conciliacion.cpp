/*
 * Matches the documents read from XML against the rows of a SAT list by authorization key and
 * gives each one a state. conciliar first indexes the list, then walks the documents, then adds
 * the list rows that no document used, and finally sorts and counts. It also changes its input:
 * documents the list reports as voided are marked so in the records and in their itemized rows.
 * The returned keys let deshacer_anulaciones_de_lista take those marks back, and
 * lineas_conciliacion turns the result into text.
 */
#include "revision/conciliacion.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "comun/campos.h"
#include "comun/clave_documento.h"
#include "comun/consola.h"
#include "comun/numeros.h"
#include "comun/texto.h"
#include "reportes/conciliacion_excel.h"
#include "revision/lista_documentos.h"
#include "revision/seleccion.h"

namespace kestrova::revision {

namespace {

namespace campo = comun::campo;
using comun::DocumentoConciliado;
using comun::EstadoConciliacion;
using std::string;

// Medio centavo, y un poco más por lo que el binario no representa exacto (1.125 - 1.12).
constexpr double TOLERANCIA_MONTO = 0.005 + 1e-9;

// With this tolerance 1.125 and 1.12 count as equal, while 1.13 and 1.12, a whole cent apart, do
// not.
bool montos_iguales(double a, double b) { return std::fabs(a - b) <= TOLERANCIA_MONTO; }

bool tipo_es_nota_credito(const string& tipo) {
  const string t = comun::mayusculas(comun::recortar(tipo));
  return t == "NCRE" || t == "NABN";
}
// Taking the absolute value first makes the result the same whether the source writes a credit
// note as 100 or as -100: both give -100. Other amounts keep the sign they came with.
double con_signo(double monto, bool nota_credito) { return nota_credito ? -std::fabs(monto) : monto; }

// Gives an empty string when the date can't be read; conciliar then reports the document as
// outside the period of the list if it has no matching row.
string fecha_del_registro(const comun::Registro& doc) {
  return fecha_de_lista(doc.texto(campo::FECHA_EMISION)).value_or("");
}

string mayusculas_recortado(const string& texto) { return comun::mayusculas(comun::recortar(texto)); }

// Compara dos textos y anota la diferencia ("Serie: XML A, SAT B").
void comparar_texto(std::vector<string>& diferencias, const char* nombre, const string& xml, const string& sat) {
  if (xml == sat) return;
  diferencias.push_back(string(nombre) + ": XML " + (xml.empty() ? "(vacío)" : xml) + ", SAT " +
                        (sat.empty() ? "(vacío)" : sat));
}
void comparar_monto(std::vector<string>& diferencias, const char* nombre, double xml, double sat) {
  if (montos_iguales(xml, sat)) return;
  diferencias.push_back(string(nombre) + ": XML " + comun::formato_monto(xml) + ", SAT " + comun::formato_monto(sat));
}

string texto_anulacion(const FilaListaSat& fila) {
  if (fila.fecha_anulacion.empty()) return "la SAT lo anuló (la lista no dice cuándo)";
  return "la SAT lo anuló el " + comun::fecha_visible(fila.fecha_anulacion);
}

DocumentoConciliado desde_registro(const comun::Registro& doc, comun::Operacion operacion) {
  DocumentoConciliado d;
  d.autorizacion = comun::recortar(doc.texto(campo::NUMERO_CERTIFICACION));
  d.fecha = fecha_del_registro(doc);
  d.tipo = comun::recortar(doc.texto(campo::TIPO_FACTURA));
  d.serie = comun::recortar(doc.texto(campo::SERIE));
  d.numero = comun::recortar(doc.texto(campo::NUMERO));
  const bool ventas = operacion == comun::Operacion::ventas;
  d.nit_contraparte = doc.texto(ventas ? campo::NIT_RECEPTOR : campo::NIT_EMISOR);
  d.contraparte = nombre_visible(doc, operacion);
  d.moneda = mayusculas_recortado(doc.texto(campo::MONEDA));
  d.total_xml = monto_firmado(doc, campo::TOTAL);
  return d;
}

// total_xml stays unset because there is no XML behind this row, so contar adds nothing to the XML
// side. The sign can only come from the type in the list.
DocumentoConciliado desde_fila(const FilaListaSat& fila) {
  DocumentoConciliado d;
  d.autorizacion = fila.autorizacion;
  d.fecha = fila.fecha;
  d.tipo = fila.tipo;
  d.serie = fila.serie;
  d.numero = fila.numero;
  d.nit_contraparte = fila.nit_contraparte;
  d.contraparte = fila.contraparte;
  d.moneda = fila.moneda;
  d.total_sat = con_signo(fila.gran_total, tipo_es_nota_credito(fila.tipo));
  return d;
}

// Estado y detalle de un documento que está en los dos lados.
void comparar(DocumentoConciliado& d, const comun::Registro& doc, const FilaListaSat& fila,
              const ColumnasListaSat& columnas) {
  const bool nota = es_nota_credito(doc);
  // Set before the early return below, so a document voided by the SAT still carries its SAT total
  // into the counts. The sign follows the XML document, not the type in the list, so that both
  // totals are compared under the same rule.
  d.total_sat = con_signo(fila.gran_total, nota);
  const bool anulada_en_carpeta = es_anulada(doc);
  // A document voided only in the list gets its own state and its amounts are not compared. If
  // both sides are voided the comparison goes on, and the document can end up reconciled or with
  // differences.
  if (fila.anulado && !anulada_en_carpeta) {
    d.estado = EstadoConciliacion::anulado_sat;
    d.detalle = texto_anulacion(fila);
    return;
  }
  std::vector<string> diferencias;
  if (!fila.anulado && anulada_en_carpeta) diferencias.push_back("Estado: XML anulada, SAT Vigente");
  // total_xml is dereferenced without a check, so d must come from desde_registro, which fills it
  // in.
  comparar_monto(diferencias, "Gran Total", *d.total_xml, *d.total_sat);
  // IVA needs both the column in the list and a value in this row. Without these column checks, a
  // list that lacks a column would produce a difference for data it never gave.
  if (columnas.iva && fila.iva)
    comparar_monto(diferencias, "IVA", monto_firmado(doc, campo::IVA), con_signo(*fila.iva, nota));
  if (columnas.moneda) comparar_texto(diferencias, "Moneda", d.moneda, fila.moneda);
  if (columnas.tipo) comparar_texto(diferencias, "Tipo", mayusculas_recortado(d.tipo), mayusculas_recortado(fila.tipo));
  if (columnas.serie) comparar_texto(diferencias, "Serie", d.serie, fila.serie);
  if (columnas.numero) comparar_texto(diferencias, "Número", d.numero, fila.numero);
  if (diferencias.empty()) {
    d.estado = EstadoConciliacion::conciliado;
    if (fila.anulado) d.detalle = "anulado en la carpeta y en la SAT";
    return;
  }
  d.estado = EstadoConciliacion::diferencias;
  for (const string& diferencia : diferencias) d.detalle += (d.detalle.empty() ? "" : "; ") + diferencia;
}

void contar(comun::Conciliacion& c) {
  for (const DocumentoConciliado& d : c.documentos) {
    comun::CuentaEstado& cuenta = c.por_estado[static_cast<std::size_t>(d.estado)];
    ++cuenta.documentos;
    // Totals are kept apart by currency, so quetzales and dollars are never added together. A
    // document present on one side only adds to that side.
    comun::TotalesMoneda& t = cuenta.por_moneda[d.moneda];
    if (d.total_xml) t.xml += *d.total_xml;
    if (d.total_sat) t.sat += *d.total_sat;
  }
}

}  // namespace

ConciliacionAplicada conciliar(std::vector<comun::Registro>& datos, std::vector<comun::Registro>& filas_itemizadas,
                               const ListaSat& lista, comun::Operacion operacion) {
  ConciliacionAplicada r;
  comun::Conciliacion& c = r.conciliacion;
  c.avisos = lista.avisos;
  c.filas_otros_contribuyentes = lista.filas_otros_contribuyentes;
  std::unordered_map<string, std::size_t> por_autorizacion;
  por_autorizacion.reserve(lista.filas.size());
  for (std::size_t i = 0; i < lista.filas.size(); ++i) {
    const FilaListaSat& fila = lista.filas[i];
    // emplace keeps the first row when a key repeats, so a document is always compared with the
    // earliest one.
    por_autorizacion.emplace(comun::clave_autorizacion(fila.autorizacion), i);
    // The period of the list is the span of its own dates. They are compared as text, which works
    // only while text order matches date order.
    if (c.desde.empty() || fila.fecha < c.desde) c.desde = fila.fecha;
    if (c.hasta.empty() || fila.fecha > c.hasta) c.hasta = fila.fecha;
  }
  std::vector<char> fila_usada(lista.filas.size(), 0);
  std::unordered_set<string> anuladas;  // autorizaciones que la lista acaba de anular
  c.documentos.reserve(datos.size() + lista.filas.size());

  for (std::size_t k = 0; k < datos.size(); ++k) {
    comun::Registro& doc = datos[k];
    DocumentoConciliado d = desde_registro(doc, operacion);
    const string clave = comun::clave_autorizacion(d.autorizacion);
    // A document without a key is never looked up; otherwise it could match a list row that also
    // lacks an authorization.
    auto hallada = clave.empty() ? por_autorizacion.end() : por_autorizacion.find(clave);
    if (hallada == por_autorizacion.end()) {
      d.estado = EstadoConciliacion::no_en_lista;
      // An empty start date means that no row set a period, so there is nothing to place the
      // document's date against.
      if (c.desde.empty()) d.detalle = "la lista no tiene documentos de este contribuyente";
      else
        d.detalle = string("su fecha está ") +
                    (!d.fecha.empty() && d.fecha >= c.desde && d.fecha <= c.hasta ? "dentro" : "fuera") +
                    " del período de la lista (" + comun::fecha_visible(c.desde) + " a " +
                    comun::fecha_visible(c.hasta) + ")";
    } else {
      const FilaListaSat& fila = lista.filas[hallada->second];
      fila_usada[hallada->second] = 1;
      comparar(d, doc, fila, lista.columnas);
      if (d.estado == EstadoConciliacion::anulado_sat) {
        // Marked only after comparar has run, since comparar reads the document's own state to
        // tell who voided it. A document already voided in the folder doesn't get here, so its key
        // isn't recorded for undoing on its account.
        doc.poner(campo::ESTADO, string("anulada"));
        // These are positions in datos, valid only while the caller neither reorders nor removes
        // documents.
        r.anulados.push_back(k);
        r.autorizaciones_anuladas.push_back(clave);
        anuladas.insert(clave);
      }
    }
    c.documentos.push_back(std::move(d));
  }
  // Itemized rows repeat the authorization of their invoice, so they are matched by key and end up
  // in the same state as the document.
  if (!anuladas.empty()) {
    for (comun::Registro& item : filas_itemizadas)
      if (anuladas.contains(comun::clave_autorizacion(item.texto(campo::NUMERO_CERTIFICACION))))
        item.poner(campo::ESTADO, string("anulada"));
  }
  for (std::size_t i = 0; i < lista.filas.size(); ++i) {
    // What remains are rows that no document claimed: voided ones are reported as such, and the
    // others as missing their XML.
    if (fila_usada[i]) continue;
    DocumentoConciliado d = desde_fila(lista.filas[i]);
    if (lista.filas[i].anulado) {
      d.estado = EstadoConciliacion::anulado_sin_xml;
      d.detalle = texto_anulacion(lista.filas[i]) + "; no hay XML en la carpeta";
    } else {
      d.estado = EstadoConciliacion::falta_xml;
    }
    c.documentos.push_back(std::move(d));
  }
  // Mixes XML documents and list-only rows into one order by date, then authorization; documents
  // without a date come first.
  std::stable_sort(c.documentos.begin(), c.documentos.end(),
                   [](const DocumentoConciliado& a, const DocumentoConciliado& b) {
                     if (a.fecha != b.fecha) return a.fecha < b.fecha;
                     return a.autorizacion < b.autorizacion;
                   });
  contar(c);
  return r;
}

// Expects the keys as conciliar returned them: they are compared directly with clave_autorizacion
// of each record, without being normalized again here.
void deshacer_anulaciones_de_lista(std::vector<comun::Registro>& datos, std::vector<comun::Registro>& filas_itemizadas,
                                   const std::vector<std::string>& autorizaciones_anuladas) {
  if (autorizaciones_anuladas.empty()) return;
  const std::unordered_set<string> claves(autorizaciones_anuladas.begin(), autorizaciones_anuladas.end());
  for (auto* registros : {&datos, &filas_itemizadas})
    for (comun::Registro& r : *registros)
      if (claves.contains(comun::clave_autorizacion(r.texto(campo::NUMERO_CERTIFICACION))))
        r.poner(campo::ESTADO, string("Vigente"));
}

std::vector<std::string> lineas_conciliacion(const comun::Conciliacion& c) {
  // Los textos vienen de la lista y de los XML: un salto de línea o un código de la
  // terminal en un nombre no parte la línea ni finge otra.
  std::vector<string> lineas;
  for (const string& aviso : c.avisos) lineas.push_back(comun::en_una_linea(aviso));
  if (c.filas_otros_contribuyentes > 0) lineas.push_back(comun::texto_filas_otros(c.filas_otros_contribuyentes));
  // Only states that need attention get a line of their own; the rest show up just in the closing
  // summary, which is written even when there are no documents.
  for (const DocumentoConciliado& d : c.documentos)
    if (comun::pide_atencion(d.estado)) lineas.push_back(comun::en_una_linea(comun::linea_documento(d)));
  lineas.push_back("Conciliación con la lista de la SAT: " + comun::texto_cuentas(c));
  return lineas;
}

comun::Resultado exportar_conciliacion(const comun::Conciliacion& conciliacion,
                                       const comun::PedirRutaGuardar& pedir_ruta) {
  return reportes::guardar_conciliacion_excel(conciliacion, pedir_ruta);
}

}  // namespace kestrova::revision
