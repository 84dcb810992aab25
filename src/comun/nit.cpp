#include "comun/nit.h"

#include "comun/texto.h"

namespace kestrova::comun {

std::string normalizar_nit(std::string_view nit) {
  if (nit.empty()) return {};
  std::string mayus = mayusculas(recortar(nit));
  std::string out;
  out.reserve(mayus.size());
  for (char c : mayus)
    if (c != ' ' && c != '-') out.push_back(c);
  return out;
}

}  // namespace kestrova::comun
