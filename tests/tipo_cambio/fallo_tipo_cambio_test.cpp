// Las clases de fallo del cliente del tipo de cambio, contra servidores locales
// (127.0.0.1) que fallan de cada manera: la tasa del día dice por qué dice
// "Actualiza", y la búsqueda por fecha de emisión dice si el servicio no respondió o
// si respondió sin tasa. Ningún texto de libcurl, en inglés, llega al usuario.

#include "tipo_cambio/fallo_tipo_cambio.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "servidor_banguat.h"
#include "tipo_cambio/tipo_cambio.h"

namespace kestrova::tipo_cambio {
namespace {

using namespace std::chrono_literals;
using prueba::PeticionRecibida;
using prueba::PuertoSinServicio;
using prueba::RespuestaPrueba;
using prueba::ServidorBanguat;
using ::testing::HasSubstr;
using ::testing::Not;

prueba::Responder siempre(RespuestaPrueba r) {
  return [r](const PeticionRecibida&) { return r; };
}

// Lo que libcurl diría en inglés; nada de esto puede llegar al usuario.
void sin_ingles(const std::string& texto) {
  for (const char* ingles : {"Couldn't", "Server returned", "Timeout was reached", "SSL", "Failed", "Unsupported"})
    EXPECT_THAT(texto, Not(HasSubstr(ingles)));
}

// El plazo de cada caso: corto solo donde lo que se prueba es que se agota; en los
// demás, holgado, para que una máquina cargada (o con sanitizadores) no convierta un
// rechazo o un certificado malo en un plazo vencido.
std::chrono::milliseconds plazo_de(FalloTipoCambio fallo) {
  return fallo == FalloTipoCambio::tiempo_agotado ? std::chrono::milliseconds(300) : std::chrono::milliseconds(10000);
}

struct Servidores {
  PuertoSinServicio cerrado{PuertoSinServicio::cerrado};
  PuertoSinServicio mudo{PuertoSinServicio::mudo};
  PuertoSinServicio cuelga{PuertoSinServicio::cuelga};
  ServidorBanguat autofirmado{siempre({200, prueba::respuesta_dia("15/01/2025", "7.8")}), ServidorBanguat::https};
  ServidorBanguat error_500{siempre({500, prueba::respuesta_dia("15/01/2025", "7.8")})};
  ServidorBanguat no_xml{siempre({200, "Servicio en mantenimiento"})};
  ServidorBanguat sin_valor{siempre({200, prueba::respuesta_dia("15/01/2025", "")})};
  ServidorBanguat absurda{siempre({200, prueba::respuesta_dia("15/01/2025", "780000")})};
  ServidorBanguat buena{siempre({200, prueba::respuesta_dia("15/01/2025", "7.81234")})};
};

struct Caso {
  const char* nombre;
  std::string url;
  FalloTipoCambio fallo;
  const char* mensaje;
};

std::vector<Caso> casos(const Servidores& s) {
  return {
      {"puerto cerrado", s.cerrado.url(), FalloTipoCambio::conexion_rechazada,
       "No se pudo conectar con el Banco de Guatemala: el servidor no aceptó la conexión."},
      {"nunca contesta", s.mudo.url(), FalloTipoCambio::tiempo_agotado,
       "No se pudo conectar con el Banco de Guatemala: el servidor no respondió a tiempo."},
      {"cierra sin contestar", s.cuelga.url(), FalloTipoCambio::respuesta_vacia,
       "No se pudo conectar con el Banco de Guatemala: el servidor cerró la conexión sin responder."},
      {"certificado en el que no se confía", s.autofirmado.url(), FalloTipoCambio::conexion_no_segura,
       "No se pudo conectar con el Banco de Guatemala: no se pudo verificar la conexión segura con el servidor."},
      {"protocolo que no se usa", "ftp://127.0.0.1/variables/ws/TipoCambio.asmx", FalloTipoCambio::direccion_invalida,
       "No se pudo conectar con el Banco de Guatemala: la dirección del servicio en la configuración no es válida."},
      {"estado HTTP de error", s.error_500.url(), FalloTipoCambio::estado_http,
       "El Banco de Guatemala no dio un tipo de cambio: respondió con un estado de error (HTTP 500)."},
      {"respuesta que no es XML", s.no_xml.url(), FalloTipoCambio::respuesta_ilegible,
       "El Banco de Guatemala no dio un tipo de cambio: su respuesta no se puede leer como XML."},
      {"respuesta sin valor", s.sin_valor.url(), FalloTipoCambio::sin_tasa,
       "El Banco de Guatemala no dio un tipo de cambio: no tiene tasa publicada para ese día."},
      {"tasa increíble", s.absurda.url(), FalloTipoCambio::tasa_inverosimil,
       "El Banco de Guatemala no dio un tipo de cambio: la tasa que dio está fuera de lo creíble (de 1 a 50 "
       "quetzales por dólar)."},
      {"con tasa", s.buena.url(), FalloTipoCambio::ninguno, ""},
  };
}

TEST(FalloTipoCambio, LaTasaDelDiaDicePorQueNoLaHay) {
  const Servidores servidores;
  for (const Caso& c : casos(servidores)) {
    SCOPED_TRACE(c.nombre);
    const TipoCambioDia dia = obtener_tipo_cambio_banguat(prueba::servicio_en(c.url, plazo_de(c.fallo)));
    EXPECT_EQ(dia.fallo, c.fallo);
    EXPECT_EQ(dia.valor_mostrable, c.fallo == FalloTipoCambio::ninguno ? "7.81234" : "Actualiza");
    // La terna no guarda el estado HTTP; la frase de la clase es la misma sin él.
    std::string esperado = c.mensaje;
    if (const auto p = esperado.find(" (HTTP"); p != std::string::npos) esperado.erase(p, esperado.size() - 1 - p);
    EXPECT_EQ(mensaje_fallo(dia.fallo), esperado);
    sin_ingles(mensaje_fallo(dia.fallo));
  }
}

TEST(FalloTipoCambio, LaPeticionLanzaSuClaseConSuFrase) {
  const Servidores servidores;
  for (const Caso& c : casos(servidores)) {
    if (!es_fallo_de_conexion(c.fallo) && c.fallo != FalloTipoCambio::estado_http) continue;
    SCOPED_TRACE(c.nombre);
    try {
      enviar_operacion(prueba::servicio_en(c.url, plazo_de(c.fallo)), "TipoCambioDia", "", plazo_de(c.fallo));
      ADD_FAILURE() << "no falló";
    } catch (const TasaNoObtenida& e) {
      EXPECT_EQ(e.fallo(), c.fallo);
      EXPECT_STREQ(e.what(), c.mensaje);
      EXPECT_EQ(texto_con_motivo(e), c.mensaje);
      sin_ingles(e.what());
    }
  }
}

// La búsqueda por fecha de emisión conserva su texto de siempre; su clase dice si
// el servicio no respondió (y texto_con_motivo añade por qué) o si respondió sin tasa.
TEST(FalloTipoCambio, LaBusquedaPorFechaDiceSiHuboRespuesta) {
  const std::string sin_tasa =
      "No se pudo obtener tipo de cambio BANGUAT para la fecha 2025-03-02 ni para los 7 días hábiles anteriores.";
  PuertoSinServicio cerrado(PuertoSinServicio::cerrado);
  PuertoSinServicio cuelga(PuertoSinServicio::cuelga);
  ServidorBanguat vacio(siempre({200, prueba::respuesta_rango_sin_datos()}));
  struct CasoFecha {
    const char* nombre;
    std::string url;
    FalloTipoCambio fallo;
    std::string texto;
  };
  const CasoFecha casos_fecha[] = {
      {"puerto cerrado", cerrado.url(), FalloTipoCambio::conexion_rechazada,
       sin_tasa + "\nNo se pudo conectar con el Banco de Guatemala: el servidor no aceptó la conexión."},
      {"cierra sin contestar", cuelga.url(), FalloTipoCambio::respuesta_vacia,
       sin_tasa + "\nNo se pudo conectar con el Banco de Guatemala: el servidor cerró la conexión sin responder."},
      {"responde sin datos", vacio.url(), FalloTipoCambio::sin_tasa, sin_tasa},
  };
  for (const CasoFecha& c : casos_fecha) {
    SCOPED_TRACE(c.nombre);
    try {
      _obtener_tipo_cambio_banguat_fecha("2025-03-02", prueba::servicio_en(c.url, plazo_de(c.fallo)));
      ADD_FAILURE() << "no falló";
    } catch (const TasaNoObtenida& e) {
      EXPECT_EQ(e.fallo(), c.fallo);
      EXPECT_EQ(e.what(), sin_tasa);
      EXPECT_EQ(texto_con_motivo(e), c.texto);
    }
  }
}

TEST(FalloTipoCambio, CadaClaseTieneSuTextoEnCastellano) {
  for (int i = static_cast<int>(FalloTipoCambio::servidor_no_encontrado);
       i <= static_cast<int>(FalloTipoCambio::tasa_inverosimil); ++i) {
    const auto fallo = static_cast<FalloTipoCambio>(i);
    EXPECT_FALSE(texto_fallo(fallo).empty()) << i;
    EXPECT_EQ(mensaje_fallo(fallo).back(), '.') << i;
  }
  EXPECT_EQ(mensaje_fallo(FalloTipoCambio::ninguno), "");
}

}  // namespace
}  // namespace kestrova::tipo_cambio
