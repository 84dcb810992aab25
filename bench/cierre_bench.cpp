// El cierre del mes de una oficina de 100 clientes con 1 000 documentos cada uno
// (bench/generador_fel.h, cada documento compra de su cliente), frente a leer los
// 100 000 documentos una vez con el lector de siempre. Se mide, cada cosa en un
// proceso hijo para que su memoria pico sea solo suya:
//   - leer la carpeta plana una vez (todos los clientes, compras);
//   - cerrar el mes con una subcarpeta por cliente (la memoria debe ser la del
//     cliente más grande, no la de la oficina);
//   - cerrar el mes con todos los documentos sueltos en la raíz;
//   - leer la carpeta de un solo cliente (su memoria de lectura).
// La meta: cerrar con subcarpetas no toma más del doble que leer una vez.
//
//   cierre_bench [--clientes N] [--documentos-por-cliente M]
//
// Las carpetas quedan en el temporal del sistema (las subcarpetas son enlaces duros a
// los archivos de la carpeta plana) y se reutilizan en las corridas siguientes.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "comun/servicio_banguat.h"
#include "fel/lector.h"
#include "generador_fel.h"
#include "revision/cierre_mes.h"

namespace {

namespace fs = std::filesystem;

std::string nit_de(int cliente) { return std::to_string(3000000 + cliente); }

// El documento del azar como compra del cliente: su receptor pasa a ser el NIT del cliente.
std::string compra_de(kestrova::bench::Azar& azar, int cliente) {
  std::string d = kestrova::bench::documento(azar);
  const std::string marca = "IDReceptor=\"";
  const auto i = d.find(marca);
  const auto fin = d.find('"', i + marca.size());
  d.replace(i + marca.size(), fin - i - marca.size(), nit_de(cliente));
  return d;
}

struct Oficina {
  fs::path plana;  // todos los documentos en una carpeta
  fs::path por_cliente;  // una subcarpeta por cliente (enlaces duros a los de arriba)
  fs::path appdata;  // la configuración con los clientes guardados
};

Oficina preparar(int clientes, int por_cliente) {
  const fs::path base = fs::temp_directory_path() /
                        ("kestrova-cierre-" + std::to_string(clientes) + "x" + std::to_string(por_cliente));
  Oficina o{base / "plana", base / "por-cliente", base / "appdata"};
  const fs::path marca = base / ".completa";
  if (!fs::exists(marca)) {
    fs::remove_all(base);
    fs::create_directories(o.plana);
    kestrova::bench::Azar azar(20250131);
    for (int c = 0; c < clientes; ++c) {
      const fs::path sub = o.por_cliente / ("Cliente " + std::to_string(c) + " (" + nit_de(c) + ")");
      fs::create_directories(sub);
      for (int k = 0; k < por_cliente; ++k) {
        const std::string nombre = "dte-" + std::to_string(c) + "-" + std::to_string(k) + ".xml";
        std::ofstream(o.plana / nombre, std::ios::binary) << compra_de(azar, c);
        fs::create_hard_link(o.plana / nombre, sub / nombre);
      }
    }
    fs::create_directories(o.appdata / "Kestrova");
    std::ofstream config(o.appdata / "Kestrova" / "config.json", std::ios::binary);
    config << "{\"clientes_form\": [";
    for (int c = 0; c < clientes; ++c)
      config << (c ? "," : "") << "{\"nombre_razon_social\": \"Cliente " << c << ", S.A.\", \"nombre_comercial\": "
             << "\"Cliente " << c << "\", \"nit\": \"" << nit_de(c) << "\", \"id\": \"\", \"regimen\": \"General\"}";
    config << "]}";
    std::ofstream(marca) << "";
  }
  return o;
}

struct Medida {
  bool ok = false;
  double reloj = 0;
  double mib_pico = 0;
};

// Corre `trabajo` en un proceso hijo y mide su reloj y su memoria residente pico.
Medida en_hijo(const std::function<bool()>& trabajo) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(trabajo() ? 0 : 1);
  int estado = 0;
  rusage uso{};
  Medida m;
  if (pid < 0 || ::wait4(pid, &estado, 0, &uso) != pid) return m;
  m.reloj = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  m.mib_pico = static_cast<double>(uso.ru_maxrss) / 1024.0;
  m.ok = WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
  return m;
}

bool cerrar(const fs::path& raiz, const fs::path& salida) {
  kestrova::revision::PedidoCierre p;
  p.carpeta_raiz = raiz;
  p.mes = "Enero";
  p.anio = "2025";
  p.carpeta_salida = salida;
  p.archivo_folios = salida / "folios_libros.json";
  const auto hecho = kestrova::revision::cerrar_mes(p, kestrova::comun::ServicioBanguat{});
  for (const auto& c : hecho.resultado.clientes)
    if (c.estado == kestrova::comun::EstadoCierre::fallido) {
      std::fprintf(stderr, "%s: %s\n", c.nit.c_str(), c.motivo.c_str());
      return false;
    }
  return true;
}

void informar(const char* que, const Medida& m) {
  std::printf("%-44s %7.2f s  pico %8.1f MiB%s\n", que, m.reloj, m.mib_pico, m.ok ? "" : "  (FALLÓ)");
}

}  // namespace

int main(int argc, char** argv) {
  int clientes = 100, por_cliente = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--clientes") == 0) clientes = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--documentos-por-cliente") == 0) por_cliente = std::atoi(argv[i + 1]);
  }
  if (clientes < 1 || por_cliente < 1) {
    std::fprintf(stderr, "uso: cierre_bench [--clientes N] [--documentos-por-cliente M]\n");
    return 2;
  }
  const Oficina o = preparar(clientes, por_cliente);
  ::setenv("APPDATA", o.appdata.c_str(), 1);
  std::vector<std::string> ids;
  for (int c = 0; c < clientes; ++c) ids.push_back(nit_de(c));
  const fs::path salida = o.appdata.parent_path() / "salida";
  std::printf("%d clientes x %d documentos\n", clientes, por_cliente);

  const Medida leer = en_hijo([&] {
    const auto r = kestrova::fel::procesar_carpeta_xml(o.plana, "COMPRAS", ids, nullptr, 0,
                                                       kestrova::fel::MemoriaLectura::traspasar);
    return r.datos.size() == static_cast<std::size_t>(clientes) * static_cast<std::size_t>(por_cliente);
  });
  informar("Leer los documentos una vez", leer);
  const Medida uno = en_hijo([&] {
    const auto r = kestrova::fel::procesar_carpeta_xml(o.por_cliente / ("Cliente 0 (" + nit_de(0) + ")"), "COMPRAS",
                                                       {nit_de(0)}, nullptr, 0,
                                                       kestrova::fel::MemoriaLectura::traspasar);
    return r.datos.size() == static_cast<std::size_t>(por_cliente);
  });
  informar("Leer la carpeta de un cliente", uno);
  fs::remove_all(salida);
  const Medida subcarpetas = en_hijo([&] { return cerrar(o.por_cliente, salida); });
  informar("Cerrar el mes, una subcarpeta por cliente", subcarpetas);
  fs::remove_all(salida);
  const Medida sueltos = en_hijo([&] { return cerrar(o.plana, salida); });
  informar("Cerrar el mes, todo suelto en la raíz", sueltos);
  fs::remove_all(salida);
  const double razon = leer.reloj > 0 ? subcarpetas.reloj / leer.reloj : 0;
  std::printf("Cerrar con subcarpetas / leer una vez: %.2fx (meta: 2x o menos)\n", razon);
  return leer.ok && uno.ok && subcarpetas.ok && sueltos.ok ? 0 : 1;
}
