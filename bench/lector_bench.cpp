// Medición del lector de documentos FEL frente a un piso: libxml2 analizando los
// mismos archivos sin hacer nada más. Genera (con semilla fija) una carpeta de
// documentos típicos de 5 a 10 KB, de 3 a 12 ítems y con bloque de firma, y
// al final informa documentos por segundo de ambos, su razón y la memoria pico
// por cada mil documentos (medida en un proceso aparte para cada uno).

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fel/lector.h"

namespace {

namespace fs = std::filesystem;

constexpr int DOCUMENTOS = 5000;
constexpr std::uint32_t SEMILLA = 20250131;
const std::vector<std::string> CLIENTE = {"1234567K"};

// Números de la semilla tomados directamente de mt19937 (sus salidas están fijadas
// por la norma), para que la carpeta sea la misma con cualquier biblioteca.
struct Azar {
  std::mt19937 g{SEMILLA};
  std::uint32_t hasta(std::uint32_t n) { return g() % n; }
  double monto(double min, double max) { return min + (max - min) * (g() % 1000000) / 1000000.0; }
  std::string base64(std::size_t n) {
    static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0 && i % 76 == 0) s += '\n';
      s += A[g() % 64];
    }
    return s;
  }
  std::string hex(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "0123456789ABCDEF"[g() % 16];
    return s;
  }
};

std::string dos_decimales(double x) {
  char b[64];
  std::snprintf(b, sizeof b, "%.2f", x);
  return b;
}

const char* const DESCRIPCIONES[] = {
    "Cemento gris 42.5 kg", "Varilla de hierro 3/8", "Servicio de transporte", "Resma de papel bond carta",
    "Habitación sencilla", "Consumo de energía eléctrica", "Reparación de equipo técnico", "Block de concreto 15x20x40",
    "Galón de pintura látex", "Arrendamiento de oficina", "Servicio de parqueo", "Tubo PVC 1/2 pulgada"};
const char* const EMISORES[] = {"FERRETERIA LA ESCUADRA, SOCIEDAD ANONIMA", "COMPAÑÍA AGRÍCOLA DEL SUR, S.A.",
                                "DISTRIBUIDORA DE ELECTRICIDAD DE OCCIDENTE, S.A.", "LÓPEZ GARCÍA, JOSÉ",
                                "INVERSIONES TURISTICAS DEL LAGO, S.A."};

// Los ítems de combustible (con PETROLEO) solo en documentos cortos, como los de una gasolinera.
std::string item(Azar& a, int linea, bool puede_ser_combustible, double& total, double& iva, double& petroleo) {
  double cantidad = 1 + a.hasta(40);
  double precio = a.monto(5, 900);
  double t = cantidad * precio;
  double i = t - t / 1.12;
  bool combustible = puede_ser_combustible && a.hasta(6) == 0;
  double p = combustible ? cantidad * 4.7 : 0.0;
  total += t + p;
  iva += i;
  petroleo += p;
  std::string x = "\n<dte:Item BienOServicio=\"" + std::string(a.hasta(3) == 0 ? "S" : "B") +
                  "\" NumeroLinea=\"" + std::to_string(linea) + "\">\n <dte:Cantidad>" + dos_decimales(cantidad) +
                  "</dte:Cantidad>\n <dte:UnidadMedida>UNI</dte:UnidadMedida>\n <dte:Descripcion>" +
                  DESCRIPCIONES[a.hasta(12)] + "</dte:Descripcion>\n <dte:PrecioUnitario>" + dos_decimales(precio) +
                  "</dte:PrecioUnitario>\n <dte:Precio>" + dos_decimales(t) +
                  "</dte:Precio>\n <dte:Descuento>0.00</dte:Descuento>\n <dte:Impuestos>\n"
                  "      <dte:Impuesto><dte:NombreCorto>IVA</dte:NombreCorto><dte:CodigoUnidadGravable>1"
                  "</dte:CodigoUnidadGravable><dte:MontoGravable>" + dos_decimales(t - i) +
                  "</dte:MontoGravable><dte:MontoImpuesto>" + dos_decimales(i) + "</dte:MontoImpuesto></dte:Impuesto>";
  if (combustible)
    x += "\n  <dte:Impuesto><dte:NombreCorto>PETROLEO</dte:NombreCorto><dte:CodigoUnidadGravable>1"
         "</dte:CodigoUnidadGravable><dte:CantidadUnidadesGravables>" + dos_decimales(cantidad) +
         "</dte:CantidadUnidadesGravables><dte:MontoImpuesto>" + dos_decimales(p) + "</dte:MontoImpuesto></dte:Impuesto>";
  x += "\n </dte:Impuestos>\n <dte:Total>" + dos_decimales(t + p) + "</dte:Total>\n</dte:Item>";
  return x;
}

