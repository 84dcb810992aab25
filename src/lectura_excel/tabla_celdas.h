#pragma once
// Tabla de texto de una hoja ya leída, con cada texto guardado una sola vez.
//
// Es rectangular: `size()` filas, todas de `ancho()` celdas (las que el libro no trae son
// el texto vacío). Cada celda es un índice de 32 bits a los textos de la tabla: el 0 es el
// texto vacío, una celda que usa una cadena compartida del libro apunta a esa cadena
// (dos mil celdas con la misma cadena de 9 MB la guardan una vez, no dos mil) y las demás
// (cadenas en línea, números, resultados de fórmulas) traen su texto propio.
//
// Se lee como una tabla de textos: `tabla[i][j]` es un `const std::string&` que vale
// mientras viva la tabla (la HojaLeida que la contiene); una fila (`tabla[i]`) es una vista
// barata que tampoco debe pasar de la tabla. Copiar la tabla copia cada texto una vez y 4
// bytes por celda; moverla no copia nada. No se modifica después de armada.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace kestrova::lectura_excel {

namespace detalle {

// Recorre las posiciones 0, 1, 2… de una vista pequeña que guarda copiada (una fila, o el
// acceso a la tabla) y da vista[posición]: no depende de que la vista misma siga viva.
template <class Vista, class Referencia>
class IteradorPosiciones {
 public:
  using iterator_category = std::input_iterator_tag;
  using iterator_concept = std::forward_iterator_tag;
  using value_type = std::remove_cvref_t<Referencia>;
  using difference_type = std::ptrdiff_t;
  using reference = Referencia;

  IteradorPosiciones() = default;
  IteradorPosiciones(Vista vista, std::size_t posicion) : vista_(vista), posicion_(posicion) {}
  Referencia operator*() const { return vista_[posicion_]; }
  IteradorPosiciones& operator++() {
    ++posicion_;
    return *this;
  }
  IteradorPosiciones operator++(int) {
    IteradorPosiciones antes = *this;
    ++posicion_;
    return antes;
  }
  bool operator==(const IteradorPosiciones& otro) const { return posicion_ == otro.posicion_; }

 private:
  Vista vista_{};
  std::size_t posicion_ = 0;
};

}  // namespace detalle

class TablaCeldas {
 public:
  // Una fila de la tabla: sus celdas en orden.
  class Fila {
   public:
    using iterator = detalle::IteradorPosiciones<Fila, const std::string&>;
    using const_iterator = iterator;
    using value_type = std::string;

    Fila() = default;
    Fila(const std::string* textos, const std::uint32_t* celdas, std::size_t ancho)
        : textos_(textos), celdas_(celdas), ancho_(ancho) {}
    std::size_t size() const { return ancho_; }
    bool empty() const { return ancho_ == 0; }
    const std::string& operator[](std::size_t columna) const { return textos_[celdas_[columna]]; }
    const std::string& at(std::size_t columna) const;  // lanza std::out_of_range fuera de la fila
    const std::string& front() const { return (*this)[0]; }
    iterator begin() const { return iterator(*this, 0); }
    iterator end() const { return iterator(*this, ancho_); }

   private:
    const std::string* textos_ = nullptr;
    const std::uint32_t* celdas_ = nullptr;
    std::size_t ancho_ = 0;
  };

 private:
  struct AccesoFilas {
    const TablaCeldas* tabla = nullptr;
    Fila operator[](std::size_t fila) const { return (*tabla)[fila]; }
  };

 public:
  using iterator = detalle::IteradorPosiciones<AccesoFilas, Fila>;  // da cada fila por valor
  using const_iterator = iterator;
  using value_type = Fila;

  TablaCeldas() = default;  // sin filas
  // `textos` con el vacío primero; `celdas`, fila por fila, `alto` filas de `ancho` índices a
  // `textos`. Lanza std::invalid_argument si algo de eso no se cumple.
  TablaCeldas(std::vector<std::string> textos, std::vector<std::uint32_t> celdas, std::size_t alto, std::size_t ancho);
  TablaCeldas(const TablaCeldas&) = default;
  TablaCeldas& operator=(const TablaCeldas&) = default;
  // La tabla movida queda sin filas.
  TablaCeldas(TablaCeldas&& otra) noexcept;
  TablaCeldas& operator=(TablaCeldas&& otra) noexcept;

  std::size_t size() const { return alto_; }
  bool empty() const { return alto_ == 0; }
  std::size_t ancho() const { return ancho_; }
  Fila operator[](std::size_t fila) const { return Fila(textos_.data(), celdas_.data() + fila * ancho_, ancho_); }
  Fila at(std::size_t fila) const;  // lanza std::out_of_range fuera de la tabla
  Fila front() const { return (*this)[0]; }
  iterator begin() const { return iterator(AccesoFilas{this}, 0); }
  iterator end() const { return iterator(AccesoFilas{this}, alto_); }

  // Misma forma y mismo texto en cada celda (no importa cuántas veces se guardó cada uno).
  friend bool operator==(const TablaCeldas& a, const TablaCeldas& b);

 private:
  std::vector<std::string> textos_{std::string()};
  std::vector<std::uint32_t> celdas_;
  std::size_t alto_ = 0;
  std::size_t ancho_ = 0;
};

}  // namespace kestrova::lectura_excel
