/*
 * Sends one SOAP operation to the exchange-rate service over libcurl and returns the raw body, or
 * throws TasaNoObtenida with a failure class and a sentence for the user. enviar_operacion builds
 * the envelope and headers, configures an easy handle and hands it to correr, which drives the
 * transfer until it ends or its time runs out. Meanwhile the libcurl callbacks write the body, the
 * flags and the time of last activity into a Transferencia that lives on the stack of the call.
 * Once correr returns, those flags are read before the libcurl code, because a callback that
 * aborts only leaves a generic write error there.
 */
#include "tipo_cambio/servicio_banguat.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "comun/texto.h"

namespace kestrova::tipo_cambio {

namespace {

using Reloj = std::chrono::steady_clock;

constexpr std::string_view ESPACIO_XSI = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view ESPACIO_XSD = "http://www.w3.org/2001/XMLSchema";
constexpr long MAXIMO_REDIRECCIONES = 5;

// Lo que se va juntando durante una transferencia.
struct Transferencia {
  std::string cuerpo;
  bool demasiado_grande = false;
  // Steady clock, so a change of the system time can neither stretch nor cut a wait.
  Reloj::time_point ultima_actividad = Reloj::now();
  // Last counters seen by al_progresar; it compares against them because libcurl also calls it
  // when no byte has moved.
  curl_off_t bajado = 0;
  curl_off_t subido = 0;
  // Lo que lanzó al_recibir (falta de memoria): no puede cruzar el código C de libcurl;
  // la transferencia se corta y enviar_operacion lo relanza al volver.
  std::exception_ptr fallo;
};

std::size_t al_recibir(char* datos, std::size_t tamano, std::size_t cuantos, void* usuario) {
  auto* t = static_cast<Transferencia*>(usuario);
  const std::size_t n = tamano * cuantos;
  // The check comes before the append, so cuerpo never exceeds the limit: with 8388000 bytes held,
  // a block of 608 still fits (8388608 exactly) and one of 609 aborts.
  if (t->cuerpo.size() + n > TAMANO_MAXIMO_RESPUESTA) {
    t->demasiado_grande = true;
    return 0;  // otro número que `n` hace que libcurl corte la transferencia
  }
  try {
    t->cuerpo.append(datos, n);
  } catch (...) {
    t->fallo = std::current_exception();
    return 0;
  }
  t->ultima_actividad = Reloj::now();
  return n;
}

// Cualquier byte que entra o sale cuenta como actividad: el plazo es por espera.
int al_progresar(void* usuario, curl_off_t, curl_off_t bajado, curl_off_t, curl_off_t subido) {
  auto* t = static_cast<Transferencia*>(usuario);
  if (bajado != t->bajado || subido != t->subido) {
    t->bajado = bajado;
    t->subido = subido;
    t->ultima_actividad = Reloj::now();
  }
  return 0;
}

void preparar_curl() {
  static std::once_flag una_vez;
  // call_once makes simultaneous first requests wait until the global initialisation has finished,
  // which must precede any handle.
  std::call_once(una_vez, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Escapes what would break an attribute in double quotes. Going character by character keeps the
// inserted ampersands from being escaped again: a&"b gives a&amp;&quot;b.
std::string escapar_atributo(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Multi = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;
using Cabeceras = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

Cabeceras armar_cabeceras(const ServicioBanguat& servicio, std::string_view operacion) {
  curl_slist* lista = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
  // The namespace and the operation are joined with nothing between them, so servicio.espacio must
  // already end in its separator. curl_slist_append copies the text, so this local string may die
  // here.
  std::string accion = "SOAPAction: \"" + servicio.espacio + std::string(operacion) + "\"";
  lista = curl_slist_append(lista, accion.c_str());
  // Sin "Expect: 100-continue": el sobre es pequeño y esa espera solo retrasa.
  lista = curl_slist_append(lista, "Expect:");
  return Cabeceras(lista, &curl_slist_free_all);
}

// libcurl keeps only the pointers to sobre, cabeceras and t, so all three must outlive the
// transfer; the URL is copied.
void configurar(CURL* easy, const ServicioBanguat& servicio, const std::string& sobre, curl_slist* cabeceras,
                Transferencia& t, std::chrono::milliseconds espera) {
  curl_easy_setopt(easy, CURLOPT_URL, servicio.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects have their own protocol list, so a server reply cannot lead the request to another
  // scheme such as file.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAXIMO_REDIRECCIONES);
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, sobre.data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sobre.size()));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, cabeceras);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Without signals, libcurl's timeouts do not disturb other threads of the program.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(espera.count()));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, al_recibir);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  // Despite its name, 0 turns progress on; without it al_progresar would never be called.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, al_progresar);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
}

// El fallo de una petición con su frase para el usuario; `detalle` se añade entre
// paréntesis antes del punto final ("(HTTP 500)").
TasaNoObtenida fallo(FalloTipoCambio clase, const std::string& detalle = {}) {
  // The detail goes just before the last character, which must be the full stop: "Frase." with
  // "HTTP 500" becomes "Frase (HTTP 500).". A class with an empty sentence (ninguno) must not come
  // with a detail.
  std::string texto = mensaje_fallo(clase);
  if (!detalle.empty()) texto.insert(texto.size() - 1, " (" + detalle + ")");
  return TasaNoObtenida(clase, texto);
}

// La clase de fallo de un código de libcurl. Su texto (en inglés) nunca se muestra.
FalloTipoCambio clase_de(CURLcode codigo) {
  switch (codigo) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return FalloTipoCambio::servidor_no_encontrado;
    case CURLE_COULDNT_CONNECT: return FalloTipoCambio::conexion_rechazada;
    case CURLE_OPERATION_TIMEDOUT: return FalloTipoCambio::tiempo_agotado;
    case CURLE_GOT_NOTHING: return FalloTipoCambio::respuesta_vacia;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return FalloTipoCambio::conexion_cortada;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return FalloTipoCambio::direccion_invalida;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED: return FalloTipoCambio::conexion_no_segura;
    default: return FalloTipoCambio::comunicacion;
  }
}

// Corre la transferencia con la interfaz multi para vigilar nosotros mismos cada
// espera de datos: libcurl solo ofrece plazos totales o por velocidad en segundos.
CURLcode correr(CURL* easy, Transferencia& t, std::chrono::milliseconds espera) {
  Multi multi(curl_multi_init(), &curl_multi_cleanup);
  if (!multi) throw std::bad_alloc();
  curl_multi_add_handle(multi.get(), easy);
  // Restarts the clock, since t was created before the handle was configured.
  t.ultima_actividad = Reloj::now();
  // Fixed once and not moved by activity: even a reply that keeps arriving ends when espera has
  // passed from here.
  const auto tope = t.ultima_actividad + espera;
  int corriendo = 1;
  while (true) {
    if (curl_multi_perform(multi.get(), &corriendo) != CURLM_OK) break;
    if (corriendo == 0) break;
    const auto ahora = Reloj::now();
    const auto inactivo = std::chrono::duration_cast<std::chrono::milliseconds>(ahora - t.ultima_actividad);
    const auto hasta_tope = std::chrono::duration_cast<std::chrono::milliseconds>(tope - ahora);
    if (inactivo >= espera || hasta_tope.count() <= 0) {
      curl_multi_remove_handle(multi.get(), easy);
      return CURLE_OPERATION_TIMEDOUT;
    }
    // Sleeps until the nearest limit, one second at most. With espera 20000, 19700 ms idle and 300
    // left, it polls 301 ms; the extra millisecond makes up for the truncation, so the next turn
    // lands past the limit. Socket activity wakes it earlier.
    const auto resto = std::min({espera - inactivo, hasta_tope, std::chrono::milliseconds{1000}});
    curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(resto.count()) + 1, nullptr);
  }
  // Stays if curl_multi_perform fails and no completion message arrives; clase_de then turns it
  // into comunicacion.
  CURLcode resultado = CURLE_FAILED_INIT;
  int quedan = 0;
  while (CURLMsg* m = curl_multi_info_read(multi.get(), &quedan))
    if (m->msg == CURLMSG_DONE && m->easy_handle == easy) resultado = m->data.result;
  // The easy handle belongs to the caller and must leave the multi before this one is destroyed on
  // return.
  curl_multi_remove_handle(multi.get(), easy);
  return resultado;
}

}  // namespace

