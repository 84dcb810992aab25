// kestrova-lote leer como proceso entero frente a xmllint --noout (libxml2 solo
// analizando) sobre los mismos archivos: una carpeta de documentos típicos
// (semilla fija, 5 000 por omisión). Cada ronda corre los dos programas uno tras
// otro; se informa la menor de las rondas de cada uno: segundos de CPU (usuario
// más sistema, todos los hilos), segundos de reloj y bytes de JSON por segundo.
// La salida de kestrova-lote se lee por una tubería y se cuenta, como la leería
// un guion.
//
// kestrova-lote corre dos veces por ronda: con --hilos 1 se mide su costo propio
// (la CPU frente a la de xmllint, que lee de a un archivo) y con --hilos 4, lo que
// espera quien lo usa en una máquina de cuatro núcleos (el reloj).
//
// Metas: CPU de leer a 1.6x o menos de la de xmllint; en reloj, con cuatro hilos,
// menos que xmllint, y con cuatro núcleos libres (taskset -c con cuatro núcleos)
// 3.2 veces más rápido que con uno (la mediana de las rondas de cada uno).
//
// Después, leer y cada exportación (resumen en sus dos modos, libro en Excel y en
// PDF) de punta a punta, con su memoria pico frente a la de leer la misma carpeta.
//
// Con muchos documentos xmllint corre en varias órdenes seguidas (el sistema
// limita el largo de una orden) y se suman sus tiempos.
//
// Opciones: --documentos N (5000), --rondas N (5), --rondas-exportacion N (2),
// --comparar-con OTRO_KESTROVA_LOTE.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "generador_fel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t SEMILLA = 20250131;

struct Corrida {
  bool ok = false;
  double cpu = 0;  // usuario + sistema del hijo y sus hilos
  double reloj = 0;
  long long bytes = 0;  // lo que escribió en la salida estándar
  long kib_pico = 0;  // memoria residente pico del hijo
};

