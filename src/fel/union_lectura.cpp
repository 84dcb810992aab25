#include "fel/union_lectura.h"

#include <cmath>
#include <utility>

#include "comun/campos.h"
#include "comun/clave_documento.h"
#include "comun/texto.h"

namespace kestrova::fel::detalle {

namespace {

namespace campo = comun::campo;
using comun::clave_autorizacion;

bool suma_finita(const Resumen& r, const Resumen& p) {
  return std::isfinite(r.q_total + p.q_total) && std::isfinite(r.usd_total + p.usd_total) &&
         std::isfinite(r.q_iva + p.q_iva) && std::isfinite(r.usd_iva + p.usd_iva);
}

// Al final, con la carpeta entera leída: cada anulación marca "anulada" su documento
// (y sus filas de ítem), esté antes o después de ella en la carpeta.
void aplicar_anulaciones(Union& u) {
  for (const Union::Anulacion& an : u.anulaciones) {
    auto hallado = u.por_autorizacion.find(clave_autorizacion(an.numero));
    if (hallado == u.por_autorizacion.end()) {
      u.linea("Anulación sin documento en la carpeta: " + comun::en_una_linea(an.nombre) + " (anula " +
              comun::en_una_linea(an.numero) + ")");
      continue;
    }
    const std::size_t k = hallado->second;
    const Union::Leido& leido = u.leidos[k];
    u.resultado.datos[k].poner(campo::ESTADO, std::string("anulada"));
    for (std::size_t f = leido.primera_fila; f < leido.primera_fila + leido.filas; ++f)
      u.resultado.filas_itemizadas[f].poner(campo::ESTADO, std::string("anulada"));
    u.linea("Anulada: " + comun::en_una_linea(leido.nombre) + " por " + comun::en_una_linea(an.nombre));
  }
}

}  // namespace

// Une lo de una unidad al resultado como si se hubiera leído ahí mismo. Las sumas
// del resumen dan lo mismo: cada archivo aporta un solo documento, y su parcial
// (0.0 + x) suma x a un acumulado que nunca es -0.0.
//
// Los registros se copian en lugar de traspasarse cuando los leyó otro hilo: así lo
// que se conserva queda en la memoria del hilo que llama, y la de cada hilo lector
// solo sirve de paso (se libera al cerrar la tanda). Si se traspasaran, cada lectura
// repartiría los registros entre las memorias de los hilos de otra manera, y leer la
// misma carpeta muchas veces haría crecer la memoria residente más allá de la primera.
void unir(Union& u, Unidad& a) {
  if (a.linea_error) return u.error(std::move(*a.linea_error));
  switch (a.aporte.clase) {
    case Clase::ninguna: return;
    case Clase::omitido: return u.linea("Omitido: " + comun::en_una_linea(a.nombre) + ": " + comun::en_una_linea(a.aporte.detalle));
    case Clase::anulacion: u.anulaciones.push_back({a.aporte.detalle, a.nombre}); return;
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
    if (hallado != u.por_autorizacion.end())
      return u.error(linea_error(a.nombre, "Documento repetido: ya se leyó en " + u.leidos[hallado->second].nombre));
  }
  if (!suma_finita(r, p))
    return u.error(
        linea_error(a.nombre, "con este documento los totales de la carpeta pasan de lo que se puede sumar"));
  if (!clave.empty()) u.por_autorizacion.emplace(clave, u.leidos.size());
  u.leidos.push_back({a.nombre, resultado.filas_itemizadas.size(), a.parcial.filas_itemizadas.size()});
  r.q_count += p.q_count;
  r.usd_count += p.usd_count;
  r.q_total += p.q_total;
  r.usd_total += p.usd_total;
  r.q_iva += p.q_iva;
  r.usd_iva += p.usd_iva;
  if (a.leido_a_la_vez && u.memoria == MemoriaLectura::copiar) {
    for (const auto& d : a.parcial.datos) resultado.datos.push_back(d);
    for (const auto& f : a.parcial.filas_itemizadas) resultado.filas_itemizadas.push_back(f);
  } else {
    for (auto& d : a.parcial.datos) resultado.datos.push_back(std::move(d));
    for (auto& f : a.parcial.filas_itemizadas) resultado.filas_itemizadas.push_back(std::move(f));
  }
  a.parcial = {};
}

void terminar_union(Union& u) {
  aplicar_anulaciones(u);
  u.resultado.resumen.errores = static_cast<long long>(u.resultado.errores.size());
}

}  // namespace kestrova::fel::detalle
