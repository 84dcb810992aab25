/*
 * Both writers take a TemporalAtomico through the same stages: create it for the destination, fill
 * it, then confirm it. A std::system_error raised by the temporary itself leaves as
 * std::runtime_error through fallar.
 */
#include "comun/archivo_atomico.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "comun/error_sistema.h"
#include "comun/plataforma.h"

namespace kestrova::comun {

namespace fs = std::filesystem;

std::string texto_error_sistema(int numero_error, const fs::path& ruta) {
  return causa_error_sistema(numero_error, AccesoArchivo::escribir) + ": '" + ruta.string() + "'";
}

namespace {

[[noreturn]] void fallar(const std::system_error& e, const fs::path& destino) {
  throw std::runtime_error(texto_error_sistema(e.code().value(), destino));
}

}  // namespace

void reemplazar_atomicamente(const fs::path& destino, const std::function<void(const fs::path&)>& escribir) {
  // The optional lets the temporary outlive the first try block, so `escribir` runs outside both:
  // a std::system_error thrown by the callback reaches the caller unchanged instead of being
  // reworded as a failure on destino.
  std::optional<TemporalAtomico> temporal;
  try {
    temporal.emplace(destino);
  } catch (const std::system_error& e) {
    fallar(e, destino);
  }
  // Si `escribir` lanza, el destructor descarta el temporal.
  escribir(temporal->ruta());
  try {
    temporal->confirmar();
  } catch (const std::system_error& e) {
    fallar(e, destino);
  }
}

void escribir_archivo_atomico(const fs::path& destino, std::string_view contenido) {
  try {
    TemporalAtomico temporal(destino);
    temporal.escribir(contenido);
    temporal.confirmar();
  } catch (const std::system_error& e) {
    fallar(e, destino);
  }
}

}  // namespace kestrova::comun