double segundos(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Corre `argumentos` (argumentos[0] es la ruta del programa) con la salida de
// error descartada y la estándar leída aquí por una tubería.
Corrida correr(const std::vector<std::string>& argumentos) {
  std::vector<std::string> copia = argumentos;
  std::vector<char*> argv;
  for (auto& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);
  int tubo[2];
  if (::pipe(tubo) != 0) return {};
  // Una tubería de 1 MiB: que la espera del hijo por un lector ocupado no entre en la medición.
  ::fcntl(tubo[0], F_SETPIPE_SZ, 1 << 20);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
  posix_spawn_file_actions_addclose(&acciones, tubo[0]);
  posix_spawn_file_actions_addclose(&acciones, tubo[1]);
  posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
  Corrida c;
  pid_t pid = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const int lanzado = posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  ::close(tubo[1]);
  if (lanzado != 0) {
    ::close(tubo[0]);
    return c;
  }
  std::vector<char> bloque(1 << 16);
  for (;;) {
    const ssize_t n = ::read(tubo[0], bloque.data(), bloque.size());
    if (n <= 0) break;
    c.bytes += n;
  }
  ::close(tubo[0]);
  int estado = 0;
  rusage uso{};
  if (::wait4(pid, &estado, 0, &uso) != pid) return c;
  c.reloj = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  c.cpu = segundos(uso.ru_utime) + segundos(uso.ru_stime);
  c.kib_pico = uso.ru_maxrss;
  c.ok = WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
  return c;
}

// Las órdenes de xmllint para todos los archivos: tantas como hagan falta para que
// ninguna pase del límite del sistema para los argumentos (con 50 000 archivos una
// sola orden mide unos 3 MB y no se puede lanzar). Cada orden usa a lo sumo un
// cuarto del límite: el resto queda para el entorno.
std::vector<std::vector<std::string>> ordenes_por_trozos(const std::vector<std::string>& inicio,
                                                         const std::vector<std::string>& archivos) {
  const long limite_sistema = ::sysconf(_SC_ARG_MAX);
  const std::size_t limite = static_cast<std::size_t>(limite_sistema > 0 ? limite_sistema : 131072) / 4;
  const auto medida = [](const std::string& a) { return a.size() + 1 + sizeof(char*); };
  std::size_t medida_inicio = 0;
  for (const std::string& a : inicio) medida_inicio += medida(a);
  std::vector<std::vector<std::string>> ordenes;
  std::size_t usado = limite;  // fuerza la primera orden
  for (const std::string& archivo : archivos) {
    if (usado + medida(archivo) > limite) {
      ordenes.push_back(inicio);
      usado = medida_inicio;
    }
    ordenes.back().push_back(archivo);
    usado += medida(archivo);
  }
  return ordenes;
}

// Las órdenes una tras otra, como una sola corrida: se suman CPU, reloj y bytes.
Corrida correr_seguidas(const std::vector<std::vector<std::string>>& ordenes) {
  Corrida total;
  total.ok = true;
  for (const auto& orden : ordenes) {
    const Corrida c = correr(orden);
    total.ok = total.ok && c.ok;
    total.cpu += c.cpu;
    total.reloj += c.reloj;
    total.bytes += c.bytes;
    total.kib_pico = std::max(total.kib_pico, c.kib_pico);
  }
  return total;
}

// La mediana del reloj: a diferencia de la menor, no la decide una sola ronda con suerte.
double mediana_reloj(const std::vector<Corrida>& v) {
  std::vector<double> relojes;
  for (const Corrida& c : v) relojes.push_back(c.reloj);
  std::sort(relojes.begin(), relojes.end());
  const std::size_t n = relojes.size();
  return n % 2 == 1 ? relojes[n / 2] : (relojes[n / 2 - 1] + relojes[n / 2]) / 2;
}

Corrida menor(const std::vector<Corrida>& v) {
  Corrida m = v.front();
  for (const Corrida& c : v) {
    m.cpu = std::min(m.cpu, c.cpu);
    m.reloj = std::min(m.reloj, c.reloj);
    m.kib_pico = std::max(m.kib_pico, c.kib_pico);
  }
  return m;
}

// xmllint del PATH (paquete libxml2-utils).
std::string buscar_xmllint() {
  const char* path = std::getenv("PATH");
  std::string resto = path ? path : "/usr/bin:/bin";
  for (std::size_t inicio = 0; inicio <= resto.size();) {
    std::size_t fin = resto.find(':', inicio);
    if (fin == std::string::npos) fin = resto.size();
    const fs::path candidato = fs::path(resto.substr(inicio, fin - inicio)) / "xmllint";
    if (::access(candidato.c_str(), X_OK) == 0) return candidato.string();
    inicio = fin + 1;
  }
  return {};
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

// Cada exportación de kestrova-lote sobre la misma carpeta, como la corre un guion:
// reloj, CPU y memoria pico de todo el proceso (leer y exportar), y esa memoria
// frente a la de `leer` del mismo ejecutable. Con otro ejecutable (--comparar-con,
// por ejemplo el de antes de un cambio) cada orden corre con los dos, alternados
// en cada ronda, para que la carga de la máquina pese igual en ambos. La
// configuración (el cliente del libro) va en un APPDATA propio.
void medir_exportaciones(const fs::path& carpeta, int rondas, const std::vector<std::string>& ejecutables) {
  std::string plantilla = (fs::temp_directory_path() / "kestrova-lote-bench-XXXXXX").string();
  if (::mkdtemp(plantilla.data()) == nullptr) return;
  const fs::path raiz = plantilla;
  fs::create_directories(raiz / "Kestrova");
  {
    std::FILE* f = std::fopen((raiz / "Kestrova" / "config.json").c_str(), "w");
    if (f == nullptr) return;
    std::fputs(
        "{\"clientes_form\": [{\"nombre_razon_social\": \"DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANONIMA\", "
        "\"nombre_comercial\": \"EL QUETZAL\", \"nit\": \"1234567K\", \"id\": \"\", \"regimen\": \"General\"}]}\n",
        f);
    std::fclose(f);
  }
  ::setenv("APPDATA", raiz.c_str(), 1);
  struct Orden {
    const char* nombre;
    std::vector<std::string> argumentos;  // después de --carpeta y --operacion
    const char* salida;  // vacío: la salida estándar
  };
  const std::vector<Orden> lista = {
      {"leer", {"leer", "--id", "1234567K"}, ""},
      {"resumen clasico", {"resumen", "--id", "1234567K", "--modo", "clasico", "--salida"}, "resumen-clasico.xlsx"},
      {"resumen con_detalle",
       {"resumen", "--id", "1234567K", "--modo", "con_detalle", "--salida"},
       "resumen-detalle.xlsx"},
      {"libro xlsx",
       {"libro", "--nit", "1234567K", "--mes", "Enero", "--anio", "2025", "--folio", "1", "--formato", "xlsx",
        "--permitir-otros-meses", "--salida"},
       "libro.xlsx"},
      {"libro pdf",
       {"libro", "--nit", "1234567K", "--mes", "Enero", "--anio", "2025", "--folio", "1", "--formato", "pdf",
        "--permitir-otros-meses", "--salida"},
       "libro.pdf"},
  };
  std::printf("\n== kestrova-lote de punta a punta (leer y escribir; menor de %d rondas) ==\n", rondas);
  std::vector<long> pico_de_leer(ejecutables.size(), 0);
  for (const Orden& o : lista) {
    std::vector<std::vector<Corrida>> corridas(ejecutables.size());
    const fs::path salida = o.salida[0] != 0 ? raiz / o.salida : fs::path();
    for (int r = 0; r < rondas; ++r)
      for (std::size_t k = 0; k < ejecutables.size(); ++k) {
        std::vector<std::string> orden = {ejecutables[k], o.argumentos[0], "--carpeta", carpeta.string(),
                                          "--operacion", "COMPRAS"};
        orden.insert(orden.end(), o.argumentos.begin() + 1, o.argumentos.end());
        if (!salida.empty()) orden.push_back(salida.string());
        corridas[k].push_back(correr(orden));
      }
    for (std::size_t k = 0; k < ejecutables.size(); ++k) {
      const std::string nombre = std::string(o.nombre) + (ejecutables.size() > 1 ? (k == 0 ? " (este)" : " (otro)") : "");
      if (std::any_of(corridas[k].begin(), corridas[k].end(), [](const Corrida& c) { return !c.ok; })) {
        std::printf("%-28s ERROR: la orden no terminó bien\n", nombre.c_str());
        continue;
      }
      const Corrida m = menor(corridas[k]);
      if (salida.empty()) {
        pico_de_leer[k] = m.kib_pico;
        std::printf("%-28s %6.2f s reloj %6.2f s CPU  pico %7.1f MiB\n", nombre.c_str(), m.reloj, m.cpu,
                    mib(m.kib_pico));
        continue;
      }
      std::error_code ec;
      const auto tamano = fs::file_size(salida, ec);
      std::printf("%-28s %6.2f s reloj %6.2f s CPU  pico %7.1f MiB = %.2fx el de leer, archivo %.1f MB\n",
                  nombre.c_str(), m.reloj, m.cpu, mib(m.kib_pico),
                  pico_de_leer[k] > 0 ? static_cast<double>(m.kib_pico) / pico_de_leer[k] : 0.0,
                  static_cast<double>(tamano) / 1e6);
    }
  }
  std::error_code ec;
  fs::remove_all(raiz, ec);
}

}  // namespace

int main(int argc, char** argv) {
  int documentos = 5'000, rondas = 5, rondas_exportacion = 2;
  std::vector<std::string> ejecutables = {KESTROVA_LOTE};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string nombre = argv[i];
    if (nombre == "--comparar-con") {
      ejecutables.push_back(argv[i + 1]);
      continue;
    }
    const int valor = std::max(1, std::atoi(argv[i + 1]));
    if (nombre == "--documentos") documentos = valor;
    else if (nombre == "--rondas") rondas = valor;
    else if (nombre == "--rondas-exportacion") rondas_exportacion = valor;
  }
  const std::string xmllint = buscar_xmllint();
  if (xmllint.empty()) {
    std::printf("ERROR: no se encontró xmllint (paquete libxml2-utils; scripts/instalar-dependencias.sh lo instala)\n");
    return 1;
  }
  std::uintmax_t bytes_xml = 0;
  const fs::path carpeta = kestrova::bench::carpeta_generada(SEMILLA, documentos, &bytes_xml);
  std::vector<std::string> archivos;
  for (const auto& e : fs::directory_iterator(carpeta))
    if (e.path().extension() == ".xml") archivos.push_back(e.path().string());
  std::sort(archivos.begin(), archivos.end());

  const std::vector<std::vector<std::string>> ordenes_xmllint = ordenes_por_trozos({xmllint, "--noout"}, archivos);
  const std::vector<std::string> orden_lote = {KESTROVA_LOTE, "leer",    "--carpeta", carpeta.string(),
                                               "--operacion", "COMPRAS", "--id",      "1234567K"};
  std::vector<std::string> orden_un_hilo = orden_lote;
  orden_un_hilo.insert(orden_un_hilo.end(), {"--hilos", "1"});
  std::vector<std::string> orden_cuatro_hilos = orden_lote;
  orden_cuatro_hilos.insert(orden_cuatro_hilos.end(), {"--hilos", "4"});

  std::vector<Corrida> de_xmllint, de_un_hilo, de_lote;
  for (int r = 0; r < rondas; ++r) {
    de_xmllint.push_back(correr_seguidas(ordenes_xmllint));
    de_un_hilo.push_back(correr(orden_un_hilo));
    de_lote.push_back(correr(orden_cuatro_hilos));
    if (!de_xmllint.back().ok || !de_un_hilo.back().ok || !de_lote.back().ok) {
      std::printf("ERROR: una corrida no terminó bien\n");
      return 1;
    }
  }
  const Corrida x = menor(de_xmllint), u = menor(de_un_hilo), l = menor(de_lote);
  std::printf(
      "\n== kestrova-lote leer frente a xmllint --noout: %d documentos, %.1f MB de XML "
      "(menor de %d rondas alternadas) ==\n",
      documentos, static_cast<double>(bytes_xml) / 1e6, rondas);
  std::printf("xmllint --noout:                %.2f s CPU, %.2f s reloj (%zu %s)\n", x.cpu, x.reloj,
              ordenes_xmllint.size(), ordenes_xmllint.size() == 1 ? "orden" : "órdenes seguidas");
  std::printf("kestrova-lote leer --hilos 1:   %.2f s CPU, %.2f s reloj\n", u.cpu, u.reloj);
  std::printf("kestrova-lote leer --hilos 4:   %.2f s CPU, %.2f s reloj, %.1f MB de JSON\n", l.cpu, l.reloj,
              static_cast<double>(l.bytes) / 1e6);
  std::printf(
      "Razón leer / xmllint: %.2fx en CPU con un hilo (meta: 1.6x o menos; %.2fx con cuatro), "
      "%.2fx en reloj con cuatro hilos (meta: menos de 1x)\n",
      u.cpu / x.cpu, l.cpu / x.cpu, l.reloj / x.reloj);
  std::printf("JSON: %.0f MB/s de reloj, %.0f MB por segundo de CPU\n", static_cast<double>(l.bytes) / 1e6 / l.reloj,
              static_cast<double>(l.bytes) / 1e6 / l.cpu);
  const double reloj_uno = mediana_reloj(de_un_hilo), reloj_cuatro = mediana_reloj(de_lote);
  std::printf(
      "Cuatro hilos frente a uno (mediana de %d rondas): %.2f s y %.2f s de reloj, %.2fx "
      "(meta con cuatro núcleos libres: 3.2x o más)\n",
      rondas, reloj_cuatro, reloj_uno, reloj_uno / reloj_cuatro);
  std::printf("Memoria pico: xmllint %.1f MiB, leer --hilos 1 %.1f MiB, leer --hilos 4 %.1f MiB\n",
              mib(x.kib_pico), mib(u.kib_pico), mib(l.kib_pico));
  medir_exportaciones(carpeta, rondas_exportacion, ejecutables);
  return 0;
}
