#include "comun/xml.h"

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <exception>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <mutex>
#include <stdexcept>

#include "comun/conteo_atributos.h"
#include "comun/errores_xml.h"
#include "comun/fallo_documento.h"
#include "comun/texto.h"

namespace kestrova::comun {

struct ContextoLibxml2 {
  xmlParserCtxtPtr ctxt = nullptr;
};

void SoltarContextoLibxml2::operator()(ContextoLibxml2* c) const noexcept {
  if (c == nullptr) return;
  if (c->ctxt != nullptr) xmlFreeParserCtxt(c->ctxt);
  delete c;
}

struct AlmacenXml {
  // Los nodos van en bloques que no se mueven: los punteros entre ellos valen desde
  // que se crean. Los atributos y los textos se juntan en un vector y una cadena que
  // sí pueden moverse mientras se arma; al terminar se fijan sus vistas.
  // Cada bloque dobla al anterior; sus nodos se construyen al usarlos (uno que no
  // se usa no se toca), y todos se destruyen sin más: no tienen nada que liberar.
  struct Bloque {
    NodoXml* nodos = nullptr;
    std::size_t tamano = 0;
    std::size_t usados = 0;
  };
  std::vector<Bloque> bloques;
  static_assert(std::is_trivially_destructible_v<NodoXml>);
  std::vector<AtributoXml> atributos;
  // Por atributo, dónde empieza su valor en `textos` y cuánto mide.
  struct Tramo {
    std::uint32_t inicio = 0;
    std::uint32_t largo = 0;
  };
  std::vector<Tramo> valores;
  std::string textos;
  const NodoXml* raiz = nullptr;
  bool declara_entidades = false;
  xmlDictPtr diccionario = nullptr;  // referencia propia: los nombres viven en él

  AlmacenXml() = default;
  AlmacenXml(const AlmacenXml&) = delete;
  AlmacenXml& operator=(const AlmacenXml&) = delete;
  ~AlmacenXml() {
    for (const Bloque& b : bloques) std::allocator<NodoXml>().deallocate(b.nodos, b.tamano);
    if (diccionario != nullptr) xmlDictFree(diccionario);
  }
};

DocumentoXml::DocumentoXml(std::unique_ptr<AlmacenXml> almacen) : almacen_(std::move(almacen)) {
  raiz_ = almacen_ ? almacen_->raiz : nullptr;
}
bool DocumentoXml::declara_entidades() const { return almacen_ && almacen_->declara_entidades; }
DocumentoXml::DocumentoXml(DocumentoXml&&) noexcept = default;
DocumentoXml& DocumentoXml::operator=(DocumentoXml&&) noexcept = default;
DocumentoXml::~DocumentoXml() = default;

// Arma el árbol con los avisos del analizador. Vive durante un análisis, en
// ctxt->_private; los avisos de otros contextos (libxml2 analiza aparte el
// contenido de una entidad interna la primera vez que se cita) no le tocan:
// ese contenido nunca forma parte del texto de un elemento.
struct ArmadoXml {
  xmlParserCtxtPtr ctxt = nullptr;
  std::unique_ptr<AlmacenXml> almacen = std::make_unique<AlmacenXml>();
  std::vector<NodoXml*> abiertos;
  std::size_t bytes_entidades = 0;  // lo que suman las entidades citadas (ver entidad_contada)
  bool entidades_excedidas = false;
  // Los textos se ubican con posiciones de 32 bits. Un archivo no pasa de 2 GB, pero
  // convertido a UTF-8 (de ISO-8859-1, por ejemplo) podría pasar de 4 GB: entonces se
  // detiene el análisis en lugar de guardar posiciones que no caben.
  bool textos_excedidos = false;
  std::exception_ptr fallo;  // lo que lanzó un paso del armado (ver sin_cruzar_libxml2)

  bool caben(std::size_t largo) {
    if (almacen->textos.size() + largo <= std::numeric_limits<std::uint32_t>::max()) return true;
    if (!textos_excedidos) {
      textos_excedidos = true;
      xmlStopParser(ctxt);
    }
    return false;
  }

