/*
 * Plays the exchange-rate web service on the loopback interface and checks the SOAP envelopes that
 * the client sends to it. ServidorBanguat records each request, hands it to the test's responder
 * and turns the RespuestaPrueba it gets back into an HTTP response, while PuertoSinServicio
 * imitates failures at socket level. The response builders supply XML bodies, and responder_tasas
 * picks among them from the dates found in the request. Afterwards a test passes the recorded
 * requests to sobre_correcto or sobre_rango_correcto, which report the first mismatch. Responders
 * run on server threads, so test state they share needs its own locking.
 */
#include "servidor_banguat.h"

#include "tipo_cambio/fecha_es.h"

#include <arpa/inet.h>
#include <libxml/parser.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fstream>
#include <chrono>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace kestrova::tipo_cambio::prueba {

namespace {

constexpr const char* RUTA_SERVICIO = "/variables/ws/TipoCambio.asmx";
constexpr const char* XSI = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* XSD = "http://www.w3.org/2001/XMLSchema";

std::string url_local(int puerto, const char* esquema = "http") {
  return std::string(esquema) + "://127.0.0.1:" + std::to_string(puerto) + RUTA_SERVICIO;
}

// Servidor TLS con una clave nueva y un certificado autofirmado para 127.0.0.1.
std::unique_ptr<httplib::Server> servidor_tls_autofirmado() {
  // Key and certificate are owned here only until the return: the SSL_CTX inside SSLServer takes
  // its own references, so releasing these is correct.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> clave(EVP_RSA_gen(2048), &EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
  // X.509 versions are numbered from zero, so 2 means v3.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Valid from one hour before now to one hour after, so a client's refusal does not come from the
  // dates.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), clave.get());
  X509_NAME* nombre_cert = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(nombre_cert, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                             -1, 0);
  // Using the subject as issuer is what makes the certificate self-signed. The signature covers
  // all the fields set above, so it has to come last; changing a field after it would invalidate
  // it.
  X509_set_issuer_name(cert.get(), nombre_cert);
  X509_sign(cert.get(), clave.get(), EVP_sha256());
  return std::make_unique<httplib::SSLServer>(cert.get(), clave.get());
}

// Socket TCP atado a 127.0.0.1 en un puerto efímero; devuelve el puerto.
int atar_local(int fd) {
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free one; getsockname then reads the choice back into the same
  // structure, in network byte order.
  dir.sin_port = 0;
  // 0 is never a port the kernel assigns, so it can stand for a failed bind.
  if (bind(fd, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0) return 0;
  socklen_t largo = sizeof dir;
  getsockname(fd, reinterpret_cast<sockaddr*>(&dir), &largo);
  return ntohs(dir.sin_port);
}

// These three accessors turn a null pointer into an empty string, so the checks can compare
// without testing for null first. An empty prefix means either the default namespace or no
// namespace at all, which is why callers check the URI as well.
std::string nombre(const xmlNode* n) { return n && n->name ? reinterpret_cast<const char*>(n->name) : ""; }
std::string href(const xmlNs* ns) { return ns && ns->href ? reinterpret_cast<const char*>(ns->href) : ""; }
std::string prefijo(const xmlNs* ns) { return ns && ns->prefix ? reinterpret_cast<const char*>(ns->prefix) : ""; }

// Skips text and comment nodes, so indentation in the envelope does not change the number of
// children. The pointers belong to the document and are valid only while it lives.
std::vector<const xmlNode*> hijos_elemento(const xmlNode* padre) {
  std::vector<const xmlNode*> hijos;
  for (const xmlNode* n = padre->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) hijos.push_back(n);
  return hijos;
}

// ¿Declara el elemento el prefijo (vacío = espacio por omisión) con ese URI?
bool declara(const xmlNode* n, const std::string& pref, const std::string& uri) {
  // nsDef holds only the declarations written on this very element. One inherited from an ancestor
  // does not count, even though the element's own ns may point to it.
  for (const xmlNs* ns = n->nsDef; ns; ns = ns->next)
    if (prefijo(ns) == pref && href(ns) == uri) return true;
  return false;
}

// libxml2 returns an allocated copy of the content; it is copied into the string and must then be
// released with xmlFree.
std::string texto_nodo(const xmlNode* n) {
  xmlChar* t = xmlNodeGetContent(n);
  std::string s = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return s;
}

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// `periodo`: las fechas exactas que debe pedir TipoCambioRango; sin él, un solo día.
testing::AssertionResult revisar_operacion(const xmlNode* op, const std::string& operacion, const std::string& cuerpo,
                                           const std::optional<std::pair<std::string, std::string>>& periodo) {
  const std::string servicio(ESPACIO_BANGUAT);
  // Being in the right namespace is not enough: an operation written as ns1:TipoCambioDia with the
  // correct URI still fails, because the prefix must be empty and the xmlns must be on the element
  // itself.
  if (nombre(op) != operacion || href(op->ns) != servicio || !prefijo(op->ns).empty() || !declara(op, "", servicio))
    return testing::AssertionFailure() << "elemento de operación incorrecto: " << nombre(op);
  auto hijos = hijos_elemento(op);
  if (operacion == "TipoCambioDia") {
    // Looks at children rather than at hijos so that even whitespace between the tags counts as
    // content.
    if (op->children != nullptr) return testing::AssertionFailure() << "TipoCambioDia no está vacío";
    // The parsed tree is the same for a self-closed element and for an opening tag followed at
    // once by its closing tag, so only the raw text can tell them apart.
    if (!std::regex_search(cuerpo, std::regex("<TipoCambioDia[^>]*/>")))
      return testing::AssertionFailure() << "TipoCambioDia no se cierra solo";
    return testing::AssertionSuccess();
  }
  // The size is tested first because the next conditions index the vector. An operation name other
  // than TipoCambioDia also ends up here and is held to the range format.
  if (hijos.size() != 2 || nombre(hijos[0]) != "fechainit" || nombre(hijos[1]) != "fechafin")
    return testing::AssertionFailure() << "TipoCambioRango sin fechainit y fechafin en ese orden";
  for (const xmlNode* h : hijos)
    if (href(h->ns) != servicio || !prefijo(h->ns).empty())
      return testing::AssertionFailure() << nombre(h) << " fuera del espacio del servicio";
  const std::string desde = texto_nodo(hijos[0]), hasta = texto_nodo(hijos[1]);
  if (periodo) {
    // The dates are compared as text, so 1/02/2024 does not match 01/02/2024.
    if (desde != periodo->first || hasta != periodo->second)
      return testing::AssertionFailure() << "periodo " << desde << " - " << hasta << ", se esperaba " << periodo->first
                                         << " - " << periodo->second;
    return testing::AssertionSuccess();
  }
  // Without a period both dates must be equal, and only their shape is checked: 99/99/2024 would
  // pass.
  if (desde != hasta || !std::regex_match(desde, std::regex(R"(\d{2}/\d{2}/\d{4})")))
    return testing::AssertionFailure() << "fechas mal formadas: " << desde << " / " << hasta;
  return testing::AssertionSuccess();
}

}  // namespace

// Lives on the heap at a fixed address because the request handler and the listening thread keep a
// raw pointer to it.
struct ServidorBanguat::Estado {
  std::unique_ptr<httplib::Server> servidor;
  const char* esquema = "http";
  std::thread hilo;
  int puerto = 0;
  Responder responder;
  // Guards peticiones, which server threads append to while the test thread may be reading.
  mutable std::mutex candado;
  std::vector<PeticionRecibida> peticiones;
};

ServidorBanguat::ServidorBanguat(Responder responder, Transporte transporte) : estado_(std::make_unique<Estado>()) {
  Estado* e = estado_.get();
  if (transporte == https) {
    e->servidor = servidor_tls_autofirmado();
    e->esquema = "https";
  } else {
    e->servidor = std::make_unique<httplib::Server>();
  }
  e->responder = std::move(responder);
  // Todos los métodos pasan por el mismo manejador: la prueba ve también un GET.
  auto manejar = [e](const httplib::Request& req, httplib::Response& res) {
    // Initialised by position, so the order must follow the fields of PeticionRecibida. The
    // presence of SOAPAction is kept apart because get_header_value gives an empty string both for
    // a missing header and for an empty one.
    PeticionRecibida p{req.method,
                       req.path,
                       req.get_header_value("Content-Type"),
                       req.get_header_value("SOAPAction"),
                       req.has_header("SOAPAction"),
                       req.body};
    {
      // The lock is released before the responder runs, so a responder can call peticiones()
      // without deadlock. The request is already stored by then, so it finds itself in the list.
      std::lock_guard<std::mutex> g(e->candado);
      e->peticiones.push_back(p);
    }
    RespuestaPrueba r = e->responder(p);
    res.status = r.estado;
    if (!r.ubicacion.empty()) res.set_header("Location", r.ubicacion);
    // Without a pause the body goes out whole and trozos is ignored.
    if (r.pausa.count() == 0) {
      res.set_content(r.cuerpo, "text/xml; charset=utf-8");
      return;
    }
    // Cuerpo en trozos con pausas entre ellos: una respuesta lenta pero viva.
    auto cuerpo = std::make_shared<std::string>(r.cuerpo);
    // Division rounded up, so that the last bytes are not left over: 10 bytes in 3 parts gives (10
    // + 2) / 3 = 4, sent as 4, 4 and 2. A short body may need fewer parts: 5 bytes in 4 gives 2,
    // sent as 2, 2 and 1. trozos must be at least 1, since it is the divisor.
    const std::size_t trozo = (cuerpo->size() + r.trozos - 1) / static_cast<std::size_t>(r.trozos);
    // The library calls the provider after this handler has returned, when r no longer exists; the
    // captured shared_ptr keeps the body alive until the transfer ends.
    res.set_content_provider(cuerpo->size(), "text/xml; charset=utf-8",
                             [cuerpo, trozo, pausa = r.pausa](std::size_t desde, std::size_t, httplib::DataSink& sink) {
                               // Sleeping before the write delays the first piece too, so the
                               // whole body takes about one pause per piece.
                               std::this_thread::sleep_for(pausa);
                               // desde is the number of bytes already sent; the minimum trims the
                               // last piece to what is left.
                               const std::size_t n = std::min(trozo, cuerpo->size() - desde);
                               return sink.write(cuerpo->data() + desde, n);
                             });
  };
  // The pattern accepts any path, so a request to a wrong one is still recorded and revisar_sobre
  // can report it, instead of being lost in a 404 from the library.
  e->servidor->Post(".*", manejar).Get(".*", manejar).Put(".*", manejar).Delete(".*", manejar);
  // Binding comes before the thread starts so that the port is known when url() is called.
  // listen_after_bind blocks, hence the separate thread, and the constructor waits until it is
  // running so that the first request finds the server ready.
  e->puerto = e->servidor->bind_to_any_port("127.0.0.1");
  e->hilo = std::thread([e] { e->servidor->listen_after_bind(); });
  while (!e->servidor->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ServidorBanguat::~ServidorBanguat() {
  // stop() makes listen_after_bind return, which lets the join finish. Only then may Estado be
  // destroyed, because the thread uses it through a raw pointer.
  estado_->servidor->stop();
  if (estado_->hilo.joinable()) estado_->hilo.join();
}

std::string ServidorBanguat::url() const { return url_local(estado_->puerto, estado_->esquema); }

ServicioBanguat ServidorBanguat::servicio(std::chrono::milliseconds espera) const { return servicio_en(url(), espera); }

// Returns a copy made under the lock, so the caller can go through it while further requests
// arrive.
std::vector<PeticionRecibida> ServidorBanguat::peticiones() const {
  std::lock_guard<std::mutex> g(estado_->candado);
  return estado_->peticiones;
}

namespace {

// Lee la petición HTTP entera (cabeceras y el cuerpo que anuncia Content-Length):
// cerrar sin haberla leído haría que el sistema cortara la conexión con un RST en
// lugar de cerrarla limpia, y eso es otro fallo para el cliente.
void leer_peticion(int conexion) {
  std::string leido;
  char bloque[4096];
  std::size_t fin_cabeceras = std::string::npos, largo = 0;
  while (true) {
    const ssize_t n = recv(conexion, bloque, sizeof bloque, 0);
    // Zero means that the client closed its side and a negative value is an error; in both cases
    // there is nothing more to wait for.
    if (n <= 0) return;
    leido.append(bloque, static_cast<std::size_t>(n));
    if (fin_cabeceras == std::string::npos) {
      // Searches everything accumulated and not just the last block, because the blank line may
      // arrive split between two reads. npos doubles as the mark for headers still incomplete.
      fin_cabeceras = leido.find("\r\n\r\n");
      if (fin_cabeceras == std::string::npos) continue;
      std::smatch m;
      const std::string cabeceras = leido.substr(0, fin_cabeceras);
      // Without a Content-Length largo stays at 0 and the request ends with its headers.
      if (std::regex_search(cabeceras, m, std::regex("Content-Length: *([0-9]+)", std::regex::icase)))
        largo = std::stoul(m[1].str());
    }
    // The 4 is the length of the separator: with 200 bytes of headers and a body of 50, reading
    // stops at 254 bytes.
    if (leido.size() >= fin_cabeceras + 4 + largo) return;
  }
}

}  // namespace

// puerto_ is computed from fd_, which works because fd_ is declared first in the class; members
// are initialised in declaration order. In cerrado mode the bound socket stays open to keep the
// port reserved.
PuertoSinServicio::PuertoSinServicio(Modo modo) : fd_(socket(AF_INET, SOCK_STREAM, 0)), puerto_(atar_local(fd_)) {
  if (modo == cerrado) return;
  // From here the kernel completes connections by itself up to the queue limit, so in mudo mode
  // the client connects and then waits for a reply.
  listen(fd_, 16);
  if (modo != cuelga) return;
  // Captures the descriptor by value, so the thread touches no member of the object. Connections
  // are served one at a time.
  hilo_ = std::thread([fd = fd_] {
    // Hasta que el destructor apague el puerto (accept falla entonces).
    for (int conexion; (conexion = accept(fd, nullptr, nullptr)) >= 0;) {
      leer_peticion(conexion);
      close(conexion);
    }
  });
}
PuertoSinServicio::~PuertoSinServicio() {
  // The order matters: shutdown wakes the thread blocked in accept, the join waits for it, and
  // only then is the descriptor closed, so its number cannot be reused while the thread still
  // holds it.
  shutdown(fd_, SHUT_RDWR);
  if (hilo_.joinable()) hilo_.join();
  close(fd_);
}
std::string PuertoSinServicio::url() const { return url_local(puerto_); }

// The same wait applies to the one-day and the range query; the remaining fields keep their
// defaults.
ServicioBanguat servicio_en(const std::string& url, std::chrono::milliseconds espera) {
  ServicioBanguat s;
  s.url = url;
  s.espera_dia = espera;
  s.espera_rango = espera;
  return s;
}

// Both texts are inserted as given, without XML escaping, so a test can pass malformed values but
// must avoid markup characters if it wants well-formed XML.
std::string respuesta_dia(const std::string& fecha, const std::string& referencia) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
         "<TipoCambioDiaResponse xmlns=\"http://www.banguat.gob.gt/variables/ws/\"><TipoCambioDiaResult><CambioDolar>"
         "<VarDolar><fecha>" +
         fecha + "</fecha><referencia>" + referencia +
         "</referencia></VarDolar></CambioDolar>"
         "<TotalItems>1</TotalItems></TipoCambioDiaResult></TipoCambioDiaResponse></soap:Body></soap:Envelope>";
}

// venta fills both the selling and the buying rate, so this body cannot show which of the two a
// client reads.
std::string respuesta_rango(const std::string& fecha, const std::string& venta) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
         "<TipoCambioRangoResponse xmlns=\"http://www.banguat.gob.gt/variables/ws/\"><TipoCambioRangoResult><Vars><Var>"
         "<moneda>2</moneda><fecha>" +
         fecha + "</fecha><venta>" + venta + "</venta><compra>" + venta +
         "</compra>"
         "</Var></Vars><TotalItems>1</TotalItems></TipoCambioRangoResult></TipoCambioRangoResponse></soap:Body></"
         "soap:Envelope>";
}

std::string respuesta_rango_sin_datos() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<soap:Body><TipoCambioRangoResponse xmlns=\"http://www.banguat.gob.gt/variables/ws/\"><TipoCambioRangoResult>"
         "<Vars "
         "/><TotalItems>0</TotalItems></TipoCambioRangoResult></TipoCambioRangoResponse></soap:Body></soap:Envelope>";
}

