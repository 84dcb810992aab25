#include "reportes/indice_cierre.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "comun/plural.h"
#include "comun/texto.h"
#include "reportes/escritor_xlsx.h"

namespace kestrova::reportes {

namespace {

using comun::CierreCliente;
using comun::CierreOperacion;
using comun::EstadoCierre;
using comun::Operacion;
using comun::ResultadoCierre;

constexpr int FILA_GRUPOS = 5;  // "Cliente", "Compras", "Ventas" sobre sus columnas
constexpr int FILA_ENCABEZADOS = 6;
constexpr int PRIMERA_FILA_CLIENTES = 7;
constexpr int COL_ESTADO = 4;
// Renglón más largo de un encabezado: los largos se parten en varios para que la
// columna no sea más ancha que sus números.
constexpr std::size_t RENGLON_ENCABEZADO = 10;
constexpr double ALTO_RENGLON = 15;  // puntos: el alto de una fila de la hoja con la fuente de siempre
constexpr double ALTO_MAXIMO = 409;  // el más alto que admiten las hojas de cálculo
constexpr double ANCHO_MINIMO = 8;

enum class Clase { texto, cuenta, monto, folio };

struct Columna {
  std::string encabezado;
  Clase clase = Clase::texto;
  std::function<Contenido(const CierreCliente&)> valor;
  // Para las de texto: el ancho más grande que toman (en caracteres); lo que no cabe
  // sigue en otro renglón de la misma celda.
  double tope = 0;
};

struct Grupo {
  std::string titulo;
  int primera = 0, ultima = 0;
};

Contenido cuenta(std::size_t n) { return static_cast<double>(n); }

std::string unir_renglones(const std::vector<std::string>& lineas) {
  std::string texto;
  for (const std::string& linea : lineas) {
    if (!texto.empty()) texto += '\n';
    texto += linea;
  }
  return texto;
}

// Parte el texto en los espacios, en renglones de a lo sumo RENGLON_ENCABEZADO
// caracteres (una palabra más larga queda entera en el suyo).
std::string partir_encabezado(std::string_view texto) {
  std::string partido, renglon;
  std::size_t largo = 0;
  for (std::size_t i = 0; i <= texto.size();) {
    const std::size_t fin = std::min(texto.find(' ', i), texto.size());
    const std::string_view palabra = texto.substr(i, fin - i);
    const std::size_t n = comun::a_utf32(palabra).size();
    if (largo > 0 && largo + 1 + n > RENGLON_ENCABEZADO) {
      partido += renglon + '\n';
      renglon.clear();
      largo = 0;
    }
    if (largo > 0) {
      renglon += ' ';
      ++largo;
    }
    renglon += palabra;
    largo += n;
    i = fin + 1;
  }
  return partido + renglon;
}

bool algun_cliente(const ResultadoCierre& r, const std::function<bool(const CierreCliente&)>& cumple) {
  return std::any_of(r.clientes.begin(), r.clientes.end(), cumple);
}

std::string_view nombre_operacion(Operacion op) { return op == Operacion::compras ? "compras" : "ventas"; }

// Las columnas de una operación. Las de dólares sin convertir y las de cada estado
// de la conciliación solo cuando algún cliente tiene algo en ellas.
void columnas_operacion(std::vector<Columna>& columnas, const ResultadoCierre& r, Operacion op) {
  const auto de = [op](const CierreCliente& c) -> const CierreOperacion& { return c.operacion(op); };
  const auto cuenta_de = [de](std::size_t CierreOperacion::*campo) {
    return [de, campo](const CierreCliente& c) { return cuenta(de(c).*campo); };
  };
  const auto monto_de = [de](double CierreOperacion::*campo) {
    return [de, campo](const CierreCliente& c) { return Contenido(de(c).*campo); };
  };
  columnas.push_back({"Documentos", Clase::cuenta, cuenta_de(&CierreOperacion::documentos)});
  columnas.push_back({"Total", Clase::monto, monto_de(&CierreOperacion::total)});
  columnas.push_back({op == Operacion::ventas ? "IVA débito" : "IVA crédito", Clase::monto,
                      monto_de(&CierreOperacion::iva)});
  if (algun_cliente(r, [de](const CierreCliente& c) { return de(c).total_usd != 0.0 || de(c).iva_usd != 0.0; })) {
    columnas.push_back({"Total USD", Clase::monto, monto_de(&CierreOperacion::total_usd)});
    columnas.push_back({"IVA USD", Clase::monto, monto_de(&CierreOperacion::iva_usd)});
  }
  columnas.push_back({"Anulados", Clase::cuenta, cuenta_de(&CierreOperacion::anulados)});
  columnas.push_back({"Repetidos", Clase::cuenta, cuenta_de(&CierreOperacion::repetidos)});
  columnas.push_back(
      {"Errores", Clase::cuenta, [de](const CierreCliente& c) { return cuenta(de(c).errores.size()); }});
  columnas.push_back({"Otros meses", Clase::cuenta, cuenta_de(&CierreOperacion::otros_meses)});
  for (std::size_t i = 0; i < comun::CUANTOS_ESTADOS; ++i) {
    const bool con_documentos =
        algun_cliente(r, [de, i](const CierreCliente& c) { return de(c).conciliacion && (*de(c).conciliacion)[i] > 0; });
    if (!con_documentos) continue;
    // Vacía para el cliente que no tuvo lista que conciliar: no es un cero.
    columnas.push_back({std::string(comun::texto_estado(comun::ESTADOS_CONCILIACION[i])), Clase::cuenta,
                        [de, i](const CierreCliente& c) {
                          return de(c).conciliacion ? cuenta((*de(c).conciliacion)[i]) : Contenido{};
                        }});
  }
  columnas.push_back({"Primer folio", Clase::folio, [de](const CierreCliente& c) {
                        return de(c).folios ? Contenido(static_cast<double>(de(c).folios->primero)) : Contenido{};
                      }});
  columnas.push_back({"Último folio", Clase::folio, [de](const CierreCliente& c) {
                        return de(c).folios ? Contenido(static_cast<double>(de(c).folios->ultimo)) : Contenido{};
                      }});
}

// Los archivos del cliente, un renglón cada uno. Los que están en una misma carpeta
// (la del cliente, casi siempre) van bajo un renglón con ella y con solo su nombre:
// así la carpeta se lee una vez y los nombres caben en la columna.
std::string archivos_escritos(const CierreCliente& c) {
  std::vector<std::string> todos = c.compras.archivos;
  todos.insert(todos.end(), c.ventas.archivos.begin(), c.ventas.archivos.end());
  std::vector<std::string> renglones;
  std::string carpeta_actual;
  for (const std::string& archivo : todos) {
    const std::size_t barra = archivo.rfind('/');
    const std::string carpeta = barra == std::string::npos ? std::string() : archivo.substr(0, barra + 1);
    if (carpeta.empty()) {
      renglones.push_back(archivo);
    } else {
      if (carpeta != carpeta_actual) renglones.push_back(carpeta);
      renglones.push_back("  " + archivo.substr(barra + 1));
    }
    carpeta_actual = carpeta;
  }
  return unir_renglones(renglones);
}

std::string observaciones(const CierreCliente& c) {
  std::vector<std::string> lineas;
  if (!c.motivo.empty()) lineas.push_back(c.motivo);
  lineas.insert(lineas.end(), c.avisos.begin(), c.avisos.end());
  return unir_renglones(lineas);
}

struct Tabla {
  std::vector<Columna> columnas;
  std::vector<Grupo> grupos;
};

Tabla tabla(const ResultadoCierre& r) {
  Tabla t;
  auto& cols = t.columnas;
  cols.push_back({"NIT", Clase::texto, [](const CierreCliente& c) { return Contenido(c.nit); }, 16});
  cols.push_back(
      {"Nombre comercial", Clase::texto, [](const CierreCliente& c) { return Contenido(c.nombre_comercial); }, 28});
  cols.push_back({"Razón social", Clase::texto, [](const CierreCliente& c) { return Contenido(c.razon_social); }, 28});
  cols.push_back({"Estado", Clase::texto,
                  [](const CierreCliente& c) { return Contenido(std::string(comun::texto_estado_cierre(c.estado))); },
                  12});
  t.grupos.push_back({"Cliente", 1, static_cast<int>(cols.size())});
  for (Operacion op : {Operacion::compras, Operacion::ventas}) {
    const int primera = static_cast<int>(cols.size()) + 1;
    columnas_operacion(cols, r, op);
    t.grupos.push_back({op == Operacion::compras ? "Compras" : "Ventas", primera, static_cast<int>(cols.size())});
  }
  cols.push_back(
      {"Archivos escritos", Clase::texto, [](const CierreCliente& c) { return Contenido(archivos_escritos(c)); }, 50});
  cols.push_back({"Observaciones", Clase::texto, [](const CierreCliente& c) { return Contenido(observaciones(c)); }, 40});
  return t;
}

// "3 clientes: 1 cerrado, 1 con avisos, 1 falló".
std::string linea_estados(const ResultadoCierre& r) {
  const auto cuantos = [&](EstadoCierre e) {
    return static_cast<std::size_t>(std::count_if(r.clientes.begin(), r.clientes.end(),
                                                  [e](const CierreCliente& c) { return c.estado == e; }));
  };
  return comun::contar(r.clientes.size(), "cliente", "clientes") + ": " +
         comun::contar(cuantos(EstadoCierre::limpio), "cerrado", "cerrados") + ", " +
         comun::contar(cuantos(EstadoCierre::con_avisos), "con avisos", "con avisos") + ", " +
         comun::contar(cuantos(EstadoCierre::fallido), "falló", "fallaron");
}

void poner_contenido(Hoja& hoja, int fila, int col, const Contenido& contenido) {
  if (const auto* texto = std::get_if<std::string>(&contenido)) poner_texto(hoja, fila, col, *texto);
  else if (const auto* x = std::get_if<double>(&contenido)) poner_numero(hoja, fila, col, *x);
}

void escribir_encabezados(Hoja& hoja, const Tabla& t) {
  const int ultima = static_cast<int>(t.columnas.size());
  for (const Grupo& g : t.grupos) {
    poner_texto(hoja, FILA_GRUPOS, g.primera, g.titulo);
    if (g.ultima > g.primera) combinar(hoja, FILA_GRUPOS, g.primera, FILA_GRUPOS, g.ultima);
    borde(hoja, FILA_GRUPOS, g.primera, FILA_GRUPOS, g.ultima, true);
  }
  estilizar(hoja, FILA_GRUPOS, 1, FILA_GRUPOS, ultima, [](Estilo& e) {
    e.negrita = true;
    e.horizontal = AlineacionH::centro;
  });
  for (int c = 1; c <= ultima; ++c)
    poner_texto(hoja, FILA_ENCABEZADOS, c, partir_encabezado(t.columnas[static_cast<std::size_t>(c - 1)].encabezado));
  estilizar(hoja, FILA_ENCABEZADOS, 1, FILA_ENCABEZADOS, ultima, [](Estilo& e) {
    e.negrita = true;
    e.ajustar_texto = true;
    e.vertical = AlineacionV::arriba;
  });
}

void escribir_cliente(Hoja& hoja, const Tabla& t, int fila, const CierreCliente& cliente) {
  for (std::size_t i = 0; i < t.columnas.size(); ++i) {
    const Columna& columna = t.columnas[i];
    const int col = static_cast<int>(i) + 1;
    poner_contenido(hoja, fila, col, columna.valor(cliente));
    Estilo& e = celda(hoja, fila, col).estilo;
    e.formato_monto = columna.clase == Clase::monto;
    e.ajustar_texto = columna.clase == Clase::texto;
    e.vertical = AlineacionV::arriba;
  }
  if (cliente.estado != EstadoCierre::limpio) celda(hoja, fila, COL_ESTADO).estilo.rojo = true;
}

// Fila de totales: la suma de cada columna de cuentas e importes (los folios no se suman).
void escribir_totales(Hoja& hoja, const Tabla& t, int fila, int desde, int hasta) {
  poner_texto(hoja, fila, 1, "Total");
  for (std::size_t i = 0; i < t.columnas.size(); ++i) {
    const Columna& columna = t.columnas[i];
    const int col = static_cast<int>(i) + 1;
    if (columna.clase == Clase::cuenta || columna.clase == Clase::monto)
      poner_suma(hoja, fila, col, desde, hasta, columna.encabezado);
    Estilo& e = celda(hoja, fila, col).estilo;
    e.negrita = true;
    e.formato_monto = columna.clase == Clase::monto;
  }
}

// Una sección de líneas sueltas bajo la tabla; devuelve la última fila escrita.
int escribir_seccion(Hoja& hoja, int fila, std::string_view titulo, const std::vector<std::string>& lineas) {
  if (lineas.empty()) return fila;
  fila += 2;
  poner_texto(hoja, fila, 1, titulo);
  celda(hoja, fila, 1).estilo.negrita = true;
  for (const std::string& linea : lineas) poner_texto(hoja, ++fila, 1, linea);
  return fila;
}

std::vector<std::string> lineas_de_error(const ResultadoCierre& r) {
  std::vector<std::string> lineas;
  for (const CierreCliente& c : r.clientes)
    for (Operacion op : {Operacion::compras, Operacion::ventas})
      for (const std::string& error : c.operacion(op).errores)
        lineas.push_back(c.nombre_comercial + " (" + c.nit + "), " + std::string(nombre_operacion(op)) + ": " + error);
  return lineas;
}

std::vector<std::u32string_view> renglones(const std::u32string& texto) {
  std::vector<std::u32string_view> partes;
  for (std::size_t i = 0; i <= texto.size();) {
    const std::size_t fin = std::min(texto.find(U'\n', i), texto.size());
    partes.emplace_back(texto.data() + i, fin - i);
    i = fin + 1;
  }
  return partes;
}

// Caracteres de ancho que pide un texto: su renglón más largo, con el relleno de la
// celda y las letras más anchas que "0" (como mide el escritor las demás columnas).
double ancho_de(const std::string& texto) {
  std::size_t largo = 0;
  const std::u32string u = comun::a_utf32(texto);
  for (std::u32string_view r : renglones(u)) largo = std::max(largo, r.size());
  return static_cast<double>(largo) * 1.1 + 2;
}

// Renglones que ocupa el texto en una columna de `ancho` caracteres. Se cuenta por lo
// alto: un renglón de más deja aire, uno de menos esconde texto.
std::size_t renglones_en(const std::string& texto, double ancho) {
  const double caben = std::max(1.0, ancho - 2);
  std::size_t n = 0;
  const std::u32string u = comun::a_utf32(texto);
  for (std::u32string_view r : renglones(u))
    n += std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(static_cast<double>(r.size()) / caben)));
  return n;
}

