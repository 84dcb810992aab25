#include "reportes/resumen_excel.h"

#include <new>
#include <array>
#include <cmath>
#include <exception>
#include <memory>

#include "comun/campos.h"
#include "comun/numeros.h"
#include "comun/texto.h"
#include "reportes/comparacion_tipos.h"
#include "reportes/escritor_xlsx.h"
#include "reportes/hoja_resumen.h"

namespace kestrova::reportes {

namespace campo = comun::campo;

namespace {

// Campos que se niegan en las filas de notas de crédito (los que la hoja del modo tenga).
// clang-format off
constexpr std::array<std::string_view, 18> CAMPOS_NEGADOS = {
    campo::CANTIDAD, campo::PRECIO_UNITARIO, campo::DESCUENTOS, campo::TOTAL, campo::IVA, campo::RET_IVA,
    campo::RET_ISR, campo::PETROLEO, campo::TURISMO_HOSPEDAJE, campo::TURISMO_PASAJE, campo::TIMBRE_PRENSA,
    campo::BOMBEROS, campo::TASA_MUNICIPAL, campo::BEBIDAS_ALCOHOLICAS, campo::TABACO, campo::CEMENTO,
    campo::BEBIDAS_NO_ALCOHOLICAS, campo::TARIFA_PORTUARIA};
// clang-format on

// Campos que suma la fila de totales, cuando tienen columna.
// clang-format off
constexpr std::array<std::string_view, 15> CAMPOS_SUMADOS = {
    campo::TOTAL, campo::IVA, campo::RET_IVA, campo::RET_ISR, campo::PETROLEO, campo::TURISMO_HOSPEDAJE,
    campo::TURISMO_PASAJE, campo::TIMBRE_PRENSA, campo::BOMBEROS, campo::TASA_MUNICIPAL,
    campo::BEBIDAS_ALCOHOLICAS, campo::TABACO, campo::CEMENTO, campo::BEBIDAS_NO_ALCOHOLICAS,
    campo::TARIFA_PORTUARIA};
// clang-format on

bool contiene(std::span<const std::string_view> lista, std::string_view x) {
  for (std::string_view y : lista)
    if (y == x) return true;
  return false;
}

// Columnas del modo: los 37 campos del documento menos los que el modo deja fuera.
std::vector<std::string_view> columnas_del_modo(bool detalle) {
  std::vector<std::string_view> columnas;
  for (std::string_view c : campo::CAMPOS_DOCUMENTO) {
    bool fuera = detalle ? (c == campo::RET_IVA || c == campo::RET_ISR) : c == campo::PRECIO_UNITARIO;
    if (!fuera) columnas.push_back(c);
  }
  return columnas;
}

void escribir_encabezados(Hoja& hoja, const std::vector<std::string_view>& columnas) {
  for (std::size_t i = 0; i < columnas.size(); ++i) {
    int col = static_cast<int>(i) + 1;
    poner_texto(hoja, 1, col, columnas[i]);
    Estilo& e = celda(hoja, 1, col).estilo;
    e.negrita = true;
    e.arriba = e.abajo = e.izquierda = e.derecha = Borde::fino;
    e.horizontal = AlineacionH::centro;
    e.vertical = AlineacionV::arriba;
  }
}

// Columnas del modo con sus posiciones en el esquema de las filas (resueltas una
// vez por esquema) y si se niegan en las notas de crédito.
struct ColumnasResueltas {
  std::vector<std::string_view> nombres;
  std::vector<bool> negadas;
  std::size_t col_tipo = 0;  // la de "Tipo de Factura", que tienen los dos modos
  const comun::Esquema* esquema = nullptr;
  std::vector<std::optional<std::size_t>> posiciones;

  explicit ColumnasResueltas(std::vector<std::string_view> columnas) : nombres(std::move(columnas)) {
    for (std::size_t i = 0; i < nombres.size(); ++i) {
      negadas.push_back(contiene(CAMPOS_NEGADOS, nombres[i]));
      if (nombres[i] == campo::TIPO_FACTURA) col_tipo = i;
    }
  }

  const comun::Valor* valor(const comun::Registro& r, std::size_t i) {
    if (esquema != &r.esquema()) {
      esquema = &r.esquema();
      posiciones.clear();
      for (std::string_view n : nombres) posiciones.push_back(esquema->indice_de_nombre(n));
    }
    return posiciones[i] ? &r.valor(*posiciones[i]) : nullptr;
  }

