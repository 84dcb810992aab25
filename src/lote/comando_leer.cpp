// kestrova-lote leer: lee una carpeta de documentos FEL para un cliente y escribe
// en la salida estándar un solo objeto JSON con los registros, los errores, los
// contadores y las filas por ítem. Las líneas de error por archivo van a la salida
// de error, para que la salida estándar quede limpia para quien la lea.

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "comun/registro.h"
#include "fel/lector.h"
#include "lote/comandos.h"
#include "lote/lectura_carpeta.h"
#include "lote/opciones_cliente.h"

namespace kestrova::lote {

namespace {

using Json = nlohmann::ordered_json;

struct OpcionesLeer {
  std::string carpeta;
  std::string operacion;
  OpcionesCliente cliente;
};

// Un registro como objeto JSON: sus campos en el orden del esquema, los textos
// como cadenas y los números como números (forma corta de ida y vuelta).
Json registro_json(const comun::Registro& r) {
  Json o = Json::object();
  for (std::size_t i = 0; i < r.tamano(); ++i) {
    const comun::Valor& v = r.valor(i);
    if (const double* d = std::get_if<double>(&v))
      o[std::string(r.nombre(i))] = *d;
    else
      o[std::string(r.nombre(i))] = std::get<std::string>(v);
  }
  return o;
}

Json registros_json(const std::vector<comun::Registro>& registros) {
  Json a = Json::array();
  for (const auto& r : registros) a.push_back(registro_json(r));
  return a;
}

Json resumen_json(const fel::Resumen& r) {
  Json o = Json::object();
  o["q_count"] = r.q_count;
  o["usd_count"] = r.usd_count;
  o["q_total"] = r.q_total;
  o["usd_total"] = r.usd_total;
  o["q_iva"] = r.q_iva;
  o["usd_iva"] = r.usd_iva;
  o["errores"] = r.errores;
  return o;
}

int ejecutar_leer(const OpcionesLeer& o) {
  const fel::ResultadoLectura res = leer_carpeta_del_cliente(o.carpeta, o.operacion, o.cliente);
  Json salida = Json::object();
  salida["datos"] = registros_json(res.datos);
  salida["errores"] = res.errores;
  salida["resumen"] = resumen_json(res.resumen);
  salida["filas_itemizadas"] = registros_json(res.filas_itemizadas);
  // Un nombre de archivo que no es UTF-8 no debe tumbar la salida: se sustituye.
  std::cout << salida.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  std::cout.flush();
  return std::cout ? SALIDA_OK : SALIDA_FALLO;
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
  sub->callback([opciones, &accion] { accion = [opciones] { return ejecutar_leer(*opciones); }; });
}

}  // namespace kestrova::lote
