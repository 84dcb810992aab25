/*
 * Holds one process-wide watcher pointer, which scoped guards swap in and restore and disk
 * operations consult.
 */
#include "comun/plataforma_costura.h"

#include <atomic>

namespace kestrova::comun {

namespace {
std::atomic<VigiaDisco*> vigia_instalado{nullptr};
}  // namespace

VigilarDisco::VigilarDisco(VigiaDisco& vigia) : anterior_(vigia_instalado.exchange(&vigia)) {}

// Nested guards must end in reverse order; otherwise the last one reinstalls an already finished
// guard's watcher.
VigilarDisco::~VigilarDisco() { vigia_instalado.store(anterior_); }

int consultar_vigia_disco(OperacionDisco operacion, const std::filesystem::path& ruta) {
  VigiaDisco* vigia = vigia_instalado.load(std::memory_order_acquire);
  return vigia == nullptr ? 0 : vigia->antes(operacion, ruta);
}

}  // namespace kestrova::comun
