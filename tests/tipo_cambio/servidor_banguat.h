#pragma once
// Servidor HTTP local (127.0.0.1, puerto efímero) que hace de servicio de tipo de
// cambio en las pruebas: anota cada petición que recibe (método, ruta, cabeceras,
// cuerpo) y contesta lo que diga la función `responder`. También hay respuestas
// realistas armadas aquí o leídas de la carpeta compartida, y dos "servidores" que
// fallan: un puerto cerrado y uno que acepta la conexión y nunca contesta.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tipo_cambio/servicio_banguat.h"

namespace kestrova::tipo_cambio::prueba {

struct PeticionRecibida {
  std::string metodo;
  std::string ruta;
  std::string content_type;
  std::string soap_action;
  bool tiene_soap_action = false;
  std::string cuerpo;
};

struct RespuestaPrueba {
  int estado = 200;
  std::string cuerpo;
  // Pausa antes de cada trozo del cuerpo (cuerpo enviado en `trozos` partes).
  std::chrono::milliseconds pausa{0};
  int trozos = 1;
  // Cabecera Location (para respuestas de redirección); vacía: sin ella.
  std::string ubicacion{};
};

using Responder = std::function<RespuestaPrueba(const PeticionRecibida&)>;

class ServidorBanguat {
 public:
  // https: TLS con un certificado autofirmado hecho al vuelo, en el que ningún
  // cliente que verifique certificados debe confiar.
  enum Transporte { http, https };
  explicit ServidorBanguat(Responder responder, Transporte transporte = http);
  ~ServidorBanguat();
  ServidorBanguat(const ServidorBanguat&) = delete;
  ServidorBanguat& operator=(const ServidorBanguat&) = delete;

  // http(s)://127.0.0.1:{puerto}/variables/ws/TipoCambio.asmx
  std::string url() const;
  // Servicio apuntado a este servidor, con plazos cortos para las pruebas.
  ServicioBanguat servicio(std::chrono::milliseconds espera = std::chrono::milliseconds{3000}) const;
  std::vector<PeticionRecibida> peticiones() const;

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

// Puerto local reservado sin servicio detrás. Cerrado: está atado pero nadie
// escucha, así que la conexión se rechaza. Mudo: acepta conexiones (en la cola del
// sistema) y nunca contesta nada. Cuelga: lee cada petición y cierra la conexión
// sin responder nada.
class PuertoSinServicio {
 public:
  enum Modo { cerrado, mudo, cuelga };
  explicit PuertoSinServicio(Modo modo);
  ~PuertoSinServicio();
  PuertoSinServicio(const PuertoSinServicio&) = delete;
  PuertoSinServicio& operator=(const PuertoSinServicio&) = delete;
  std::string url() const;

 private:
  int fd_ = -1;
  int puerto_ = 0;
  std::thread hilo_;
};

ServicioBanguat servicio_en(const std::string& url, std::chrono::milliseconds espera);

// Respuestas con la forma que usa el servicio (ASMX, espacio por omisión).
std::string respuesta_dia(const std::string& fecha, const std::string& referencia);
std::string respuesta_rango(const std::string& fecha, const std::string& venta);
std::string respuesta_rango_sin_datos();
std::string falla_soap();

// Archivo de la carpeta compartida de respuestas del servicio; nullopt si no está.
std::optional<std::string> respuesta_compartida(const std::string& nombre);

// Llama a `probar(nombre, cuerpo)` con cada respuesta compartida que exista;
// devuelve cuántas había (0: la carpeta compartida no está).
int con_respuestas_compartidas(const std::vector<std::string>& nombres,
                               const std::function<void(const std::string&, const std::string&)>& probar);

// Texto de la excepción que lanza `f`, o "(no falló)".
std::string mensaje_de(const std::function<void()>& f);

// Comprueba el sobre recibido: declaración, soap:Envelope con xsi/xsd/soap,
// un único soap:Body con un único elemento `operacion` del espacio del servicio
// declarado como espacio por omisión. Para TipoCambioRango, sus dos hijos
// fechainit y fechafin con la misma fecha.
testing::AssertionResult sobre_correcto(const PeticionRecibida& p, const std::string& operacion);

// Lo mismo para un TipoCambioRango de un periodo: el sobre pide exactamente de
// `desde` a `hasta` (DD/MM/AAAA).
testing::AssertionResult sobre_rango_correcto(const PeticionRecibida& p, const std::string& desde,
                                              const std::string& hasta);

// Fecha de "fechainit" / "fechafin" del sobre (vacía si no hay).
std::string fecha_consultada(const PeticionRecibida& p);
std::string fecha_final_consultada(const PeticionRecibida& p);

// Respuesta de TipoCambioRango con un Var por (fecha, venta), en ese orden.
std::string respuesta_rango_varios(const std::vector<std::pair<std::string, std::string>>& vars);

// Cada día de calendario de `desde` a `hasta` (DD/MM/AAAA), en orden.
std::vector<std::string> dias_del_periodo(const std::string& desde, const std::string& hasta);

// Responde a TipoCambioRango con la tasa de `tasas` para la fecha pedida, o sin
// datos; a un periodo de varios días, con un Var por cada día del periodo que
// tiene tasa (como el servicio, que repite en el fin de semana la del viernes si
// `tasas` la da).
Responder responder_tasas(std::function<std::optional<std::string>(const std::string& fecha)> tasas);

}  // namespace kestrova::tipo_cambio::prueba