  bool es_nota_credito(const comun::Registro& r) {
    const comun::Valor* tipo = valor(r, col_tipo);
    return valor_igual_en_mayusculas(tipo, "NCRE") || valor_igual_en_mayusculas(tipo, "NABN");
  }

  // Lo que muestra la columna i para `r`: su valor, negado en una nota de crédito
  // si la columna se niega (`negado` guarda ese valor). nullptr: celda vacía.
  const comun::Valor* valor_mostrado(const comun::Registro& r, bool nota, std::size_t i,
                                     std::optional<comun::Valor>& negado) {
    const comun::Valor* v = valor(r, i);
    if (!nota || !negadas[i]) return v;
    negado = _to_negative(v);
    return negado ? &*negado : nullptr;
  }
};

// Las filas de datos del libro, que el escritor pide una a una: la fila i es el
// registro i de `filas`.
struct FilasDeDatos {
  FilasDeDatos(const std::vector<comun::Registro>& registros, std::vector<std::string_view> nombres)
      : filas(registros), columnas(std::move(nombres)) {}

  const std::vector<comun::Registro>& filas;
  ColumnasResueltas columnas;
  // Sumas de todas las columnas en un rango de filas, calculadas de una pasada la
  // primera vez que se pide una (la fila de totales pide cada columna por separado).
  std::size_t sumas_desde = 1, sumas_hasta = 0;
  std::vector<double> sumas;

  void llenar(std::size_t fila, std::vector<Celda>& celdas) {
    const comun::Registro& r = filas[fila];
    const bool nota = columnas.es_nota_credito(r);
    celdas.resize(columnas.nombres.size());
    std::optional<comun::Valor> negado;
    for (std::size_t i = 0; i < columnas.nombres.size(); ++i) {
      const comun::Valor* valor = columnas.valor_mostrado(r, nota, i, negado);
      Celda& c = celdas[i];
      if (!valor) c.contenido = std::monostate{};
      else if (const double* x = std::get_if<double>(valor)) c.contenido = contenido_numero(*x);
      else poner_texto(c.contenido, std::get<std::string>(*valor));
      c.estilo.rojo = nota;
    }
  }

