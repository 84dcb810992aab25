// Las ediciones de la ventana sobre la lista recién leída: una tabla de casos con lo
// que la ventana mostraba, lo escrito ahora y lo que otro proceso guardó mientras tanto.

#include "clientes/ediciones_ventana.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova::clientes {
namespace {

// All rows share "C", an empty ID and "General", so in the table two clients made here can differ
// only by name and NIT.
ClienteForm c(const std::string& nombre, const std::string& nit) { return {nombre, "C", nit, "", "General"}; }

struct Caso {
  const char* nombre;
  // Each block pairs what the window showed with what is typed now. An empty left side is a block
  // added here, and an empty right side is a client cleared here.
  std::vector<BloqueEditado> bloques;
  std::vector<ClienteForm> guardada;
  std::vector<ClienteForm> esperada;
};

TEST(EdicionesVentana, TablaDeCasos) {
  const ClienteForm a = c("A", "1"), b = c("B", "2"), x = c("X", "9");
  const ClienteForm a2 = c("A cambiado", "1");
  // In the case that changes the NIT, the block goes from "1" to "3" while the saved list still
  // holds "1". The old NIT has to leave, otherwise A would appear twice.
  const std::vector<Caso> casos = {
      {"sin nadie más: lo escrito, en el orden de los bloques", {{a, a2}, {b, b}, {{}, x}}, {a, b}, {a2, b, x}},
      {"un bloque sin tocar toma lo que otro guardó",
       {{a, a}, {b, c("B nuevo", "2")}},
       {a2, b},
       {a2, c("B nuevo", "2")}},
      {"lo que otro agregó va al final", {{a, a}}, {a, x, b}, {a, x, b}},
      {"lo que otro borró y aquí nadie tocó no vuelve", {{a, a}, {b, b}}, {b}, {b}},
      {"lo editado aquí vuelve aunque otro lo borrara", {{a, a2}}, {}, {a2}},
      {"un bloque vaciado borra su cliente", {{a, {}}, {b, b}}, {a, b}, {b}},
      {"cambiar el NIT quita el viejo", {{a, c("A", "3")}}, {a}, {c("A", "3")}},
      {"lo escrito gana a lo que otro agregó con el mismo NIT", {{{}, x}}, {c("Otro X", "9")}, {x}},
      {"un bloque sin NIT se queda para la ventana",
       {{{}, {"Solo nombre", "", "", "", ""}}},
       {a},
       {{"Solo nombre", "", "", "", ""}, a}},
      {"los valores se limpian",
       {{{}, {" Z ", "z", " 12-3 ", "", "General "}}},
       {},
       {{"Z", "z", "123", "", "General"}}},
  };
  // Comparing whole vectors checks the order too, with the window's blocks before the clients
  // others added.
  for (const Caso& caso : casos)
    EXPECT_EQ(aplicar_ediciones(caso.bloques, caso.guardada), caso.esperada) << caso.nombre;
}

}  // namespace
}  // namespace kestrova::clientes
