#include "fel/union_lectura.h"

#include <cmath>
#include <utility>

#include "comun/campos.h"
#include "comun/clave_documento.h"
#include "comun/nit.h"
#include "comun/texto.h"

namespace kestrova::fel::detalle {

namespace {

namespace campo = comun::campo;
using comun::clave_autorizacion;

// Los datos que hacen que dos archivos con el mismo número sean el mismo documento.
// Una copia guardada dos veces los trae idénticos; si alguno cambia, no es una copia.
std::vector<std::string_view> campos_distintos(const comun::Registro& a, const comun::Registro& b) {
  std::vector<std::string_view> distintos;
  for (comun::Campo c : {campo::NIT_EMISOR, campo::NIT_RECEPTOR})
    if (comun::normalizar_nit(a.texto(c)) != comun::normalizar_nit(b.texto(c))) distintos.push_back(c);
  for (comun::Campo c : {campo::TIPO_FACTURA, campo::FECHA_EMISION, campo::TOTAL})
    if (!(a[c] == b[c])) distintos.push_back(c);
  return distintos;
}

std::string unir_nombres(const std::vector<std::string_view>& nombres) {
  std::string s;
  for (std::string_view n : nombres) {
    if (!s.empty()) s += ", ";
    s += n;
  }
  return s;
}

// La fecha (AAAA-MM-DD) de una fecha y hora de emisión; el texto entero si no empieza así.
std::string_view dia_de(std::string_view fecha) {
  return fecha.size() >= 10 && fecha[4] == '-' && fecha[7] == '-' ? fecha.substr(0, 10) : fecha;
}

// Por qué una anulación no corresponde al documento que nombra; vacío si corresponde.
// El emisor tiene que coincidir siempre; la fecha del documento y el receptor, cuando
// la anulación (y el documento) los traen.
std::string discrepancia_anulacion(const DocumentoAnulado& an, const comun::Registro& d) {
  const std::string emisor = comun::normalizar_nit(d.texto(campo::NIT_EMISOR));
  if (an.nit_emisor != emisor)
    return "su emisor (" + comun::en_una_linea(an.nit_emisor) + ") no es el del documento (" +
           comun::en_una_linea(emisor) + ")";
  const std::string fecha = d.texto(campo::FECHA_EMISION);
  if (!an.fecha_emision.empty() && !fecha.empty() && dia_de(an.fecha_emision) != dia_de(fecha))
    return "la fecha del documento que indica (" + comun::en_una_linea(an.fecha_emision) +
           ") no es la de su emisión (" + comun::en_una_linea(fecha) + ")";
  const std::string receptor = comun::normalizar_nit(d.texto(campo::NIT_RECEPTOR));
  if (!an.id_receptor.empty() && an.id_receptor != receptor)
    return "su receptor (" + comun::en_una_linea(an.id_receptor) + ") no es el del documento (" +
           comun::en_una_linea(receptor) + ")";
  return {};
}

bool suma_finita(const Resumen& r, const Resumen& p) {
  return std::isfinite(r.q_total + p.q_total) && std::isfinite(r.usd_total + p.usd_total) &&
         std::isfinite(r.q_iva + p.q_iva) && std::isfinite(r.usd_iva + p.usd_iva);
}

// Al final, con la carpeta entera leída: cada anulación marca "anulada" su documento
// (y sus filas de ítem), esté antes o después de ella en la carpeta. Dos anulaciones
// del mismo documento (una suelta y otra en un .zip, por ejemplo) dan una sola línea.
void aplicar_anulaciones(Union& u) {
  std::vector<bool> anulado(u.leidos.size(), false);
  for (const Union::Anulacion& an : u.anulaciones) {
    auto hallado = u.por_autorizacion.find(clave_autorizacion(an.numero));
    if (hallado == u.por_autorizacion.end()) {
      u.linea("Anulación sin documento en la carpeta: " + comun::en_una_linea(an.nombre) + " (anula " +
              comun::en_una_linea(an.numero) + ")");
      continue;
    }
    const std::size_t k = hallado->second;
    const Union::Leido& leido = u.leidos[k];
    if (leido.descartado) {
      u.linea("Anulación no aplicada: " + comun::en_una_linea(an.nombre) + ": el número " +
              comun::en_una_linea(an.numero) + " está en dos documentos distintos");
      continue;
    }
    const std::string discrepancia = discrepancia_anulacion(an.anulado, u.resultado.datos[k]);
    if (!discrepancia.empty()) {
      u.linea("Anulación que no corresponde a su documento: " + comun::en_una_linea(an.nombre) + " anula " +
              comun::en_una_linea(leido.nombre) + ", pero " + discrepancia + "; no se anuló");
      continue;
    }
    if (anulado[k]) continue;
    anulado[k] = true;
    u.resultado.datos[k].poner(campo::ESTADO, std::string("anulada"));
    for (std::size_t f = leido.primera_fila; f < leido.primera_fila + leido.filas; ++f)
      u.resultado.filas_itemizadas[f].poner(campo::ESTADO, std::string("anulada"));
    u.linea("Anulada: " + comun::en_una_linea(leido.nombre) + " por " + comun::en_una_linea(an.nombre));
  }
}

void sumar(Resumen& r, const Resumen& p) {
  r.q_count += p.q_count;
  r.usd_count += p.usd_count;
  r.q_total += p.q_total;
  r.usd_total += p.usd_total;
  r.q_iva += p.q_iva;
  r.usd_iva += p.usd_iva;
}

// Saca del resultado los documentos que compartían número con otro distinto: sus
// registros, sus filas y lo que sumaron (el resumen se vuelve a sumar en el orden de
// la carpeta, así da lo mismo que si nunca hubieran estado).
void quitar_descartados(Union& u) {
  if (u.descartados == 0) return;
  ResultadoLectura& r = u.resultado;
  std::vector<comun::Registro> datos;
  std::vector<comun::Registro> filas;
  Resumen resumen;
  for (std::size_t k = 0; k < u.leidos.size(); ++k) {
    const Union::Leido& leido = u.leidos[k];
    if (leido.descartado) continue;
    datos.push_back(std::move(r.datos[k]));
    for (std::size_t f = leido.primera_fila; f < leido.primera_fila + leido.filas; ++f)
      filas.push_back(std::move(r.filas_itemizadas[f]));
    sumar(resumen, leido.parcial);
  }
  r.datos = std::move(datos);
  r.filas_itemizadas = std::move(filas);
  resumen.errores = r.resumen.errores;
  r.resumen = resumen;
}

}  // namespace

// Une lo de una unidad al resultado como si se hubiera leído ahí mismo. Las sumas
// del resumen dan lo mismo: cada archivo aporta un solo documento, y su parcial
// (0.0 + x) suma x a un acumulado que nunca es -0.0.
//
// Los registros se copian en lugar de traspasarse cuando los leyó otro hilo: así lo
// que se conserva queda en la memoria del hilo que llama, y la de cada hilo lector
// solo sirve de paso (la libera él mismo dos tandas después). Si se traspasaran, cada lectura
// repartiría los registros entre las memorias de los hilos de otra manera, y leer la
// misma carpeta muchas veces haría crecer la memoria residente más allá de la primera.
void unir(Union& u, Unidad& a) {
  // Un .zip cuyos registros no caben en su límite de memoria es un solo error, en su
  // primera entrada; las demás no dan nada.
  if (a.zip && a.zip->excede_memoria()) {
    if (u.zip_rechazado == a.zip.get()) return;
    u.zip_rechazado = a.zip.get();
    const std::string nombre_zip = a.nombre.substr(0, a.nombre.size() - a.entrada.nombre.size() - 1);
    return u.error(linea_error(nombre_zip, "sus documentos ocuparían más de " +
                                               std::to_string(a.zip->limite_memoria >> 20) +
                                               " MB de memoria, más de lo que se admite en un archivo "
                                               "comprimido; no se leyó ninguno"));
  }
  if (!a.aviso.empty()) u.linea("Aviso: " + comun::en_una_linea(a.nombre) + ": " + comun::en_una_linea(a.aviso));
  if (a.linea_error) return u.error(std::move(*a.linea_error));
  switch (a.aporte.clase) {
    case Clase::ninguna: return;
    case Clase::omitido: return u.linea("Omitido: " + comun::en_una_linea(a.nombre) + ": " + comun::en_una_linea(a.aporte.detalle));
    case Clase::anulacion: u.anulaciones.push_back({a.aporte.detalle, a.nombre, a.aporte.anulado}); return;
    case Clase::documento: break;
  }
  if (a.parcial.datos.empty()) return;
  ResultadoLectura& resultado = u.resultado;
  Resumen& r = resultado.resumen;
  const Resumen& p = a.parcial.resumen;
  // El mismo documento guardado dos veces (o en una carpeta y en un zip) cuenta una.
  const std::string clave = clave_autorizacion(a.parcial.datos.front().texto(campo::NUMERO_CERTIFICACION));
  if (!clave.empty()) {
    auto hallado = u.por_autorizacion.find(clave);
    if (hallado != u.por_autorizacion.end()) {
      Union::Leido& primero = u.leidos[hallado->second];
      const auto distintos = campos_distintos(resultado.datos[hallado->second], a.parcial.datos.front());
      if (distintos.empty()) {
        ++resultado.repetidos;
        return u.error(linea_error(a.nombre, "Documento repetido: ya se leyó en " + primero.nombre));
      }
      const std::string motivo = " pero otro contenido (" + unir_nombres(distintos) + ")";
      if (!primero.descartado) {
        primero.descartado = true;
        ++u.descartados;
        u.error(linea_error(primero.nombre, "tiene el mismo número de autorización que " + a.nombre + motivo));
      }
      return u.error(linea_error(a.nombre, "tiene el mismo número de autorización que " + primero.nombre + motivo));
    }
  }
  if (!suma_finita(r, p))
    return u.error(
        linea_error(a.nombre, "con este documento los totales de la carpeta pasan de lo que se puede sumar"));
  if (!clave.empty()) u.por_autorizacion.emplace(clave, u.leidos.size());
  u.leidos.push_back({a.nombre, resultado.filas_itemizadas.size(), a.parcial.filas_itemizadas.size(), p, false});
  sumar(r, p);
  if (a.leido_a_la_vez && u.memoria == MemoriaLectura::copiar) {
    for (const auto& d : a.parcial.datos) resultado.datos.push_back(d);
    for (const auto& f : a.parcial.filas_itemizadas) resultado.filas_itemizadas.push_back(f);
  } else {
    for (auto& d : a.parcial.datos) resultado.datos.push_back(std::move(d));
    for (auto& f : a.parcial.filas_itemizadas) resultado.filas_itemizadas.push_back(std::move(f));
  }
}

void terminar_union(Union& u) {
  aplicar_anulaciones(u);
  quitar_descartados(u);
  u.resultado.resumen.errores = static_cast<long long>(u.resultado.errores.size());
}

}  // namespace kestrova::fel::detalle