const std::string* texto_de(const Hoja& hoja, int fila, int col) {
  const Celda* c = ver_celda(hoja, fila, col);
  return c ? std::get_if<std::string>(&c->contenido) : nullptr;
}

// Las columnas de texto toman el ancho de su encabezado y sus clientes, hasta su
// tope (los títulos y las líneas de abajo, que empiezan en la primera y se ven sobre
// las vecinas vacías, no cuentan). Cada fila de encabezados o de cliente con varios
// renglones lleva el alto que necesita: no todos los programas lo calculan al abrir.
void anchos_y_altos(Hoja& hoja, const Tabla& t, int ultima_fila) {
  std::vector<double> anchos(t.columnas.size(), 0.0);
  for (std::size_t i = 0; i < t.columnas.size(); ++i) {
    const Columna& columna = t.columnas[i];
    if (columna.tope <= 0) continue;
    double ancho = ANCHO_MINIMO;
    for (int f = FILA_ENCABEZADOS; f <= ultima_fila; ++f)
      if (const std::string* texto = texto_de(hoja, f, static_cast<int>(i) + 1))
        ancho = std::max(ancho, ancho_de(*texto) * (f == FILA_ENCABEZADOS ? 1.1 : 1.0));
    anchos[i] = std::min(ancho, columna.tope);
    poner_ancho(hoja, static_cast<int>(i) + 1, static_cast<int>(i) + 1, anchos[i]);
  }
  for (int f = FILA_ENCABEZADOS; f <= ultima_fila; ++f) {
    std::size_t mas = 1;
    for (std::size_t i = 0; i < t.columnas.size(); ++i)
      if (const std::string* texto = texto_de(hoja, f, static_cast<int>(i) + 1))
        mas = std::max(mas, anchos[i] > 0 ? renglones_en(*texto, anchos[i]) : renglones_en(*texto, 1e9));
    if (mas > 1) hoja.altos[f] = std::min(ALTO_MAXIMO, ALTO_RENGLON * static_cast<double>(mas));
  }
}

}  // namespace