  // El primer bloque se calcula por el tamaño del archivo (un DTE trae un elemento
  // cada 50 o 60 bytes): casi siempre basta uno.
  std::size_t primer_bloque = 64;

  NodoXml* nuevo_nodo() {
    std::vector<AlmacenXml::Bloque>& bloques = almacen->bloques;
    if (bloques.empty() || bloques.back().usados == bloques.back().tamano) {
      const std::size_t tamano = bloques.empty() ? primer_bloque : bloques.back().tamano * 2;
      bloques.reserve(bloques.size() + 1);
      bloques.push_back({std::allocator<NodoXml>().allocate(tamano), tamano, 0});
    }
    AlmacenXml::Bloque& b = bloques.back();
    return new (b.nodos + b.usados++) NodoXml();
  }

  void abrir(const xmlChar* local, const xmlChar* prefijo, const xmlChar* uri, int cuantos, int por_omision,
             const xmlChar** atributos) {
    NodoXml* n = nuevo_nodo();
    const xmlChar* nombre = local;
    // Como en el árbol de libxml2: un prefijo sin declarar queda en el nombre.
    if (prefijo != nullptr && uri == nullptr) {
      if (const xmlChar* completo = xmlDictQLookup(ctxt->dict, prefijo, local)) nombre = completo;
    }
    n->nombre = reinterpret_cast<const char*>(nombre);
    n->espacio = reinterpret_cast<const char*>(uri);
    if (!abiertos.empty()) {
      NodoXml* p = abiertos.back();
      n->padre = p;
      if (p->ultimo_hijo_ == nullptr) p->hijos = n;
      else p->ultimo_hijo_->siguiente = n;
      p->ultimo_hijo_ = n;
    } else if (almacen->raiz == nullptr) {
      almacen->raiz = n;
    }
    abiertos.push_back(n);
    // Los atributos por omisión de una DTD no se agregan (no se pide XML_PARSE_DTDATTR).
    n->primer_atributo_ = static_cast<std::uint32_t>(almacen->atributos.size());
    for (int i = 0; i < cuantos - por_omision; ++i) {
      const xmlChar** a = atributos + 5 * i;
      // Con prefijo declarado tiene espacio de nombres y no se guarda; con uno sin
      // declarar, como en el árbol de libxml2, queda "prefijo:nombre" sin espacio.
      const xmlChar* nombre_atributo = a[0];
      if (a[1] != nullptr) {
        if (a[2] != nullptr) continue;
        nombre_atributo = xmlDictQLookup(ctxt->dict, a[1], a[0]);
        if (nombre_atributo == nullptr) continue;
      }
      if (!agregar_atributo(nombre_atributo, a[3], a[4])) return;
      ++n->cuantos_atributos;
    }
  }

  // false si ya no cabe: el análisis se detiene.
  bool agregar_atributo(const xmlChar* nombre, const xmlChar* valor, const xmlChar* fin) {
    if (!caben(static_cast<std::size_t>(fin - valor))) return false;
    almacen->atributos.push_back(AtributoXml{reinterpret_cast<const char*>(nombre), {}});
    std::string& t = almacen->textos;
    const std::size_t antes = t.size();
    // Si el valor traía referencias, libxml2 lo dejó en una copia terminada en 0 para
    // resolverlas después; se resuelven como las resuelve xmlGetProp en su árbol: las
    // de caracteres y las entidades internas declaradas dan su texto, y el texto de una
    // entidad se resuelve a su vez ("&amp;" dentro de una entidad da "&").
    if (*fin != 0 || fin == valor) {
      t.append(reinterpret_cast<const char*>(valor), static_cast<std::size_t>(fin - valor));
    } else {
      xmlNodePtr lista = xmlStringLenGetNodeList(ctxt->myDoc, valor, static_cast<int>(fin - valor));
      xmlChar* resuelto = xmlNodeListGetString(ctxt->myDoc, lista, 1);
      xmlFreeNodeList(lista);
      if (resuelto != nullptr) {
        const std::size_t largo = std::strlen(reinterpret_cast<const char*>(resuelto));
        struct Liberar {
          xmlChar* p;
          ~Liberar() { xmlFree(p); }
        } liberar{resuelto};
        if (caben(largo)) t.append(reinterpret_cast<const char*>(resuelto), largo);
      }
    }
    almacen->valores.push_back({static_cast<std::uint32_t>(antes), static_cast<std::uint32_t>(t.size() - antes)});
    return !textos_excedidos;
  }

