#include "comun/archivo_atomico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "comun/error_sistema.h"

namespace kestrova::comun {

namespace fs = std::filesystem;

std::string texto_error_sistema(int numero_error, const fs::path& ruta) {
  return causa_error_sistema(numero_error, AccesoArchivo::escribir) + ": '" + ruta.string() + "'";
}

namespace {

[[noreturn]] void fallar(int e, const fs::path& ruta) { throw std::runtime_error(texto_error_sistema(e, ruta)); }

// Crea el temporal de forma exclusiva y le da los permisos que tendría un archivo
// nuevo (o los del archivo que va a reemplazar).
fs::path crear_temporal(const fs::path& destino) {
  fs::path carpeta = destino.parent_path().empty() ? fs::path(".") : destino.parent_path();
  std::string plantilla = (carpeta / ("." + destino.filename().string() + ".tmp-XXXXXX")).string();
  int fd = mkstemp(plantilla.data());
  if (fd < 0) fallar(errno, destino);
  mode_t modo;
  struct stat st {};
  if (stat(destino.c_str(), &st) == 0) {
    modo = st.st_mode & 07777;
  } else {
    mode_t mascara = umask(0);
    umask(mascara);
    modo = 0666 & ~mascara;
  }
  fchmod(fd, modo);
  close(fd);
  return plantilla;
}

void sincronizar(const fs::path& ruta, bool carpeta) {
  int fd = open(ruta.c_str(), carpeta ? O_RDONLY | O_DIRECTORY : O_RDONLY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void confirmar(const fs::path& temporal, const fs::path& destino) {
  sincronizar(temporal, false);
  if (std::rename(temporal.c_str(), destino.c_str()) != 0) {
    int e = errno;
    std::error_code ignorado;
    fs::remove(temporal, ignorado);
    fallar(e, destino);
  }
  fs::path carpeta = destino.parent_path().empty() ? fs::path(".") : destino.parent_path();
  sincronizar(carpeta, true);
}

}  // namespace

void reemplazar_atomicamente(const fs::path& destino, const std::function<void(const fs::path&)>& escribir) {
  fs::path temporal = crear_temporal(destino);
  try {
    escribir(temporal);
  } catch (...) {
    std::error_code ignorado;
    fs::remove(temporal, ignorado);
    throw;
  }
  confirmar(temporal, destino);
}

void escribir_archivo_atomico(const fs::path& destino, std::string_view contenido) {
  reemplazar_atomicamente(destino, [&](const fs::path& temporal) {
    int fd = open(temporal.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) fallar(errno, destino);
    const char* p = contenido.data();
    std::size_t falta = contenido.size();
    while (falta > 0) {
      ssize_t n = write(fd, p, falta);
      if (n < 0) {
        if (errno == EINTR) continue;
        int e = errno;
        close(fd);
        fallar(e, destino);
      }
      p += n;
      falta -= static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0 && errno != EINVAL) {
      int e = errno;
      close(fd);
      fallar(e, destino);
    }
    if (close(fd) != 0) fallar(errno, destino);
  });
}

}  // namespace kestrova::comun
