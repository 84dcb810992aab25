// El estado de la ventana de revisión con muchos documentos: el orden por rangos da
// exactamente el orden estable de las claves de cada columna (también tras varios
// órdenes seguidos), las marcas y los importes guardados siguen a su documento, el
// índice de ítems encuentra lo mismo que el agrupamiento entero y las marcas iniciales
// reconocen los anulados en cualquier forma.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "comun/clave_documento.h"
#include "comun/numero_documento.h"
#include "comun/texto.h"
#include "documentos_prueba.h"
#include "revision/estado_revision.h"
#include "revision/indice_items.h"
#include "revision/lista_documentos.h"
#include "revision/orden_documentos.h"
#include "revision/seleccion.h"

namespace kestrova::revision {
namespace {

namespace campo = comun::campo;
using prueba::documento;
using prueba::item;

// El orden de referencia, escrito aparte: un orden estable de las posiciones por la
// clave de cada columna tal como la describe orden_documentos.h.
std::vector<std::size_t> orden_de_referencia(const std::vector<comun::Registro>& datos, Columna columna,
                                             bool descendente, comun::Operacion operacion) {
  auto menor = [&](std::size_t a, std::size_t b) {
    const comun::Registro& x = datos[a];
    const comun::Registro& y = datos[b];
    auto texto = [](const comun::Registro& d, comun::Campo c) { return comun::mayusculas(comun::recortar(d.texto(c))); };
    switch (columna) {
      case Columna::fecha:
        return clave_fecha(_formatear_fecha_corta(x.texto(campo::FECHA_EMISION))) <
               clave_fecha(_formatear_fecha_corta(y.texto(campo::FECHA_EMISION)));
      case Columna::nombre:
        return comun::mayusculas(comun::recortar(nombre_visible(x, operacion))) <
               comun::mayusculas(comun::recortar(nombre_visible(y, operacion)));
      case Columna::tipo: return texto(x, campo::TIPO_FACTURA) < texto(y, campo::TIPO_FACTURA);
      case Columna::moneda: return texto(x, campo::MONEDA) < texto(y, campo::MONEDA);
      case Columna::numero:
        return comun::clave_numero_documento(x.texto(campo::NUMERO)) <
               comun::clave_numero_documento(y.texto(campo::NUMERO));
      case Columna::total:
      case Columna::iva: {
        const comun::Campo c = columna == Columna::total ? campo::TOTAL : campo::IVA;
        const double m = monto_firmado(x, c), n = monto_firmado(y, c);
        if (std::isnan(m) || std::isnan(n)) return std::isnan(m) && !std::isnan(n);
        return m < n;
      }
      case Columna::marcar: break;
    }
    return false;
  };
  std::vector<std::size_t> orden(datos.size());
  std::iota(orden.begin(), orden.end(), std::size_t{0});
  if (descendente) std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) { return menor(b, a); });
  else std::stable_sort(orden.begin(), orden.end(), menor);
  return orden;
}

// Documentos con las formas raras de cada columna: fechas sin la forma de siempre o con
// espacios, nombres que solo difieren en mayúsculas, espacios o "ß", números con ceros,
// espacios o más cifras de las que caben en 64 bits, importes en texto, NaN y campos
// numéricos donde se espera texto. Se repiten para que haya muchos empates.
std::vector<comun::Registro> documentos_raros() {
  const std::vector<comun::Valor> fechas = {"2025-01-15T10:30:00-06:00",
                                            "  2025-01-15",
                                            "2025-01-15",
                                            "2025-01-15T",
                                            "2025-01-15x",
                                            "2025-01-15\u00a0",
                                            "1999-12-31T23:59:59",
                                            "2025-1-5",
                                            "15/01/2025",
                                            "",
                                            "0000-00-00",
                                            "2025-13-45T00:00:00",
                                            "２０２５-01-15",
                                            20250115.0};
  const std::vector<comun::Valor> nombres = {"élite", "ÉLITE", "  Alfa", "ALFA", "alfa ", "", "straße", "STRASSE",
                                             "Zeta", 42.0};
  const std::vector<comun::Valor> numeros = {"10",  "010", " 10", "0",  "000", "",    "A1", "1a", "-5",
                                             "+5",  " 7 ", 42.0, "9999999999999999999", "18446744073709551615",
                                             "18446744073709551616", "000000000000000000000000012"};
  const std::vector<comun::Valor> tipos = {"FACT", " fact", "NCRE", "ncre", "NABN", "FCAM", ""};
  const std::vector<comun::Valor> montos = {100.0, "100", "1,234.5", "", "abc", -5.0, 0.0, -0.0,
                                            std::numeric_limits<double>::quiet_NaN(), "62.50"};
  const std::vector<comun::Valor> monedas = {"GTQ", "USD", " usd", "gtq"};
  std::vector<comun::Registro> datos;
  for (std::size_t i = 0; i < 300; ++i) {
    datos.push_back(documento({{campo::FECHA_EMISION, fechas[i % fechas.size()]},
                               {campo::NOMBRE_EMISOR, nombres[(i * 7) % nombres.size()]},
                               {campo::NOMBRE_RECEPTOR, nombres[(i * 3) % nombres.size()]},
                               {campo::NUMERO, numeros[(i * 5) % numeros.size()]},
                               {campo::TIPO_FACTURA, tipos[(i * 11) % tipos.size()]},
                               {campo::MONEDA, monedas[(i * 13) % monedas.size()]},
                               {campo::TOTAL, montos[(i * 17) % montos.size()]},
                               {campo::IVA, montos[(i * 19) % montos.size()]},
                               {campo::SERIE, std::to_string(i)}}));
  }
  return datos;
}

