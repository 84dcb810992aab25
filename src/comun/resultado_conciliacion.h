#pragma once
// Resultado de conciliar los documentos de una carpeta con la lista de DTE que el
// contribuyente descarga de la SAT: un estado por documento (de la carpeta, de la lista o de
// las dos), las cuentas por estado y los avisos de las filas de la lista que no se pudieron
// leer. Son valores simples, sin referencias a la carpeta ni a la lista: la ventana, la línea
// de órdenes y el libro de Excel los leen igual. Lo arma revision/conciliacion.h.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::comun {

enum class EstadoConciliacion {
  conciliado,  // en las dos, con los mismos datos
  falta_xml,  // en la lista (vigente), no en la carpeta
  no_en_lista,  // en la carpeta, no en la lista
  anulado_sat,  // la lista lo da por anulado y en la carpeta estaba vigente
  diferencias,  // en las dos, con datos distintos
  anulado_sin_xml,  // anulado en la lista y sin XML: solo informa, no falta nada
};
inline constexpr std::size_t CUANTOS_ESTADOS = 6;
inline constexpr std::array<EstadoConciliacion, CUANTOS_ESTADOS> ESTADOS_CONCILIACION = {
    EstadoConciliacion::conciliado,  EstadoConciliacion::falta_xml,   EstadoConciliacion::no_en_lista,
    EstadoConciliacion::anulado_sat, EstadoConciliacion::diferencias, EstadoConciliacion::anulado_sin_xml};

// "Conciliado", "Falta el XML", "No está en la lista", "Anulado en la SAT", "Diferencias",
// "Anulado en la SAT, sin XML".
std::string_view texto_estado(EstadoConciliacion estado);
// ¿Pide que el contador haga algo? Todos menos "Conciliado" y el anulado sin XML.
bool pide_atencion(EstadoConciliacion estado);

struct DocumentoConciliado {
  EstadoConciliacion estado = EstadoConciliacion::conciliado;
  std::string autorizacion;  // el Número de Autorización como lo escribe el XML (o la lista)
  std::string fecha;  // de emisión, "aaaa-mm-dd" (vacía si no se supo)
  std::string tipo;  // "FACT", "NCRE"... (de la lista, su código cuando se reconoce el nombre)
  std::string serie;
  std::string numero;
  std::string nit_contraparte;  // el receptor en ventas, el emisor en compras
  std::string contraparte;  // su nombre
  std::string moneda;
  // Gran Total de cada lado en la moneda del documento, con las notas de crédito y de abono
  // en negativo; sin valor cuando el documento no está en ese lado.
  std::optional<double> total_xml;
  std::optional<double> total_sat;
  // Lo que dice la línea además del estado: los campos que difieren con sus dos valores, la
  // fecha de anulación, si la fecha cae dentro del período de la lista...
  std::string detalle;
};

// La diferencia SAT menos XML, cuando están los dos totales.
std::optional<double> diferencia(const DocumentoConciliado& documento);

struct TotalesMoneda {
  double xml = 0.0;
  double sat = 0.0;
};

struct CuentaEstado {
  std::size_t documentos = 0;
  std::map<std::string, TotalesMoneda> por_moneda;  // "GTQ", "USD"... con signo
};

struct Conciliacion {
  std::vector<DocumentoConciliado> documentos;  // por fecha de emisión, luego por autorización
  std::array<CuentaEstado, CUANTOS_ESTADOS> por_estado{};  // en el orden de ESTADOS_CONCILIACION
  std::vector<std::string> avisos;  // "Fila N de la lista: …", en orden de filas
  std::size_t filas_otros_contribuyentes = 0;
  std::string desde;  // período de la lista (fechas de emisión de sus filas del cliente)
  std::string hasta;

  const CuentaEstado& cuenta(EstadoConciliacion estado) const;
  // ¿Algo falta, difiere o está anulado en la SAT?
  bool pide_atencion() const;
};

// "dd/mm/aaaa" de una fecha "aaaa-mm-dd" (otro texto queda igual).
std::string fecha_visible(std::string_view fecha);

// Una línea para la consola o la ventana: "Falta el XML: FACT A 123 del 05/01/2025
// (autorización …), Gran Total 1,120.00: …".
std::string linea_documento(const DocumentoConciliado& documento);

// "Conciliado: 3, Falta el XML: 1, …" (solo los estados con documentos).
std::string texto_cuentas(const Conciliacion& conciliacion);

// "N filas de la lista son de otros contribuyentes" (con su singular), o vacío si no hay.
std::string texto_filas_otros(std::size_t filas);

}  // namespace kestrova::comun