std::string sobre_soap(std::string_view operacion, std::string_view espacio, std::string_view contenido) {
  std::string sobre = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  sobre += "<soap:Envelope xmlns:xsi=\"" + std::string(ESPACIO_XSI) + "\" xmlns:xsd=\"" + std::string(ESPACIO_XSD) +
           "\" xmlns:soap=\"" + std::string(ESPACIO_SOAP) + "\">\n  <soap:Body>\n    <";
  // Neither operacion nor contenido is escaped: the caller must pass a valid element name and
  // well-formed XML.
  sobre += operacion;
  sobre += " xmlns=\"" + escapar_atributo(espacio) + "\"";
  if (contenido.empty()) {
    sobre += " />";
  } else {
    sobre += ">";
    sobre += contenido;
    sobre += "</" + std::string(operacion) + ">";
  }
  sobre += "\n  </soap:Body>\n</soap:Envelope>";
  return sobre;
}

std::string enviar_operacion(const ServicioBanguat& servicio, std::string_view operacion, std::string_view contenido,
                             std::chrono::milliseconds espera) {
  preparar_curl();
  Easy easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) throw std::bad_alloc();
  const std::string sobre = sobre_soap(operacion, servicio.espacio, contenido);
  Cabeceras cabeceras = armar_cabeceras(servicio, operacion);
  Transferencia t;
  configurar(easy.get(), servicio, sobre, cabeceras.get(), t, espera);

  const CURLcode resultado = correr(easy.get(), t, espera);
  // Memory exhaustion goes first and keeps its own type, so callers can tell it from a service
  // failure.
  if (t.fallo) std::rethrow_exception(t.fallo);
  if (t.demasiado_grande) throw fallo(FalloTipoCambio::respuesta_demasiado_grande);
  if (resultado != CURLE_OK) throw fallo(clase_de(resultado));
  long estado = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &estado);
  // libcurl reports CURLE_OK for HTTP errors too, so the status is checked separately; the body of
  // such a reply is dropped.
  if (estado >= 400) throw fallo(FalloTipoCambio::estado_http, "HTTP " + std::to_string(estado));
  // A member is not moved implicitly on return; without std::move up to 8 MiB would be copied.
  return std::move(t.cuerpo);
}

}  // namespace kestrova::tipo_cambio
