// kestrova-lote leer: lee una carpeta de documentos FEL para un cliente y escribe
// en la salida estándar un solo objeto JSON con los registros, los errores, los
// contadores y las filas por ítem. Las líneas de error por archivo van a la salida
// de error, para que la salida estándar quede limpia para quien la lea.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "comun/registro.h"
#include "comun/plataforma.h"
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

void escribir_registros(EscritorJson& j, const std::vector<comun::Registro>& registros) {
  j.abrir_lista();
  for (const auto& r : registros) escribir_registro(j, r);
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
  SalidaBuffer salida(comun::descriptor_salida_estandar());
  EscritorJson j(salida);
  j.abrir_objeto();
  j.clave("datos");
  escribir_registros(j, res.datos);
  j.clave("errores");
  j.abrir_lista();
  for (const std::string& e : res.errores) j.texto(e);
  j.cerrar_lista();
  j.clave("resumen");
  escribir_resumen(j, res.resumen);
  j.clave("filas_itemizadas");
  escribir_registros(j, res.filas_itemizadas);
  j.cerrar_objeto();
  j.fin();
  if (!salida.vaciar()) {
    std::fprintf(stderr, "%s\n", mensaje_fallo_salida(salida.error()).c_str());
    return SALIDA_FALLO;
  }
  return SALIDA_OK;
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
