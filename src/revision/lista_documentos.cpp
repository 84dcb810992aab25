/*
 * Produces the text and signed amounts of the document list from a stored record. `texto_celda` is
 * the entry point for a cell: it picks the field for the column and delegates dates, names and
 * amounts to the helpers. The credit-note test feeds `monto_firmado`, so total and IVA get their
 * sign by the same rule. Nothing here keeps state between calls.
 */
#include "revision/lista_documentos.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "comun/campos.h"
#include "comun/operacion.h"
#include "comun/numeros.h"
#include "comun/texto.h"
#include "revision/seleccion.h"

namespace kestrova::revision {

namespace campo = comun::campo;

std::optional<Columna> columna_por_clave(std::string_view clave) {
  for (int i = 0; i < NUM_COLUMNAS; ++i)
    if (CLAVES_COLUMNAS[i] == clave) return static_cast<Columna>(i);
  return std::nullopt;
}

namespace {

// Empty pieces are kept, so "a--b" gives "a", "" and "b", and text without the separator gives one
// piece. The views point into `s`, which must outlive the result.
std::vector<std::string_view> partir(std::string_view s, char separador) {
  std::vector<std::string_view> piezas;
  std::size_t inicio = 0;
  for (;;) {
    std::size_t pos = s.find(separador, inicio);
    if (pos == std::string_view::npos) {
      piezas.push_back(s.substr(inicio));
      return piezas;
    }
    piezas.push_back(s.substr(inicio, pos - inicio));
    inicio = pos + 1;
  }
}

// Los dos últimos caracteres (puntos de código) del año, o el año entero si es más corto.
std::string ultimos_dos(std::string_view anio) {
  std::u32string u = comun::a_utf32(anio);
  // Counting code points rather than bytes means the cut cannot split a UTF-8 character.
  if (u.size() > 2) u.erase(0, u.size() - 2);
  return comun::a_utf8(u);
}

}  // namespace

std::string _formatear_fecha_corta(std::string_view fecha_emision) {
  std::string fecha = comun::recortar(fecha_emision);
  if (fecha.empty()) return fecha;
  // Without a "T", `find` gives `npos` and `substr` keeps the whole text, so a plain "2025-01-15"
  // also becomes "15/01/25".
  std::string_view parte = std::string_view(fecha).substr(0, fecha.find('T'));
  auto piezas = partir(parte, '-');
  // Only the number of pieces is checked, not that they are digits.
  if (piezas.size() != 3) return fecha;
  return std::string(piezas[2]) + "/" + std::string(piezas[1]) + "/" + ultimos_dos(piezas[0]);
}

std::string nombre_visible(const comun::Registro& doc, comun::Operacion operacion) {
  return doc.texto(operacion == comun::Operacion::ventas ? campo::NOMBRE_RECEPTOR : campo::NOMBRE_EMISOR);
}

std::string _obtener_nombre_visible_documento(const comun::Registro& doc, std::string_view operacion) {
  // Text that does not read as ventas, including an unknown word, is handled as compras.
  const bool ventas = comun::leer_operacion(operacion) == comun::Operacion::ventas;
  return nombre_visible(doc, ventas ? comun::Operacion::ventas : comun::Operacion::compras);
}

bool es_nota_credito(const comun::Registro& doc) {
  const comun::Valor* valor = doc.buscar(campo::TIPO_FACTURA);
  const auto* texto = valor == nullptr ? nullptr : std::get_if<std::string>(valor);
  // A missing field or a value not stored as text counts as an ordinary document, so its amount
  // keeps its sign.
  if (texto == nullptr) return false;
  // Camino corto para el caso de siempre (texto ASCII): la lista recalcula esto
  // para todos los documentos cada vez que cambia una marca.
  std::string_view t = *texto;
  bool ascii = std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string tipo;
  if (ascii) {
    while (!t.empty() && (t.front() == ' ' || (t.front() >= '\t' && t.front() <= '\r'))) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || (t.back() >= '\t' && t.back() <= '\r'))) t.remove_suffix(1);
    for (char c : t) tipo.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  } else {
    // Non-ASCII text needs the Unicode-aware trim and upper-casing, which the byte loops above
    // cannot do.
    tipo = comun::mayusculas(comun::recortar(t));
  }
  return tipo == "NCRE" || tipo == "NABN";
}

double monto_firmado(const comun::Registro& doc, comun::Campo nombre_campo) {
  double monto = doc.numero(nombre_campo);
  // Taking the absolute value first makes stored amounts of 112 and -112 both come out as -112, so
  // an already negative credit note is not turned positive.
  return es_nota_credito(doc) ? -std::fabs(monto) : monto;
}

std::string texto_celda(const comun::Registro& doc, Columna columna, bool marcado, comun::Operacion operacion) {
  switch (columna) {
    case Columna::marcar: return marcado ? "☑" : "☐";
    case Columna::fecha: return _formatear_fecha_corta(doc.texto(campo::FECHA_EMISION));
    case Columna::nombre: {
      // La marca va delante: un nombre largo, cortado con "…" en su columna, no la esconde.
      if (es_anulada(doc)) return "(ANULADA) " + nombre_visible(doc, operacion);
      return nombre_visible(doc, operacion);
    }
    case Columna::tipo: return doc.texto(campo::TIPO_FACTURA);
    case Columna::numero: return doc.texto(campo::NUMERO);
    case Columna::moneda: return doc.texto(campo::MONEDA);
    case Columna::total: return comun::formato_monto(monto_firmado(doc, campo::TOTAL));
    case Columna::iva: return comun::formato_monto(monto_firmado(doc, campo::IVA));
  }
  // Reached only with a value outside the enum, since each column returns above.
  return {};
}

}  // namespace kestrova::revision
