// kestrova-lote tipo-cambio: el tipo de cambio de referencia del Banco de Guatemala.
// Sin opciones escribe los tres textos del día (fecha, valor, moneda), uno por
// línea, tal como los muestra la ventana principal (y, si no hay tasa, el motivo en
// la salida de error; el código sigue siendo 0). Con --fecha escribe la tasa
// que se aplicaría a un documento con esa fecha de emisión, en la forma corta de
// ida y vuelta; si no se obtiene, el motivo va a la salida de error con código 3.
// Con --desde y --hasta escribe "DD/MM/AAAA<TAB>venta" por cada día de calendario
// del periodo que tiene tasa publicada; código 3 si el servicio no da nada.
// --fecha y el periodo toman del historial de tasas lo que ya tiene y le añaden lo
// que aprenden; --sin-historial ni lo lee ni lo toca. La tasa del día no se guarda.

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comun/numeros.h"
#include "lote/comandos.h"
#include "lote/preparacion.h"
#include "lote/salida_json.h"
#include "revision/consulta_tasas.h"
#include "revision/servicio_configurado.h"

namespace kestrova::lote {

namespace {

struct OpcionesTipoCambio {
  std::string fecha;
  std::string desde;
  std::string hasta;
  bool sin_historial = false;
};

int escribir_tipo_cambio_del_dia() {
  const revision::TasaDelDia dia = revision::tipo_cambio_del_dia(revision::servicio_configurado());
  std::cout << dia.fecha_mostrable << '\n' << dia.valor_mostrable << '\n' << dia.moneda << '\n';
  // "Actualiza" sola no dice qué pasó: el motivo va aparte, a la salida de error.
  if (!dia.motivo_sin_tasa.empty()) std::cerr << dia.motivo_sin_tasa << '\n';
  return terminar_salida_estandar() ? SALIDA_OK : SALIDA_FALLO;
}

int escribir_tipo_cambio_de_fecha(const OpcionesTipoCambio& o) {
  double tasa = 0.0;
  try {
    tasa = revision::tasa_de_emision(o.fecha, servicio_de_la_orden(o.sin_historial));
  } catch (const std::exception& e) {
    std::cerr << revision::texto_fallo_tasa(e) << '\n';
    return SALIDA_TIPO_CAMBIO;
  }
  std::cout << comun::texto_numero_corto(tasa) << '\n';
  return terminar_salida_estandar() ? SALIDA_OK : SALIDA_FALLO;
}

revision::Dia fecha_de_opcion(const char* opcion, const std::string& texto) {
  auto fecha = revision::leer_dia(texto);
  if (!fecha) throw ErrorUso(std::string("Fecha inválida en ") + opcion + ": " + texto + " (use DD/MM/AAAA).");
  return *fecha;
}

int escribir_tipos_de_cambio_del_periodo(const OpcionesTipoCambio& o) {
  const revision::Dia desde = fecha_de_opcion("--desde", o.desde);
  const revision::Dia hasta = fecha_de_opcion("--hasta", o.hasta);
  if (hasta < desde) throw ErrorUso("La fecha de --desde es posterior a la de --hasta.");
  const std::string periodo = revision::texto_dia(desde) + " al " + revision::texto_dia(hasta);
  std::vector<revision::TasaPublicada> tasas;
  try {
    tasas = revision::tasas_del_periodo(servicio_de_la_orden(o.sin_historial), desde, hasta);
  } catch (const std::exception& e) {
    std::cerr << "No se pudo obtener tipo de cambio BANGUAT del " << periodo << ".\n" << e.what() << '\n';
    return SALIDA_TIPO_CAMBIO;
  }
  if (tasas.empty()) {
    std::cerr << "No se pudo obtener tipo de cambio BANGUAT del " << periodo << ".\n";
    return SALIDA_TIPO_CAMBIO;
  }
  for (const revision::TasaPublicada& t : tasas)
    std::cout << revision::texto_dia(t.dia) << '\t' << comun::texto_numero_corto(t.venta) << '\n';
  return terminar_salida_estandar() ? SALIDA_OK : SALIDA_FALLO;
}

}  // namespace

void registrar_tipo_cambio(CLI::App& app, Accion& accion) {
  auto o = std::make_shared<OpcionesTipoCambio>();
  CLI::App* sub = app.add_subcommand(
      "tipo-cambio",
      "Tipo de cambio de referencia del dólar (Banco de Guatemala): el del día, el de una fecha o los de un periodo.");
  // Se distingue "--fecha ''" (una fecha vacía, que falla como tal) de no darla.
  CLI::Option* fecha =
      sub->add_option("--fecha", o->fecha, "Fecha de emisión de un documento, p. ej. 2025-01-15T10:30:00-06:00");
  CLI::Option* desde = sub->add_option("--desde", o->desde, "Primer día del periodo, DD/MM/AAAA");
  CLI::Option* hasta = sub->add_option("--hasta", o->hasta, "Último día del periodo, DD/MM/AAAA");
  desde->needs(hasta)->excludes(fecha);
  hasta->needs(desde)->excludes(fecha);
  agregar_opcion_sin_historial(*sub, o->sin_historial);
  sub->callback([o, fecha, desde, &accion] {
    const bool con_fecha = fecha->count() > 0, con_periodo = desde->count() > 0;
    accion = [o, con_fecha, con_periodo] {
      if (con_periodo) return escribir_tipos_de_cambio_del_periodo(*o);
      return con_fecha ? escribir_tipo_cambio_de_fecha(*o) : escribir_tipo_cambio_del_dia();
    };
  });
}

}  // namespace kestrova::lote
