#include "fel/documento_fel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "comun/fallo_documento.h"
#include "comun/campos.h"
#include "comun/nit.h"
#include "comun/numeros.h"
#include "comun/texto.h"
#include "fel/clasificacion.h"
#include "fel/item_xml.h"
#include "fel/reparacion_texto.h"

namespace kestrova::fel {

namespace {

namespace campo = comun::campo;
using detalle::Aporte;
using detalle::Clase;
using comun::Registro;
using comun::Valor;

// Firma del certificado que los certificadores ponen en los documentos anulados (la
// anulación misma es otro archivo, GTAnulacionDocumento, que se aplica al final).
constexpr std::string_view MARCA_ANULADA = "MIIDYjCCAkqgAWIBAg";
// La firma va en base64, llena de "M": buscarla letra por letra compara en cada una.
bool contiene_marca_anulada(std::string_view bytes) {
  static const std::boyer_moore_horspool_searcher buscador(MARCA_ANULADA.begin(), MARCA_ANULADA.end());
  return std::search(bytes.begin(), bytes.end(), buscador) != bytes.end();
}

constexpr const char* MOTIVO_ENTIDADES =
    "el documento declara entidades («<!ENTITY …>»), que un documento FEL no usa; no se lee para no tomar "
    "valores que no están escritos en él";

constexpr std::string_view TEXTO_ALUMBRADO = "Tasa por Alumbrado Público (Cobro Municipal)";
constexpr std::size_t SIN_CAMPO = static_cast<std::size_t>(-1);

// Nombre corto del impuesto -> posición en OTROS_IMPUESTOS.
struct EntradaImpuesto {
  std::string_view nombre;
  std::size_t indice;
};
// El catálogo de unidades gravables de la SAT escribe "TURISMO PASAJES"; algunos
// certificadores escriben el singular: los dos son el mismo impuesto.
constexpr std::array<EntradaImpuesto, 15> MAPA_IMP = {{
    {"PETROLEO", 0},
    {"TURISMO HOSPEDAJE", 1},
    {"TURISMO PASAJE", 2},
    {"TURISMO PASAJES", 2},
    {"TIMBRE DE PRENSA", 3},
    {"TIMBRE PRENSA", 3},
    {"BOMBEROS", 4},
    {"CUERPO DE BOMBEROS", 4},
    {"TASA MUNICIPAL", 5},
    {"TASAMUNICIPAL", 5},
    {"BEBIDAS ALCOHOLICAS", 6},
    {"BEBIDAS NO ALCOHOLICAS", 9},
    {"TABACO", 7},
    {"CEMENTO", 8},
    {"TARIFA PORTUARIA", 10},
}};
constexpr std::size_t INDICE_TASA_MUNICIPAL = 5;

using OtrosImpuestos = std::array<double, campo::OTROS_IMPUESTOS.size()>;


std::size_t indice_impuesto(std::string_view nombre_normado) {
  for (const auto& e : MAPA_IMP)
    if (e.nombre == nombre_normado) return e.indice;
  return SIN_CAMPO;
}

// ¿Falta el texto o es solo espacio en blanco? Sin copiar cuando todo es ASCII.
bool en_blanco(const std::optional<std::string>& t) {
  if (!t) return true;
  for (unsigned char c : *t) {
    if (c >= 0x80) return comun::recortar(*t).empty();
    if (!comun::es_espacio_unicode(c)) return false;
  }
  return true;
}

// Número indulgente de un texto que puede faltar; vacío del registro cuando falta o es blanco.
Valor numero_o_vacio(const std::optional<std::string>& t) {
  if (en_blanco(t)) return Valor{std::string{}};
  return Valor{comun::_nfloat(*t)};
}

// Los elementos del documento que usan los pasos, reunidos en un solo recorrido.
struct Partes {
  const NodoXml* emisor = nullptr;
  const NodoXml* receptor = nullptr;
  const NodoXml* direccion_emisor = nullptr;
  const NodoXml* datos_generales = nullptr;
  const NodoXml* gran_total = nullptr;  // el primero que es hijo de un Totales
  const NodoXml* numero_autorizacion = nullptr;
  const NodoXml* referencias_nota = nullptr;  // el primero (cno) por debajo de un Complementos
  std::vector<const NodoXml*> items;
  std::vector<const NodoXml*> total_impuestos;
  std::vector<const NodoXml*> frases;
};

bool debajo_de_complementos(const NodoXml* n) {
  for (const NodoXml* p = n->padre; p != nullptr; p = p->padre)
    if (es_elemento(p, "Complementos")) return true;
  return false;
}

void anotar_primero(const NodoXml*& destino, const NodoXml* n) {
  if (destino == nullptr) destino = n;
}

void anotar_dte(Partes& p, const NodoXml* n) {
  const char* nombre = n->nombre;
  switch (nombre[0]) {
    case 'D':
      if (std::strcmp(nombre, "DatosGenerales") == 0) anotar_primero(p.datos_generales, n);
      else if (std::strcmp(nombre, "DireccionEmisor") == 0) anotar_primero(p.direccion_emisor, n);
      break;
    case 'E':
      if (std::strcmp(nombre, "Emisor") == 0) anotar_primero(p.emisor, n);
      break;
    case 'F':
      if (std::strcmp(nombre, "Frase") == 0) p.frases.push_back(n);
      break;
    case 'G':
      if (p.gran_total == nullptr && std::strcmp(nombre, "GranTotal") == 0 && es_elemento(n->padre, "Totales"))
        p.gran_total = n;
      break;
    case 'I':
      if (std::strcmp(nombre, "Item") == 0) p.items.push_back(n);
      break;
    case 'N':
      if (std::strcmp(nombre, "NumeroAutorizacion") == 0) anotar_primero(p.numero_autorizacion, n);
      break;
    case 'R':
      if (std::strcmp(nombre, "Receptor") == 0) anotar_primero(p.receptor, n);
      break;
    case 'T':
      if (std::strcmp(nombre, "TotalImpuesto") == 0) p.total_impuestos.push_back(n);
      break;
    default: break;
  }
}

Partes reunir_partes(const NodoXml* raiz) {
  Partes p;
  FiltroEspacio es_dte;
  recorrer_descendientes(raiz, [&](const NodoXml* n) {
    if (es_dte(n)) {
      anotar_dte(p, n);
    } else if (p.referencias_nota == nullptr && es_elemento(n, "ReferenciasNota", Espacio::cno) &&
               debajo_de_complementos(n)) {
      p.referencias_nota = n;
    }
    return true;
  });
  return p;
}

// ¿Es la descripción, reparada y recortada, la de la tasa de alumbrado público?
bool es_alumbrado(const std::optional<std::string>& descripcion) {
  // El texto de comparación no cambia: se repara una sola vez por proceso.
  static const std::string alumbrado = _reparar_texto_xml(TEXTO_ALUMBRADO);
  const std::string_view d = descripcion ? std::string_view(*descripcion) : std::string_view();
  // Un texto ASCII sin "?" sale igual de la reparación: basta recortarlo, sin copias.
  if (std::all_of(d.begin(), d.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '?'; })) {
    std::size_t a = 0, b = d.size();
    while (a < b && comun::es_espacio_unicode(static_cast<unsigned char>(d[a]))) ++a;
    while (b > a && comun::es_espacio_unicode(static_cast<unsigned char>(d[b - 1]))) --b;
    return d.substr(a, b - a) == alumbrado;
  }
  return comun::recortar(_reparar_texto_xml(d)) == alumbrado;
}

// Dirección del emisor: Direccion, Municipio y Departamento reparados, recortados
// y unidos con ", " los que no quedan vacíos.
std::string direccion_emisor(const NodoXml* direccion) {
  if (direccion == nullptr) return {};
  std::string out;
  for (const char* parte : {"Direccion", "Municipio", "Departamento"}) {
    std::string t = comun::recortar(_reparar_texto_xml(texto(primer_hijo(direccion, parte)).value_or("")));
    if (t.empty()) continue;
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

// Primera letra en mayúscula y el resto en minúsculas ("SI" -> "Si").
std::string capitalizar(std::string_view s) {
  if (s.empty()) return {};
  std::u32string u = comun::a_utf32(s);
  std::string primera = comun::mayusculas(comun::a_utf8(std::u32string_view(u).substr(0, 1)));
  return primera + comun::minusculas(comun::a_utf8(std::u32string_view(u).substr(1)));
}

bool es_cliente(const std::string& id, const std::vector<std::string>& clientes) {
  if (id.empty()) return false;
  for (const auto& c : clientes)
    if (c == id) return true;
  return false;
}

double gran_total(const NodoXml* nodo) {
  std::optional<std::string> t = texto(nodo);
  if (!t) return 0.0;
  std::optional<double> v = comun::leer_decimal(*t);
  if (!v) throw comun::FalloDocumento(comun::TipoFalloDocumento::contenido, "el GranTotal \"" + *t + "\" no es un número válido");
  if (!std::isfinite(*v))
    throw comun::FalloDocumento(comun::TipoFalloDocumento::contenido, "el GranTotal \"" + *t + "\" no es un número finito (es demasiado grande)");
  return *v;
}

// Armarla solo lee atributos ya analizados: no hay fallo del documento que pueda
// dejarla vacía, y una falta de memoria no es del documento (sigue su camino).
std::string referencia_ncre(std::string_view tipo, const NodoXml* referencias) {
  if (comun::mayusculas(comun::recortar(tipo)) != "NCRE" || referencias == nullptr) return "-";
  auto a = [&](const char* nombre) { return comun::recortar(atributo_o_vacio(referencias, nombre)); };
  std::string num = a("NumeroDocumentoOrigen");
  std::string ser = a("SerieDocumentoOrigen");
  std::string fec = a("FechaEmisionDocumentoOrigen");
  std::string mot = a("MotivoAjuste");
  if (num.empty() && ser.empty() && fec.empty() && mot.empty()) return "-";
  return "No. Fact: " + num + ", Serie: " + ser + ", Fecha: " + fec + ", Motivo: " + mot;
}

// Sumas de impuestos del documento: IVA aparte, los demás por el mapa.
struct ImpuestosDocumento {
  double iva = 0.0;
  OtrosImpuestos otros{};
};

ImpuestosDocumento impuestos_documento(const std::vector<const NodoXml*>& total_impuestos) {
  ImpuestosDocumento out;
  for (const NodoXml* ti : total_impuestos) {
    std::string nombre = _norma(atributo_o_vacio(ti, "NombreCorto"));
    std::string monto = atributo_o_vacio(ti, "TotalMontoImpuesto");
    double valor = comun::_nfloat(monto.empty() ? std::string_view("0") : std::string_view(monto));
    if (nombre == "IVA") {
      out.iva += valor;
    } else if (std::size_t i = indice_impuesto(nombre); i != SIN_CAMPO) {
      out.otros[i] += valor;
    }
  }
  return out;
}

// Impuestos de un ítem en una sola pasada: el IVA es el del primer impuesto "IVA"
// (los siguientes no se miran) y, de los otros, el último de cada campo gana.
struct ImpuestosItem {
  double iva = 0.0;
  OtrosImpuestos otros{};
};

ImpuestosItem impuestos_item(const ItemXml& d, bool es_alumbrado) {
  ImpuestosItem out;
  bool con_iva = false;
  for (const NodoXml* imp : d.impuestos) {
    std::string normado = _norma(texto(primer_hijo(imp, "NombreCorto")).value_or(""));
    std::optional<std::string> monto = texto(primer_hijo(imp, "MontoImpuesto"));
    if (normado == "IVA") {
      if (!con_iva) out.iva = en_blanco(monto) ? 0.0 : comun::_nfloat(*monto);
      con_iva = true;
    } else if (std::size_t i = indice_impuesto(normado); i != SIN_CAMPO) {
      out.otros[i] = comun::_nfloat(monto.value_or(""));
    }
  }
  if (es_alumbrado) out.otros[INDICE_TASA_MUNICIPAL] = comun::_nfloat(d.precio_unitario.value_or(""));
  return out;
}

double total_item(const ItemXml& d) {
  for (const auto* t : {&d.precio_total_atributo, &d.total, &d.precio_total})
    if (!en_blanco(*t)) return comun::_nfloat(**t);
  return 0.0;
}

void poner_otros(Registro& r, std::size_t primero_otros, const OtrosImpuestos& otros) {
  for (std::size_t i = 0; i < otros.size(); ++i) r.valor(primero_otros + i) = otros[i];
}

// Posición de un campo en la fila de ítem, resuelta al compilar.
consteval std::size_t en_item(std::string_view nombre) {
  for (std::size_t i = 0; i < campo::CAMPOS_ITEM.size(); ++i)
    if (campo::CAMPOS_ITEM[i] == nombre) return i;
  throw "campo que la fila de ítem no tiene";
}

consteval std::size_t en_documento(std::string_view nombre) {
  for (std::size_t i = 0; i < campo::CAMPOS_DOCUMENTO.size(); ++i)
    if (campo::CAMPOS_DOCUMENTO[i] == nombre) return i;
  throw "campo que el registro de documento no tiene";
}

// `descripcion` es la del ítem ya pasada por _reparar_texto_descriptivo (la da la
// clasificación, que la repara para armar la descripción del documento).
Registro fila_item(const Registro& doc, const ItemXml& d, bool es_alumbrado, std::string&& descripcion) {
  Registro fila = Registro::item();
  // Copia nueva y luego traspaso: una copia nueva pide memoria justa para el texto,
  // mientras que asignar sobre un texto vacío puede pedir hasta el doble.
  for (std::size_t i = 0; i < campo::CAMPOS_COMUNES_ITEM; ++i) fila.valor(i) = Valor(doc.valor(i));
  fila.valor(en_item(campo::CANTIDAD_PREVIEW)) = d.cantidad ? comun::recortar(*d.cantidad) : std::string{};
  fila.valor(en_item(campo::CANTIDAD)) = numero_o_vacio(d.cantidad);
  descripcion.shrink_to_fit();  // la fila guarda el texto justo, como una copia
  fila.valor(en_item(campo::DESCRIPCION)) = std::move(descripcion);
  fila.valor(en_item(campo::MONEDA)) = Valor(doc.valor(en_documento(campo::MONEDA)));
  fila.valor(en_item(campo::TIPO)) = std::string(es_servicio(d.bien_o_servicio) ? "Servicio" : "Bien");
  fila.valor(en_item(campo::ESTADO)) = Valor(doc.valor(en_documento(campo::ESTADO)));
  fila.valor(en_item(campo::PRECIO_UNITARIO)) = numero_o_vacio(d.precio_unitario);
  fila.valor(en_item(campo::DESCUENTOS)) = numero_o_vacio(d.descuento);
  fila.valor(en_item(campo::TOTAL)) = total_item(d);
  const ImpuestosItem impuestos = impuestos_item(d, es_alumbrado);
  fila.valor(en_item(campo::IVA)) = impuestos.iva;
  poner_otros(fila, en_item(campo::PETROLEO), impuestos.otros);
  return fila;
}


// Ningún importe de un documento puede ser infinito o NaN: no tendría lugar en un
// libro ni en una suma. Un número enorme escrito en el documento ("1e400", 400
// nueves) se lee como infinito, y lo mismo da una suma que se desborda.
void exigir_finitos(const Registro& doc, const std::vector<Registro>& filas) {
  auto revisar = [](const Registro& r, const std::string& donde) {
    for (std::size_t i = 0; i < r.tamano(); ++i) {
      const double* x = std::get_if<double>(&r.valor(i));
      if (x != nullptr && !std::isfinite(*x))
        throw comun::FalloDocumento(comun::TipoFalloDocumento::contenido, "el importe \"" + std::string(r.nombre(i)) + "\"" + donde +
                                                      " no es un número finito (es demasiado grande)");
    }
  };
  revisar(doc, "");
  for (std::size_t k = 0; k < filas.size(); ++k) revisar(filas[k], " del ítem " + std::to_string(k + 1));
}

void sumar_contadores(Resumen& r, std::string_view moneda, double total, double iva) {
  std::string m = comun::mayusculas(moneda);
  if (m == "GTQ") {
    r.q_count += 1;
    r.q_total += total;
    r.q_iva += iva;
  } else if (m == "USD") {
    r.usd_count += 1;
    r.usd_total += total;
    r.usd_iva += iva;
  }
}

}  // namespace

std::string _norma(std::string_view s) { return comun::mayusculas(comun::recortar(s)); }

double _get_item_total_strict(const NodoXml* item) { return total_item(reunir_item(item)); }

double _get_item_iva_strict(const NodoXml* item) { return impuestos_item(reunir_item(item), false).iva; }

namespace {

bool es_raiz_anulacion(const NodoXml* raiz) {
  return raiz != nullptr && es_elemento(raiz, "GTAnulacionDocumento", Espacio::anulacion);
}

// Una anulación: SAT/AnulacionDTE/DatosGenerales lleva el número del documento que
// anula y los NIT de su emisor y su receptor, con los que pasa el mismo filtro de
// cliente que un documento. Nunca es un registro ni cuenta en el resumen.
Aporte leer_anulacion(const NodoXml* raiz, bool ventas, const std::vector<std::string>& clientes) {
  const NodoXml* datos =
      primer_hijo(primer_hijo(primer_hijo(raiz, "SAT", Espacio::anulacion), "AnulacionDTE", Espacio::anulacion),
                  "DatosGenerales", Espacio::anulacion);
  if (datos == nullptr) throw comun::FalloDocumento(comun::TipoFalloDocumento::contenido, "la anulación no tiene SAT/AnulacionDTE/DatosGenerales");
  const std::string id = comun::normalizar_nit(atributo_o_vacio(datos, ventas ? "NITEmisor" : "IDReceptor"));
  if (!es_cliente(id, clientes)) return {};
  std::string numero = comun::recortar(atributo_o_vacio(datos, "NumeroDocumentoAAnular"));
  if (numero.empty())
    throw comun::FalloDocumento(comun::TipoFalloDocumento::contenido, "la anulación no indica el documento que anula (NumeroDocumentoAAnular)");
  detalle::DocumentoAnulado anulado{comun::normalizar_nit(atributo_o_vacio(datos, "NITEmisor")),
                           comun::normalizar_nit(atributo_o_vacio(datos, "IDReceptor")),
                           comun::recortar(atributo_o_vacio(datos, "FechaEmisionDocumentoAnular"))};
  return {Clase::anulacion, std::move(numero), std::move(anulado)};
}

// Por qué un documento bien formado no se puede atribuir a nadie (y se omite).
std::string motivo_omision(const NodoXml* raiz, const Partes& p, bool ventas) {
  if (raiz->espacio == nullptr) return "no es un documento FEL 0.2.0: no tiene espacio de nombres";
  if (!en_espacio(raiz, Espacio::dte) && p.emisor == nullptr && p.receptor == nullptr)
    return "no es un documento FEL 0.2.0: su espacio de nombres es " + std::string(raiz->espacio);
  if (ventas) return p.emisor == nullptr ? "no tiene Emisor" : "el Emisor no tiene NITEmisor";
  return p.receptor == nullptr ? "no tiene Receptor" : "el Receptor no tiene IDReceptor";
}

}  // namespace

namespace detalle {

namespace {

DocumentoXml analizar_dte(AnalizadorXml& analizador, std::string_view bytes) {
  DocumentoXml documento = analizar_xml(analizador, bytes);
  // Un DTE nunca necesita una DTD. Con entidades, lo que el documento muestra y lo que
  // vale podrían no coincidir (un GranTotal o un IDReceptor armado con ellas): no se lee.
  if (documento.declara_entidades()) throw comun::FalloDocumento(comun::TipoFalloDocumento::entidades, MOTIVO_ENTIDADES);
  return documento;
}

Aporte leer_de_raiz(const NodoXml* raiz, std::string_view bytes, bool ventas, const std::vector<std::string>& clientes,
                    ResultadoLectura& resultado);

}  // namespace

Aporte leer_documento(AnalizadorXml& analizador, std::string_view bytes, bool ventas,
                      const std::vector<std::string>& clientes, ResultadoLectura& resultado) {
  DocumentoXml documento = analizar_dte(analizador, bytes);
  return leer_de_raiz(documento.raiz(), bytes, ventas, clientes, resultado);
}

AportesAmbas leer_documento_ambas(AnalizadorXml& analizador, std::string_view bytes,
                                  const std::vector<std::string>& clientes, ResultadoLectura& ventas,
                                  ResultadoLectura& compras) {
  DocumentoXml documento = analizar_dte(analizador, bytes);
  AportesAmbas aportes;
  // Lo que falla en una operación (un documento del cliente sin DatosGenerales) no
  // quita nada a la otra: el mismo archivo puede no ser del cliente en ella.
  auto leer = [&](bool es_ventas, ResultadoLectura& resultado, AporteOFallo& destino) {
    try {
      destino.aporte = leer_de_raiz(documento.raiz(), bytes, es_ventas, clientes, resultado);
    } catch (const comun::FalloDocumento& e) {
      destino.fallo = e.what();
    }
  };
  leer(true, ventas, aportes.ventas);
  leer(false, compras, aportes.compras);
  return aportes;
}

namespace {

Aporte leer_de_raiz(const NodoXml* raiz, std::string_view bytes, bool ventas, const std::vector<std::string>& clientes,
                    ResultadoLectura& resultado) {
  if (es_raiz_anulacion(raiz)) return leer_anulacion(raiz, ventas, clientes);
  const Partes p = reunir_partes(raiz);

  // Filtro del cliente: emisor en ventas, receptor en compras; los demás se
  // descartan en silencio. Uno sin el identificador que se mira no es de nadie:
  // se omite con su motivo, para que se sepa por qué falta.
  std::string id = ventas ? comun::normalizar_nit(atributo_o_vacio(p.emisor, "NITEmisor"))
                          : comun::normalizar_nit(atributo_o_vacio(p.receptor, "IDReceptor"));
  if (id.empty()) return {Clase::omitido, motivo_omision(raiz, p, ventas)};
  if (!es_cliente(id, clientes)) return {};

  if (p.datos_generales == nullptr) throw comun::FalloDocumento(comun::TipoFalloDocumento::contenido, "falta el elemento DatosGenerales");
  const std::string moneda = atributo_o_vacio(p.datos_generales, "CodigoMoneda");

  std::vector<ItemXml> items;
  items.reserve(p.items.size());
  for (const NodoXml* it : p.items) items.push_back(reunir_item(it));

  double descuentos = 0.0;
  for (const auto& d : items)
    if (!en_blanco(d.descuento)) descuentos += comun::_nfloat(*d.descuento);

  Clasificacion clasificacion = clasificar_items(items);

  // La cantidad del documento no quita comas: "1,000" no se lee y suma 0.
  double cantidad = 0.0;
  for (const auto& d : items)
    if (d.cantidad) cantidad += comun::leer_decimal(*d.cantidad).value_or(0.0);

  ImpuestosDocumento impuestos = impuestos_documento(p.total_impuestos);

  std::vector<char> alumbrado(items.size(), 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!es_alumbrado(items[i].descripcion)) continue;
    alumbrado[i] = 1;
    std::string precio = items[i].precio_unitario.value_or("");
    if (precio.empty()) precio = "0";
    impuestos.otros[INDICE_TASA_MUNICIPAL] += comun::_nfloat(precio);
  }

  const std::string regimen = deducir_regimen(p.frases);
  const bool anulada = contiene_marca_anulada(bytes);
  const double total = gran_total(p.gran_total);
  const std::string tipo = atributo_o_vacio(p.datos_generales, "Tipo");
  const std::string referencia = referencia_ncre(tipo, p.referencias_nota);

  Retenciones ret = calcular_retenciones(regimen, total, impuestos.iva);
  if (tipo == "FESP") ret.ret_isr = calcular_isr_fesp(total, impuestos.iva);

  Registro doc = Registro::documento();
  doc.poner(campo::FECHA_EMISION, atributo_o_vacio(p.datos_generales, "FechaHoraEmision"));
  doc.poner(campo::NUMERO_CERTIFICACION, texto(p.numero_autorizacion).value_or(""));
  doc.poner(campo::TIPO_FACTURA, tipo);
  doc.poner(campo::SERIE, atributo_o_vacio(p.numero_autorizacion, "Serie"));
  doc.poner(campo::NUMERO, atributo_o_vacio(p.numero_autorizacion, "Numero"));
  doc.poner(campo::EXPORTACION, capitalizar(atributo(p.datos_generales, "Exp").value_or("NO")));
  doc.poner(campo::NIT_EMISOR, atributo_o_vacio(p.emisor, "NITEmisor"));
  doc.poner(campo::NOMBRE_EMISOR, _reparar_texto_xml(atributo_o_vacio(p.emisor, "NombreEmisor")));
  doc.poner(campo::DIRECCION_EMISOR, direccion_emisor(p.direccion_emisor));
  doc.poner(campo::CODIGO_ESTABLECIMIENTO, atributo_o_vacio(p.emisor, "CodigoEstablecimiento"));
  doc.poner(campo::NOMBRE_COMERCIAL, _reparar_texto_xml(atributo_o_vacio(p.emisor, "NombreComercial")));
  doc.poner(campo::REGIMEN, regimen);
  doc.poner(campo::REFERENCIAS_NCRE, referencia);
  doc.poner(campo::NIT_RECEPTOR, atributo_o_vacio(p.receptor, "IDReceptor"));
  doc.poner(campo::NOMBRE_RECEPTOR, _reparar_texto_xml(atributo_o_vacio(p.receptor, "NombreReceptor")));
  doc.poner(campo::CANTIDAD, cantidad);
  doc.poner(campo::DESCRIPCION, _reparar_texto_descriptivo(clasificacion.descripcion));
  doc.poner(campo::MONEDA, moneda);
  doc.poner(campo::TIPO, clasificacion.tipo);
  doc.poner(campo::ESTADO, std::string(anulada ? "anulada" : "Vigente"));
  doc.poner(campo::DESCUENTOS, descuentos);
  doc.poner(campo::TOTAL, total);
  doc.poner(campo::IVA, impuestos.iva);
  doc.poner(campo::RET_IVA, ret.ret_iva);
  doc.poner(campo::RET_ISR, ret.ret_isr);
  poner_otros(doc, en_documento(campo::PETROLEO), impuestos.otros);

  std::vector<Registro> filas;
  filas.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    filas.push_back(fila_item(doc, items[i], alumbrado[i] != 0, std::move(clasificacion.descripciones_items[i])));

  exigir_finitos(doc, filas);

  // Todo lo que puede fallar ya pasó: recién ahora se toca el resultado.
  sumar_contadores(resultado.resumen, moneda, total, impuestos.iva);
  resultado.datos.push_back(std::move(doc));
  for (auto& f : filas) resultado.filas_itemizadas.push_back(std::move(f));
  return {Clase::documento, {}};
}

}  // namespace

}  // namespace detalle

}  // namespace kestrova::fel