  void cerrar() {
    if (!abiertos.empty()) abiertos.pop_back();
  }

  void agregar_texto(const xmlChar* datos, int largo) {
    if (abiertos.empty()) return;
    NodoXml* n = abiertos.back();
    if (n->hijos != nullptr) return;  // el texto después de un hijo no cuenta
    if (largo > 0 && !caben(static_cast<std::size_t>(largo))) return;
    if (!n->tiene_texto) {
      n->tiene_texto = true;
      n->inicio_texto_ = static_cast<std::uint32_t>(almacen->textos.size());
    }
    if (largo > 0) almacen->textos.append(reinterpret_cast<const char*>(datos), static_cast<std::size_t>(largo));
    // El texto del elemento es el último trozo de `textos` mientras no tenga hijos.
    n->largo_texto_ = static_cast<std::uint32_t>(almacen->textos.size() - n->inicio_texto_);
  }

  // Fija las vistas de textos y atributos, que ya no se moverán.
  std::unique_ptr<AlmacenXml> terminar() {
    AlmacenXml& a = *almacen;
    for (std::size_t i = 0; i < a.atributos.size(); ++i)
      a.atributos[i].valor = std::string_view(a.textos.data() + a.valores[i].inicio, a.valores[i].largo);
    for (const AlmacenXml::Bloque& b : a.bloques) {
      for (std::size_t k = 0; k < b.usados; ++k) {
        NodoXml& n = b.nodos[k];
        if (n.tiene_texto) n.texto_propio = std::string_view(a.textos.data() + n.inicio_texto_, n.largo_texto_);
        if (n.cuantos_atributos > 0) n.atributos = a.atributos.data() + n.primer_atributo_;
      }
    }
    a.diccionario = ctxt->dict;
    xmlDictReference(a.diccionario);
    return std::move(almacen);
  }
};

namespace {

// Primer fallo que informa el analizador: el último suele ser una consecuencia
// ("fin prematuro") y no la causa (bytes que no corresponden a la codificación).
// Los fallos de conversión de la codificación (dominio I18N) no siempre marcan el
// documento como mal formado: libxml2 corta la entrada y puede dar por bueno lo leído.
// Por eso se anotan aparte y hacen fallar el archivo.
struct PrimerFallo {
  AvisoXml aviso;  // aviso.codigo == XML_ERR_OK: ninguno todavía
  bool de_codificacion = false;
  bool sin_memoria = false;  // no hubo memoria ni para copiar el aviso
};

// Se llama desde libxml2: no lanza nada.
void anotar_fallo(void* datos, ErrorLibxml2 e) {
  auto* primero = static_cast<PrimerFallo*>(datos);
  if (primero == nullptr || e == nullptr || e->level < XML_ERR_ERROR) return;
  if (e->code == XML_ERR_NO_MEMORY) primero->sin_memoria = true;
  const bool codificacion = e->domain == XML_FROM_I18N;
  if (primero->aviso.codigo != XML_ERR_OK && (primero->de_codificacion || !codificacion)) return;
  if (!copiar_aviso_xml(*e, primero->aviso)) primero->sin_memoria = true;
  primero->de_codificacion = codificacion;
}

// Freno a la expansión de entidades internas. libxml2 ya corta las anidadas sin
// medida, pero no la "explosión cuadrática": una entidad grande citada miles de
// veces dentro de un atributo, que se expande siempre. Los DTE no declaran
// entidades; se cuenta lo que suman las entidades citadas y, pasado el límite, se
// detiene el análisis.
constexpr std::size_t LIMITE_ENTIDADES = 1 << 20;

xmlEntityPtr entidad_contada(void* datos, const xmlChar* nombre) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(datos);
  xmlEntityPtr e = xmlSAX2GetEntity(datos, nombre);
  auto* cuenta = static_cast<ArmadoXml*>(ctxt->_private);
  if (e != nullptr && cuenta != nullptr && e->etype == XML_INTERNAL_GENERAL_ENTITY) {
    cuenta->bytes_entidades += static_cast<std::size_t>(e->length > 0 ? e->length : 0) + 1;
    if (cuenta->bytes_entidades > LIMITE_ENTIDADES && !cuenta->entidades_excedidas) {
      cuenta->entidades_excedidas = true;
      xmlStopParser(ctxt);
    }
  }
  return cuenta != nullptr && cuenta->entidades_excedidas ? nullptr : e;
}

// Una declaración de entidad se anota y se guarda como siempre (los atributos la usan).
void al_declarar_entidad(void* datos, const xmlChar* nombre, int tipo, const xmlChar* publico, const xmlChar* sistema,
                         xmlChar* contenido) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(datos);
  if (auto* armado = static_cast<ArmadoXml*>(ctxt->_private); armado != nullptr && armado->ctxt == ctxt)
    armado->almacen->declara_entidades = true;
  xmlSAX2EntityDecl(datos, nombre, tipo, publico, sistema, contenido);
}