std::string documento(Azar& a) {
  const int items = 3 + static_cast<int>(a.hasta(10));
  double total = 0, iva = 0, petroleo = 0;
  std::string cuerpo;
  for (int i = 1; i <= items; ++i) cuerpo += item(a, i, items <= 8, total, iva, petroleo);
  const bool del_cliente = a.hasta(10) < 8;
  const std::string receptor = del_cliente ? (a.hasta(2) ? "1234567K" : "1234567-K") : "76543" + std::to_string(a.hasta(100));
  const std::string moneda = a.hasta(10) == 0 ? "USD" : "GTQ";
  const std::string uuid = a.hex(8) + "-" + a.hex(4) + "-" + a.hex(4) + "-" + a.hex(4) + "-" + a.hex(12);
  std::string impuestos = "\n            <dte:TotalImpuesto NombreCorto=\"IVA\" TotalMontoImpuesto=\"" + dos_decimales(iva) + "\"/>";
  if (petroleo > 0)
    impuestos += "\n            <dte:TotalImpuesto NombreCorto=\"PETROLEO\" TotalMontoImpuesto=\"" + dos_decimales(petroleo) + "\"/>";
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<dte:GTDocumento xmlns:ds="http://www.w3.org/2000/09/xmldsig#" xmlns:dte="http://www.sat.gob.gt/dte/fel/0.2.0" xmlns:cno="http://www.sat.gob.gt/face2/ComplementoReferenciaNota/0.1.0" Version="0.1">
  <dte:SAT ClaseDocumento="dte">
    <dte:DTE ID="DatosCertificados">
      <dte:DatosEmision ID="DatosEmision">
        <dte:DatosGenerales CodigoMoneda=")") + moneda + R"(" FechaHoraEmision="2025-01-)" +
         std::to_string(10 + a.hasta(18)) + R"(T10:15:00-06:00" Tipo="FACT"/>
        <dte:Emisor AfiliacionIVA="GEN" CodigoEstablecimiento="1" CorreoEmisor="" NITEmisor=")" +
         std::to_string(1000000 + a.hasta(8000000)) + R"(" NombreComercial="ESTABLECIMIENTO )" + std::to_string(a.hasta(50)) +
         R"(" NombreEmisor=")" + EMISORES[a.hasta(5)] + R"(">
          <dte:DireccionEmisor>
            <dte:Direccion>6A AVENIDA 12-40 ZONA 1</dte:Direccion>
            <dte:CodigoPostal>01001</dte:CodigoPostal>
            <dte:Municipio>GUATEMALA</dte:Municipio>
            <dte:Departamento>GUATEMALA</dte:Departamento>
            <dte:Pais>GT</dte:Pais>
          </dte:DireccionEmisor>
        </dte:Emisor>
        <dte:Receptor CorreoReceptor="" IDReceptor=")" + receptor + R"(" NombreReceptor="DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANONIMA"/>
        <dte:Frases>
          <dte:Frase CodigoEscenario="1" TipoFrase="1"/>)" +
         (a.hasta(2) ? "\n          <dte:Frase CodigoEscenario=\"1\" TipoFrase=\"2\"/>" : "") + R"(
        </dte:Frases>
        <dte:Items>)" + cuerpo + R"(
        </dte:Items>
        <dte:Totales>
          <dte:TotalImpuestos>)" + impuestos + R"(
          </dte:TotalImpuestos>
          <dte:GranTotal>)" + dos_decimales(total) + R"(</dte:GranTotal>
        </dte:Totales>
      </dte:DatosEmision>
      <dte:Certificacion>
        <dte:NITCertificador>98765432</dte:NITCertificador>
        <dte:NombreCertificador>CERTIFICADORA DE EJEMPLO, S.A.</dte:NombreCertificador>
        <dte:NumeroAutorizacion Numero=")" + std::to_string(a.g()) + R"(" Serie=")" + uuid.substr(0, 8) + R"(">)" + uuid + R"(</dte:NumeroAutorizacion>
        <dte:FechaHoraCertificacion>2025-01-31T16:05:12-06:00</dte:FechaHoraCertificacion>
      </dte:Certificacion>
    </dte:DTE>
  </dte:SAT>
  <ds:Signature Id="Signature-)" + uuid + R"(">
    <ds:SignedInfo>
      <ds:CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>
      <ds:SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"/>
      <ds:Reference URI="#DatosEmision">
        <ds:Transforms><ds:Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/></ds:Transforms>
        <ds:DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>
        <ds:DigestValue>)" + a.base64(44) + R"(</ds:DigestValue>
      </ds:Reference>
    </ds:SignedInfo>
    <ds:SignatureValue>
)" + a.base64(172) + R"(
    </ds:SignatureValue>
    <ds:KeyInfo>
      <ds:X509Data>
        <ds:X509Certificate>
MIIE2DCCA8CgAwIBAgIQ)" + a.base64(40) + R"(
        </ds:X509Certificate>
      </ds:X509Data>
    </ds:KeyInfo>
  </ds:Signature>
</dte:GTDocumento>
)";
}

