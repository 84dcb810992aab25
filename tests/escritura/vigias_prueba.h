#pragma once
// Vigías del disco para las pruebas de fallos (ver comun/plataforma_costura.h):
// uno anota qué operaciones hace una escritura, otro hace fallar la que se le
// pida y otro detiene el proceso justo antes de ella, avisando por un tubo, para
// que la prueba lo mate ahí. Con la lista anotada, una prueba recorre cada punto
// de una escritura, siempre los mismos y en el mismo orden.

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comun/plataforma_costura.h"

namespace kestrova::prueba {

inline const char* nombre_operacion(comun::OperacionDisco operacion) {
  using O = comun::OperacionDisco;
  switch (operacion) {
    case O::abrir_cerrojo: return "abrir el cerrojo";
    case O::crear_temporal: return "crear el temporal";
    case O::crear_carpeta: return "crear la carpeta de trabajo";
    case O::escribir: return "escribir";
    case O::sincronizar: return "llevar al disco";
    case O::nombrar: return "dar nombre al temporal";
    case O::reemplazar: return "reemplazar el destino";
    case O::sincronizar_carpeta: return "llevar la carpeta al disco";
    case O::enlazar: return "crear un enlace duro";
  }
  return "?";
}

struct OperacionVista {
  comun::OperacionDisco operacion;
  std::filesystem::path ruta;
};

// Anota cada operación y la deja hacer.
class AnotarOperaciones : public comun::VigiaDisco {
 public:
  int antes(comun::OperacionDisco operacion, const std::filesystem::path& ruta) override {
    std::lock_guard<std::mutex> cerrar(mutex_);
    vistas_.push_back({operacion, ruta});
    return 0;
  }
  std::vector<OperacionVista> vistas() const {
    std::lock_guard<std::mutex> cerrar(mutex_);
    return vistas_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<OperacionVista> vistas_;
};

// La operación número `n` (desde 0, contando todas, o solo las de la clase
// `solo`) falla con el errno `error`; las demás se hacen.
class FallarEnLaEnesima : public comun::VigiaDisco {
 public:
  FallarEnLaEnesima(std::size_t n, int error, std::optional<comun::OperacionDisco> solo = std::nullopt)
      : n_(n), error_(error), solo_(solo) {}
  int antes(comun::OperacionDisco operacion, const std::filesystem::path&) override {
    std::lock_guard<std::mutex> cerrar(mutex_);
    if (solo_ && operacion != *solo_) return 0;
    return cuenta_++ == n_ ? error_ : 0;
  }

 private:
  std::mutex mutex_;
  std::size_t n_;
  int error_;
  std::optional<comun::OperacionDisco> solo_;
  std::size_t cuenta_ = 0;
};

// Para un proceso hijo: justo antes de la operación número `n` escribe 'P' en el
// descriptor `aviso` y se queda quieto hasta que lo maten.
class DetenerEnLaEnesima : public comun::VigiaDisco {
 public:
  DetenerEnLaEnesima(std::size_t n, int aviso) : n_(n), aviso_(aviso) {}
  int antes(comun::OperacionDisco, const std::filesystem::path&) override {
    if (cuenta_++ == n_) {
      const char p = 'P';
      if (::write(aviso_, &p, 1) != 1) ::_exit(4);
      for (;;) ::pause();
    }
    return 0;
  }

 private:
  std::size_t n_;
  int aviso_;
  std::size_t cuenta_ = 0;
};

}  // namespace kestrova::prueba
