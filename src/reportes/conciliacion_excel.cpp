#include "reportes/conciliacion_excel.h"

#include <new>
#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#include "comun/numeros.h"
#include "comun/texto.h"
#include "reportes/escritor_xlsx.h"

namespace kestrova::reportes {

namespace {

using comun::Conciliacion;
using comun::DocumentoConciliado;
using comun::EstadoConciliacion;

constexpr int CUANTAS_COLUMNAS = static_cast<int>(std::size(COLUMNAS_CONCILIACION));
constexpr int COL_TOTAL_XML = 10;  // las tres de montos: Total XML, Total SAT, Diferencia
constexpr double ANCHO_MINIMO = 8.0;
constexpr double ANCHO_MAXIMO = 70.0;

Estilo negrita() {
  Estilo e;
  e.negrita = true;
  return e;
}

// Anchos que muestran lo que trae cada columna: el texto más largo, entre un mínimo y un
// máximo (un detalle muy largo se ajusta en varias líneas).
class Anchos {
 public:
  void ver(int col, std::string_view texto) {
    auto& a = anchos_[static_cast<std::size_t>(col - 1)];
    a = std::max(a, static_cast<double>(comun::a_utf32(texto).size()) + 2.0);
  }
  void poner(Hoja& hoja) const {
    for (int c = 1; c <= CUANTAS_COLUMNAS; ++c)
      poner_ancho(hoja, c, c, std::clamp(anchos_[static_cast<std::size_t>(c - 1)], ANCHO_MINIMO, ANCHO_MAXIMO));
  }

 private:
  std::array<double, CUANTAS_COLUMNAS> anchos_{};
};

void monto(Hoja& hoja, Anchos& anchos, int fila, int col, std::optional<double> valor) {
  if (!valor) return;
  poner_numero(hoja, fila, col, *valor);
  celda(hoja, fila, col).estilo.formato_monto = true;
  anchos.ver(col, comun::formato_monto(*valor));
}

// Las cuentas por estado (una fila por moneda cuando hay documentos); devuelve la fila siguiente.
int escribir_cuentas(Hoja& hoja, Anchos& anchos, const Conciliacion& c, int fila) {
  const char* encabezados[] = {"Estado", "Documentos", "Moneda", "Total XML", "Total SAT"};
  for (int j = 0; j < 5; ++j) poner_texto(hoja, fila, j + 1, encabezados[j]);
  estilizar(hoja, fila, 1, fila, 5, [](Estilo& e) { e.negrita = true; });
  const int primera = fila;
  for (EstadoConciliacion e : comun::ESTADOS_CONCILIACION) {
    const comun::CuentaEstado& cuenta = c.cuenta(e);
    auto linea = [&](const std::string& moneda, std::optional<comun::TotalesMoneda> totales) {
      ++fila;
      poner_texto(hoja, fila, 1, comun::texto_estado(e));
      anchos.ver(1, comun::texto_estado(e));
      poner_numero(hoja, fila, 2, static_cast<double>(cuenta.documentos));
      poner_texto(hoja, fila, 3, moneda);
      if (totales) {
        monto(hoja, anchos, fila, 4, totales->xml);
        monto(hoja, anchos, fila, 5, totales->sat);
      }
    };
    if (cuenta.por_moneda.empty()) linea("", std::nullopt);
    for (const auto& [moneda, totales] : cuenta.por_moneda) linea(moneda, totales);
  }
  borde(hoja, primera, 1, fila, 5, false);
  return fila + 2;
}

void escribir_documento(Hoja& hoja, Anchos& anchos, int fila, const DocumentoConciliado& d) {
  const std::string textos[] = {std::string(comun::texto_estado(d.estado)), comun::fecha_visible(d.fecha), d.tipo,
                                d.serie, d.numero, d.autorizacion, d.nit_contraparte, d.contraparte, d.moneda};
  for (int j = 0; j < 9; ++j) {
    poner_texto(hoja, fila, j + 1, textos[j]);
    anchos.ver(j + 1, textos[j]);
  }
  monto(hoja, anchos, fila, COL_TOTAL_XML, d.total_xml);
  monto(hoja, anchos, fila, COL_TOTAL_XML + 1, d.total_sat);
  monto(hoja, anchos, fila, COL_TOTAL_XML + 2, comun::diferencia(d));
  poner_texto(hoja, fila, CUANTAS_COLUMNAS, d.detalle);
  anchos.ver(CUANTAS_COLUMNAS, d.detalle);
  if (comun::pide_atencion(d.estado)) celda(hoja, fila, 1).estilo.rojo = true;
}

}  // namespace

Hoja hoja_conciliacion(const Conciliacion& c) {
  Hoja hoja;
  hoja.nombre = NOMBRE_HOJA_CONCILIACION;
  Anchos anchos;
  poner_texto(hoja, 1, 1, "Conciliación con la lista de la SAT");
  celda(hoja, 1, 1).estilo = negrita();
  celda(hoja, 1, 1).estilo.tamano = 14;
  int fila = 2;
  if (!c.desde.empty())
    poner_texto(hoja, fila++, 1,
                "Período de la lista: " + comun::fecha_visible(c.desde) + " a " + comun::fecha_visible(c.hasta));
  if (c.filas_otros_contribuyentes > 0) poner_texto(hoja, fila++, 1, comun::texto_filas_otros(c.filas_otros_contribuyentes));
  fila = escribir_cuentas(hoja, anchos, c, fila + 1);

  const int encabezados = fila;
  for (int j = 0; j < CUANTAS_COLUMNAS; ++j) {
    poner_texto(hoja, encabezados, j + 1, COLUMNAS_CONCILIACION[j]);
    anchos.ver(j + 1, COLUMNAS_CONCILIACION[j]);
  }
  estilizar(hoja, encabezados, 1, encabezados, CUANTAS_COLUMNAS, [](Estilo& e) {
    e.negrita = true;
    e.abajo = Borde::medio;
  });
  for (const DocumentoConciliado& d : c.documentos) escribir_documento(hoja, anchos, ++fila, d);
  if (!c.documentos.empty())
    estilizar(hoja, encabezados + 1, CUANTAS_COLUMNAS, fila, CUANTAS_COLUMNAS, [](Estilo& e) { e.ajustar_texto = true; });

  if (!c.avisos.empty()) {
    fila += 2;
    poner_texto(hoja, fila, 1, "Filas de la lista que no se pudieron leer");
    celda(hoja, fila, 1).estilo = negrita();
    for (const std::string& aviso : c.avisos) poner_texto(hoja, ++fila, 1, aviso);
  }
  anchos.poner(hoja);
  hoja.presentacion.filas_fijas = encabezados;
  hoja.presentacion.horizontal = true;
  hoja.presentacion.una_pagina_de_ancho = true;
  return hoja;
}

comun::Resultado guardar_conciliacion_excel(const Conciliacion& c, const comun::PedirRutaGuardar& pedir_ruta) {
  return guardar_hoja_pedida(
      {"Guardar conciliación como...", "Archivos de Excel", "*.xlsx", ".xlsx", NOMBRE_SUGERIDO_CONCILIACION},
      pedir_ruta, [&] { return hoja_conciliacion(c); });
}

}  // namespace kestrova::reportes