// Carpeta generada una sola vez por proceso; se borra al terminar.
struct CarpetaGenerada {
  fs::path ruta;
  std::uintmax_t bytes = 0;
  std::size_t minimo = SIZE_MAX, maximo = 0;
  CarpetaGenerada() {
    std::string plantilla = (fs::temp_directory_path() / "kestrova-bench-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp falló");
    ruta = plantilla;
    Azar a;
    for (int i = 0; i < DOCUMENTOS; ++i) {
      std::string x = documento(a);
      bytes += x.size();
      minimo = std::min(minimo, x.size());
      maximo = std::max(maximo, x.size());
      char nombre[32];
      std::snprintf(nombre, sizeof nombre, "dte-%05d.xml", i);
      std::ofstream(ruta / nombre, std::ios::binary) << x;
    }
  }
  ~CarpetaGenerada() {
    std::error_code ec;
    fs::remove_all(ruta, ec);
  }
};

const CarpetaGenerada& carpeta() {
  static const CarpetaGenerada c;
  return c;
}

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// El piso: recorrer la carpeta, leer cada archivo y analizarlo con libxml2, nada más.
std::size_t solo_analisis(const fs::path& ruta) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(ruta)) {
    std::string bytes = leer(e.path());
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc != nullptr) ++n;
    xmlFreeDoc(doc);
  }
  return n;
}

std::size_t lector_completo(const fs::path& ruta) {
  auto r = kestrova::fel::procesar_carpeta_xml(ruta, "COMPRAS", CLIENTE, nullptr);
  return r.datos.size() + r.errores.size();
}

void BM_solo_analisis_libxml2(benchmark::State& estado) {
  const auto& c = carpeta();
  for (auto _ : estado) benchmark::DoNotOptimize(solo_analisis(c.ruta));
  estado.SetItemsProcessed(estado.iterations() * DOCUMENTOS);
}

void BM_lector_completo(benchmark::State& estado) {
  const auto& c = carpeta();
  for (auto _ : estado) benchmark::DoNotOptimize(lector_completo(c.ruta));
  estado.SetItemsProcessed(estado.iterations() * DOCUMENTOS);
}

// Varias repeticiones alternadas; para la razón vale la más rápida de cada una, que
// es la menos afectada por otros procesos de la máquina.
BENCHMARK(BM_solo_analisis_libxml2)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9);
BENCHMARK(BM_lector_completo)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9);