  // Solo los números finitos cuentan: un infinito se escribe como texto.
  double sumar(int col, std::size_t desde, std::size_t hasta) {
    if (desde != sumas_desde || hasta != sumas_hasta) {
      sumas.assign(columnas.nombres.size(), 0.0);
      std::optional<comun::Valor> negado;
      for (std::size_t f = desde; f <= hasta; ++f) {
        const comun::Registro& r = filas[f];
        const bool nota = columnas.es_nota_credito(r);
        for (std::size_t i = 0; i < columnas.nombres.size(); ++i) {
          const comun::Valor* valor = columnas.valor_mostrado(r, nota, i, negado);
          const double* x = valor ? std::get_if<double>(valor) : nullptr;
          if (x && std::isfinite(*x)) sumas[i] += *x;
        }
      }
      sumas_desde = desde;
      sumas_hasta = hasta;
    }
    return sumas[static_cast<std::size_t>(col - 1)];
  }
};

// Para leer y para imprimir: cada columna tan ancha como lo que muestra (con un
// tope, para que una descripción larga no ocupe la hoja), la fila de encabezados
// fija y con el filtro sobre los datos, y al imprimir horizontal, todas las
// columnas en una página de ancho con los encabezados arriba de cada página.
void preparar_vista_e_impresion(Hoja& hoja, int columnas, int ultima_fila_datos) {
  Presentacion& p = hoja.presentacion;
  p.anchos_por_contenido = AnchosPorContenido{};
  p.filas_fijas = 1;
  p.filtro = Rango{1, 1, ultima_fila_datos, columnas};
  p.horizontal = true;
  p.una_pagina_de_ancho = true;
  p.repetir_desde = p.repetir_hasta = 1;
}

}  // namespace

std::optional<comun::Valor> _to_negative(const comun::Valor* v) {
  if (!v) return std::nullopt;
  if (const double* x = std::get_if<double>(v)) return comun::Valor(-std::fabs(*x));
  std::string texto = comun::recortar(std::get<std::string>(*v));
  if (texto.empty()) return comun::Valor(std::string());
  if (std::optional<double> x = comun::leer_decimal(texto)) return comun::Valor(-std::fabs(*x));
  return *v;
}

int _append_totals_row(Hoja& ws, const ColumnasPorEncabezado& headers, int data_start_row, int data_end_row) {
  if (data_end_row < data_start_row) return data_end_row;
  int fila = data_end_row + 1;
  int primera = 0, ultima = 0;
  for (std::string_view nombre : CAMPOS_SUMADOS) {
    auto it = headers.find(nombre);
    if (it == headers.end()) continue;
    int col = it->second;
    poner_suma(ws, fila, col, data_start_row, data_end_row, nombre);
    Estilo& e = celda(ws, fila, col).estilo;
    e.negrita = true;
    e.formato_monto = true;
    primera = primera == 0 ? col : std::min(primera, col);
    ultima = std::max(ultima, col);
  }
  if (primera == 0) return fila;
  estilizar(ws, fila, primera, fila, ultima, [](Estilo& e) {
    e.arriba = e.abajo = Borde::fino;
    e.izquierda = e.derecha = Borde::ninguno;
  });
  return fila;
}

std::string nombre_sugerido_resumen(comun::ModoSalida modo_salida, std::optional<comun::Operacion> operacion) {
  std::string nombre = modo_salida == comun::ModoSalida::con_detalle ? "Resultado por items" : "Resultado por facturas";
  if (operacion) {
    // "COMPRAS" -> "-Compras": la primera letra en mayúscula y las demás en minúscula.
    const std::string_view texto = comun::texto_operacion(*operacion);
    nombre.append("-").append(texto.substr(0, 1)).append(comun::minusculas(texto.substr(1)));
  }
  return nombre.append(".xlsx");
}

Hoja hoja_libro_resumen(const std::vector<comun::Registro>& datos, const std::vector<std::string>& errores,
                        const std::vector<comun::Registro>& filas_itemizadas, comun::ModoSalida modo_salida) {
  const bool detalle = modo_salida == comun::ModoSalida::con_detalle;
  const std::vector<comun::Registro>& filas = detalle ? filas_itemizadas : datos;
  std::vector<std::string_view> columnas = columnas_del_modo(detalle);

  Hoja hoja;
  hoja.nombre = detalle ? "Result. por Items" : "Result. por Facturas";
  hoja.filas.reserve(errores.size() + 40);
  escribir_encabezados(hoja, columnas);
  auto datos_filas = std::make_shared<FilasDeDatos>(filas, columnas);
  poner_filas_generadas(
      hoja,
      {2,
       filas.size(),
       [datos_filas](std::size_t i, std::vector<Celda>& celdas) { datos_filas->llenar(i, celdas); },
       [datos_filas](int col, std::size_t desde, std::size_t hasta) { return datos_filas->sumar(col, desde, hasta); },
       {}});

  int n = static_cast<int>(filas.size());
  if (!errores.empty()) {
    int col_descripcion = 0;
    for (std::size_t i = 0; i < columnas.size(); ++i)
      if (columnas[i] == campo::DESCRIPCION) col_descripcion = static_cast<int>(i) + 1;
    for (std::size_t i = 0; i < errores.size(); ++i)
      poner_texto(hoja, n + 3 + static_cast<int>(i), col_descripcion, errores[i]);
  }

  ColumnasPorEncabezado encabezados;
  for (std::size_t i = 0; i < columnas.size(); ++i) encabezados.emplace(columnas[i], static_cast<int>(i) + 1);
  int fila_totales = _append_totals_row(hoja, encabezados, 2, n + 1);
  preparar_vista_e_impresion(hoja, static_cast<int>(columnas.size()), n + 1);
  // El resumen se calcula de los registros de documento tal como llegaron (sin negar).
  _write_resumen_clasico(hoja, datos, filas_itemizadas, fila_totales + 3);
  return hoja;
}

comun::Resultado guardar_excel(const std::vector<comun::Registro>& datos, const std::vector<std::string>& errores,
                               const std::vector<comun::Registro>& filas_itemizadas, comun::ModoSalida modo_salida,
                               std::optional<comun::Operacion> operacion, const comun::PedirRutaGuardar& pedir_ruta) {
  return guardar_hoja_pedida(
      {"Guardar como...", "Archivos de Excel", "*.xlsx", ".xlsx", nombre_sugerido_resumen(modo_salida, operacion)},
      pedir_ruta, [&] { return hoja_libro_resumen(datos, errores, filas_itemizadas, modo_salida); });
}

}  // namespace kestrova::reportes