std::string nombre_indice_cierre(std::string_view mes, int anio) {
  return "Cierre " + std::string(mes) + " " + std::to_string(anio) + ".xlsx";
}

Hoja hoja_indice_cierre(const ResultadoCierre& r) {
  Hoja hoja;
  hoja.nombre = NOMBRE_HOJA_INDICE_CIERRE;
  const Tabla t = tabla(r);
  const int ultima_col = static_cast<int>(t.columnas.size());

  poner_texto(hoja, 1, 1, "Cierre de " + r.mes + " " + std::to_string(r.anio));
  celda(hoja, 1, 1).estilo.negrita = true;
  celda(hoja, 1, 1).estilo.tamano = 14;
  poner_texto(hoja, 2, 1, "Carpeta del mes: " + r.carpeta_raiz);
  poner_texto(hoja, 3, 1, linea_estados(r));

  escribir_encabezados(hoja, t);
  int fila = FILA_ENCABEZADOS;
  for (const CierreCliente& c : r.clientes) escribir_cliente(hoja, t, ++fila, c);
  anchos_y_altos(hoja, t, fila);
  if (!r.clientes.empty()) {
    const int ultimo_cliente = fila++;
    escribir_totales(hoja, t, fila, PRIMERA_FILA_CLIENTES, ultimo_cliente);
    borde(hoja, FILA_ENCABEZADOS, 1, ultimo_cliente, ultima_col, false);
    estilizar(hoja, FILA_ENCABEZADOS, 1, FILA_ENCABEZADOS, ultima_col, [](Estilo& e) { e.abajo = Borde::medio; });
    borde(hoja, fila, 1, fila, ultima_col, true);
  } else {
    poner_texto(hoja, ++fila, 1, "No se cerró ningún cliente.");
  }
  fila = escribir_seccion(hoja, fila, "Carpetas sin cliente", r.sin_cliente);
  escribir_seccion(hoja, fila, "Errores de lectura", lineas_de_error(r));

  Presentacion& p = hoja.presentacion;
  p.anchos_por_contenido = AnchosPorContenido{ANCHO_MINIMO, 20};
  p.filas_fijas = FILA_ENCABEZADOS;
  p.horizontal = true;
  p.papel_oficio = true;  // el de los libros que acompaña
  p.una_pagina_de_ancho = true;
  p.repetir_desde = FILA_GRUPOS;
  p.repetir_hasta = FILA_ENCABEZADOS;
  return hoja;
}

comun::Resultado guardar_indice_cierre(const ResultadoCierre& r, const comun::PedirRutaGuardar& pedir_ruta) {
  return guardar_hoja_pedida({"Guardar índice del cierre como...", "Archivos de Excel", "*.xlsx", ".xlsx",
                              nombre_indice_cierre(r.mes, r.anio)},
                             pedir_ruta, [&] { return hoja_indice_cierre(r); });
}

}  // namespace kestrova::reportes
