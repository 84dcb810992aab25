// Conciliación de un mes grande: una lista de la SAT de 50 000 filas contra una carpeta de
// 50 000 documentos ya leídos (casi todos conciliados; unos pocos con otro total, anulados
// en la SAT, sin XML o fuera de la lista). Se mide aparte leer la lista (un CSV de 33
// columnas en el disco) y conciliar, que es lo que se suma a la lectura de la carpeta. La
// referencia del mismo proceso es copiar los documentos, que la conciliación cambia en su
// lugar (por eso cada vuelta concilia una copia). La memoria de la conciliación es la de
// la lista y su índice por autorización, más una entrada de resultado por documento.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "revision/conciliacion.h"
#include "revision/lista_sat.h"

namespace {

namespace campo = kestrova::comun::campo;
using kestrova::comun::Operacion;
using kestrova::comun::Registro;

constexpr int DOCUMENTOS = 50'000;
const std::vector<std::string> CLIENTE = {"1234567K"};

std::string autorizacion(int i) { return "1B2C3D4E-" + std::to_string(100000 + i) + "-4A5B-8C9D-000000000001"; }
std::string dia(int i) { return std::to_string(1 + i % 28); }

std::vector<Registro> documentos() {
  std::vector<Registro> datos;
  datos.reserve(DOCUMENTOS);
  for (int i = 0; i < DOCUMENTOS; ++i) {
    auto d = Registro::documento();
    const std::string dd = std::string(1 + i % 28 < 10 ? "0" : "").append(dia(i));
    d.poner(campo::FECHA_EMISION, "2025-01-" + dd + "T10:30:00-06:00");
    // Uno de cada cien no está en la lista.
    d.poner(campo::NUMERO_CERTIFICACION, autorizacion(i % 100 == 99 ? DOCUMENTOS + i : i));
    d.poner(campo::TIPO_FACTURA, std::string(i % 10 == 0 ? "NCRE" : "FACT"));
    d.poner(campo::SERIE, std::string("1B2C3D4E"));
    d.poner(campo::NUMERO, std::to_string(i));
    d.poner(campo::NIT_EMISOR, std::string("4455667"));
    d.poner(campo::NOMBRE_EMISOR, std::string("FERRETERIA LA ESCUADRA, S.A."));
    d.poner(campo::NIT_RECEPTOR, std::string("1234567K"));
    d.poner(campo::MONEDA, std::string("GTQ"));
    d.poner(campo::ESTADO, std::string("Vigente"));
    d.poner(campo::TOTAL, 10.0 + (i * 37) % 5000);
    d.poner(campo::IVA, 1.0 + (i * 37) % 500);
    datos.push_back(std::move(d));
  }
  return datos;
}

// La lista en un CSV con las 33 columnas de la SAT, escrita una vez en una carpeta temporal.
std::filesystem::path lista_csv() {
  static const std::filesystem::path ruta = [] {
    std::string plantilla = (std::filesystem::temp_directory_path() / "kestrova-bench-lista-XXXXXX").string();
    if (!mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
    const std::filesystem::path r = std::filesystem::path(plantilla) / "lista.csv";
    std::ofstream f(r, std::ios::binary);
    f << "Fecha de emisión;Número de Autorización;Tipo de DTE (nombre);Serie;Número del DTE;Clasificación emisor;"
         "Exportación;Ubicación temporal;NIT del emisor;Nombre completo del emisor;Código de establecimiento;"
         "Nombre del establecimiento;ID del receptor;Nombre completo del receptor;NIT del Certificador;"
         "Nombre completo del Certificador;Estado;Moneda;Gran Total (Moneda Original);IVA (monto de este impuesto);"
         "Marca de anulado;Fecha de anulación;Petróleo;Turismo Hospedaje;Turismo Pasajes;Timbre de Prensa;Bomberos;"
         "Tasa Municipal;Bebidas alcohólicas;Tabaco;Cemento;Bebidas no Alcohólicas;Tarifa Portuaria\n";
    for (int i = 0; i < DOCUMENTOS; ++i) {
      const bool nota = i % 10 == 0, anulada = i % 500 == 7;
      double total = 10.0 + (i * 37) % 5000;
      if (i % 250 == 3) total += 1.0;  // otro Gran Total
      f << dia(i) << "/01/2025 10:30:00;" << autorizacion(i) << ";" << (nota ? "Nota de Crédito" : "Factura")
        << ";1B2C3D4E;" << i << ";;NO;;4455667;FERRETERIA LA ESCUADRA, S.A.;1;LA ESCUADRA;1234567K;"
        << "DISTRIBUIDORA EL QUETZAL;16693949;CERTIFICADOR;" << (anulada ? "Anulado" : "Vigente") << ";GTQ;"
        << (nota ? -total : total) << ";" << (nota ? -1.0 : 1.0) * (1.0 + (i * 37) % 500) << ";"
        << (anulada ? "Sí;20/01/2025" : "No;") << ";0;0;0;0;0;0;0;0;0;0;0\n";
    }
    return r;
  }();
  return ruta;
}

const std::vector<Registro>& datos_fijos() {
  static const std::vector<Registro> datos = documentos();
  return datos;
}

const kestrova::revision::ListaSat& lista_fija() {
  static const kestrova::revision::ListaSat lista =
      kestrova::revision::leer_lista_sat(lista_csv(), Operacion::compras, CLIENTE);
  return lista;
}

void BM_CopiarDocumentos(benchmark::State& estado) {
  for (auto _ : estado) {
    std::vector<Registro> copia = datos_fijos();
    benchmark::DoNotOptimize(copia.data());
  }
}
BENCHMARK(BM_CopiarDocumentos)->Unit(benchmark::kMillisecond);

void BM_LeerLista(benchmark::State& estado) {
  const auto ruta = lista_csv();
  for (auto _ : estado) {
    auto lista = kestrova::revision::leer_lista_sat(ruta, Operacion::compras, CLIENTE);
    benchmark::DoNotOptimize(lista.filas.data());
  }
  estado.SetLabel(std::to_string(std::filesystem::file_size(ruta) / 1024) + " KB");
}
BENCHMARK(BM_LeerLista)->Unit(benchmark::kMillisecond);

// Copiar los documentos (la referencia de arriba) más conciliar la copia.
void BM_CopiarYConciliar(benchmark::State& estado) {
  const auto& lista = lista_fija();
  std::size_t pendientes = 0;
  for (auto _ : estado) {
    std::vector<Registro> copia = datos_fijos();
    std::vector<Registro> items;
    auto r = kestrova::revision::conciliar(copia, items, lista, Operacion::compras);
    pendientes = r.conciliacion.documentos.size() - r.conciliacion.cuenta(kestrova::comun::EstadoConciliacion::conciliado).documentos;
    benchmark::DoNotOptimize(r.conciliacion.documentos.data());
  }
  estado.SetLabel(std::to_string(pendientes) + " documentos que piden atención");
}
BENCHMARK(BM_CopiarYConciliar)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
