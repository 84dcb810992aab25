// kestrova-lote tipo-cambio: el tipo de cambio de referencia del Banco de Guatemala.
// Sin opciones escribe los tres textos del día (fecha, valor, moneda), uno por
// línea, tal como los muestra la ventana principal. Con --fecha escribe la tasa
// que se aplicaría a un documento con esa fecha de emisión, en la forma corta de
// ida y vuelta; si no se obtiene, el motivo va a la salida de error con código 3.

#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "comun/numeros.h"
#include "lote/comandos.h"
#include "revision/servicio_configurado.h"
#include "tipo_cambio/tipo_cambio.h"

namespace kestrova::lote {

namespace {

int escribir_tipo_cambio_del_dia() {
  const tipo_cambio::TipoCambioDia dia = tipo_cambio::obtener_tipo_cambio_banguat(revision::servicio_configurado());
  std::cout << dia.fecha_mostrable << '\n' << dia.valor_mostrable << '\n' << dia.moneda << '\n';
  std::cout.flush();
  return std::cout ? SALIDA_OK : SALIDA_FALLO;
}

int escribir_tipo_cambio_de_fecha(const std::string& fecha_emision) {
  double tasa = 0.0;
  try {
    tasa = tipo_cambio::_obtener_tipo_cambio_banguat_fecha(fecha_emision, revision::servicio_configurado());
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return SALIDA_TIPO_CAMBIO;
  }
  std::cout << comun::texto_numero_corto(tasa) << '\n';
  std::cout.flush();
  return std::cout ? SALIDA_OK : SALIDA_FALLO;
}

}  // namespace

void registrar_tipo_cambio(CLI::App& app, Accion& accion) {
  auto fecha = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand(
      "tipo-cambio", "Tipo de cambio de referencia del dólar (Banco de Guatemala): el del día o el de una fecha.");
  // Se distingue "--fecha ''" (una fecha vacía, que falla como tal) de no darla.
  CLI::Option* opcion =
      sub->add_option("--fecha", *fecha, "Fecha de emisión de un documento, p. ej. 2025-01-15T10:30:00-06:00");
  sub->callback([fecha, opcion, &accion] {
    const bool con_fecha = opcion->count() > 0;
    accion = [fecha, con_fecha] {
      return con_fecha ? escribir_tipo_cambio_de_fecha(*fecha) : escribir_tipo_cambio_del_dia();
    };
  });
}

}  // namespace kestrova::lote
