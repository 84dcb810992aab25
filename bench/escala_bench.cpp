// Kestrova a escala: una carpeta de 50 000 documentos típicos (semilla fija).
//   1. Lector completo frente al piso de libxml2 (leer y analizar los mismos
//      archivos, nada más): documentos por segundo, razón y memoria pico por fila
//      de ítem.
//   2. Exportación de esos documentos a cada libro y a los libros PDF: segundos y
//      memoria pico añadida por la exportación.
//   3. Resistencia: la misma carpeta leída muchas veces en un proceso; la memoria
//      residente no debe crecer después de la primera lectura.
// Cada medición corre en su propio proceso hijo para que la memoria pico sea solo
// suya. La carpeta generada se reutiliza entre corridas (ver generador_fel.h).
//
// Opciones: --documentos N (50000), --rondas N (3), --vueltas N (200) y
// --documentos-vueltas N (5000, la carpeta de la prueba de resistencia).

#include <libxml/parser.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "comun/cliente.h"
#include "fel/lector.h"
#include "generador_fel.h"
#include "pdf/libro_pdf.h"
#include "reportes/resumen_excel.h"
#include "reportes/libros_excel.h"

namespace {

namespace fs = std::filesystem;
using kestrova::comun::Resultado;

constexpr std::uint32_t SEMILLA = 20250131;
const std::vector<std::string> CLIENTE = {"1234567K"};

struct Opciones {
  int documentos = 50'000;
  int rondas = 3;
  int vueltas = 200;
  int documentos_vueltas = 5'000;
};

// ---- memoria del proceso (Linux) ----

long kib_de_status(const char* campo) {
  std::ifstream f("/proc/self/status");
  std::string linea;
  const std::size_t largo = std::strlen(campo);
  while (std::getline(f, linea))
    if (linea.compare(0, largo, campo) == 0) return std::strtol(linea.c_str() + largo + 1, nullptr, 10);
  return -1;
}
long kib_residente() { return kib_de_status("VmRSS"); }
long kib_pico() { return kib_de_status("VmHWM"); }

// Desde aquí VmHWM vuelve a contar desde la memoria residente actual.
void reiniciar_pico() { std::ofstream("/proc/self/clear_refs") << "5"; }

double cpu_segundos() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Lo que un hijo mide y devuelve al padre (bytes planos por un tubo).
struct Medida {
  bool ok = false;
  double reloj = 0;  // segundos de reloj
  double cpu = 0;  // segundos de CPU del proceso
  long kib_antes = 0;  // memoria residente al empezar
  long kib_pico = 0;  // pico durante la medición
  long long filas = 0;  // documentos, filas de ítem o bytes escritos, según la medición
  long long otra = 0;
  char mensaje[256] = {};
};

// `preparar` corre sin medir; `medir` con reloj, CPU y pico de memoria.
Medida en_hijo(const std::function<void()>& preparar, const std::function<void(Medida&)>& medir) {
  int tubo[2];
  if (::pipe(tubo) != 0) return {};
  std::fflush(stdout);
  pid_t hijo = ::fork();
  if (hijo == 0) {
    ::close(tubo[0]);
    Medida m;
    preparar();
    m.kib_antes = kib_residente();
    reiniciar_pico();
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_segundos();
    m.ok = true;
    medir(m);
    m.cpu = cpu_segundos() - c0;
    m.reloj = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.kib_pico = kib_pico();
    const bool enviado = ::write(tubo[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    ::_exit(enviado ? 0 : 1);
  }
  ::close(tubo[1]);
  Medida m;
  if (hijo < 0 || ::read(tubo[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m = Medida{};
  ::close(tubo[0]);
  if (hijo > 0) ::waitpid(hijo, nullptr, 0);
  return m;
}

void sin_preparar() {}

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// El piso: listar la carpeta, leer cada archivo y analizarlo con libxml2.
long long solo_analisis(const fs::path& carpeta) {
  long long n = 0;
  for (const auto& e : fs::directory_iterator(carpeta)) {
    if (e.path().extension() != ".xml") continue;
    const std::string bytes = leer(e.path());
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc != nullptr) ++n;
    xmlFreeDoc(doc);
  }
  return n;
}

kestrova::fel::ResultadoLectura leer_carpeta(const fs::path& carpeta) {
  return kestrova::fel::procesar_carpeta_xml(carpeta, "COMPRAS", CLIENTE, nullptr);
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

// ---- 1. lector frente al piso ----

// La razón frente al piso se mide con un solo hilo (el costo propio del lector); con
// los hilos que elige el lector se mide aparte lo que ve el usuario.
void medir_lector(const fs::path& carpeta, const Opciones& o) {
  std::vector<Medida> piso, lector, caliente, con_hilos;
  auto lectura_con = [&](unsigned hilos) {
    return [&carpeta, hilos](Medida& m) {
      kestrova::fel::ResultadoLectura r =
          kestrova::fel::procesar_carpeta_xml(carpeta, "COMPRAS", CLIENTE, nullptr, hilos);
      m.filas = static_cast<long long>(r.datos.size());
      m.otra = static_cast<long long>(r.filas_itemizadas.size());
    };
  };
  const auto una_lectura = lectura_con(1);
  for (int r = 0; r < o.rondas; ++r) {
    piso.push_back(en_hijo(sin_preparar, [&](Medida& m) { m.filas = solo_analisis(carpeta); }));
    lector.push_back(en_hijo(sin_preparar, una_lectura));
    // La segunda lectura de un proceso: la memoria que la primera liberó ya está
    // en el montículo (así lee la ventana principal la segunda carpeta del día).
    caliente.push_back(en_hijo(
        [&] {
          Medida descartada;
          una_lectura(descartada);
        },
        una_lectura));
    con_hilos.push_back(en_hijo(sin_preparar, lectura_con(0)));
  }
  auto menor = [](const std::vector<Medida>& v, double Medida::*campo) {
    double x = v.front().*campo;
    for (const Medida& m : v) x = std::min(x, m.*campo);
    return x;
  };
  for (const auto* v : {&piso, &lector, &caliente, &con_hilos})
    for (const Medida& m : *v)
      if (!m.ok) {
        std::printf("ERROR: una medición del lector no terminó\n");
        return;
      }
  const double cpu_piso = menor(piso, &Medida::cpu), cpu_lector = menor(lector, &Medida::cpu);
  const double reloj_piso = menor(piso, &Medida::reloj), reloj_lector = menor(lector, &Medida::reloj);
  const Medida& l = lector.back();
  const long kib_lector = l.kib_pico - l.kib_antes;
  const long kib_piso = piso.back().kib_pico - piso.back().kib_antes;
  std::printf("\n== Lector con %d documentos (menor de %d rondas alternadas, un proceso por ronda) ==\n", o.documentos,
              o.rondas);
  std::printf("Registros: %lld documentos del cliente, %lld filas de ítem\n", l.filas, l.otra);
  std::printf("Piso libxml2:    %.2f s CPU (%.2f s reloj), %.0f documentos/s\n", cpu_piso, reloj_piso,
              o.documentos / cpu_piso);
  std::printf("Lector completo: %.2f s CPU (%.2f s reloj), %.0f documentos/s\n", cpu_lector, reloj_lector,
              o.documentos / cpu_lector);
  std::printf("Razón lector / piso: %.2fx en CPU, %.2fx en reloj (meta: 1.5x o menos)\n", cpu_lector / cpu_piso,
              reloj_lector / reloj_piso);
  const double cpu_caliente = menor(caliente, &Medida::cpu);
  std::printf("Segunda lectura en el mismo proceso: %.2f s CPU, razón %.2fx\n", cpu_caliente, cpu_caliente / cpu_piso);
  std::printf("Memoria pico añadida: piso %.1f MiB; lector %.1f MiB = %.2f KB por fila de ítem (meta: menos de 3 KB)\n",
              mib(kib_piso), mib(kib_lector), l.otra > 0 ? kib_lector * 1024.0 / 1000.0 / l.otra : 0.0);
  const Medida& h = con_hilos.back();
  const double reloj_hilos = menor(con_hilos, &Medida::reloj);
  std::printf(
      "Con los hilos que elige el lector (%u núcleos): %.2f s reloj (%.0f documentos/s, %.2fx más rápido que "
      "un hilo), memoria pico añadida %.2f KB por fila de ítem\n",
      std::thread::hardware_concurrency(), reloj_hilos, o.documentos / reloj_hilos, reloj_lector / reloj_hilos,
      h.otra > 0 ? (h.kib_pico - h.kib_antes) * 1024.0 / 1000.0 / h.otra : 0.0);
}

// ---- 2. exportaciones ----

struct Exportacion {
  const char* nombre;
  const char* archivo;
  std::function<Resultado(const kestrova::fel::ResultadoLectura&, const fs::path&)> escribir;
};

const kestrova::comun::ClienteForm CLIENTE_LIBRO{"DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANONIMA", "EL QUETZAL", "1234567K",
                                                 "", "General"};

std::vector<Exportacion> exportaciones() {
  namespace rep = kestrova::reportes;
  namespace pdf = kestrova::pdf;
  using kestrova::comun::ruta_fija;
  using Lectura = kestrova::fel::ResultadoLectura;
  // El libro de ventas recibe los mismos documentos: para medir da igual de qué lado
  // está el cliente.
  return {
      {"Resumen por facturas (clasico)", "resumen-clasico.xlsx",
       [](const Lectura& r, const fs::path& p) {
         return rep::guardar_excel(r.datos, r.errores, r.filas_itemizadas, kestrova::comun::ModoSalida::clasico,
                                   kestrova::comun::Operacion::compras, ruta_fija(p));
       }},
      {"Resumen por ítems (con_detalle)", "resumen-detalle.xlsx",
       [](const Lectura& r, const fs::path& p) {
         return rep::guardar_excel(r.datos, r.errores, r.filas_itemizadas, kestrova::comun::ModoSalida::con_detalle,
                                   kestrova::comun::Operacion::compras, ruta_fija(p));
       }},
      {"Libro de Compras XLSX", "compras.xlsx",
       [](const Lectura& r, const fs::path& p) {
         return rep::generar_libro_compras_excel(CLIENTE_LIBRO, "Enero", "2025", 1, r.datos, r.filas_itemizadas,
                                                 ruta_fija(p));
       }},
      {"Libro de Ventas XLSX", "ventas.xlsx",
       [](const Lectura& r, const fs::path& p) {
         return rep::generar_libro_ventas_excel(CLIENTE_LIBRO, "Enero", "2025", 1, r.datos, r.filas_itemizadas,
                                                ruta_fija(p));
       }},
      {"Libro de Compras PDF", "compras.pdf",
       [](const Lectura& r, const fs::path& p) {
         return pdf::generar_libro_compras_pdf(CLIENTE_LIBRO, "Enero", "2025", 1, r.datos, r.filas_itemizadas,
                                               ruta_fija(p));
       }},
      {"Libro de Ventas PDF", "ventas.pdf",
       [](const Lectura& r, const fs::path& p) {
         return pdf::generar_libro_ventas_pdf(CLIENTE_LIBRO, "Enero", "2025", 1, r.datos, r.filas_itemizadas,
                                              ruta_fija(p));
       }},
  };
}

void medir_exportaciones(const fs::path& carpeta, const Opciones& o) {
  std::string plantilla = (fs::temp_directory_path() / "kestrova-escala-salida-XXXXXX").string();
  if (::mkdtemp(plantilla.data()) == nullptr) return;
  const fs::path salida = plantilla;
  const std::vector<Exportacion> lista = exportaciones();
  // Rondas alternadas (cada libro una vez por ronda, cada vez en un proceso nuevo)
  // para que la carga de la máquina pese parecido en todos; se informa la mediana.
  std::vector<std::vector<Medida>> medidas(lista.size());
  for (int ronda = 0; ronda < o.rondas; ++ronda)
    for (std::size_t i = 0; i < lista.size(); ++i) {
      const Exportacion& e = lista[i];
      kestrova::fel::ResultadoLectura lectura;
      medidas[i].push_back(en_hijo([&] { lectura = leer_carpeta(carpeta); },
                                   [&](Medida& m) {
                                     const fs::path destino = salida / e.archivo;
                                     Resultado r = e.escribir(lectura, destino);
                                     m.ok = r.ok;
                                     std::snprintf(m.mensaje, sizeof m.mensaje, "%s", r.mensaje.c_str());
                                     std::error_code ec;
                                     m.filas = static_cast<long long>(fs::file_size(destino, ec));
                                     m.otra = static_cast<long long>(lectura.datos.size());
                                   }));
    }
  auto mediana = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  std::printf(
      "\n== Exportación de los documentos leídos de %d archivos (un proceso por libro, mediana de %d rondas "
      "alternadas) ==\n",
      o.documentos, o.rondas);
  for (std::size_t i = 0; i < lista.size(); ++i) {
    const std::vector<Medida>& v = medidas[i];
    const auto fallida = std::find_if(v.begin(), v.end(), [](const Medida& m) { return !m.ok; });
    if (fallida != v.end()) {
      std::printf("%-32s ERROR: %s\n", lista[i].nombre,
                  fallida->mensaje[0] ? fallida->mensaje : "el proceso no terminó");
      continue;
    }
    std::vector<double> reloj, cpu;
    long kib_extra = 0;
    for (const Medida& m : v) {
      reloj.push_back(m.reloj);
      cpu.push_back(m.cpu);
      kib_extra = std::max(kib_extra, m.kib_pico - m.kib_antes);
    }
    std::printf(
        "%-32s %6.2f s (%5.2f s CPU; reloj de %.2f a %.2f s), pico añadido %7.1f MiB (residente antes "
        "%.1f MiB), archivo %.1f MB\n",
        lista[i].nombre, mediana(reloj), mediana(cpu), *std::min_element(reloj.begin(), reloj.end()),
        *std::max_element(reloj.begin(), reloj.end()), mib(kib_extra), mib(v.back().kib_antes),
        static_cast<double>(v.back().filas) / 1e6);
  }
  std::error_code ec;
  fs::remove_all(salida, ec);
}

// ---- 3. resistencia ----

void medir_resistencia(const Opciones& o) {
  const fs::path carpeta = kestrova::bench::carpeta_generada(SEMILLA, o.documentos_vueltas);
  struct Vueltas {
    long kib_primera = 0;  // residente tras la primera lectura (con sus resultados ya liberados)
    long kib_mayor = 0;  // la mayor residente tras las demás
    long kib_mitad = 0;  // tras la mitad de las lecturas: si la segunda mitad no crece, no hay fuga
    long kib_ultima = 0;
    double segundos = 0;
  };
  int tubo[2];
  if (::pipe(tubo) != 0) return;
  std::fflush(stdout);
  pid_t hijo = ::fork();
  if (hijo == 0) {
    ::close(tubo[0]);
    Vueltas v;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < o.vueltas; ++i) {
      { kestrova::fel::ResultadoLectura r = leer_carpeta(carpeta); }
      const long kib = kib_residente();
      if (i == 0) v.kib_primera = kib;
      if (i == (o.vueltas - 1) / 2) v.kib_mitad = kib;
      else v.kib_mayor = std::max(v.kib_mayor, kib);
      v.kib_ultima = kib;
    }
    v.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const bool enviado = ::write(tubo[1], &v, sizeof v) == static_cast<ssize_t>(sizeof v);
    ::_exit(enviado ? 0 : 1);
  }
  ::close(tubo[1]);
  Vueltas v;
  const bool leido = ::read(tubo[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v);
  ::close(tubo[0]);
  ::waitpid(hijo, nullptr, 0);
  std::printf("\n== Resistencia: %d lecturas de una carpeta de %d documentos en un proceso ==\n", o.vueltas,
              o.documentos_vueltas);
  if (!leido) {
    std::printf("ERROR: el proceso no terminó\n");
    return;
  }
  std::printf(
      "Residente tras la 1.ª lectura: %.1f MiB; mayor tras las demás: %.1f MiB (%+.1f MiB); tras la última: %.1f MiB\n",
      mib(v.kib_primera), mib(v.kib_mayor), mib(v.kib_mayor - v.kib_primera), mib(v.kib_ultima));
  std::printf("Segunda mitad de las lecturas: %+.1f MiB\n", mib(v.kib_ultima - v.kib_mitad));
  std::printf("Tiempo total: %.1f s (%.0f documentos/s)\n", v.segundos,
              static_cast<double>(o.vueltas) * o.documentos_vueltas / v.segundos);
}

Opciones leer_opciones(int argc, char** argv) {
  Opciones o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string nombre = argv[i];
    const int valor = std::max(1, std::atoi(argv[i + 1]));
    if (nombre == "--documentos") o.documentos = valor;
    else if (nombre == "--rondas") o.rondas = valor;
    else if (nombre == "--vueltas") o.vueltas = valor;
    else if (nombre == "--documentos-vueltas") o.documentos_vueltas = valor;
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  xmlInitParser();
  const Opciones o = leer_opciones(argc, argv);
  std::uintmax_t bytes = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const fs::path carpeta = kestrova::bench::carpeta_generada(SEMILLA, o.documentos, &bytes);
  std::printf("Carpeta %s: %d documentos, %.1f MB, %.1f KB en promedio (lista en %.1f s)\n", carpeta.c_str(),
              o.documentos, static_cast<double>(bytes) / 1e6, static_cast<double>(bytes) / o.documentos / 1024.0,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  medir_lector(carpeta, o);
  medir_exportaciones(carpeta, o);
  medir_resistencia(o);
  return 0;
}
