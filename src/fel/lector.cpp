#include "fel/lector.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

#include "comun/campos.h"
#include "comun/clave_documento.h"
#include "comun/operacion.h"
#include "comun/error_sistema.h"
#include "comun/nit.h"
#include "comun/numeros.h"
#include "comun/plataforma.h"
#include "comun/texto.h"
#include "fel/clasificacion.h"
#include "fel/item_xml.h"
#include "fel/lector_detalle.h"
#include "fel/lector_zip.h"
#include "fel/reparacion_texto.h"
#include "fel/xml_dte.h"

namespace kestrova::fel {

namespace {

namespace campo = comun::campo;
using comun::clave_autorizacion;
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

constexpr std::string_view TEXTO_ALUMBRADO = "Tasa por Alumbrado Público (Cobro Municipal)";
constexpr std::size_t SIN_CAMPO = static_cast<std::size_t>(-1);

// Nombre corto del impuesto -> posición en OTROS_IMPUESTOS.
struct EntradaImpuesto {
  std::string_view nombre;
  std::size_t indice;
};
constexpr std::array<EntradaImpuesto, 14> MAPA_IMP = {{
    {"PETROLEO", 0},
    {"TURISMO HOSPEDAJE", 1},
    {"TURISMO PASAJE", 2},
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

// Mayor memoria de lectura que se conserva de un archivo al siguiente.
constexpr std::size_t BUFFER_RETENIDO = std::size_t{1} << 22;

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
  if (!v) throw std::runtime_error("el GranTotal \"" + *t + "\" no es un número válido");
  if (!std::isfinite(*v))
    throw std::runtime_error("el GranTotal \"" + *t + "\" no es un número finito (es demasiado grande)");
  return *v;
}

std::string referencia_ncre(std::string_view tipo, const NodoXml* referencias) {
  if (comun::mayusculas(comun::recortar(tipo)) != "NCRE" || referencias == nullptr) return "-";
  try {
    auto a = [&](const char* nombre) { return comun::recortar(atributo_o_vacio(referencias, nombre)); };
    std::string num = a("NumeroDocumentoOrigen");
    std::string ser = a("SerieDocumentoOrigen");
    std::string fec = a("FechaEmisionDocumentoOrigen");
    std::string mot = a("MotivoAjuste");
    if (num.empty() && ser.empty() && fec.empty() && mot.empty()) return "-";
    return "No. Fact: " + num + ", Serie: " + ser + ", Fecha: " + fec + ", Motivo: " + mot;
  } catch (const std::exception&) {
    return {};
  }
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

// Bytes que se miran antes de cargar un archivo entero.
constexpr std::size_t BYTES_INICIALES = 4096;

bool empieza_con(std::string_view b, std::string_view prefijo) { return b.substr(0, prefijo.size()) == prefijo; }

// ¿Por qué estos bytes (el comienzo del archivo, o todo él si `completo`) no pueden
// ser un documento XML? Nada cuando pueden serlo: el analizador decide. Así un
// archivo que no está vacío nunca se informa como vacío.
std::optional<std::string> motivo_no_xml(std::string_view b, bool completo) {
  using namespace std::string_view_literals;
  if (b.empty()) return completo ? std::optional<std::string>("el archivo está vacío") : std::nullopt;
  if (empieza_con(b, "\x00\x00\xFE\xFF"sv) || empieza_con(b, "\xFF\xFE\x00\x00"sv) ||
      empieza_con(b, "\x00\x00\x00<"sv) || empieza_con(b, "<\x00\x00\x00"sv))
    return "usa una codificación que no se puede leer (UTF-32); un documento FEL va en UTF-8";
  // UTF-16, con o sin marca de orden: lo lee el analizador.
  if (empieza_con(b, "\xFE\xFF"sv) || empieza_con(b, "\xFF\xFE"sv) || empieza_con(b, "\x00<"sv) ||
      empieza_con(b, "<\x00"sv))
    return std::nullopt;
  if (empieza_con(b, "%PDF")) return "no es un documento XML: es un PDF";
  if (empieza_con(b, "PK\x03\x04"sv) || empieza_con(b, "PK\x05\x06"sv))
    return "no es un documento XML: es un archivo comprimido (zip)";
  std::size_t i = empieza_con(b, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) ++i;
  if (i == b.size() && !completo) return std::nullopt;
  if (i == b.size())
    return i == 3 && b.size() == 3 ? "el archivo está vacío (solo tiene la marca de UTF-8)"
                                   : "el archivo solo tiene espacios en blanco";
  const char c = b[i];
  if (c == '<') return std::nullopt;
  if (c == '\0') return "no es un documento XML: tiene bytes nulos";
  if (c == '{' || c == '[') return "no es un documento XML: parece un texto JSON";
  return "no es un documento XML: no empieza con una etiqueta";
}

// Ningún importe de un documento puede ser infinito o NaN: no tendría lugar en un
// libro ni en una suma. Un número enorme escrito en el documento ("1e400", 400
// nueves) se lee como infinito, y lo mismo da una suma que se desborda.
void exigir_finitos(const Registro& doc, const std::vector<Registro>& filas) {
  auto revisar = [](const Registro& r, const std::string& donde) {
    for (std::size_t i = 0; i < r.tamano(); ++i) {
      const double* x = std::get_if<double>(&r.valor(i));
      if (x != nullptr && !std::isfinite(*x))
        throw std::runtime_error("el importe \"" + std::string(r.nombre(i)) + "\"" + donde +
                                 " no es un número finito (es demasiado grande)");
    }
  };
  revisar(doc, "");
  for (std::size_t k = 0; k < filas.size(); ++k) revisar(filas[k], " del ítem " + std::to_string(k + 1));
}

// Lee un archivo normal en `buffer` y devuelve sus bytes (valen hasta la siguiente
// lectura). Solo se aceptan archivos normales: una carpeta, un enlace roto o una
// tubería con nombre ".xml" son un fallo del archivo, nunca una espera. Lo primero
// que se lee ya dice si el contenido puede ser XML: un archivo que no lo es (un PDF,
// un zip, ceros) se rechaza sin cargarlo entero, por grande que sea.
std::string_view leer_archivo(const std::filesystem::path& ruta, detalle::BufferArchivo& buffer) {
  std::optional<comun::ArchivoLectura> archivo;
  detalle::abrir_archivo_normal(archivo, ruta);
  // El analizador no acepta más de INT_MAX bytes: no tiene sentido cargar en memoria un archivo así.
  if (archivo->tamano() > detalle::LIMITE_ARCHIVO)
    throw std::runtime_error("el archivo es demasiado grande para ser un documento FEL");
  // Un byte más del tamaño conocido: la lectura que da 0 confirma el final.
  std::size_t tamano = static_cast<std::size_t>(archivo->tamano()) + 1;
  char* datos = buffer.al_menos(tamano);
  std::size_t leidos = 0;
  bool revisado = false;
  for (;;) {
    if (leidos == tamano) {
      tamano *= 2;
      datos = buffer.al_menos(tamano);
    }
    // La primera lectura es corta: basta para ver cómo empieza el archivo.
    const std::size_t pedir = revisado ? tamano - leidos : std::min(tamano - leidos, BYTES_INICIALES);
    std::size_t n = 0;
    try {
      n = archivo->leer(datos + leidos, pedir);
    } catch (const std::system_error& e) {
      throw std::runtime_error("no se pudo leer el archivo: " + comun::causa_error_sistema(e.code().value()));
    }
    leidos += n;
    if (!revisado && (n == 0 || leidos >= BYTES_INICIALES)) {
      revisado = true;
      if (auto motivo = motivo_no_xml({datos, leidos}, n == 0)) throw std::runtime_error(*motivo);
    }
    if (n == 0) break;
  }
  return {datos, leidos};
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

// Lo que un archivo aporta a la lectura, además de su documento.
enum class Clase { ninguna, documento, anulacion, omitido };
struct Aporte {
  Clase clase = Clase::ninguna;
  std::string detalle;  // anulación: el número de autorización que anula; omitido: el motivo
};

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
  if (datos == nullptr) throw std::runtime_error("la anulación no tiene SAT/AnulacionDTE/DatosGenerales");
  const std::string id = comun::normalizar_nit(atributo_o_vacio(datos, ventas ? "NITEmisor" : "IDReceptor"));
  if (!es_cliente(id, clientes)) return {};
  std::string numero = comun::recortar(atributo_o_vacio(datos, "NumeroDocumentoAAnular"));
  if (numero.empty())
    throw std::runtime_error("la anulación no indica el documento que anula (NumeroDocumentoAAnular)");
  return {Clase::anulacion, std::move(numero)};
}

// Por qué un documento bien formado no se puede atribuir a nadie (y se omite).
std::string motivo_omision(const NodoXml* raiz, const Partes& p, bool ventas) {
  if (raiz->espacio == nullptr) return "no es un documento FEL 0.2.0: no tiene espacio de nombres";
  if (!en_espacio(raiz, Espacio::dte) && p.emisor == nullptr && p.receptor == nullptr)
    return "no es un documento FEL 0.2.0: su espacio de nombres es " + std::string(raiz->espacio);
  if (ventas) return p.emisor == nullptr ? "no tiene Emisor" : "el Emisor no tiene NITEmisor";
  return p.receptor == nullptr ? "no tiene Receptor" : "el Receptor no tiene IDReceptor";
}

Aporte leer_fel(AnalizadorXml& analizador, std::string_view bytes, bool ventas,
                const std::vector<std::string>& clientes, ResultadoLectura& resultado) {
  if (auto motivo = motivo_no_xml(bytes, true)) throw std::runtime_error(*motivo);
  DocumentoXml documento = analizar_xml(analizador, bytes);
  const NodoXml* raiz = documento.raiz();
  if (es_raiz_anulacion(raiz)) return leer_anulacion(raiz, ventas, clientes);
  const Partes p = reunir_partes(raiz);

  // Filtro del cliente: emisor en ventas, receptor en compras; los demás se
  // descartan en silencio. Uno sin el identificador que se mira no es de nadie:
  // se omite con su motivo, para que se sepa por qué falta.
  std::string id = ventas ? comun::normalizar_nit(atributo_o_vacio(p.emisor, "NITEmisor"))
                          : comun::normalizar_nit(atributo_o_vacio(p.receptor, "IDReceptor"));
  if (id.empty()) return {Clase::omitido, motivo_omision(raiz, p, ventas)};
  if (!es_cliente(id, clientes)) return {};

  if (p.datos_generales == nullptr) throw std::runtime_error("falta el elemento DatosGenerales");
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

void procesar_bytes_fel(std::string_view bytes, bool ventas, const std::vector<std::string>& clientes,
                        ResultadoLectura& resultado) {
  AnalizadorXml analizador;
  leer_fel(analizador, bytes, ventas, clientes, resultado);
}

void procesar_bytes_fel(AnalizadorXml& analizador, std::string_view bytes, bool ventas,
                        const std::vector<std::string>& clientes, ResultadoLectura& resultado) {
  leer_fel(analizador, bytes, ventas, clientes, resultado);
}

namespace detalle {

std::string en_una_linea(std::string_view texto) {
  constexpr std::string_view HEX = "0123456789abcdef";
  std::string out;
  out.reserve(texto.size());
  auto byte_escapado = [&](unsigned char b) { (out += "\\x") += {HEX[b >> 4], HEX[b & 0xF]}; };
  for (std::size_t i = 0; i < texto.size();) {
    const auto b = static_cast<unsigned char>(texto[i]);
    if (b < 0x80) {
      if (b == '\n') out += "\\n";
      else if (b == '\r') out += "\\r";
      else if ((b < 0x20 && b != '\t') || b == 0x7F) byte_escapado(b);
      else out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Una secuencia UTF-8 válida pasa entera, salvo los controles C1 y los
    // separadores de línea y de párrafo; un byte que no encaja se escapa solo.
    std::size_t largo = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    std::string_view secuencia = texto.substr(i, largo);
    if (largo == 1 || secuencia.size() < largo || !comun::es_utf8_valido(secuencia)) {
      byte_escapado(b);
      ++i;
      continue;
    }
    const std::u32string u = comun::a_utf32(secuencia);
    const char32_t cp = u.empty() ? 0 : u[0];
    if ((cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(cp));
      out += hex;
    } else {
      out += secuencia;
    }
    i += largo;
  }
  return out;
}

}  // namespace detalle

namespace {

using detalle::en_una_linea;

// Lo que la lectura de una carpeta necesita en cada archivo.
struct Contexto {
  bool ventas = false;
  const std::vector<std::string>& clientes;
  const detalle::LimitesZip& limites;
};

// Estado de quien lee archivos uno tras otro: su analizador, su memoria de lectura y
// el último .zip que abrió (las entradas de un mismo archivo suelen seguirse).
struct Lector {
  AnalizadorXml analizador;
  detalle::BufferArchivo buffer;
  std::shared_ptr<const detalle::OrigenZip> zip_de;
  detalle::ZipAbierto zip;
};

// Un archivo de la carpeta o una entrada de un .zip, en el orden de lectura, y lo
// que dio al leerlo (para unirlo en orden aunque lo haya leído otro hilo).
struct Unidad {
  std::filesystem::path ruta;  // el archivo de la carpeta (o el .zip que lo contiene)
  std::string nombre;  // para los mensajes, sin escapar: "f.xml" o "a.zip/x.xml"
  std::shared_ptr<const detalle::OrigenZip> zip;  // nulo: un archivo de la carpeta
  detalle::EntradaZip entrada;
  std::string fallo;  // ya conocido al listar: la unidad es un error sin leer nada
  std::string omision;  // ya conocido al listar: la unidad se omite con este motivo

  ResultadoLectura parcial;
  Aporte aporte;
  std::optional<std::string> linea_error;
  bool leido_a_la_vez = false;  // con los demás, quizá en otro hilo (los grandes los lee luego el que llama)
};

std::string linea_error(const std::string& nombre, const std::string& fallo) {
  return "Error en " + en_una_linea(nombre) + ": " + en_una_linea(fallo);
}

// Las unidades de una entrada de la carpeta: un ".xml" es una; un ".zip", sus
// entradas ".xml" en el orden del archivo (o un solo error si no se puede abrir o
// listar); las demás, ninguna.
void agregar_unidades(const std::filesystem::path& ruta, std::string nombre, const Contexto& ctx,
                      std::vector<Unidad>& unidades, std::shared_ptr<const detalle::OrigenZip> origen = nullptr) {
  if (!origen && detalle::termina_en_xml(nombre)) {
    unidades.push_back({ruta, std::move(nombre), nullptr, {}, {}, {}, {}, {}, std::nullopt, false});
    return;
  }
  if (!origen && !detalle::termina_en_zip(nombre)) return;
  if (!origen) {
    auto o = std::make_shared<detalle::OrigenZip>();
    o->ruta = ruta;
    origen = std::move(o);
  }
  std::vector<detalle::EntradaZip> entradas;
  std::string fallo;
  try {
    detalle::ZipAbierto zip = detalle::abrir_zip(*origen, true);
    entradas = detalle::listar_zip(zip.get(), ctx.limites);
  } catch (const std::exception& e) {
    fallo = e.what();
  }
  if (!fallo.empty() || entradas.empty()) {
    Unidad u{ruta, std::move(nombre), nullptr, {}, std::move(fallo), {}, {}, {}, std::nullopt, false};
    if (u.fallo.empty()) u.omision = "el archivo comprimido no tiene archivos .xml";
    unidades.push_back(std::move(u));
    return;
  }
  for (auto& e : entradas) {
    Unidad u{ruta, nombre + "/" + e.nombre, origen, {}, e.fallo, e.omision, {}, {}, std::nullopt, false};
    u.entrada = std::move(e);
    unidades.push_back(std::move(u));
  }
}

std::string_view bytes_de(Lector& lector, const Unidad& u, const Contexto& ctx) {
  if (!u.zip) return leer_archivo(u.ruta, lector.buffer);
  if (lector.zip_de != u.zip) {
    lector.zip.reset();
    lector.zip_de = nullptr;
    lector.zip = detalle::abrir_zip(*u.zip, false);
    lector.zip_de = u.zip;
  }
  return detalle::leer_entrada_zip(lector.zip.get(), u.entrada, ctx.limites, lector.buffer);
}

// Lee una unidad y deja en ella lo que dio; si falla, su línea "Error en {archivo}:
// {e}" y nada más.
void leer_uno(Lector& lector, Unidad& u, const Contexto& ctx) {
  if (!u.fallo.empty()) {
    u.linea_error = linea_error(u.nombre, u.fallo);
    return;
  }
  if (!u.omision.empty()) {
    u.aporte = {Clase::omitido, u.omision};
    return;
  }
  // Un archivo enorme no deja su memoria tomada durante el resto de la carpeta.
  if (lector.buffer.capacidad > BUFFER_RETENIDO) lector.buffer = {};
  std::string fallo;
  try {
    const std::string_view bytes = bytes_de(lector, u, ctx);
    u.aporte = leer_fel(lector.analizador, bytes, ctx.ventas, ctx.clientes, u.parcial);
    return;
  } catch (const std::exception& e) {
    fallo = e.what();
  } catch (...) {
    fallo = "falla desconocida al leer el documento";
  }
  u.parcial = {};
  u.aporte = {};
  u.linea_error = linea_error(u.nombre, fallo);
}

// Lo que se va uniendo en el orden de la carpeta: el resultado, los números de
// autorización ya leídos (el primero gana), las anulaciones por aplicar y de qué
// archivo vino cada registro.
struct Union {
  ResultadoLectura& resultado;
  const comun::SalidaConsola& consola;
  MemoriaLectura memoria = MemoriaLectura::copiar;

  struct Leido {
    std::string nombre;
    std::size_t primera_fila = 0;
    std::size_t filas = 0;
  };
  struct Anulacion {
    std::string numero;
    std::string nombre;
  };
  std::unordered_map<std::string, std::size_t> por_autorizacion;  // clave -> índice en `leidos`
  std::vector<Leido> leidos;  // uno por registro de resultado.datos
  std::vector<Anulacion> anulaciones;

  void linea(std::string texto) const {
    if (consola) consola(texto);
  }
  void error(std::string texto) {
    linea(texto);
    resultado.errores.push_back(std::move(texto));
  }
};

bool suma_finita(const Resumen& r, const Resumen& p) {
  return std::isfinite(r.q_total + p.q_total) && std::isfinite(r.usd_total + p.usd_total) &&
         std::isfinite(r.q_iva + p.q_iva) && std::isfinite(r.usd_iva + p.usd_iva);
}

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
    case Clase::omitido: return u.linea("Omitido: " + en_una_linea(a.nombre) + ": " + en_una_linea(a.aporte.detalle));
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

// Al final, con la carpeta entera leída: cada anulación marca "anulada" su documento
// (y sus filas de ítem), esté antes o después de ella en la carpeta.
void aplicar_anulaciones(Union& u) {
  for (const Union::Anulacion& an : u.anulaciones) {
    auto hallado = u.por_autorizacion.find(clave_autorizacion(an.numero));
    if (hallado == u.por_autorizacion.end()) {
      u.linea("Anulación sin documento en la carpeta: " + en_una_linea(an.nombre) + " (anula " +
              en_una_linea(an.numero) + ")");
      continue;
    }
    const std::size_t k = hallado->second;
    const Union::Leido& leido = u.leidos[k];
    u.resultado.datos[k].poner(campo::ESTADO, std::string("anulada"));
    for (std::size_t f = leido.primera_fila; f < leido.primera_fila + leido.filas; ++f)
      u.resultado.filas_itemizadas[f].poner(campo::ESTADO, std::string("anulada"));
    u.linea("Anulada: " + en_una_linea(leido.nombre) + " por " + en_una_linea(an.nombre));
  }
}

// Un archivo de más de esto se lee solo, sin otros a la vez: su árbol puede ocupar
// varias veces su tamaño y dos a la vez doblarían la memoria pico.
constexpr std::uintmax_t TAMANO_A_SOLAS = std::uintmax_t{16} << 20;

bool se_lee_a_solas(const Unidad& u) {
  if (!u.fallo.empty() || !u.omision.empty()) return false;
  if (u.zip) return u.entrada.tamano > TAMANO_A_SOLAS;
  std::error_code ec;
  const std::uintmax_t tamano = std::filesystem::file_size(u.ruta, ec);
  return !ec && tamano > TAMANO_A_SOLAS;
}

// Lee la tanda con un hilo por lector (el que llama es uno de ellos); cada hilo toma
// el siguiente archivo libre y deja para después los grandes, que luego lee el hilo
// que llama, de a uno. Un fallo que no es de un archivo (falta de memoria) se
// relanza aquí, después de esperar a todos los hilos.
void leer_tanda(std::vector<Unidad>& tanda, std::vector<Lector>& lectores, const Contexto& ctx) {
  std::atomic<std::size_t> siguiente{0};
  std::mutex cerrojo;
  std::exception_ptr fallo;
  auto trabajar = [&](Lector& lector) {
    try {
      for (std::size_t i; (i = siguiente.fetch_add(1)) < tanda.size();) {
        Unidad& a = tanda[i];
        if (se_lee_a_solas(a)) continue;
        leer_uno(lector, a, ctx);
        a.leido_a_la_vez = true;
      }
    } catch (...) {
      std::lock_guard<std::mutex> g(cerrojo);
      if (!fallo) fallo = std::current_exception();
      siguiente = tanda.size();
    }
  };
  {
    std::vector<std::jthread> otros;
    otros.reserve(lectores.size());
    // Si el sistema no da más hilos, los que hay se reparten toda la tanda.
    for (std::size_t k = 1; k < lectores.size(); ++k) {
      try {
        otros.emplace_back(trabajar, std::ref(lectores[k]));
      } catch (const std::system_error&) {
        break;
      }
    }
    trabajar(lectores[0]);
  }
  // Cada hilo cierra su zip al terminar la tanda: el archivo no queda abierto de más.
  for (Lector& l : lectores) {
    l.zip.reset();
    l.zip_de = nullptr;
  }
  if (fallo) std::rethrow_exception(fallo);
  for (Unidad& a : tanda)
    if (!a.leido_a_la_vez) leer_uno(lectores[0], a, ctx);
  lectores[0].zip.reset();
  lectores[0].zip_de = nullptr;
}

// Unidades por tanda: los resultados de una tanda esperan en memoria hasta unirse en
// orden, y las líneas de la consola salen al cerrar cada tanda. Las entradas de un
// mismo .zip van todas en una tanda.
constexpr std::size_t ARCHIVOS_POR_TANDA = 256;
constexpr unsigned MAXIMO_HILOS = 4;

// Un pedido mayor no lee más rápido: los hilos solo se disputarían la memoria y el disco.
constexpr unsigned MAXIMO_HILOS_PEDIDOS = 64;

unsigned hilos_para(unsigned pedidos) {
  if (pedidos > 0) return std::min(pedidos, MAXIMO_HILOS_PEDIDOS);
  return std::clamp(std::thread::hardware_concurrency(), 1u, MAXIMO_HILOS);
}

void leer_en_un_hilo(const std::filesystem::path& ruta_carpeta, const Contexto& ctx, Union& u) {
  Lector lector;
  // Sin orden ni recursión: las entradas en el orden en que las da el sistema.
  for (const auto& entrada : std::filesystem::directory_iterator(ruta_carpeta)) {
    std::vector<Unidad> unidades;
    agregar_unidades(entrada.path(), entrada.path().filename().string(), ctx, unidades);
    for (Unidad& un : unidades) {
      leer_uno(lector, un, ctx);
      unir(u, un);
    }
  }
}

void leer_en_hilos(const std::filesystem::path& ruta_carpeta, const Contexto& ctx, unsigned hilos, Union& u) {
  std::vector<Lector> lectores(hilos);
  std::filesystem::directory_iterator entrada(ruta_carpeta), fin;
  while (entrada != fin) {
    std::vector<Unidad> tanda;
    // Un fallo al listar llega a quien llama después de los archivos ya listados,
    // como cuando se leen de a uno.
    std::exception_ptr fallo_listado;
    try {
      for (; entrada != fin && tanda.size() < ARCHIVOS_POR_TANDA; ++entrada)
        agregar_unidades(entrada->path(), entrada->path().filename().string(), ctx, tanda);
    } catch (...) {
      fallo_listado = std::current_exception();
    }
    if (!tanda.empty()) leer_tanda(tanda, lectores, ctx);
    for (Unidad& a : tanda) unir(u, a);
    if (fallo_listado) std::rethrow_exception(fallo_listado);
  }
}

}  // namespace

namespace detalle {

ResultadoLectura procesar_carpeta(const std::filesystem::path& ruta_carpeta, std::string_view operacion,
                                  const std::vector<std::string>& clientes, const comun::SalidaConsola& consola,
                                  unsigned hilos, const LimitesZip& limites, MemoriaLectura memoria) {
  // Lo que no es "VENTAS" se lee como compras.
  const Contexto ctx{comun::leer_operacion(operacion) == comun::Operacion::ventas, clientes, limites};
  ResultadoLectura resultado;
  Union u{resultado, consola, memoria, {}, {}, {}};
  hilos = hilos_para(hilos);
  if (hilos == 1) leer_en_un_hilo(ruta_carpeta, ctx, u);
  else leer_en_hilos(ruta_carpeta, ctx, hilos, u);
  aplicar_anulaciones(u);
  resultado.resumen.errores = static_cast<long long>(resultado.errores.size());
  return resultado;
}

ResultadoLectura procesar_zip_en_memoria(std::string_view bytes, const std::string& nombre, std::string_view operacion,
                                         const std::vector<std::string>& clientes, const comun::SalidaConsola& consola,
                                         const LimitesZip& limites) {
  const Contexto ctx{comun::leer_operacion(operacion) == comun::Operacion::ventas, clientes, limites};
  ResultadoLectura resultado;
  Union u{resultado, consola, MemoriaLectura::copiar, {}, {}, {}};
  auto origen = std::make_shared<OrigenZip>();
  origen->en_memoria = true;
  origen->bytes = bytes;
  std::vector<Unidad> unidades;
  agregar_unidades(nombre, nombre, ctx, unidades, origen);
  Lector lector;
  for (Unidad& un : unidades) {
    leer_uno(lector, un, ctx);
    unir(u, un);
  }
  aplicar_anulaciones(u);
  resultado.resumen.errores = static_cast<long long>(resultado.errores.size());
  return resultado;
}

}  // namespace detalle

ResultadoLectura procesar_carpeta_xml(const std::filesystem::path& ruta_carpeta, std::string_view operacion,
                                      const std::vector<std::string>& lista_clientes_normalizados,
                                      const comun::SalidaConsola& consola, unsigned hilos, MemoriaLectura memoria) {
  return detalle::procesar_carpeta(ruta_carpeta, operacion, lista_clientes_normalizados, consola, hilos, {}, memoria);
}

namespace detalle {

void abrir_archivo_normal(std::optional<comun::ArchivoLectura>& archivo, const std::filesystem::path& ruta) {
  try {
    archivo.emplace(ruta);
  } catch (const std::system_error& e) {
    throw std::runtime_error("no se pudo abrir el archivo: " + comun::causa_error_sistema(e.code().value()));
  }
  if (archivo->tipo() == comun::TipoArchivo::carpeta)
    throw std::runtime_error("no se pudo leer el archivo: " + comun::causa_error_sistema(EISDIR));
  if (archivo->tipo() != comun::TipoArchivo::regular)
    throw std::runtime_error("no se pudo leer el archivo: no es un archivo normal");
}

}  // namespace detalle

}  // namespace kestrova::fel
