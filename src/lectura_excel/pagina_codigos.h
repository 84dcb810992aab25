#pragma once
// Texto de 8 bits en la página de códigos de Windows que declara un libro de Excel antiguo
// (registro CODEPAGE de BIFF5: 1252, 850, 1250...), pasado a UTF-8.
//
// Un byte que no tiene carácter en esa página, o una página que no se conoce, lanza
// std::runtime_error con el motivo en español: nunca se inventa un signo. Windows-1252 va
// por comun/codificaciones.h; las demás, por los conversores de ICU.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct UConverter;

namespace kestrova::lectura_excel {

struct CerrarConversor {
  void operator()(UConverter* c) const;
};

struct PaginaCodigos {
  std::uint16_t numero = 1252;
  std::unique_ptr<UConverter, CerrarConversor> conversor;  // se abre al primer uso
};

void cambiar_pagina(PaginaCodigos& pagina, std::uint16_t numero);
std::string decodificar_pagina(PaginaCodigos& pagina, std::string_view bytes);

}  // namespace kestrova::lectura_excel
