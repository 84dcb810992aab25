// El archivo de configuración: los bytes se escriben como config.json en una carpeta
// APPDATA temporal y se leen con load_config y load_clientes_form. La lista que sale
// debe ser limpia y volver igual tras guardarla y leerla de nuevo.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "comun_fuzz.h"
#include "clientes/configuracion.h"
#include "clientes/registro_clientes.h"
#include "comun/nit.h"

namespace {

using namespace kestrova;
namespace fs = std::filesystem;

fs::path g_config;

void revisar_lista(const std::vector<comun::ClienteForm>& lista) {
  std::set<std::string> nits;
  for (const auto& c : lista) {
    exigir(!c.nit.empty() && c.nit == comun::normalizar_nit(c.nit) && c.id == comun::normalizar_nit(c.id));
    exigir(nits.insert(c.nit).second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("APPDATA", fuzz::carpeta_temporal("kestrova-fuzz-config").c_str(), 1);
  g_config = clientes::ruta_configuracion();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
  fuzz::escribir_archivo(g_config, std::string_view(reinterpret_cast<const char*>(datos), tamano));
  const auto cfg = clientes::load_config();
  exigir(cfg.is_object());
  const auto lista = clientes::load_clientes_form();
  revisar_lista(lista);
  for (const auto& par : clientes::_obtener_clientes_para_procesar()) exigir(!par.label.empty());

  // Ida y vuelta: en un archivo nuevo (sin respaldo del dañado) la lista guardada se lee igual.
  fs::remove(g_config);
  exigir(clientes::save_clientes_form(lista, {}));
  exigir(clientes::load_clientes_form() == lista);
  return 0;
}
