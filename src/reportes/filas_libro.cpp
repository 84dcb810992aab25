#include "reportes/filas_libro.h"

#include <cmath>
#include <deque>
#include <unordered_map>

#include "comun/campos.h"
#include "comun/texto.h"
#include "comun/numeros.h"
#include "reportes/campos_resueltos.h"
#include "reportes/clave_documento.h"
#include "reportes/comparacion_tipos.h"

namespace kestrova::reportes {

namespace campo = comun::campo;

std::string _formatear_fecha_libro(std::string_view fecha_emision) {
  std::string recortada = comun::recortar(fecha_emision);
  if (recortada.empty()) return recortada;
  std::string_view fecha = std::string_view(recortada).substr(0, recortada.find('T'));
  std::vector<std::string_view> partes;
  std::size_t desde = 0;
  for (;;) {
    std::size_t guion = fecha.find('-', desde);
    partes.push_back(fecha.substr(desde, guion == std::string_view::npos ? guion : guion - desde));
    if (guion == std::string_view::npos) break;
    desde = guion + 1;
  }
  if (partes.size() != 3) return recortada;
  std::string r;
  r.reserve(fecha.size());
  r.append(partes[2]).append("/").append(partes[1]).append("/").append(partes[0]);
  return r;
}

namespace {

// La regla de un ítem: su "Total" va a bienes o a servicios según su "Tipo".
void sumar_item(const comun::Valor* tipo, const comun::Valor* total, std::pair<double, double>& sumas) {
  if (valor_igual_recortado_en_mayusculas(tipo, "BIEN"))
    sumas.first += comun::_safe_num(total);
  else if (valor_igual_recortado_en_mayusculas(tipo, "SERVICIO"))
    sumas.second += comun::_safe_num(total);
}

}  // namespace

std::pair<double, double> _sumar_bienes_servicios_items(const std::vector<const comun::Registro*>& items_doc) {
  std::pair<double, double> sumas{0.0, 0.0};
  for (const comun::Registro* item : items_doc) sumar_item(item->buscar(campo::TIPO), item->buscar(campo::TOTAL), sumas);
  return sumas;
}

std::string _normalizar_texto_simple(std::string_view s) {
  return comun::sin_marcas_nfkd(comun::mayusculas(comun::recortar(s)));
}

bool _es_exportacion_si(std::string_view valor) {
  std::string forma = _normalizar_texto_simple(valor);
  return forma == "SI" || forma == "YES" || forma == "TRUE" || forma == "1";
}

std::pair<double, double> _dividir_base_gravada(double suma_bienes, double suma_servicios, double iva) {
  double base = iva != 0.0 ? iva / 0.12 : 0.0;
  if (suma_bienes != 0.0 && suma_servicios == 0.0) return {base, 0.0};
  if (suma_bienes == 0.0 && suma_servicios != 0.0) return {0.0, base};
  if (suma_bienes != 0.0 && suma_servicios != 0.0) {
    double s = suma_bienes + suma_servicios;
    if (s > 0.0) return {base * (suma_bienes / s), base * (suma_servicios / s)};
  }
  return {0.0, 0.0};
}

namespace {

double negativo(double x) { return -std::fabs(x); }

// Sumas (bienes, servicios) de los ítems de cada documento, por clave; las vistas
// apuntan a los ítems y a `respaldo`.
struct SumasPorClave {
  std::deque<std::string> respaldo;
  std::unordered_map<VistaClave, std::pair<double, double>, HashVistaClave> sumas;
};

void sumar_por_clave(const std::vector<comun::Registro>& items, SumasPorClave& s) {
  s.sumas.reserve(items.size());
  auto campos = resolver_campos(campo::TIPO, campo::TOTAL, campo::NUMERO_CERTIFICACION, campo::SERIE, campo::NUMERO,
                                campo::TIPO_FACTURA);
  // Los ítems de un documento vienen juntos: mientras la clave se repite se evita
  // volver a calcular su hash.
  VistaClave anterior;
  std::pair<double, double>* destino = nullptr;
  for (const comun::Registro& item : items) {
    VistaClave clave = vista_clave(campos.valor(item, 2), campos.valor(item, 3), campos.valor(item, 4),
                                   campos.valor(item, 5), s.respaldo);
    if (!destino || !(clave == anterior)) {
      destino = &s.sumas[clave];
      anterior = clave;
    }
    sumar_item(campos.valor(item, 0), campos.valor(item, 1), *destino);
  }
}

std::pair<double, double> sumas_de(const comun::Registro& doc, SumasPorClave& s) {
  auto it = s.sumas.find(vista_clave(doc, s.respaldo));
  return it == s.sumas.end() ? std::pair{0.0, 0.0} : it->second;
}

// Lo que comparten las dos clases de libro: textos, sumas de ítems, exento, IVA y total.
struct DatosDocumento {
  FilaLibro fila;
  std::string tipo_normalizado;  // "Tipo de Factura" recortado y en mayúsculas
  double suma_bienes = 0.0;
  double suma_servicios = 0.0;
};

DatosDocumento datos_documento(const comun::Registro& doc, SumasPorClave& sumas, bool ventas) {
  DatosDocumento d;
  std::tie(d.suma_bienes, d.suma_servicios) = sumas_de(doc, sumas);
  d.tipo_normalizado = comun::mayusculas(comun::recortar(doc.texto(campo::TIPO_FACTURA)));

  FilaLibro& f = d.fila;
  f.fecha = _formatear_fecha_libro(doc.texto(campo::FECHA_EMISION));
  f.tipo = doc.texto(campo::TIPO_FACTURA);
  f.numero = doc.texto(campo::NUMERO);
  f.serie = doc.texto(campo::SERIE);
  f.nit = doc.texto(ventas ? campo::NIT_RECEPTOR : campo::NIT_EMISOR);
  f.nombre = doc.texto(ventas ? campo::NOMBRE_RECEPTOR : campo::NOMBRE_EMISOR);
  for (std::string_view otro : campo::OTROS_IMPUESTOS) f.exento += doc.numero(otro);
  f.iva = doc.numero(campo::IVA);
  f.total = doc.numero(campo::TOTAL);
  return d;
}

bool es_nota_credito(const std::string& tipo) { return tipo == "NCRE" || tipo == "NABN"; }

std::vector<FilaLibro> construir_filas(const std::vector<comun::Registro>& datos,
                                       const std::vector<comun::Registro>& items, bool ventas) {
  SumasPorClave sumas;
  sumar_por_clave(items, sumas);
  std::vector<FilaLibro> filas;
  filas.reserve(datos.size());
  for (const comun::Registro& doc : datos) {
    DatosDocumento d = datos_documento(doc, sumas, ventas);
    FilaLibro& f = d.fila;
    const std::pair<double, double> brutos{d.suma_bienes, d.suma_servicios};
    // "Exportación" solo se lee en ventas, y antes que FPEQ: una FPEQ exportada
    // llena las columnas de exportación.
    if (ventas && _es_exportacion_si(doc.texto(campo::EXPORTACION)))
      std::tie(f.bienes_exterior, f.servicios_exterior) = brutos;
    else if (d.tipo_normalizado == "FPEQ")
      std::tie(f.bienes_locales, f.servicios_locales) = brutos;
    else
      std::tie(f.bienes_locales, f.servicios_locales) = _dividir_base_gravada(d.suma_bienes, d.suma_servicios, f.iva);
    if (es_nota_credito(d.tipo_normalizado)) {
      for (double* x : {&f.exento, &f.bienes_locales, &f.servicios_locales, &f.iva, &f.total}) *x = negativo(*x);
      // Las importaciones de compras quedan en 0.0; las exportaciones de ventas se niegan.
      if (ventas)
        for (double* x : {&f.bienes_exterior, &f.servicios_exterior}) *x = negativo(*x);
    }
    filas.push_back(std::move(f));
  }
  return filas;
}

}  // namespace

std::vector<FilaLibro> _construir_filas_libro_compras(const std::vector<comun::Registro>& datos_sel,
                                                      const std::vector<comun::Registro>& filas_itemizadas_sel) {
  return construir_filas(datos_sel, filas_itemizadas_sel, false);
}

std::vector<FilaLibro> _construir_filas_libro_ventas(const std::vector<comun::Registro>& datos_sel,
                                                     const std::vector<comun::Registro>& filas_itemizadas_sel) {
  return construir_filas(datos_sel, filas_itemizadas_sel, true);
}

}  // namespace kestrova::reportes
