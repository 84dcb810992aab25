// Cada entrada guardada en casos/<objetivo>/ (los hallazgos del fuzzing y otras
// entradas de regresión) pasa otra vez por su objetivo de fuzzing, con las mismas
// comprobaciones: una promesa rota o un fallo de memoria tumba la prueba.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" {
int repetir_fuzz_fel(const std::uint8_t*, std::size_t);
int repetir_fuzz_reparacion(const std::uint8_t*, std::size_t);
int repetir_fuzz_configuracion(const std::uint8_t*, std::size_t);
int repetir_fuzz_libro(const std::uint8_t*, std::size_t);
int repetir_fuzz_tipo_cambio(const std::uint8_t*, std::size_t);
int iniciar_fuzz_configuracion(int*, char***);
int iniciar_fuzz_libro(int*, char***);
}

namespace {

namespace fs = std::filesystem;

struct Objetivo {
  const char* carpeta;
  int (*probar)(const std::uint8_t*, std::size_t);
  int (*iniciar)(int*, char***);
};

const Objetivo OBJETIVOS[] = {
    {"fel", repetir_fuzz_fel, nullptr},
    {"reparacion", repetir_fuzz_reparacion, nullptr},
    {"configuracion", repetir_fuzz_configuracion, iniciar_fuzz_configuracion},
    {"libro", repetir_fuzz_libro, iniciar_fuzz_libro},
    {"tipo_cambio", repetir_fuzz_tipo_cambio, nullptr},
};

std::string bytes_de(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class HallazgosDelFuzzing : public ::testing::TestWithParam<Objetivo> {};

TEST_P(HallazgosDelFuzzing, CadaEntradaGuardadaPasaSinRomperNada) {
  const Objetivo& o = GetParam();
  const fs::path carpeta = fs::path(KESTROVA_DIR_FUENTES) / "tests/robustez/casos" / o.carpeta;
  if (o.iniciar != nullptr) o.iniciar(nullptr, nullptr);
  // Las cadenas sueltas también pasan: la vacía y un byte cero.
  for (const std::string& s : {std::string(), std::string(1, '\0')})
    EXPECT_EQ(o.probar(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()), 0);
  if (!fs::is_directory(carpeta)) return;
  for (const auto& entrada : fs::directory_iterator(carpeta)) {
    SCOPED_TRACE(entrada.path().filename().string());
    const std::string bytes = bytes_de(entrada.path());
    EXPECT_EQ(o.probar(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Objetivos, HallazgosDelFuzzing, ::testing::ValuesIn(OBJETIVOS),
                         [](const auto& info) { return std::string(info.param.carpeta); });

}  // namespace