// Los avisos del analizador que arman el árbol (ver ArmadoXml).
ArmadoXml* armado_de(void* datos) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(datos);
  auto* armado = static_cast<ArmadoXml*>(ctxt->_private);
  return armado != nullptr && armado->ctxt == ctxt ? armado : nullptr;
}

// Una excepción (falta de memoria) no puede cruzar el código C de libxml2: se guarda,
// se detiene el análisis y analizar_xml la relanza al terminar.
template <typename F>
void sin_cruzar_libxml2(ArmadoXml& a, F&& paso) {
  if (a.fallo) return;
  try {
    paso();
  } catch (...) {
    a.fallo = std::current_exception();
    xmlStopParser(a.ctxt);
  }
}

void al_abrir(void* datos, const xmlChar* local, const xmlChar* prefijo, const xmlChar* uri, int, const xmlChar**,
              int cuantos, int por_omision, const xmlChar** atributos) {
  if (ArmadoXml* a = armado_de(datos))
    sin_cruzar_libxml2(*a, [&] { a->abrir(local, prefijo, uri, cuantos, por_omision, atributos); });
}

void al_cerrar(void* datos, const xmlChar*, const xmlChar*, const xmlChar*) {
  if (ArmadoXml* a = armado_de(datos)) a->cerrar();
}

void al_leer_texto(void* datos, const xmlChar* texto, int largo) {
  if (ArmadoXml* a = armado_de(datos)) sin_cruzar_libxml2(*a, [&] { a->agregar_texto(texto, largo); });
}

// Las referencias a entidades no se expanden en el texto (forma segura); los
// comentarios e instrucciones de proceso no son texto.
void sin_referencia(void*, const xmlChar*) {}

// libxml2 escribe sus errores en la salida de error si nadie los recoge; aquí se
// recogen para el análisis en curso y llegan al usuario como "Error en {archivo}: ...".
// El manejador es estado del hilo en libxml2: se pone en cada análisis y al terminar
// vuelve el que había, sea de quien sea.
class RecogerFallos {
 public:
  explicit RecogerFallos(PrimerFallo* destino)
      : previo_(xmlStructuredError), contexto_previo_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(destino, anotar_fallo);
  }
  ~RecogerFallos() { xmlSetStructuredErrorFunc(contexto_previo_, previo_); }
  RecogerFallos(const RecogerFallos&) = delete;
  RecogerFallos& operator=(const RecogerFallos&) = delete;

 private:
  xmlStructuredErrorFunc previo_;
  void* contexto_previo_;
};

