// Prueba de la capa de plataforma sin bibliotecas de terceros (ni GoogleTest), para
// que la misma prueba se compile también con el compilador cruzado de Windows
// (scripts/compilar-windows.sh). Aquí corre en ctest; el ejecutable de Windows solo
// se enlaza. Termina con 0 si todo salió bien y dice en la salida de error qué falló.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "comun/archivo_atomico.h"
#include "comun/plataforma.h"

namespace fs = std::filesystem;
using namespace kestrova::comun;

namespace {

int fallos = 0;

void comprobar(bool condicion, const char* que) {
  if (!condicion) {
    std::fprintf(stderr, "FALLO: %s\n", que);
    ++fallos;
  }
}

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::size_t entradas(const fs::path& carpeta) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(carpeta), fs::directory_iterator()));
}

}  // namespace

int main() {
  std::random_device azar;
  const fs::path dir = fs::temp_directory_path() / ("kestrova-plataforma-" + std::to_string(azar()));
  fs::create_directories(dir);

  // Escritura atómica: crea, reemplaza, y no deja nada más en la carpeta.
  const fs::path destino = dir / "config.json";
  escribir_archivo_atomico(destino, "uno");
  escribir_archivo_atomico(destino, "dos");
  comprobar(leer(destino) == "dos", "el reemplazo deja el contenido nuevo");
  comprobar(entradas(dir) == 1, "no queda ningún temporal");

  // Una biblioteca que escribe por la ruta del temporal.
  reemplazar_atomicamente(dir / "libro.xlsx", [](const fs::path& t) { std::ofstream(t, std::ios::binary) << "libro"; });
  comprobar(leer(dir / "libro.xlsx") == "libro", "lo escrito por la ruta del temporal llega al destino");

  // Un fallo a mitad conserva el archivo anterior.
  try {
    reemplazar_atomicamente(destino, [](const fs::path& t) {
      std::ofstream(t, std::ios::binary) << "a medias";
      throw std::runtime_error("falla");
    });
  } catch (const std::runtime_error&) {
  }
  comprobar(leer(destino) == "dos", "un fallo a mitad conserva el archivo anterior");
  comprobar(entradas(dir) == 2, "un fallo a mitad no deja temporales");

  // Un temporal abandonado se barre; uno con su cerrojo tomado, no.
  const fs::path abandonado = dir / ".kestrova-tmp-aaaaaa";
  std::ofstream(abandonado) << "x";
  {
    Cerrojo vivo(dir / ".kestrova-tmp-vvvvvv");
    barrer_temporales(dir);
    comprobar(!fs::exists(abandonado), "el temporal abandonado se barre");
    comprobar(fs::exists(dir / ".kestrova-tmp-vvvvvv"), "el temporal con cerrojo se respeta");
  }
  barrer_temporales(dir);
  comprobar(!fs::exists(dir / ".kestrova-tmp-vvvvvv"), "soltado el cerrojo, se barre");

  // Lectura y tipos.
  {
    ArchivoLectura a(destino);
    comprobar(a.tipo() == TipoArchivo::regular && a.tamano() == 3, "un archivo regular con su tamaño");
    char b[8];
    comprobar(a.leer(b, sizeof b) == 3 && a.leer(b, sizeof b) == 0, "se lee entero y luego el final");
    ArchivoLectura c(dir);
    comprobar(c.tipo() == TipoArchivo::carpeta, "una carpeta se reconoce");
  }
  try {
    ArchivoLectura no(dir / "no existe");
    comprobar(false, "abrir lo que no existe lanza");
  } catch (const std::system_error& e) {
    comprobar(e.code() == std::errc::no_such_file_or_directory, "lo que no existe da ENOENT");
  }

  // Enlaces duros.
  comprobar(crear_enlace_duro(destino, dir / "copia"), "se crea el enlace");
  comprobar(!crear_enlace_duro(destino, dir / "copia"), "un enlace que ya existe da falso");
  comprobar(leer(dir / "copia") == "dos", "el enlace tiene los mismos bytes");

  comprobar(fs::exists(ruta_ejecutable()), "la ruta del ejecutable existe");
  comprobar(decimal_locale_c("1.5") == 1.5, "el punto separa los decimales");
  comprobar(hora_local(0).tm_year >= 69, "la hora local de un instante");

  std::error_code ec;
  fs::remove_all(dir, ec);
  if (fallos == 0) std::puts("Capa de plataforma: todo bien.");
  return fallos == 0 ? 0 : 1;
}
