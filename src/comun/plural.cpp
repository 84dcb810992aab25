/*
 * Builds counted phrases: the number in decimal, one space, then the noun form, where 1 alone
 * takes the singular.
 */
#include "comun/plural.h"

namespace kestrova::comun {

std::string_view singular_o_plural(std::size_t n, std::string_view singular, std::string_view plural) {
  return n == 1 ? singular : plural;
}

std::string contar(std::size_t n, std::string_view singular, std::string_view plural) {
  std::string texto = std::to_string(n);
  texto += ' ';
  texto += singular_o_plural(n, singular, plural);
  return texto;
}

}  // namespace kestrova::comun
