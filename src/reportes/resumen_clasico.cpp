#include "reportes/resumen_clasico.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "comun/campos.h"
#include "comun/numeros.h"
#include "reportes/campos_resueltos.h"
#include "reportes/comparacion_tipos.h"

namespace kestrova::reportes {

namespace campo = comun::campo;

namespace {

// Líneas 1 a 8: un código de "Tipo de Factura" cada una. Las dos primeras (notas
// de crédito y de abono) van en negativo.
struct LineaPorTipo {
  std::string_view codigo;
  std::string_view concepto;
};

constexpr std::array<LineaPorTipo, 8> LINEAS_POR_TIPO = {{
    {"NCRE", "Notas de Créditos"},
    {"NABN", "Notas de Abonos"},
    {"FPEQ", "Pequeños Contribuyentes"},
    {"FESP", "Facturas Especiales"},
    {"NDEB", "Notas de Débito"},
    {"RDON", "Recibos de Donación"},
    {"RECI", "Recibos"},
    {"CIVA", "Constancia Excencion de IVA"},
}};

// Líneas 15 a 26: sumas de un campo de todos los documentos, con su signo.
struct LineaPorCampo {
  std::string_view concepto;
  std::string_view campo;
};

constexpr std::array<LineaPorCampo, 12> LINEAS_POR_CAMPO = {{
    {"Retenciones IVA", campo::RET_IVA},
    {"Retenciones ISR", campo::RET_ISR},
    {"Turismo Hospedaje", campo::TURISMO_HOSPEDAJE},
    {"Turismo Pasaje", campo::TURISMO_PASAJE},
    {"Timbre de Prensa", campo::TIMBRE_PRENSA},
    {"Bomberos", campo::BOMBEROS},
    {"Tasa Municipal", campo::TASA_MUNICIPAL},
    {"Bebidas Alcoholicas", campo::BEBIDAS_ALCOHOLICAS},
    {"Tabaco", campo::TABACO},
    {"Cemento", campo::CEMENTO},
    {"Bebidas no Alcoholicas", campo::BEBIDAS_NO_ALCOHOLICAS},
    {"Tarifa Portuaria", campo::TARIFA_PORTUARIA},
}};

struct Suma {
  long long documentos = 0;
  double monto = 0.0;
  double iva = 0.0;
};

// Sumas por clase de ítem: solo los ítems de documentos fuera de los ocho códigos.
struct SumasItems {
  Suma bienes, servicios, combustibles;
  double idp = 0.0;
};

// Línea (0 a 7) de un "Tipo de Factura" en mayúsculas sin recortar; nada si no
// es uno de los ocho códigos.
std::optional<std::size_t> indice_tipo(const comun::Valor* tipo_factura) {
  std::string respaldo;
  std::string_view tipo = vista_texto(tipo_factura, respaldo);
  // Camino rápido (se pregunta por cada ítem): en ASCII las mayúsculas no cambian
  // el largo, así que solo un texto de cuatro letras puede ser uno de los códigos.
  const bool ascii = std::all_of(tipo.begin(), tipo.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    if (tipo.size() != 4) return std::nullopt;
    char mayus[4];
    for (std::size_t i = 0; i < 4; ++i)
      mayus[i] = tipo[i] >= 'a' && tipo[i] <= 'z' ? static_cast<char>(tipo[i] - 32) : tipo[i];
    for (std::size_t i = 0; i < LINEAS_POR_TIPO.size(); ++i)
      if (std::string_view(mayus, 4) == LINEAS_POR_TIPO[i].codigo) return i;
    return std::nullopt;
  }
  for (std::size_t i = 0; i < LINEAS_POR_TIPO.size(); ++i)
    if (igual_en_mayusculas(tipo, LINEAS_POR_TIPO[i].codigo)) return i;
  return std::nullopt;
}

SumasItems sumar_items(const std::vector<comun::Registro>& items) {
  SumasItems s;
  auto campos = resolver_campos(campo::TIPO_FACTURA, campo::TIPO, campo::TOTAL, campo::IVA, campo::PETROLEO);
  for (const comun::Registro& item : items) {
    if (indice_tipo(campos.valor(item, 0))) continue;
    double total = comun::_safe_num(campos.valor(item, 2)), iva = comun::_safe_num(campos.valor(item, 3));
    double petroleo = comun::_safe_num(campos.valor(item, 4));
    Suma* clase = nullptr;
    if (petroleo > 0.0) {
      clase = &s.combustibles;
      s.idp += petroleo;
    } else {
      const comun::Valor* tipo = campos.valor(item, 1);
      if (valor_igual_en_mayusculas(tipo, "BIEN")) clase = &s.bienes;
      else if (valor_igual_en_mayusculas(tipo, "SERVICIO")) clase = &s.servicios;
    }
    if (clase) {
      clase->monto += total;
      clase->iva += iva;
    }
  }
  return s;
}

LineaResumen linea_montos(std::string_view concepto, double monto, double iva) {
  return {std::string(concepto), std::nullopt, monto, iva};
}

}  // namespace

ResumenClasico _build_resumen_clasico_data(const std::vector<comun::Registro>& df_resumen_base,
                                           const std::vector<comun::Registro>& filas_itemizadas) {
  std::array<Suma, LINEAS_POR_TIPO.size()> por_tipo{};
  std::array<double, LINEAS_POR_CAMPO.size()> por_campo{};
  // Campos resueltos una vez por esquema: los 12 de las líneas 15 a 26, tipo, total e IVA.
  CamposResueltos<LINEAS_POR_CAMPO.size() + 3> campos;
  for (std::size_t j = 0; j < LINEAS_POR_CAMPO.size(); ++j) campos.nombres[j] = LINEAS_POR_CAMPO[j].campo;
  const std::size_t TIPO_FACTURA = LINEAS_POR_CAMPO.size(), TOTAL = TIPO_FACTURA + 1, IVA = TIPO_FACTURA + 2;
  campos.nombres[TIPO_FACTURA] = campo::TIPO_FACTURA;
  campos.nombres[TOTAL] = campo::TOTAL;
  campos.nombres[IVA] = campo::IVA;
  for (const comun::Registro& doc : df_resumen_base) {
    if (const std::optional<std::size_t> i = indice_tipo(campos.valor(doc, TIPO_FACTURA))) {
      Suma& s = por_tipo[*i];
      ++s.documentos;
      s.monto += comun::_safe_num(campos.valor(doc, TOTAL));
      s.iva += comun::_safe_num(campos.valor(doc, IVA));
    }
    for (std::size_t j = 0; j < LINEAS_POR_CAMPO.size(); ++j) por_campo[j] += comun::_safe_num(campos.valor(doc, j));
  }
  SumasItems items = sumar_items(filas_itemizadas);

  ResumenClasico r;
  r.rows.reserve(LINEAS_RESUMEN);
  for (std::size_t i = 0; i < LINEAS_POR_TIPO.size(); ++i) {
    const Suma& s = por_tipo[i];
    // Se suma primero y luego se niega el valor absoluto: sin notas queda un cero negativo.
    bool negativa = i < 2;
    r.rows.push_back({std::string(LINEAS_POR_TIPO[i].concepto), s.documentos, negativa ? -std::fabs(s.monto) : s.monto,
                      negativa ? -std::fabs(s.iva) : s.iva});
  }
  r.rows.push_back({});
  r.rows.push_back(linea_montos("Suma de Bienes", items.bienes.monto, items.bienes.iva));
  r.rows.push_back(linea_montos("Suma de Servicios", items.servicios.monto, items.servicios.iva));
  r.rows.push_back({});
  r.rows.push_back(linea_montos("Combustibles", items.combustibles.monto, items.combustibles.iva));
  r.rows.push_back({"IDP Combustibles", std::nullopt, items.idp, std::nullopt});
  for (std::size_t j = 0; j < LINEAS_POR_CAMPO.size(); ++j)
    r.rows.push_back({std::string(LINEAS_POR_CAMPO[j].concepto), std::nullopt, por_campo[j], std::nullopt});

  r.total_docs_exportados = static_cast<long long>(df_resumen_base.size());
  for (const LineaResumen& linea : r.rows) {
    if (linea.monto) r.total_monto_resumen += *linea.monto;
    if (linea.iva) r.total_iva_resumen += *linea.iva;
  }
  return r;
}

}  // namespace kestrova::reportes
