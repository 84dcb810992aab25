#include "fel/lector.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "comun/campos.h"
#include "comun/operacion.h"
#include "comun/error_sistema.h"
#include "comun/nit.h"
#include "comun/numeros.h"
#include "comun/plataforma.h"
#include "comun/texto.h"
#include "fel/clasificacion.h"
#include "fel/item_xml.h"
#include "fel/reparacion_texto.h"
#include "fel/xml_dte.h"

namespace kestrova::fel {

namespace {

namespace campo = comun::campo;
using comun::Registro;
using comun::Valor;

// Firma del certificado que los certificadores ponen en los documentos anulados.
constexpr std::string_view MARCA_ANULADA = "MIIDYjCCAkqgAWIBAg";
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
  xmlNode* emisor = nullptr;
  xmlNode* receptor = nullptr;
  xmlNode* direccion_emisor = nullptr;
  xmlNode* datos_generales = nullptr;
  xmlNode* gran_total = nullptr;  // el primero que es hijo de un Totales
  xmlNode* numero_autorizacion = nullptr;
  xmlNode* referencias_nota = nullptr;  // el primero (cno) por debajo de un Complementos
  std::vector<xmlNode*> items;
  std::vector<xmlNode*> total_impuestos;
  std::vector<xmlNode*> frases;
};

bool debajo_de_complementos(const xmlNode* n) {
  for (const xmlNode* p = n->parent; p != nullptr && p->type == XML_ELEMENT_NODE; p = p->parent)
    if (es_elemento(p, "Complementos")) return true;
  return false;
}

void anotar_primero(xmlNode*& destino, xmlNode* n) {
  if (destino == nullptr) destino = n;
}

void anotar_dte(Partes& p, xmlNode* n) {
  const char* nombre = reinterpret_cast<const char*>(n->name);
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
      if (p.gran_total == nullptr && std::strcmp(nombre, "GranTotal") == 0 && es_elemento(n->parent, "Totales"))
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
    default:
      break;
  }
}

