#pragma once
// Un cierre del mes hecho a mano para las pruebas del índice y de su JSON: tres
// clientes, uno cerrado sin nada que revisar, uno con avisos de la conciliación (y
// compras en dólares sin convertir) y uno que falló, con errores de lectura y un
// total que es un cero negativo; más una carpeta cuyo cliente no se supo.

#include <cstddef>

#include "comun/resultado_cierre.h"

namespace kestrova::comun::prueba {

inline std::array<std::size_t, CUANTOS_ESTADOS> cuentas_conciliacion(
    std::initializer_list<std::pair<EstadoConciliacion, std::size_t>> cuentas) {
  std::array<std::size_t, CUANTOS_ESTADOS> a{};
  for (const auto& [estado, n] : cuentas) a[static_cast<std::size_t>(estado)] = n;
  return a;
}

inline ResultadoCierre cierre_de_ejemplo() {
  ResultadoCierre r;
  r.mes = "Enero";
  r.anio = 2025;
  r.carpeta_raiz = "/datos/Enero 2025";

  CierreCliente sol;
  sol.nit = "1234567";
  sol.nombre_comercial = "ALMACEN EL SOL";
  sol.razon_social = "EL SOL, SOCIEDAD ANONIMA";
  sol.compras.documentos = 12;
  sol.compras.total = 11200.5;
  sol.compras.iva = 1200.05;
  sol.compras.anulados = 1;
  sol.compras.repetidos = 2;
  sol.compras.folios = FoliosUsados{1, 3};
  sol.compras.archivos = {"ALMACEN EL SOL (1234567)/Libro de Compras Enero 2025.xlsx",
                          "ALMACEN EL SOL (1234567)/Libro de Compras Enero 2025.pdf"};
  sol.ventas.documentos = 30;
  sol.ventas.total = 56000.25;
  sol.ventas.iva = 6000.03;
  sol.ventas.folios = FoliosUsados{4, 9};
  sol.ventas.archivos = {"Cierre anterior.xlsx", "ALMACEN EL SOL (1234567)/Libro de Ventas Enero 2025.pdf"};

  CierreCliente luna;
  luna.nit = "7654321K";
  luna.nombre_comercial = "FERRETERIA LA LUNA";
  luna.razon_social = "LA LUNA, S.A.";
  luna.estado = EstadoCierre::con_avisos;
  luna.avisos = {"Ventas: 2 documentos de la lista de la SAT no están en la carpeta.",
                 "Ventas: 1 documento difiere de la lista de la SAT."};
  luna.compras.documentos = 3;
  luna.compras.total = 300.0;
  luna.compras.iva = 32.14;
  luna.compras.total_usd = 100.0;
  luna.compras.iva_usd = 10.71;
  luna.compras.otros_meses = 1;
  luna.compras.conciliacion = cuentas_conciliacion({{EstadoConciliacion::conciliado, 3}});
  luna.ventas.documentos = 9;
  luna.ventas.total = -150.75;  // solo una nota de crédito pesa más que sus ventas
  luna.ventas.iva = -16.15;
  luna.ventas.conciliacion = cuentas_conciliacion({{EstadoConciliacion::conciliado, 8},
                                                   {EstadoConciliacion::falta_xml, 2},
                                                   {EstadoConciliacion::diferencias, 1}});
  luna.ventas.folios = FoliosUsados{20, 20};

  CierreCliente nube;
  nube.nit = "99887766";
  nube.nombre_comercial = "LA NUBE";
  nube.razon_social = "NUBE Y CIELO, S.A.";
  nube.estado = EstadoCierre::fallido;
  nube.motivo = "No se pudo escribir el libro de compras: no queda espacio en el disco.";
  nube.compras.documentos = 1;
  nube.compras.total = -0.0;  // una nota de crédito en cero
  nube.compras.iva = -0.0;
  nube.compras.errores = {"Error en dañado.xml: no es un XML bien formado", "Error en vacio.xml: el archivo está vacío"};

  r.clientes = {sol, luna, nube};
  r.sin_cliente = {"La carpeta «varios» no dice de qué cliente es."};
  return r;
}

}  // namespace kestrova::comun::prueba
