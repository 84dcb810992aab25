/*
 * Turns document records and their line items into the rows of the purchase or sales book, along
 * with the date, text and amount rules those rows use. Both public builders call construir_filas
 * and differ only in a flag. It first totals the items by document key, then walks the documents
 * in order, looks up each key and decides which amount columns to fill. Keys are views into the
 * items or into respaldo, so both must outlive the totals. Sign changes for credit notes come
 * last.
 */
#include "reportes/filas_libro.h"

#include <cmath>
#include <deque>
#include <unordered_map>

#include "comun/campos.h"
#include "comun/texto.h"
#include "comun/numeros.h"
#include "reportes/campos_resueltos.h"
#include "comun/clave_documento.h"
#include "reportes/comparacion_tipos.h"

namespace kestrova::reportes {

namespace campo = comun::campo;

namespace {

// Un dato del documento para un mensaje: recortado, con los saltos de línea y
// tabuladores como blancos y, si es muy largo, abreviado con "…".
std::string dato_para_mensaje(std::string_view texto) {
  // The limit counts code points, not bytes, hence the UTF-32 copy. A text of 45 becomes 39
  // characters plus the ellipsis; one of exactly 40 stays whole.
  constexpr std::size_t MAXIMO = 40;  // caracteres
  std::u32string u = comun::a_utf32(comun::recortar(texto));
  for (char32_t& c : u)
    if (c < 0x20 || c == 0x7F) c = U' ';
  if (u.size() > MAXIMO) {
    u.resize(MAXIMO - 1);
    u.push_back(U'\u2026');
  }
  return comun::a_utf8(u);
}

}  // namespace

std::string describir_documento_libro(const FilaLibro& fila) {
  std::string texto;
  // Adds label and value only if the value survives cleaning, so a blank field leaves no stray
  // label or double space.
  const auto agregar = [&texto](std::string_view antes, std::string_view dato) {
    const std::string d = dato_para_mensaje(dato);
    if (d.empty()) return;
    if (!texto.empty()) texto += ' ';
    texto.append(antes);
    texto += d;
  };
  agregar("", fila.tipo);
  agregar("serie ", fila.serie);
  agregar("número ", fila.numero);
  // This must run before the date is added: with only a date present, the result is the fallback
  // followed by "del 15/01/2025". One step later the text would no longer be empty.
  if (texto.empty()) texto = "sin tipo, serie ni número";
  agregar("del ", fila.fecha);
  return texto;
}

std::string _formatear_fecha_libro(std::string_view fecha_emision) {
  std::string recortada = comun::recortar(fecha_emision);
  if (recortada.empty()) return recortada;
  // fecha and partes are views into recortada, which must stay alive and unchanged while they are
  // used. Without a T, find gives npos and the whole text is kept.
  std::string_view fecha = std::string_view(recortada).substr(0, recortada.find('T'));
  std::vector<std::string_view> partes;
  std::size_t desde = 0;
  for (;;) {
    std::size_t guion = fecha.find('-', desde);
    partes.push_back(fecha.substr(desde, guion == std::string_view::npos ? guion : guion - desde));
    if (guion == std::string_view::npos) break;
    desde = guion + 1;
  }
  // Only the number of parts is tested, not their content: "2024-05" comes back as it was, while
  // "a-b-c" becomes "c/b/a".
  if (partes.size() != 3) return recortada;
  std::string r;
  r.reserve(fecha.size());
  r.append(partes[2]).append("/").append(partes[1]).append("/").append(partes[0]);
  return r;
}

namespace {

// La regla de un ítem: su "Total" va a bienes o a servicios según su "Tipo".
void sumar_item(const comun::Valor* tipo, const comun::Valor* total, std::pair<double, double>& sumas) {
  if (valor_igual_recortado_en_mayusculas(tipo, "BIEN")) sumas.first += comun::_safe_num(total);
  else if (valor_igual_recortado_en_mayusculas(tipo, "SERVICIO")) sumas.second += comun::_safe_num(total);
}

}  // namespace

std::pair<double, double> _sumar_bienes_servicios_items(const std::vector<const comun::Registro*>& items_doc) {
  std::pair<double, double> sumas{0.0, 0.0};
  for (const comun::Registro* item : items_doc)
    sumar_item(item->buscar(campo::TIPO), item->buscar(campo::TOTAL), sumas);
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
  // Dividing by 0.12 recovers the base from the tax. With sums of 336 and 112 and an IVA of 48,
  // the base is 400 and the 3 to 1 proportion gives 300 and 100.
  double base = iva != 0.0 ? iva / 0.12 : 0.0;
  if (suma_bienes != 0.0 && suma_servicios == 0.0) return {base, 0.0};
  if (suma_bienes == 0.0 && suma_servicios != 0.0) return {0.0, base};
  if (suma_bienes != 0.0 && suma_servicios != 0.0) {
    double s = suma_bienes + suma_servicios;
    // Sums of opposite sign can cancel out, and requiring a positive total avoids dividing by
    // zero. 100 with -100 falls through to two zeros, as does a document with no item amounts.
    if (s > 0.0) return {base * (suma_bienes / s), base * (suma_servicios / s)};
  }
  return {0.0, 0.0};
}

namespace {

// Forces the sign instead of flipping it, so an amount that arrives negative stays negative.
double negativo(double x) { return -std::fabs(x); }

// Sumas (bienes, servicios) de los ítems de cada documento, por clave; las vistas
// apuntan a los ítems y a `respaldo`.
struct SumasPorClave {
  // A deque does not move its elements when it grows at the end, so views into earlier strings
  // stay valid. A vector could relocate short strings and break the keys.
  std::deque<std::string> respaldo;
  std::unordered_map<comun::VistaClave, std::pair<double, double>, comun::HashVistaClave> sumas;
};

void sumar_por_clave(const std::vector<comun::Registro>& items, SumasPorClave& s) {
  s.sumas.reserve(items.size());
  auto campos = resolver_campos(campo::TIPO, campo::TOTAL, campo::NUMERO_CERTIFICACION, campo::SERIE, campo::NUMERO,
                                campo::TIPO_FACTURA);
  // Los ítems de un documento vienen juntos: mientras la clave se repite se evita
  // volver a calcular su hash.
  comun::VistaClave anterior;
  // Pointers to unordered_map values survive a rehash, so destino stays usable while other keys
  // are inserted.
  std::pair<double, double>* destino = nullptr;
  for (const comun::Registro& item : items) {
    comun::VistaClave clave = comun::vista_clave(campos.valor(item, 2), campos.valor(item, 3), campos.valor(item, 4),
                                                 campos.valor(item, 5), s.respaldo);
    if (!destino || !(clave == anterior)) {
      // operator[] starts a new key at zeros and finds the running sums of a known one, so items
      // that are not adjacent still add up correctly; adjacency only saves time.
      destino = &s.sumas[clave];
      anterior = clave;
    }
    sumar_item(campos.valor(item, 0), campos.valor(item, 1), *destino);
  }
}

// Campos del documento que lee el libro, resueltos una vez por esquema.
// clang-format off
enum CampoDocumento : std::size_t {
  // The order must match the list in campos_documento, because each value is the position used to
  // read the field. PRIMER_OTRO_IMPUESTO stays last, as it marks where the other taxes begin.
  FECHA, TIPO_FACTURA, NUMERO, SERIE, CERTIFICACION, NIT_EMISOR, NOMBRE_EMISOR, NIT_RECEPTOR, NOMBRE_RECEPTOR,
  IVA, TOTAL, EXPORTACION, PRIMER_OTRO_IMPUESTO
};
// clang-format on
constexpr std::size_t CAMPOS_LEIDOS = PRIMER_OTRO_IMPUESTO + campo::OTROS_IMPUESTOS.size();

CamposResueltos<CAMPOS_LEIDOS> campos_documento() {
  CamposResueltos<CAMPOS_LEIDOS> c{{campo::FECHA_EMISION, campo::TIPO_FACTURA, campo::NUMERO, campo::SERIE,
                                    campo::NUMERO_CERTIFICACION, campo::NIT_EMISOR, campo::NOMBRE_EMISOR,
                                    campo::NIT_RECEPTOR, campo::NOMBRE_RECEPTOR, campo::IVA, campo::TOTAL,
                                    campo::EXPORTACION}};
  for (std::size_t i = 0; i < campo::OTROS_IMPUESTOS.size(); ++i)
    c.nombres[PRIMER_OTRO_IMPUESTO + i] = campo::OTROS_IMPUESTOS[i];
  return c;
}

// Lo que comparten las dos clases de libro: textos, sumas de ítems, exento, IVA y total.
struct DatosDocumento {
  FilaLibro fila;
  std::string tipo_normalizado;  // "Tipo de Factura" recortado y en mayúsculas
  double suma_bienes = 0.0;
  double suma_servicios = 0.0;
};

DatosDocumento datos_documento(const comun::Registro& doc, CamposResueltos<CAMPOS_LEIDOS>& c, SumasPorClave& sumas,
                               bool ventas) {
  auto texto = [&](CampoDocumento k) { return comun::como_texto(c.valor(doc, k)); };
  auto numero = [&](std::size_t k) { return comun::_safe_num(c.valor(doc, k)); };
  DatosDocumento d;
  // The key needs the same four fields in the same order as in sumar_por_clave, or the lookup
  // would miss. A document without items keeps both sums at 0.0.
  auto it = sumas.sumas.find(comun::vista_clave(c.valor(doc, CERTIFICACION), c.valor(doc, SERIE), c.valor(doc, NUMERO),
                                                c.valor(doc, TIPO_FACTURA), sumas.respaldo));
  if (it != sumas.sumas.end()) std::tie(d.suma_bienes, d.suma_servicios) = it->second;

  FilaLibro& f = d.fila;
  f.fecha = _formatear_fecha_libro(texto(FECHA));
  f.tipo = texto(TIPO_FACTURA);
  d.tipo_normalizado = comun::mayusculas(comun::recortar(f.tipo));
  f.numero = texto(NUMERO);
  f.serie = texto(SERIE);
  f.nit = texto(ventas ? NIT_RECEPTOR : NIT_EMISOR);
  f.nombre = texto(ventas ? NOMBRE_RECEPTOR : NOMBRE_EMISOR);
  for (std::size_t i = 0; i < campo::OTROS_IMPUESTOS.size(); ++i) f.exento += numero(PRIMER_OTRO_IMPUESTO + i);
  f.iva = numero(IVA);
  f.total = numero(TOTAL);
  return d;
}

bool es_nota_credito(const std::string& tipo) { return tipo == "NCRE" || tipo == "NABN"; }

std::vector<FilaLibro> construir_filas(const std::vector<comun::Registro>& datos,
                                       const std::vector<comun::Registro>& items, bool ventas) {
  SumasPorClave sumas;
  sumar_por_clave(items, sumas);
  std::vector<FilaLibro> filas;
  filas.reserve(datos.size());
  CamposResueltos<CAMPOS_LEIDOS> campos = campos_documento();
  for (const comun::Registro& doc : datos) {
    DatosDocumento d = datos_documento(doc, campos, sumas, ventas);
    FilaLibro& f = d.fila;
    // These item sums go unchanged to the export columns or, for FPEQ, to the local ones. Other
    // documents use them only as proportions for the base derived from the IVA.
    const std::pair<double, double> brutos{d.suma_bienes, d.suma_servicios};
    // "Exportación" solo se lee en ventas, y antes que FPEQ: una FPEQ exportada
    // llena las columnas de exportación.
    if (ventas && _es_exportacion_si(comun::como_texto(campos.valor(doc, EXPORTACION))))
      std::tie(f.bienes_exterior, f.servicios_exterior) = brutos;
    else if (d.tipo_normalizado == "FPEQ") std::tie(f.bienes_locales, f.servicios_locales) = brutos;
    else
      std::tie(f.bienes_locales, f.servicios_locales) = _dividir_base_gravada(d.suma_bienes, d.suma_servicios, f.iva);
    if (es_nota_credito(d.tipo_normalizado)) {
      // Runs after the columns are filled, so the split sees the signs of the record. An IVA of 12
      // over goods alone gives a base of 100, which ends as -100.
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
