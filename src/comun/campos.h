#pragma once
// Los campos del registro de documento (37) y de la fila de ítem (38): sus nombres,
// en el orden de cada esquema, y una constante tipada por campo. Los nombres se
// escriben exactamente así (con tildes) porque también son los encabezados de las
// columnas de los libros exportados.
//
// Un campo se busca en un registro por su constante (campo::TOTAL), nunca por un
// texto armado en tiempo de ejecución: Campo solo se construye en tiempo de
// compilación y con un nombre que esté en alguno de los dos esquemas, así que un
// nombre mal escrito ("Totl") no compila. Cada constante lleva ya su lugar en cada
// esquema, y buscarla en un registro no recorre nombres.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace kestrova::comun {

namespace campo {

// Registro de documento: 37 campos en este orden.
// clang-format off
inline constexpr std::array<std::string_view, 37> CAMPOS_DOCUMENTO = {
    "Fecha y hora de Emisión", "Número de Certificación", "Tipo de Factura", "Serie", "Número", "Exportación",
    "NIT del Emisor", "Nombre del Emisor", "Dirección del Emisor", "Código de establecimiento", "Nombre Comercial",
    "Régimen", "Referencias NCRE", "NIT del Receptor", "Nombre del Receptor", "Cantidad", "Descripción", "Moneda",
    "Tipo", "Estado", "Precio Unitario", "Descuentos", "Total", "IVA", "Ret. IVA", "Ret. ISR", "Petroleo",
    "Turismo Hospedaje", "Turismo Pasaje", "Timbre de Prensa", "Bomberos", "Tasa Municipal", "Bebidas Alcoholicas",
    "Tabaco", "Cemento", "Bebidas no Alcoholicas", "Tarifa Portuaria"};
// clang-format on

// Fila de ítem: los 15 primeros campos del documento, "Cantidad Preview" y los del ítem.
// clang-format off
inline constexpr std::array<std::string_view, 38> CAMPOS_ITEM = {
    "Fecha y hora de Emisión", "Número de Certificación", "Tipo de Factura", "Serie", "Número", "Exportación",
    "NIT del Emisor", "Nombre del Emisor", "Dirección del Emisor", "Código de establecimiento", "Nombre Comercial",
    "Régimen", "Referencias NCRE", "NIT del Receptor", "Nombre del Receptor", "Cantidad Preview", "Cantidad",
    "Descripción", "Moneda", "Tipo", "Estado", "Precio Unitario", "Descuentos", "Total", "IVA", "Ret. IVA",
    "Ret. ISR", "Petroleo", "Turismo Hospedaje", "Turismo Pasaje", "Timbre de Prensa", "Bomberos", "Tasa Municipal",
    "Bebidas Alcoholicas", "Tabaco", "Cemento", "Bebidas no Alcoholicas", "Tarifa Portuaria"};
// clang-format on

// Cuántos campos iniciales repite la fila de ítem de su documento.
inline constexpr std::size_t CAMPOS_COMUNES_ITEM = 15;

// Lugar de `nombre` en `esquema`, o -1. Va fuera de Campo (y antes) para que todo
// compilador la tenga definida al evaluar las constantes de abajo.
template <std::size_t N>
consteval int posicion_en_esquema(const std::array<std::string_view, N>& esquema, std::string_view nombre) {
  for (std::size_t i = 0; i < N; ++i)
    if (esquema[i] == nombre) return static_cast<int>(i);
  return -1;
}

}  // namespace campo

class Campo {
 public:
  // Solo en tiempo de compilación: un nombre que no está en ningún esquema no es
  // una expresión constante y el programa no compila.
  // Un literal ("Total") también vale y se comprueba igual.
  consteval Campo(std::string_view nombre)  // NOLINT: conversión implícita a propósito
      : nombre_(nombre),
        en_documento_(campo::posicion_en_esquema(campo::CAMPOS_DOCUMENTO, nombre)),
        en_item_(campo::posicion_en_esquema(campo::CAMPOS_ITEM, nombre)) {
    if (en_documento_ < 0 && en_item_ < 0) throw "campo que no está en ningún esquema";
  }
  template <std::size_t N>
  consteval Campo(const char (&nombre)[N])  // NOLINT: conversión implícita a propósito
      : Campo(std::string_view(nombre, N - 1)) {}