// The shared sample is preferred when present; the built-in text lets the test run without that
// folder.
std::string falla_soap() {
  if (auto compartida = respuesta_compartida("soap-fault-server-fixture.xml")) return *compartida;
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>Server was unable to process request."
         "</faultstring><detail /></soap:Fault></soap:Body></soap:Envelope>";
}

// Binary mode keeps the bytes exactly as stored, line endings included.
std::optional<std::string> respuesta_compartida(const std::string& nombre_archivo) {
  std::ifstream f(std::string(KESTROVA_DIR_COMPARTIDO) + "/banguat-respuestas/" + nombre_archivo, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A missing file is skipped and not counted, which leaves the caller to decide what a result of 0
// means.
int con_respuestas_compartidas(const std::vector<std::string>& nombres,
                               const std::function<void(const std::string&, const std::string&)>& probar) {
  int leidas = 0;
  for (const auto& n : nombres) {
    auto cuerpo = respuesta_compartida(n);
    if (!cuerpo) continue;
    ++leidas;
    // Lasts for one turn of the loop and adds the file name to any assertion that fails inside
    // probar.
    SCOPED_TRACE(n);
    probar(n, *cuerpo);
  }
  return leidas;
}

// Only exceptions derived from std::exception are turned into text; others pass through to the
// caller.
std::string mensaje_de(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no falló)";
}

namespace {

// Checks from the outside in, from method, path and headers to the XML, and stops at the first
// failure. The raw body is passed on too because revisar_operacion needs it for what the tree does
// not keep.
testing::AssertionResult revisar_sobre(const PeticionRecibida& p, const std::string& operacion,
                                       const std::optional<std::pair<std::string, std::string>>& periodo) {
  if (p.metodo != "POST") return testing::AssertionFailure() << "método " << p.metodo;
  if (p.ruta != RUTA_SERVICIO) return testing::AssertionFailure() << "ruta " << p.ruta;
  if (p.content_type != "text/xml; charset=utf-8")
    return testing::AssertionFailure() << "Content-Type " << p.content_type;
  // The quotes are part of the expected header value, and nothing is inserted between the
  // namespace and the operation.
  const std::string accion = std::string("\"").append(ESPACIO_BANGUAT).append(operacion).append("\"");
  if (!p.tiene_soap_action || p.soap_action != accion)
    return testing::AssertionFailure() << "SOAPAction " << p.soap_action;
  // doc owns the tree, so it must outlive every node pointer used below. NONET stops the parser
  // from fetching anything over the network.
  Doc doc(xmlReadMemory(p.cuerpo.data(), static_cast<int>(p.cuerpo.size()), nullptr, nullptr, XML_PARSE_NONET),
          &xmlFreeDoc);
  if (!doc) return testing::AssertionFailure() << "el sobre no es XML bien formado";
  // The comparison is case-sensitive, so an encoding declared as UTF-8 in capitals is refused.
  if (!doc->version || std::string(reinterpret_cast<const char*>(doc->version)) != "1.0" || !doc->encoding ||
      std::string(reinterpret_cast<const char*>(doc->encoding)) != "utf-8")
    return testing::AssertionFailure() << "declaración XML incorrecta";
  const xmlNode* raiz = xmlDocGetRootElement(doc.get());
  const std::string soap(ESPACIO_SOAP);
  // The three prefixes must be declared on the root itself, even if no element uses xsi or xsd;
  // the parser would not complain about their absence.
  if (nombre(raiz) != "Envelope" || href(raiz->ns) != soap || prefijo(raiz->ns) != "soap" ||
      !declara(raiz, "xsi", XSI) || !declara(raiz, "xsd", XSD) || !declara(raiz, "soap", soap))
    return testing::AssertionFailure() << "soap:Envelope incorrecto";
  auto cuerpos = hijos_elemento(raiz);
  // Requiring a single child also rejects an envelope that carries a soap:Header.
  if (cuerpos.size() != 1 || nombre(cuerpos[0]) != "Body" || href(cuerpos[0]->ns) != soap ||
      prefijo(cuerpos[0]->ns) != "soap")
    return testing::AssertionFailure() << "soap:Envelope debe tener solo soap:Body";
  auto ops = hijos_elemento(cuerpos[0]);
  if (ops.size() != 1) return testing::AssertionFailure() << "soap:Body debe tener una sola operación";
  return revisar_operacion(ops[0], operacion, p.cuerpo, periodo);
}

// "DD/MM/AAAA" a fecha; nada si no lo es.
std::optional<Fecha> fecha_de(const std::string& texto) { return leer_fecha(texto, FormaFecha::dia_mes_anio_barra); }

}  // namespace

testing::AssertionResult sobre_correcto(const PeticionRecibida& p, const std::string& operacion) {
  return revisar_sobre(p, operacion, std::nullopt);
}

testing::AssertionResult sobre_rango_correcto(const PeticionRecibida& p, const std::string& desde,
                                              const std::string& hasta) {
  return revisar_sobre(p, "TipoCambioRango", std::pair(desde, hasta));
}

// Searches the raw text without parsing it, so it also works on malformed envelopes, but it finds
// only a tag with no prefix or attributes. The content is returned unchecked.
std::string fecha_final_consultada(const PeticionRecibida& p) {
  std::smatch m;
  if (std::regex_search(p.cuerpo, m, std::regex("<fechafin>([^<]*)</fechafin>"))) return m[1];
  return {};
}

std::string respuesta_rango_varios(const std::vector<std::pair<std::string, std::string>>& vars) {
  std::string cuerpo =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
      "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
      "<TipoCambioRangoResponse xmlns=\"http://www.banguat.gob.gt/variables/ws/\"><TipoCambioRangoResult><Vars>";
  for (const auto& [fecha, venta] : vars)
    cuerpo += "<Var><moneda>2</moneda><fecha>" + fecha + "</fecha><venta>" + venta + "</venta><compra>" + venta +
              "</compra></Var>";
  // TotalItems is taken from the vector, so it always agrees with the number of Var elements,
  // repeated dates included.
  cuerpo += "</Vars><TotalItems>" + std::to_string(vars.size()) +
            "</TotalItems></TipoCambioRangoResult></TipoCambioRangoResponse></soap:Body></soap:Envelope>";
  return cuerpo;
}

std::vector<std::string> dias_del_periodo(const std::string& desde, const std::string& hasta) {
  std::vector<std::string> dias;
  const auto a = fecha_de(desde), b = fecha_de(hasta);
  // An unreadable date gives an empty list, as does a period whose start is after its end.
  if (!a || !b) return dias;
  // Advancing over sys_days leaves month ends and leap years to the calendar: from 28/02/2024 to
  // 01/03/2024 gives three days, with 29/02/2024 in the middle. The cap, some 273 years, bounds
  // the loop for absurd periods.
  for (auto d = std::chrono::sys_days{*a}; d <= std::chrono::sys_days{*b} && dias.size() < 100000;
       d += std::chrono::days{1})
    dias.push_back(fecha_ddmmaaaa(Fecha{d}));
  return dias;
}

std::string fecha_consultada(const PeticionRecibida& p) {
  std::smatch m;
  if (std::regex_search(p.cuerpo, m, std::regex("<fechainit>([^<]*)</fechainit>"))) return m[1];
  return {};
}

// tasas is moved into the returned function, which owns it from then on; whatever tasas refers to
// must live as long as the server that uses it.
Responder responder_tasas(std::function<std::optional<std::string>(const std::string& fecha)> tasas) {
  return [tasas = std::move(tasas)](const PeticionRecibida& p) {
    const std::string fecha = fecha_consultada(p), fin = fecha_final_consultada(p);
    // A request without dates, such as TipoCambioDia, also takes this branch: tasas receives an
    // empty string and the reply still has the TipoCambioRango form.
    if (fin.empty() || fin == fecha) {
      auto tasa = tasas(fecha);
      return RespuestaPrueba{200, tasa ? respuesta_rango(fecha, *tasa) : respuesta_rango_sin_datos()};
    }
    std::vector<std::pair<std::string, std::string>> vars;
    // Days without a rate are left out: from 05/01/2024 to 08/01/2024 with rates only for the two
    // ends, the reply has two Var elements and a TotalItems of 2.
    for (const std::string& dia : dias_del_periodo(fecha, fin))
      if (auto tasa = tasas(dia)) vars.emplace_back(dia, *tasa);
    // Having no rates is not an HTTP error: the reply is still a 200, with the same empty form as
    // for a single day.
    return RespuestaPrueba{200, vars.empty() ? respuesta_rango_sin_datos() : respuesta_rango_varios(vars)};
  };
}

}  // namespace kestrova::tipo_cambio::prueba