Partes reunir_partes(const xmlNode* raiz) {
  Partes p;
  FiltroEspacio es_dte;
  recorrer_descendientes(raiz, [&](xmlNode* n) {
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
std::string direccion_emisor(const xmlNode* direccion) {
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

double gran_total(const xmlNode* nodo) {
  std::optional<std::string> t = texto(nodo);
  if (!t) return 0.0;
  std::optional<double> v = comun::leer_decimal(*t);
  if (!v) throw std::runtime_error("el GranTotal \"" + *t + "\" no es un número válido");
  return *v;
}

std::string referencia_ncre(std::string_view tipo, const xmlNode* referencias) {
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

ImpuestosDocumento impuestos_documento(const std::vector<xmlNode*>& total_impuestos) {
  ImpuestosDocumento out;
  for (const xmlNode* ti : total_impuestos) {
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
  for (const xmlNode* imp : d.impuestos) {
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

// Memoria de lectura que pasa de un archivo al siguiente: crece hasta el mayor
// archivo leído y no se rellena de ceros antes de cada lectura.
struct BufferArchivo {
  std::unique_ptr<char[]> datos;
  std::size_t capacidad = 0;

  char* al_menos(std::size_t n) {
    if (n > capacidad) {
      std::unique_ptr<char[]> nuevo = std::make_unique_for_overwrite<char[]>(n);
      if (datos) std::memcpy(nuevo.get(), datos.get(), capacidad);
      datos = std::move(nuevo);
      capacidad = n;
    }
    return datos.get();
  }
};

// Lee el archivo entero en `buffer` y devuelve sus bytes (valen hasta la siguiente
// lectura). Solo se aceptan archivos normales: una carpeta, un enlace roto o una
// tubería con nombre ".xml" son un fallo del archivo, nunca una espera.
std::string_view leer_archivo(const std::filesystem::path& ruta, BufferArchivo& buffer) {
  std::optional<comun::ArchivoLectura> archivo;
  try {
    archivo.emplace(ruta);
  } catch (const std::system_error& e) {
    throw std::runtime_error("no se pudo abrir el archivo: " + comun::causa_error_sistema(e.code().value()));
  }
  if (archivo->tipo() == comun::TipoArchivo::carpeta)
    throw std::runtime_error("no se pudo leer el archivo: " + comun::causa_error_sistema(EISDIR));
  if (archivo->tipo() != comun::TipoArchivo::regular)
    throw std::runtime_error("no se pudo leer el archivo: no es un archivo normal");
  // El analizador no acepta más de INT_MAX bytes: no tiene sentido cargar en memoria un archivo así.
  if (archivo->tamano() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
    throw std::runtime_error("el archivo es demasiado grande para ser un documento FEL");
  // Un byte más del tamaño conocido: la lectura que da 0 confirma el final.
  std::size_t tamano = static_cast<std::size_t>(archivo->tamano()) + 1;
  char* datos = buffer.al_menos(tamano);
  std::size_t leidos = 0;
  for (;;) {
    if (leidos == tamano) {
      tamano *= 2;
      datos = buffer.al_menos(tamano);
    }
    std::size_t n = 0;
    try {
      n = archivo->leer(datos + leidos, tamano - leidos);
    } catch (const std::system_error& e) {
      throw std::runtime_error("no se pudo leer el archivo: " + comun::causa_error_sistema(e.code().value()));
    }
    if (n == 0) break;
    leidos += n;
  }
  return {datos, leidos};
}

bool termina_en_xml(const std::string& nombre) {
  if (nombre.size() < 4) return false;
  std::string fin = nombre.substr(nombre.size() - 4);
  for (char& c : fin)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return fin == ".xml";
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

// El texto del fallo en una sola línea: la consola lleva una por archivo, y un
// texto citado del documento (un GranTotal, un código de Frase) puede traer saltos
// de línea o caracteres de control; se escriben escapados (\n, \r, \xHH).
std::string en_una_linea(const std::string& fallo) {
  constexpr std::string_view HEX = "0123456789abcdef";
  std::string out;
  out.reserve(fallo.size());
  for (char c : fallo) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (b < 0x20 && c != '\t') (out += "\\x") += {HEX[b >> 4], HEX[b & 0xF]};
    else out += c;
  }
  return out;
}

}  // namespace

std::string _norma(std::string_view s) { return comun::mayusculas(comun::recortar(s)); }

double _get_item_total_strict(const xmlNode* item) { return total_item(reunir_item(item)); }

double _get_item_iva_strict(const xmlNode* item) { return impuestos_item(reunir_item(item), false).iva; }

void procesar_bytes_fel(std::string_view bytes, bool ventas, const std::vector<std::string>& clientes,
                        ResultadoLectura& resultado) {
  AnalizadorXml analizador;
  procesar_bytes_fel(analizador, bytes, ventas, clientes, resultado);
}

void procesar_bytes_fel(AnalizadorXml& analizador, std::string_view bytes, bool ventas,
                        const std::vector<std::string>& clientes, ResultadoLectura& resultado) {
  DocumentoXml documento = analizar_xml(analizador, bytes);
  const Partes p = reunir_partes(documento.raiz());

  // Filtro del cliente: emisor en ventas, receptor en compras; los demás se
  // descartan en silencio.
  std::string id = ventas ? comun::normalizar_nit(atributo_o_vacio(p.emisor, "NITEmisor"))
                          : comun::normalizar_nit(atributo_o_vacio(p.receptor, "IDReceptor"));
  if (!es_cliente(id, clientes)) return;

  if (p.datos_generales == nullptr) throw std::runtime_error("falta el elemento DatosGenerales");
  const std::string moneda = atributo_o_vacio(p.datos_generales, "CodigoMoneda");

  std::vector<ItemXml> items;
  items.reserve(p.items.size());
  for (const xmlNode* it : p.items) items.push_back(reunir_item(it));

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
  const bool anulada = bytes.find(MARCA_ANULADA) != std::string_view::npos;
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

  // Todo lo que puede fallar ya pasó: recién ahora se toca el resultado.
  sumar_contadores(resultado.resumen, moneda, total, impuestos.iva);
  resultado.datos.push_back(std::move(doc));
  for (auto& f : filas) resultado.filas_itemizadas.push_back(std::move(f));
}

namespace {

// Estado de quien lee archivos uno tras otro: su analizador y su memoria de lectura.
struct Lector {
  AnalizadorXml analizador;
  BufferArchivo buffer;
};

// Lee un archivo y anexa su documento a `destino`; si falla, devuelve su línea
// "Error en {archivo}: {e}" sin tocar `destino`.
std::optional<std::string> leer_uno(Lector& lector, const std::filesystem::path& ruta, const std::string& nombre,
                                    bool ventas, const std::vector<std::string>& clientes,
                                    ResultadoLectura& destino) {
  // Un archivo enorme no deja su memoria tomada durante el resto de la carpeta.
  if (lector.buffer.capacidad > BUFFER_RETENIDO) lector.buffer = {};
  std::string fallo;
  try {
    const std::string_view bytes = leer_archivo(ruta, lector.buffer);
    procesar_bytes_fel(lector.analizador, bytes, ventas, clientes, destino);
    return std::nullopt;
  } catch (const std::exception& e) {
    fallo = e.what();
  } catch (...) {
    fallo = "falla desconocida al leer el documento";
  }
  return "Error en " + nombre + ": " + en_una_linea(fallo);
}

void anotar_error(ResultadoLectura& resultado, std::string linea, const comun::SalidaConsola& consola) {
  if (consola) consola(linea);
  resultado.errores.push_back(std::move(linea));
}

// Un archivo de una tanda que leen varios hilos: lo que dio, para unirlo en orden.
struct ArchivoDeTanda {
  std::filesystem::path ruta;
  std::string nombre;
  ResultadoLectura parcial;
  std::optional<std::string> linea_error;
  bool leido_a_la_vez = false;  // con los demás, quizá en otro hilo (los grandes los lee luego el que llama)
};

// Un archivo de más de esto se lee solo, sin otros a la vez: su árbol puede ocupar
// varias veces su tamaño y dos a la vez doblarían la memoria pico.
constexpr std::uintmax_t TAMANO_A_SOLAS = std::uintmax_t{16} << 20;

bool se_lee_a_solas(const std::filesystem::path& ruta) {
  std::error_code ec;
  const std::uintmax_t tamano = std::filesystem::file_size(ruta, ec);
  return !ec && tamano > TAMANO_A_SOLAS;
}

// Une lo de un archivo al resultado como si se hubiera leído ahí mismo. Las sumas
// del resumen dan lo mismo: cada archivo aporta un solo documento, y su parcial
// (0.0 + x) suma x a un acumulado que nunca es -0.0.
//
// Los registros se copian en lugar de traspasarse: así lo que se conserva queda en
// la memoria del hilo que llama, y la de cada hilo lector solo sirve de paso (se
// libera al cerrar la tanda). Si se traspasaran, cada lectura repartiría los
// registros entre las memorias de los hilos de otra manera, y leer la misma carpeta
// muchas veces haría crecer la memoria residente más allá de la primera lectura.
void unir(ResultadoLectura& resultado, ArchivoDeTanda& a, const comun::SalidaConsola& consola) {
  if (a.linea_error) return anotar_error(resultado, std::move(*a.linea_error), consola);
  Resumen& r = resultado.resumen;
  const Resumen& p = a.parcial.resumen;
  r.q_count += p.q_count;
  r.usd_count += p.usd_count;
  r.q_total += p.q_total;
  r.usd_total += p.usd_total;
  r.q_iva += p.q_iva;
  r.usd_iva += p.usd_iva;
  if (a.leido_a_la_vez) {
    for (const auto& d : a.parcial.datos) resultado.datos.push_back(d);
    for (const auto& f : a.parcial.filas_itemizadas) resultado.filas_itemizadas.push_back(f);
  } else {
    for (auto& d : a.parcial.datos) resultado.datos.push_back(std::move(d));
    for (auto& f : a.parcial.filas_itemizadas) resultado.filas_itemizadas.push_back(std::move(f));
  }
  a.parcial = {};
}

// Lee la tanda con un hilo por lector (el que llama es uno de ellos); cada hilo toma
// el siguiente archivo libre y deja para después los grandes, que luego lee el hilo
// que llama, de a uno. Un fallo que no es de un archivo (falta de memoria) se
// relanza aquí, después de esperar a todos los hilos.
void leer_tanda(std::vector<ArchivoDeTanda>& tanda, std::vector<Lector>& lectores, bool ventas,
                const std::vector<std::string>& clientes) {
  std::atomic<std::size_t> siguiente{0};
  std::mutex cerrojo;
  std::exception_ptr fallo;
  auto trabajar = [&](Lector& lector) {
    try {
      for (std::size_t i; (i = siguiente.fetch_add(1)) < tanda.size();) {
        ArchivoDeTanda& a = tanda[i];
        if (se_lee_a_solas(a.ruta)) continue;
        a.linea_error = leer_uno(lector, a.ruta, a.nombre, ventas, clientes, a.parcial);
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
  if (fallo) std::rethrow_exception(fallo);
  for (ArchivoDeTanda& a : tanda)
    if (!a.leido_a_la_vez) a.linea_error = leer_uno(lectores[0], a.ruta, a.nombre, ventas, clientes, a.parcial);
}

// Archivos por tanda: los resultados de una tanda esperan en memoria hasta unirse en
// orden, y las líneas de la consola salen al cerrar cada tanda.
constexpr std::size_t ARCHIVOS_POR_TANDA = 256;
constexpr unsigned MAXIMO_HILOS = 4;

// Un pedido mayor no lee más rápido: los hilos solo se disputarían la memoria y el disco.
constexpr unsigned MAXIMO_HILOS_PEDIDOS = 64;

unsigned hilos_para(unsigned pedidos) {
  if (pedidos > 0) return std::min(pedidos, MAXIMO_HILOS_PEDIDOS);
  return std::clamp(std::thread::hardware_concurrency(), 1u, MAXIMO_HILOS);
}

void leer_en_un_hilo(const std::filesystem::path& ruta_carpeta, bool ventas, const std::vector<std::string>& clientes,
                     const comun::SalidaConsola& consola, ResultadoLectura& resultado) {
  Lector lector;
  // Sin orden ni recursión: las entradas en el orden en que las da el sistema.
  for (const auto& entrada : std::filesystem::directory_iterator(ruta_carpeta)) {
    const std::string nombre = entrada.path().filename().string();
    if (!termina_en_xml(nombre)) continue;
    if (auto linea = leer_uno(lector, entrada.path(), nombre, ventas, clientes, resultado))
      anotar_error(resultado, std::move(*linea), consola);
  }
}

void leer_en_hilos(const std::filesystem::path& ruta_carpeta, bool ventas, const std::vector<std::string>& clientes,
                   const comun::SalidaConsola& consola, unsigned hilos, ResultadoLectura& resultado) {
  std::vector<Lector> lectores(hilos);
  std::filesystem::directory_iterator entrada(ruta_carpeta), fin;
  while (entrada != fin) {
    std::vector<ArchivoDeTanda> tanda;
    // Un fallo al listar llega a quien llama después de los archivos ya listados,
    // como cuando se leen de a uno.
    std::exception_ptr fallo_listado;
    try {
      for (; entrada != fin && tanda.size() < ARCHIVOS_POR_TANDA; ++entrada) {
        std::string nombre = entrada->path().filename().string();
        if (termina_en_xml(nombre)) tanda.push_back({entrada->path(), std::move(nombre), {}, std::nullopt, false});
      }
    } catch (...) {
      fallo_listado = std::current_exception();
    }
    if (!tanda.empty()) leer_tanda(tanda, lectores, ventas, clientes);
    for (ArchivoDeTanda& a : tanda) unir(resultado, a, consola);
    if (fallo_listado) std::rethrow_exception(fallo_listado);
  }
}

}  // namespace

ResultadoLectura procesar_carpeta_xml(const std::filesystem::path& ruta_carpeta, std::string_view operacion,
                                      const std::vector<std::string>& lista_clientes_normalizados,
                                      const comun::SalidaConsola& consola, unsigned hilos) {
  // Lo que no es "VENTAS" se lee como compras.
  const bool ventas = comun::leer_operacion(operacion) == comun::Operacion::ventas;
  ResultadoLectura resultado;
  hilos = hilos_para(hilos);
  if (hilos == 1) leer_en_un_hilo(ruta_carpeta, ventas, lista_clientes_normalizados, consola, resultado);
  else leer_en_hilos(ruta_carpeta, ventas, lista_clientes_normalizados, consola, hilos, resultado);
  resultado.resumen.errores = static_cast<long long>(resultado.errores.size());
  return resultado;
}

}  // namespace kestrova::fel