// El fallo del archivo que dio el analizador, descrito por su código y con el lugar
// donde lo encontró; una falta de memoria no es del archivo.
FalloDocumento fallo_de(const PrimerFallo& e) {
  const AvisoXml& a = e.aviso;
  if (e.sin_memoria || a.codigo == XML_ERR_NO_MEMORY) throw std::bad_alloc();
  const std::string lugar = lugar_aviso_xml(a);
  const std::string en = lugar.empty() ? std::string() : " en la " + lugar;
  if (a.codigo == XML_ERR_OK) return FalloDocumento(TipoFalloDocumento::mal_formado, "no es un XML válido");
  if (a.codigo == XML_ERR_DOCUMENT_EMPTY) return FalloDocumento(TipoFalloDocumento::no_es_xml, "el archivo está vacío");
  if (a.codigo == XML_ERR_ENTITY_LOOP)
    return FalloDocumento(TipoFalloDocumento::entidades,
                          std::string(texto_fallo_documento(TipoFalloDocumento::entidades)) + en);
  if (e.de_codificacion || es_de_codificacion(a))
    return FalloDocumento(TipoFalloDocumento::codificacion,
                          std::string(texto_fallo_documento(TipoFalloDocumento::codificacion)) + en + ": " +
                              describir_aviso_xml(a));
  return FalloDocumento(TipoFalloDocumento::mal_formado, "XML mal formado" + en + ": " + describir_aviso_xml(a));
}

// Sin XML_PARSE_NOENT ni XML_PARSE_DTDLOAD: las entidades externas no se cargan.
constexpr int OPCIONES = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

// Entradas del diccionario de nombres que se toleran antes de cambiar de contexto:
// un DTE usa unos cientos; una serie de archivos raros no lo hace crecer sin medida.
constexpr int LIMITE_DICCIONARIO = 20000;

// El contexto usa los avisos de libxml2 para la DTD interna (sus entidades hacen
// falta para los atributos) y los propios para los elementos y los textos. Los
// espacios en blanco van por el mismo aviso que el texto: así libxml2 nunca los
// trata como ignorables y el texto queda tal como se escribió.
xmlParserCtxtPtr nuevo_contexto() {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) return nullptr;
  xmlSAXHandler* sax = ctxt->sax;
  sax->getEntity = entidad_contada;
  sax->entityDecl = al_declarar_entidad;
  sax->startElementNs = al_abrir;
  sax->endElementNs = al_cerrar;
  sax->characters = al_leer_texto;
  sax->ignorableWhitespace = al_leer_texto;
  sax->cdataBlock = al_leer_texto;
  sax->reference = sin_referencia;
  sax->comment = nullptr;
  sax->processingInstruction = nullptr;
  return ctxt;
}

}  // namespace

DocumentoXml analizar_xml(std::string_view bytes) {
  AnalizadorXml analizador;
  return analizar_xml(analizador, bytes);
}

