/*
 * Checks a table's shape and indices once, on construction, so that later reads through operator[]
 * can go from cell to text without checks. Moves hand over both vectors and reset the dimensions,
 * while at() adds a bounds check for callers unsure of their position.
 */
#include "lectura_excel/tabla_celdas.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace kestrova::lectura_excel {

TablaCeldas::TablaCeldas(std::vector<std::string> textos, std::vector<std::uint32_t> celdas, std::size_t alto,
                         std::size_t ancho)
    : textos_(std::move(textos)), celdas_(std::move(celdas)), alto_(alto), ancho_(ancho) {
  if (textos_.empty() || !textos_.front().empty()) {
    throw std::invalid_argument("La tabla de celdas debe empezar por el texto vacío.");
  }
  // The previous check rules out an empty list, so size() - 1 is the highest index and cannot
  // wrap.
  if (textos_.size() - 1 > std::numeric_limits<std::uint32_t>::max()) {
    throw std::invalid_argument("La tabla de celdas tiene más textos de los que nombra un índice.");
  }
  // Dividing first keeps alto * ancho from overflowing: the product is only computed once it
  // cannot exceed the cell count. With 6 cells and ancho 4, alto 2 fails the division (2 > 1) and
  // alto 1 fails the product (4 != 6).
  if ((ancho_ != 0 && alto_ > celdas_.size() / ancho_) || alto_ * ancho_ != celdas_.size()) {
    throw std::invalid_argument("La tabla de celdas no es rectangular.");
  }
  for (std::uint32_t indice : celdas_) {
    if (indice >= textos_.size()) throw std::invalid_argument("Una celda apunta a un texto que la tabla no tiene.");
  }
}

// A defaulted move would leave the old dimensions over emptied vectors, so they are set to zero.
TablaCeldas::TablaCeldas(TablaCeldas&& otra) noexcept
    : textos_(std::move(otra.textos_)),
      celdas_(std::move(otra.celdas_)),
      alto_(std::exchange(otra.alto_, 0)),
      ancho_(std::exchange(otra.ancho_, 0)) {}

TablaCeldas& TablaCeldas::operator=(TablaCeldas&& otra) noexcept {
  textos_ = std::move(otra.textos_);
  celdas_ = std::move(otra.celdas_);
  alto_ = std::exchange(otra.alto_, 0);
  ancho_ = std::exchange(otra.ancho_, 0);
  return *this;
}

const std::string& TablaCeldas::Fila::at(std::size_t columna) const {
  if (columna >= ancho_) throw std::out_of_range("La fila no tiene la columna " + std::to_string(columna) + ".");
  return (*this)[columna];
}

TablaCeldas::Fila TablaCeldas::at(std::size_t fila) const {
  if (fila >= alto_) throw std::out_of_range("La tabla no tiene la fila " + std::to_string(fila) + ".");
  return (*this)[fila];
}

// Compares texts, not indices, since equal tables may number their texts differently. Equal
// dimensions imply equally long cell vectors, so one i serves both.
bool operator==(const TablaCeldas& a, const TablaCeldas& b) {
  if (a.alto_ != b.alto_ || a.ancho_ != b.ancho_) return false;
  for (std::size_t i = 0; i < a.celdas_.size(); ++i) {
    if (a.textos_[a.celdas_[i]] != b.textos_[b.celdas_[i]]) return false;
  }
  return true;
}

}  // namespace kestrova::lectura_excel
