// kestrova-lote resumen: el libro de resumen (una fila por documento o por ítem)
// de los documentos de una carpeta, escrito como lo escribe la ventana de revisión.

#include <iostream>
#include <memory>

#include "comun/ruta_guardar.h"
#include "lote/comandos.h"
#include "lote/preparacion.h"
#include "revision/exportar_resumen.h"

namespace kestrova::lote {

namespace {

struct OpcionesResumen {
  OpcionesPreparacion preparacion;
  std::string modo;
  std::string salida;
};

int ejecutar_resumen(const OpcionesResumen& o) {
  const comun::PedirRutaGuardar ruta = salida_comprobada(o.salida, o.preparacion.carpeta, o.preparacion.lista);
  DatosPreparados p = preparar_datos(o.preparacion);
  // --modo solo admite los dos nombres de los modos.
  const comun::ModoSalida modo = comun::leer_modo_salida(o.modo).value_or(comun::ModoSalida::clasico);
  comun::Resultado r = revision::exportar_resumen({std::move(p.datos), std::move(p.filas_itemizadas)}, modo,
                                                  operacion_pedida(o.preparacion), ruta);
  if (!r.ok) {
    std::cerr << revision::texto_fallo_resumen(r.mensaje) << '\n';
    return SALIDA_FALLO;
  }
  return SALIDA_OK;
}

}  // namespace

void registrar_resumen(CLI::App& app, Accion& accion) {
  // CLI11 keeps references to these fields and fills them during parsing, after this function has
  // returned. The shared_ptr copies captured by the callback and by the action keep them alive
  // until main runs it.
  auto o = std::make_shared<OpcionesResumen>();
  CLI::App* sub =
      app.add_subcommand("resumen", "Escribe el libro de resumen (.xlsx) de los documentos de una carpeta.");
  agregar_opciones_preparacion(*sub, o->preparacion);
  sub->add_option("--modo", o->modo, "clasico (una fila por documento) o con_detalle (una por ítem)")
      ->required()
      ->check(CLI::IsMember({"clasico", "con_detalle"}));
  sub->add_option("--salida", o->salida, "Archivo .xlsx a escribir")->required();
  // Parsing only stores the action. main runs it in a second try block, so failures of the export
  // never mix with CLI11 parse errors.
  sub->callback(
      [o, &accion] { accion = [o] { return con_codigo_tipo_cambio([&] { return ejecutar_resumen(*o); }); }; });
}

}  // namespace kestrova::lote