DocumentoXml analizar_xml(AnalizadorXml& analizador, std::string_view bytes) {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] { xmlInitParser(); });
  // libxml2 recibe el tamaño como int; un archivo mayor no es un DTE.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw FalloDocumento(TipoFalloDocumento::demasiado_grande);
  if (auto linea = linea_con_demasiados_atributos(bytes, MAXIMO_ATRIBUTOS_POR_ELEMENTO))
    throw FalloDocumento(TipoFalloDocumento::demasiado_grande,
                         "el elemento de la línea " + std::to_string(*linea) + " tiene más de " +
                             std::to_string(MAXIMO_ATRIBUTOS_POR_ELEMENTO) +
                             " atributos; un documento FEL lleva unos pocos por elemento");
  if (analizador.ctxt && xmlDictSize(analizador.ctxt->ctxt->dict) > LIMITE_DICCIONARIO) analizador.ctxt.reset();
  if (!analizador.ctxt) {
    auto nuevo = std::make_unique<ContextoLibxml2>();
    nuevo->ctxt = nuevo_contexto();
    if (nuevo->ctxt == nullptr) throw std::bad_alloc();
    analizador.ctxt.reset(nuevo.release());
  }
  xmlParserCtxtPtr ctxt = analizador.ctxt->ctxt;
  PrimerFallo primero;
  RecogerFallos recoger(&primero);
  ArmadoXml armado;
  armado.ctxt = ctxt;
  armado.primer_bloque = std::clamp<std::size_t>(bytes.size() / 40, 16, 1024);
  armado.almacen->textos.reserve(bytes.size() / 4);
  armado.almacen->atributos.reserve(bytes.size() / 64);
  armado.almacen->valores.reserve(bytes.size() / 64);
  armado.abiertos.reserve(32);
  ctxt->_private = &armado;
  // Lo que devuelve libxml2 es solo el documento vacío con la DTD interna, si la hay.
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, OPCIONES);
  ctxt->_private = nullptr;
  if (primero.sin_memoria && !armado.fallo) armado.fallo = std::make_exception_ptr(std::bad_alloc());
  const bool bien_formado = doc != nullptr && ctxt->wellFormed && armado.almacen->raiz != nullptr;
  if (doc != nullptr) xmlFreeDoc(doc);
  if (bien_formado && primero.aviso.codigo == XML_ERR_OK && !armado.entidades_excedidas && !armado.textos_excedidos &&
      !armado.fallo)
    return DocumentoXml(armado.terminar());
  // Un archivo con fallos no deja nada para el siguiente: su contexto se descarta.
  if (armado.fallo) {
    analizador.ctxt.reset();
    std::rethrow_exception(armado.fallo);
  }
  if (armado.textos_excedidos) {
    analizador.ctxt.reset();
    throw FalloDocumento(TipoFalloDocumento::demasiado_grande);
  }
  if (armado.entidades_excedidas) {
    analizador.ctxt.reset();
    throw FalloDocumento(TipoFalloDocumento::entidades);
  }
  if (!bien_formado || primero.de_codificacion) {
    if (primero.aviso.codigo == XML_ERR_OK) {
      if (const xmlError* ultimo = xmlCtxtGetLastError(ctxt)) anotar_fallo(&primero, const_cast<xmlError*>(ultimo));
    }
    analizador.ctxt.reset();
    throw fallo_de(primero);
  }
  // Bien formado con un aviso de error que no lo invalida (p. ej. de espacios de nombres).
  DocumentoXml resultado(armado.terminar());
  analizador.ctxt.reset();
  return resultado;
}

std::optional<std::string_view> vista_atributo(const NodoXml* nodo, const char* nombre) {
  if (nodo == nullptr) return std::nullopt;
  for (std::uint32_t i = 0; i < nodo->cuantos_atributos; ++i)
    if (std::strcmp(nodo->atributos[i].nombre, nombre) == 0) return nodo->atributos[i].valor;
  return std::nullopt;
}

std::optional<std::string> atributo(const NodoXml* nodo, const char* nombre) {
  if (auto v = vista_atributo(nodo, nombre)) return std::string(*v);
  return std::nullopt;
}

std::string atributo_o_vacio(const NodoXml* nodo, const char* nombre) {
  auto v = vista_atributo(nodo, nombre);
  return v ? std::string(*v) : std::string{};
}

std::optional<std::string_view> vista_texto(const NodoXml* nodo) {
  if (nodo == nullptr || !nodo->tiene_texto) return std::nullopt;
  return nodo->texto_propio;
}

std::optional<std::string> texto(const NodoXml* nodo) {
  if (auto v = vista_texto(nodo)) return std::string(*v);
  return std::nullopt;
}

}  // namespace kestrova::comun