std::vector<std::string> series(const std::vector<comun::Registro>& datos) {
  std::vector<std::string> s;
  for (const auto& d : datos) s.push_back(d.texto(campo::SERIE));
  return s;
}

TEST(OrdenPorRangos, EsElOrdenEstableDeLasClavesEnCadaColumnaYSentido) {
  const auto datos = documentos_raros();
  for (comun::Operacion operacion : {comun::Operacion::compras, comun::Operacion::ventas})
    for (int c = 0; c < NUM_COLUMNAS; ++c)
      for (bool descendente : {false, true}) {
        const auto columna = static_cast<Columna>(c);
        if (!es_columna_ordenable(columna)) continue;
        SCOPED_TRACE(std::string(CLAVES_COLUMNAS[c]) + (descendente ? " descendente" : " ascendente"));
        EXPECT_EQ(orden_por_columna(datos, columna, descendente, operacion),
                  orden_de_referencia(datos, columna, descendente, operacion));
      }
}

// La ventana ordena una y otra vez sobre el orden que dejó el anterior: los empates de
// cada orden quedan como los dejó el anterior, también con los rangos guardados.
TEST(OrdenPorRangos, VariosOrdenesSeguidosEnLaVentanaDanLoMismoQueOrdenarCadaVez) {
  EstadoRevision e;
  iniciar_revision(e, documentos_raros(), {}, comun::Operacion::compras);
  std::vector<comun::Registro> referencia = e.datos;
  const std::vector<std::pair<Columna, bool>> clics = {
      {Columna::tipo, false},  {Columna::fecha, true},   {Columna::nombre, false}, {Columna::tipo, true},
      {Columna::total, false}, {Columna::moneda, true},  {Columna::numero, false}, {Columna::iva, true},
      {Columna::fecha, false}, {Columna::nombre, true},  {Columna::marcar, true},   {Columna::total, true},
      {Columna::numero, true}, {Columna::moneda, false}, {Columna::iva, false},    {Columna::tipo, false}};
  for (const auto& [columna, descendente] : clics) {
    SCOPED_TRACE(std::string(CLAVES_COLUMNAS[static_cast<int>(columna)]) + (descendente ? " desc" : " asc"));
    ordenar_revision(e, columna, descendente);
    referencia = reordenar(referencia, orden_de_referencia(referencia, columna, descendente, e.operacion));
    ASSERT_EQ(series(e.datos), series(referencia));
  }
}

TEST(EstadoRevision, MarcasEImportesSiguenASuDocumento) {
  EstadoRevision e;
  iniciar_revision(e, documentos_raros(), {}, comun::Operacion::compras);
  // Una marca que se reconoce por el documento: las series pares marcadas.
  for (std::size_t i = 0; i < e.datos.size(); ++i) e.seleccionados[i] = std::stoi(e.datos[i].texto(campo::SERIE)) % 2 == 0;
  for (Columna columna : {Columna::nombre, Columna::total, Columna::fecha, Columna::iva}) {
    ordenar_revision(e, columna, true);
    for (std::size_t i = 0; i < e.datos.size(); ++i) {
      ASSERT_EQ(e.seleccionados[i] != 0, std::stoi(e.datos[i].texto(campo::SERIE)) % 2 == 0);
      const double total = monto_firmado(e.datos[i], campo::TOTAL), iva = monto_firmado(e.datos[i], campo::IVA);
      ASSERT_TRUE(e.claves.totales[i] == total || (std::isnan(total) && std::isnan(e.claves.totales[i])));
      ASSERT_TRUE(e.claves.ivas[i] == iva || (std::isnan(iva) && std::isnan(e.claves.ivas[i])));
    }
  }
  // Sin NaN, los totales guardados suman exactamente lo que suman los documentos.
  std::vector<comun::Registro> sin_nan;
  for (const auto& d : documentos_raros())
    if (!std::isnan(monto_firmado(d, campo::TOTAL)) && !std::isnan(monto_firmado(d, campo::IVA))) sin_nan.push_back(d);
  EstadoRevision f;
  iniciar_revision(f, std::move(sin_nan), {}, comun::Operacion::ventas);
  ordenar_revision(f, Columna::total, false);
  const TotalesMarcados guardados = totales_marcados(f), leidos = sumar_marcados(f.datos, f.seleccionados);
  EXPECT_EQ(guardados.cantidad, leidos.cantidad);
  EXPECT_EQ(guardados.total, leidos.total);
  EXPECT_EQ(guardados.iva, leidos.iva);
  EXPECT_GT(guardados.cantidad, 0u);
}

