// kestrova-lote leer: lee una carpeta de documentos FEL para un cliente y escribe
// en la salida estándar un solo objeto JSON con los registros, los errores, los
// contadores y las filas por ítem. Las líneas de error por archivo van a la salida
// de error, para que la salida estándar quede limpia para quien la lea.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "comun/hilos_trabajo.h"
#include "comun/registro.h"
#include "comun/operacion.h"
#include "comun/resultado_lectura.h"
#include "lote/comandos.h"
#include "lote/lectura_carpeta.h"
#include "lote/opciones_cliente.h"
#include "lote/salida_json.h"

namespace kestrova::lote {

// El resultado de leer no se libera: el proceso termina en cuanto se escribe y
// el sistema recupera esa memoria de una vez, mientras que liberarlo registro por
// registro costaba casi lo mismo que escribirlo. Sigue alcanzable desde esta
// variable global (con enlace externo, para que el compilador no la quite), así
// que los verificadores de memoria no lo cuentan como fuga.
const comun::ResultadoLectura* resultado_de_leer = nullptr;

namespace {

struct OpcionesLeer {
  std::string carpeta;
  std::string operacion;
  OpcionesCliente cliente;
  unsigned hilos = 0;
};

// Un registro como objeto JSON: sus campos en el orden del esquema, los textos
// como cadenas y los números como números (forma corta de ida y vuelta).
void escribir_registro(EscritorJson& j, const comun::Registro& r) {
  j.abrir_objeto();
  for (std::size_t i = 0; i < r.tamano(); ++i) {
    j.clave(r.nombre(i));
    const comun::Valor& v = r.valor(i);
    if (const double* d = std::get_if<double>(&v)) j.numero(*d);
    else j.texto(std::get<std::string>(v));
  }
  j.cerrar_objeto();
}

// Registros por trozo de JSON que prepara un hilo, y trozos que se preparan por hilo
// en cada ronda: lo que espera en memoria para escribirse es poco frente a lo leído.
constexpr std::size_t REGISTROS_POR_TROZO = 512;
constexpr std::size_t TROZOS_POR_HILO = 4;

// La lista de registros, escrita por trozos que preparan los hilos del grupo y se
// pegan en orden: los bytes son los mismos que si se escribiera de corrido. Mientras
// los hilos preparan una ronda, el que llama escribe la anterior.
void escribir_registros(EscritorJson& j, const std::vector<comun::Registro>& registros, comun::HilosTrabajo& grupo) {
  j.abrir_lista();
  const std::size_t trozos = (registros.size() + REGISTROS_POR_TROZO - 1) / REGISTROS_POR_TROZO;
  const std::size_t por_ronda = grupo.cantidad() * TROZOS_POR_HILO;
  std::vector<std::string> listos(por_ronda), en_camino(por_ronda);
  std::size_t primero_en_camino = 0;
  auto preparar = [&](std::size_t primero) {
    primero_en_camino = primero;
    grupo.empezar(std::min(por_ronda, trozos - primero), [&, primero](std::size_t t, std::size_t) {
      const std::size_t trozo = primero + t;
      std::string& texto = en_camino[t];
      texto.clear();
      SalidaEnBloques a_texto(texto);
      // Un registro es un elemento de la lista "datos" o "filas_itemizadas", en el nivel 2.
      EscritorJson parte(a_texto, 2, trozo > 0);
      const std::size_t desde = trozo * REGISTROS_POR_TROZO;
      const std::size_t hasta = std::min(registros.size(), desde + REGISTROS_POR_TROZO);
      for (std::size_t k = desde; k < hasta; ++k) escribir_registro(parte, registros[k]);
      a_texto.vaciar();
    });
  };
  if (trozos > 0) preparar(0);
  for (std::size_t ronda = 0; ronda * por_ronda < trozos; ++ronda) {
    grupo.esperar();
    const std::size_t hechos = std::min(por_ronda, trozos - primero_en_camino);
    listos.swap(en_camino);
    const std::size_t siguiente = primero_en_camino + por_ronda;
    if (siguiente < trozos) preparar(siguiente);
    for (std::size_t t = 0; t < hechos; ++t) j.elementos_aparte(listos[t]);
  }
  j.cerrar_lista();
}

void escribir_resumen(EscritorJson& j, const comun::Resumen& r) {
  j.abrir_objeto();
  j.clave("q_count");
  j.entero(r.q_count);
  j.clave("usd_count");
  j.entero(r.usd_count);
  j.clave("q_total");
  j.numero(r.q_total);
  j.clave("usd_total");
  j.numero(r.usd_total);
  j.clave("q_iva");
  j.numero(r.q_iva);
  j.clave("usd_iva");
  j.numero(r.usd_iva);
  j.clave("errores");
  j.entero(r.errores);
  j.cerrar_objeto();
}

// El objeto se escribe mientras se recorre el resultado, sin copiarlo antes a un
// árbol: con miles de documentos esa copia costaba más que leerlos. Un nombre
// de archivo que no es UTF-8 no tumba la salida: sus bytes se sustituyen.
int ejecutar_leer(const OpcionesLeer& o) {
  resultado_de_leer = new comun::ResultadoLectura(
      leer_carpeta_del_cliente(o.carpeta, comun::operacion_o_ventas(o.operacion), o.cliente, o.hilos));
  const comun::ResultadoLectura& res = *resultado_de_leer;
  comun::HilosTrabajo grupo(comun::hilos_de_trabajo(o.hilos));
  const bool escrito = escribir_json_en_salida_estandar([&](EscritorJson& j) {
    j.abrir_objeto();
    j.clave("datos");
    escribir_registros(j, res.datos, grupo);
    j.clave("errores");
    j.abrir_lista();
    for (const std::string& e : res.errores) j.texto(e);
    j.cerrar_lista();
    j.clave("resumen");
    escribir_resumen(j, res.resumen);
    j.clave("filas_itemizadas");
    escribir_registros(j, res.filas_itemizadas, grupo);
    j.cerrar_objeto();
    j.fin();
  });
  return escrito ? SALIDA_OK : SALIDA_FALLO;
}

}  // namespace

void registrar_leer(CLI::App& app, Accion& accion) {
  auto opciones = std::make_shared<OpcionesLeer>();
  CLI::App* sub = app.add_subcommand("leer", "Lee los documentos FEL de una carpeta y escribe el resultado en JSON.");
  sub->add_option("--carpeta", opciones->carpeta, "Carpeta con los archivos .xml")->required();
  sub->add_option("--operacion", opciones->operacion, "VENTAS o COMPRAS")
      ->required()
      ->check(CLI::IsMember({"VENTAS", "COMPRAS"}, CLI::ignore_case));
  agregar_opciones_cliente(*sub, opciones->cliente);
  sub->add_option("--hilos", opciones->hilos,
                  "Archivos que se leen a la vez (0, lo normal: según los núcleos, hasta 4; 1: de a uno)");
  sub->callback([opciones, &accion] { accion = [opciones] { return ejecutar_leer(*opciones); }; });
}

}  // namespace kestrova::lote