// Guarda el menor tiempo de CPU por iteración de cada medición para calcular la razón
// al final (el tiempo de CPU sufre menos que el de reloj cuando la máquina está cargada).
class Recolector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> segundos;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        double s = r.cpu_accumulated_time / static_cast<double>(r.iterations);
        auto [it, nuevo] = segundos.emplace(r.run_name.function_name, s);
        if (!nuevo && s < it->second) it->second = s;
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Memoria pico (KiB) añadida por una pasada completa, medida en un proceso hijo para
// que la otra medición no la contamine.
long memoria_pico_kib(std::size_t (*pasada)(const fs::path&), const fs::path& ruta) {
  int tubo[2];
  if (::pipe(tubo) != 0) return -1;
  pid_t hijo = ::fork();
  if (hijo == 0) {
    ::close(tubo[0]);
    rusage antes{}, despues{};
    ::getrusage(RUSAGE_SELF, &antes);
    benchmark::DoNotOptimize(pasada(ruta));
    ::getrusage(RUSAGE_SELF, &despues);
    long delta = despues.ru_maxrss - antes.ru_maxrss;
    ssize_t escrito = ::write(tubo[1], &delta, sizeof delta);
    ::_exit(escrito == sizeof delta ? 0 : 1);
  }
  ::close(tubo[1]);
  long delta = -1;
  if (::read(tubo[0], &delta, sizeof delta) != sizeof delta) delta = -1;
  ::close(tubo[0]);
  ::waitpid(hijo, nullptr, 0);
  return delta;
}

double segundos_cpu() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Razón lector / piso medida en pares seguidos (una pasada de cada uno, una tras
// otra): la carga de la máquina cambia poco dentro de un par, y la mediana de los
// pares descarta los que cayeron en un mal momento.
double razon_por_pares(const fs::path& ruta, int pares) {
  std::vector<double> razones;
  for (int i = 0; i < pares; ++i) {
    double t0 = segundos_cpu();
    benchmark::DoNotOptimize(solo_analisis(ruta));
    double t1 = segundos_cpu();
    benchmark::DoNotOptimize(lector_completo(ruta));
    double t2 = segundos_cpu();
    razones.push_back((t2 - t1) / (t1 - t0));
  }
  std::sort(razones.begin(), razones.end());
  return razones[razones.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  xmlInitParser();
  // --generar CARPETA: solo escribe los documentos en CARPETA (para mirarlos o
  // medir con otras herramientas) y termina.
  if (argc == 3 && std::string(argv[1]) == "--generar") {
    fs::create_directories(argv[2]);
    for (const auto& e : fs::directory_iterator(carpeta().ruta)) fs::copy_file(e.path(), fs::path(argv[2]) / e.path().filename());
    return 0;
  }
  // Repeticiones alternadas al azar entre las dos mediciones, para que la carga de la
  // máquina en un momento dado no caiga sobre una sola.
  std::vector<char*> args(argv, argv + argc);
  std::string alternar = "--benchmark_enable_random_interleaving=true";
  args.push_back(alternar.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  const auto& c = carpeta();
  std::printf("Carpeta: %d documentos, %.1f KB en promedio (de %.1f a %.1f KB)\n", DOCUMENTOS,
              static_cast<double>(c.bytes) / DOCUMENTOS / 1024.0, c.minimo / 1024.0, c.maximo / 1024.0);
  // Los hijos de la medición de memoria arrancan con la carpeta ya generada.
  long kib_piso = memoria_pico_kib(solo_analisis, c.ruta);
  long kib_lector = memoria_pico_kib(lector_completo, c.ruta);

  Recolector recolector;
  benchmark::RunSpecifiedBenchmarks(&recolector);
  benchmark::Shutdown();

  double piso = recolector.segundos["BM_solo_analisis_libxml2"];
  double lector = recolector.segundos["BM_lector_completo"];
  if (piso > 0 && lector > 0) {
    std::printf("\nSolo análisis (libxml2): %.0f documentos/s\n", DOCUMENTOS / piso);
    std::printf("Lector completo:         %.0f documentos/s\n", DOCUMENTOS / lector);
    std::printf("Razón lector / piso:     %.2fx con los mejores tiempos (meta: 1.5x o menos)\n", lector / piso);
  }
  std::printf("Razón en pares seguidos: %.2fx (mediana de 9 pares)\n", razon_por_pares(c.ruta, 9));
  std::printf("Memoria pico por cada mil documentos: piso %.0f KiB, lector %.0f KiB\n",
              kib_piso * 1000.0 / DOCUMENTOS, kib_lector * 1000.0 / DOCUMENTOS);
  return 0;
}