TEST(MarcasIniciales, LosAnuladosEnCualquierFormaEmpiezanSinMarcar) {
  struct Caso {
    comun::Valor estado;
    bool anulada;
  };
  const std::vector<Caso> casos = {{"anulada", true},       {" ANULADA ", true},   {"Anulada\t\n", true},
                                   {"anulada\u00a0", true}, {"\u2003AnUlAdA", true}, {"anuladas", false},
                                   {"", false},             {"Vigente", false},    {"anulada\x1c", false},
                                   {"anuládа", false},      {1.0, false}};
  for (const auto& c : casos) EXPECT_EQ(es_anulada(documento({{campo::ESTADO, c.estado}})), c.anulada) << comun::como_texto(c.estado);
  // Muchos documentos (se recorren en varios hilos): la marca k es la del documento k.
  std::vector<comun::Registro> datos(17000, documento({}));
  for (std::size_t i = 0; i < datos.size(); ++i) datos[i].poner(campo::ESTADO, casos[i % casos.size()].estado);
  const std::vector<char> marcas = marcas_iniciales(datos);
  ASSERT_EQ(marcas.size(), datos.size());
  for (std::size_t i = 0; i < datos.size(); ++i) ASSERT_EQ(marcas[i] == 0, casos[i % casos.size()].anulada) << i;
}

// Ítems de muchos documentos (más de los que un solo hilo indexa): seguidos por
// documento, con documentos del mismo número en otra serie, sin número, con campos
// numéricos en la clave, ítems de un documento repartidos en dos lugares y documentos
// sin ítems. El índice da lo mismo que el agrupamiento entero.
TEST(IndiceItems, EncuentraLoMismoQueElAgrupamientoEntero) {
  std::vector<comun::Registro> docs, filas;
  for (std::size_t k = 0; k < 5500; ++k) {
    const comun::Valor numero = k % 50 == 0 ? comun::Valor{""} : k % 70 == 0 ? comun::Valor{double(k % 7)}
                                                                           : comun::Valor{std::to_string(k % 900)};
    const comun::Valor serie = k % 90 == 0 ? comun::Valor{double(k)} : comun::Valor{"S" + std::to_string(k)};
    auto doc = documento({{campo::NUMERO_CERTIFICACION, k % 3 == 0 ? std::string() : "CERT-" + std::to_string(k)},
                          {campo::SERIE, serie},
                          {campo::NUMERO, numero},
                          {campo::TIPO_FACTURA, k % 5 == 0 ? "NCRE" : "FACT"}});
    const std::size_t cuantos = k % 11 == 0 ? 0 : 1 + k % 6;
    for (std::size_t j = 0; j < cuantos; ++j) {
      auto fila = item({{campo::DESCRIPCION, std::to_string(j)}});
      for (comun::Campo c : {campo::NUMERO_CERTIFICACION, campo::SERIE, campo::NUMERO, campo::TIPO_FACTURA})
        fila.poner(c, *doc.buscar(c));
      filas.push_back(std::move(fila));
    }
    docs.push_back(std::move(doc));
  }
  // Un ítem más de algunos documentos, lejos de los demás.
  for (std::size_t k = 0; k < docs.size(); k += 37) {
    auto fila = item({{campo::DESCRIPCION, "suelta"}});
    for (comun::Campo c : {campo::NUMERO_CERTIFICACION, campo::SERIE, campo::NUMERO, campo::TIPO_FACTURA})
      fila.poner(c, *docs[k].buscar(c));
    filas.push_back(std::move(fila));
  }
  ASSERT_GT(filas.size(), 16384u);
  docs.push_back(documento({{campo::NUMERO, "sin ítems"}}));
  const IndiceItems indice(filas);
  const comun::GruposItems grupos = comun::_agrupar_items_por_factura(filas);
  for (const auto& doc : docs) {
    const auto& esperado = comun::items_de(grupos, comun::_clave_doc(doc));
    ASSERT_EQ(indice.posiciones(doc, filas), esperado) << comun::describir_documento(doc);
  }
  EXPECT_TRUE(IndiceItems().posiciones(docs.front(), filas).empty());
}

}  // namespace
}  // namespace kestrova::revision
