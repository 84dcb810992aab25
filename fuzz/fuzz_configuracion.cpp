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

#include "clientes/configuracion.h"
#include "clientes/registro_clientes.h"
#include "comun/nit.h"

namespace {

using namespace kestrova;
namespace fs = std::filesystem;

fs::path g_config;

// Una promesa rota es un hallazgo como una caída: se dice cuál y se aborta.
#define exigir(condicion) \
  ((condicion) ? (void)0 : (std::fprintf(stderr, "promesa rota: %s (%s:%d)\n", #condicion, __FILE__, __LINE__), std::abort()))

void escribir(const fs::path& ruta, const std::uint8_t* datos, std::size_t tamano) {
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  exigir(f != nullptr);
  if (tamano > 0) exigir(std::fwrite(datos, 1, tamano, f) == tamano);
  exigir(std::fclose(f) == 0);
}

void revisar_lista(const std::vector<clientes::ClienteForm>& lista) {
  std::set<std::string> nits;
  for (const auto& c : lista) {
    exigir(!c.nit.empty() && c.nit == comun::normalizar_nit(c.nit) && c.id == comun::normalizar_nit(c.id));
    exigir(nits.insert(c.nit).second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char plantilla[] = "/tmp/kestrova-fuzz-config-XXXXXX";
  exigir(mkdtemp(plantilla) != nullptr);
  setenv("APPDATA", plantilla, 1);
  g_config = clientes::ruta_configuracion();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
  escribir(g_config, datos, tamano);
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