  constexpr std::string_view nombre() const { return nombre_; }
  // El nombre es también el encabezado de su columna.
  constexpr operator std::string_view() const { return nombre_; }
  // Lugar en cada esquema; nada si ese esquema no lo tiene.
  constexpr std::optional<std::size_t> en_documento() const { return lugar(en_documento_); }
  constexpr std::optional<std::size_t> en_item() const { return lugar(en_item_); }

 private:
  static constexpr std::optional<std::size_t> lugar(int posicion) {
    if (posicion < 0) return std::nullopt;
    return static_cast<std::size_t>(posicion);
  }

  std::string_view nombre_;
  int en_documento_;
  int en_item_;
};

// El nombre del campo (para mensajes y pruebas).
std::ostream& operator<<(std::ostream& salida, Campo campo);

namespace campo {

inline constexpr Campo FECHA_EMISION{"Fecha y hora de Emisión"};
inline constexpr Campo NUMERO_CERTIFICACION{"Número de Certificación"};
inline constexpr Campo TIPO_FACTURA{"Tipo de Factura"};
inline constexpr Campo SERIE{"Serie"};
inline constexpr Campo NUMERO{"Número"};
inline constexpr Campo EXPORTACION{"Exportación"};
inline constexpr Campo NIT_EMISOR{"NIT del Emisor"};
inline constexpr Campo NOMBRE_EMISOR{"Nombre del Emisor"};
inline constexpr Campo DIRECCION_EMISOR{"Dirección del Emisor"};
inline constexpr Campo CODIGO_ESTABLECIMIENTO{"Código de establecimiento"};
inline constexpr Campo NOMBRE_COMERCIAL{"Nombre Comercial"};
inline constexpr Campo REGIMEN{"Régimen"};
inline constexpr Campo REFERENCIAS_NCRE{"Referencias NCRE"};
inline constexpr Campo NIT_RECEPTOR{"NIT del Receptor"};
inline constexpr Campo NOMBRE_RECEPTOR{"Nombre del Receptor"};
inline constexpr Campo CANTIDAD_PREVIEW{"Cantidad Preview"};
inline constexpr Campo CANTIDAD{"Cantidad"};
inline constexpr Campo DESCRIPCION{"Descripción"};
inline constexpr Campo MONEDA{"Moneda"};
inline constexpr Campo TIPO{"Tipo"};
inline constexpr Campo ESTADO{"Estado"};
inline constexpr Campo PRECIO_UNITARIO{"Precio Unitario"};
inline constexpr Campo DESCUENTOS{"Descuentos"};
inline constexpr Campo TOTAL{"Total"};
inline constexpr Campo IVA{"IVA"};
inline constexpr Campo RET_IVA{"Ret. IVA"};
inline constexpr Campo RET_ISR{"Ret. ISR"};
inline constexpr Campo PETROLEO{"Petroleo"};
inline constexpr Campo TURISMO_HOSPEDAJE{"Turismo Hospedaje"};
inline constexpr Campo TURISMO_PASAJE{"Turismo Pasaje"};
inline constexpr Campo TIMBRE_PRENSA{"Timbre de Prensa"};
inline constexpr Campo BOMBEROS{"Bomberos"};
inline constexpr Campo TASA_MUNICIPAL{"Tasa Municipal"};
inline constexpr Campo BEBIDAS_ALCOHOLICAS{"Bebidas Alcoholicas"};
inline constexpr Campo TABACO{"Tabaco"};
inline constexpr Campo CEMENTO{"Cemento"};
inline constexpr Campo BEBIDAS_NO_ALCOHOLICAS{"Bebidas no Alcoholicas"};
inline constexpr Campo TARIFA_PORTUARIA{"Tarifa Portuaria"};

// Los once campos de "otros impuestos", en el orden del registro.
// clang-format off
inline constexpr std::array<Campo, 11> OTROS_IMPUESTOS = {
    PETROLEO, TURISMO_HOSPEDAJE, TURISMO_PASAJE, TIMBRE_PRENSA, BOMBEROS, TASA_MUNICIPAL,
    BEBIDAS_ALCOHOLICAS, TABACO, CEMENTO, BEBIDAS_NO_ALCOHOLICAS, TARIFA_PORTUARIA};
// clang-format on

}  // namespace campo

}  // namespace kestrova::comun
