#pragma once
// Nombres de los campos del registro de documento (37) y de la fila de ítem (38).
// Se escriben exactamente así (con tildes) porque también son los encabezados de
// las columnas de los libros exportados.

#include <array>
#include <string_view>

namespace kestrova::comun::campo {

inline constexpr std::string_view FECHA_EMISION = "Fecha y hora de Emisión";
inline constexpr std::string_view NUMERO_CERTIFICACION = "Número de Certificación";
inline constexpr std::string_view TIPO_FACTURA = "Tipo de Factura";
inline constexpr std::string_view SERIE = "Serie";
inline constexpr std::string_view NUMERO = "Número";
inline constexpr std::string_view EXPORTACION = "Exportación";
inline constexpr std::string_view NIT_EMISOR = "NIT del Emisor";
inline constexpr std::string_view NOMBRE_EMISOR = "Nombre del Emisor";
inline constexpr std::string_view DIRECCION_EMISOR = "Dirección del Emisor";
inline constexpr std::string_view CODIGO_ESTABLECIMIENTO = "Código de establecimiento";
inline constexpr std::string_view NOMBRE_COMERCIAL = "Nombre Comercial";
inline constexpr std::string_view REGIMEN = "Régimen";
inline constexpr std::string_view REFERENCIAS_NCRE = "Referencias NCRE";
inline constexpr std::string_view NIT_RECEPTOR = "NIT del Receptor";
inline constexpr std::string_view NOMBRE_RECEPTOR = "Nombre del Receptor";
inline constexpr std::string_view CANTIDAD_PREVIEW = "Cantidad Preview";
inline constexpr std::string_view CANTIDAD = "Cantidad";
inline constexpr std::string_view DESCRIPCION = "Descripción";
inline constexpr std::string_view MONEDA = "Moneda";
inline constexpr std::string_view TIPO = "Tipo";
inline constexpr std::string_view ESTADO = "Estado";
inline constexpr std::string_view PRECIO_UNITARIO = "Precio Unitario";
inline constexpr std::string_view DESCUENTOS = "Descuentos";
inline constexpr std::string_view TOTAL = "Total";
inline constexpr std::string_view IVA = "IVA";
inline constexpr std::string_view RET_IVA = "Ret. IVA";
inline constexpr std::string_view RET_ISR = "Ret. ISR";
inline constexpr std::string_view PETROLEO = "Petroleo";
inline constexpr std::string_view TURISMO_HOSPEDAJE = "Turismo Hospedaje";
inline constexpr std::string_view TURISMO_PASAJE = "Turismo Pasaje";
inline constexpr std::string_view TIMBRE_PRENSA = "Timbre de Prensa";
inline constexpr std::string_view BOMBEROS = "Bomberos";
inline constexpr std::string_view TASA_MUNICIPAL = "Tasa Municipal";
inline constexpr std::string_view BEBIDAS_ALCOHOLICAS = "Bebidas Alcoholicas";
inline constexpr std::string_view TABACO = "Tabaco";
inline constexpr std::string_view CEMENTO = "Cemento";
inline constexpr std::string_view BEBIDAS_NO_ALCOHOLICAS = "Bebidas no Alcoholicas";
inline constexpr std::string_view TARIFA_PORTUARIA = "Tarifa Portuaria";

// Los once campos de "otros impuestos", en el orden del registro.
// clang-format off
inline constexpr std::array<std::string_view, 11> OTROS_IMPUESTOS = {
    PETROLEO, TURISMO_HOSPEDAJE, TURISMO_PASAJE, TIMBRE_PRENSA, BOMBEROS, TASA_MUNICIPAL,
    BEBIDAS_ALCOHOLICAS, TABACO, CEMENTO, BEBIDAS_NO_ALCOHOLICAS, TARIFA_PORTUARIA};
// clang-format on

// Registro de documento: 37 campos en este orden.
// clang-format off
inline constexpr std::array<std::string_view, 37> CAMPOS_DOCUMENTO = {
    FECHA_EMISION, NUMERO_CERTIFICACION, TIPO_FACTURA, SERIE, NUMERO, EXPORTACION,
    NIT_EMISOR, NOMBRE_EMISOR, DIRECCION_EMISOR, CODIGO_ESTABLECIMIENTO, NOMBRE_COMERCIAL,
    REGIMEN, REFERENCIAS_NCRE, NIT_RECEPTOR, NOMBRE_RECEPTOR, CANTIDAD, DESCRIPCION, MONEDA,
    TIPO, ESTADO, PRECIO_UNITARIO, DESCUENTOS, TOTAL, IVA, RET_IVA, RET_ISR,
    PETROLEO, TURISMO_HOSPEDAJE, TURISMO_PASAJE, TIMBRE_PRENSA, BOMBEROS, TASA_MUNICIPAL,
    BEBIDAS_ALCOHOLICAS, TABACO, CEMENTO, BEBIDAS_NO_ALCOHOLICAS, TARIFA_PORTUARIA};
// clang-format on

// Fila de ítem: los 15 primeros campos del documento, "Cantidad Preview" y los del ítem.
// clang-format off
inline constexpr std::array<std::string_view, 38> CAMPOS_ITEM = {
    FECHA_EMISION, NUMERO_CERTIFICACION, TIPO_FACTURA, SERIE, NUMERO, EXPORTACION,
    NIT_EMISOR, NOMBRE_EMISOR, DIRECCION_EMISOR, CODIGO_ESTABLECIMIENTO, NOMBRE_COMERCIAL,
    REGIMEN, REFERENCIAS_NCRE, NIT_RECEPTOR, NOMBRE_RECEPTOR, CANTIDAD_PREVIEW, CANTIDAD,
    DESCRIPCION, MONEDA, TIPO, ESTADO, PRECIO_UNITARIO, DESCUENTOS, TOTAL, IVA, RET_IVA,
    RET_ISR, PETROLEO, TURISMO_HOSPEDAJE, TURISMO_PASAJE, TIMBRE_PRENSA, BOMBEROS,
    TASA_MUNICIPAL, BEBIDAS_ALCOHOLICAS, TABACO, CEMENTO, BEBIDAS_NO_ALCOHOLICAS,
    TARIFA_PORTUARIA};
// clang-format on

// Cuántos campos iniciales repite la fila de ítem de su documento.
inline constexpr std::size_t CAMPOS_COMUNES_ITEM = 15;

}  // namespace kestrova::comun::campo
