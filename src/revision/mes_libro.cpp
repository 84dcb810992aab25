/*
 * Compares the issue dates of a list of documents with a chosen month and year, and builds the
 * Spanish texts shown about the result. Date texts become an AnioMes in anio_mes_emision, while
 * numero_mes and nombre_mes convert between a month's name and its number by its place in
 * _lista_meses(). The positions found by documentos_fuera_del_mes are the input of the longer
 * pregunta_otros_meses. The period that mes_de_la_mayoria finds can be passed on to
 * marcas_solo_del_mes and texto_marcar_solo. No state is kept between calls.
 */
#include "revision/mes_libro.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "comun/campos.h"
#include "comun/plural.h"
#include "comun/texto.h"
#include "reportes/filas_libro.h"
#include "reportes/orden_libro.h"
#include "revision/en_paralelo.h"
#include "revision/parametros_libro.h"

namespace kestrova::revision {

namespace {

// Entero de dígitos ASCII que ocupa todo el texto.
std::optional<int> entero(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int n = 0;
  auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // from_chars accepts a leading minus, so signs are refused here. Stopping before the end ("12a")
  // or overflowing int also gives nothing, while "02" reads as 2.
  if (ec != std::errc() || fin != s.data() + s.size() || s.front() == '-' || s.front() == '+') return std::nullopt;
  return n;
}

}  // namespace

std::optional<int> numero_mes(std::string_view mes) {
  const std::string buscado = comun::recortar(mes);
  const auto meses = _lista_meses();
  // The place in the list plus one is the month: "Marzo" is at 2 and gives 3. The comparison is
  // exact, so "marzo" gives nothing.
  for (std::size_t i = 0; i < meses.size(); ++i)
    if (meses[i] == buscado) return static_cast<int>(i + 1);
  return std::nullopt;
}

std::optional<AnioMes> anio_mes_emision(std::string_view fecha_emision) {
  const std::string fecha = comun::recortar(fecha_emision);
  // The cut at the T comes before the hyphens are counted, because a zone offset such as -06:00
  // would add a third one and the date would be refused. The view points into fecha, which has to
  // outlive it.
  std::string_view dia = std::string_view(fecha).substr(0, fecha.find('T'));
  auto guion1 = dia.find('-');
  if (guion1 == std::string_view::npos) return std::nullopt;
  auto guion2 = dia.find('-', guion1 + 1);
  if (guion2 == std::string_view::npos || dia.find('-', guion2 + 1) != std::string_view::npos) return std::nullopt;
  auto anio = entero(dia.substr(0, guion1));
  auto mes = entero(dia.substr(guion1 + 1, guion2 - guion1 - 1));
  // The day must be a number too, though its value is not kept: "2025-01-15" gives {2025, 1} and
  // "2025-01-" gives nothing.
  if (!anio || !mes || !entero(dia.substr(guion2 + 1))) return std::nullopt;
  return AnioMes{*anio, *mes};
}

std::vector<std::size_t> documentos_fuera_del_mes(const std::vector<comun::Registro>& datos, std::string_view mes,
                                                  std::string_view anio) {
  // Both are read once for the whole list: "Febrero" and "2025" become {2025, 2}, so a document
  // dated 2025-01-31 is added.
  const std::optional<int> m = numero_mes(mes);
  const std::optional<int> a = entero(comun::recortar(anio));
  std::vector<std::size_t> fuera;
  for (std::size_t i = 0; i < datos.size(); ++i) {
    const auto emision = anio_mes_emision(datos[i].texto(comun::campo::FECHA_EMISION));
    if (!m || !a || !emision || *emision != AnioMes{*a, *m}) fuera.push_back(i);
  }
  return fuera;
}

std::size_t contar_documentos_usd(const std::vector<comun::Registro>& datos) {
  std::size_t n = 0;
  for (const auto& d : datos)
    if (comun::mayusculas(comun::recortar(d.texto(comun::campo::MONEDA))) == "USD") ++n;
  return n;
}

// Los textos se arman con append: g++ 12 da un aviso falso de -Wrestrict con
// "literal" + std::string en -O0.
std::string pregunta_otros_meses(std::size_t cuantos, std::string_view mes, std::string_view anio) {
  std::string t = std::to_string(cuantos);
  t.append(comun::singular_o_plural(cuantos, " de los documentos marcados no es de ",
                                    " de los documentos marcados no son de "));
  t.append(mes).append(" ").append(anio);
  t.append(". ¿Generar el libro de todos modos?");
  return t;
}

std::string pregunta_otros_meses(const std::vector<comun::Registro>& datos, const std::vector<std::size_t>& fuera,
                                 std::string_view mes, std::string_view anio) {
  std::vector<comun::Registro> nombrados;
  // Positions past the end of datos are skipped, and the count below is taken from what remains,
  // so the heading agrees with the list.
  for (std::size_t i : fuera)
    if (i < datos.size()) nombrados.push_back(datos[i]);
  std::string t = std::to_string(nombrados.size());
  t.append(comun::singular_o_plural(nombrados.size(), " de los documentos marcados no es de ",
                                    " de los documentos marcados no son de "));
  t.append(mes).append(" ").append(anio).append(":");
  // These positions index nombrados, not datos.
  const std::vector<std::size_t> orden = reportes::orden_de_libro(nombrados);
  for (std::size_t k = 0; k < orden.size() && k < DOCUMENTOS_NOMBRADOS; ++k) {
    using namespace comun::campo;
    const comun::Registro& d = nombrados[orden[k]];
    const std::string fecha = reportes::_formatear_fecha_libro(d.texto(FECHA_EMISION));
    t.append("\n").append(fecha.empty() ? std::string("sin fecha") : fecha);
    t.append(", serie ").append(comun::recortar(d.texto(SERIE)));
    t.append(", número ").append(comun::recortar(d.texto(NUMERO)));
  }
  // With 8 documents, 5 get a line and "y 3 más." follows; with exactly 5 there is no such ending.
  if (orden.size() > DOCUMENTOS_NOMBRADOS)
    t.append("\ny ").append(std::to_string(orden.size() - DOCUMENTOS_NOMBRADOS)).append(" más.");
  t.append("\n¿Generar el libro de todos modos?");
  return t;
}

std::optional<AnioMes> mes_de_la_mayoria(const std::vector<comun::Registro>& datos, const std::vector<char>& marcas) {
  const bool alguno = std::any_of(marcas.begin(), marcas.end(), [](char m) { return m != 0; });
  // La ventana de revisión lo pregunta al abrirse, con todos sus documentos: cada tramo
  // cuenta en su hilo y luego se suman las cuentas (los meses distintos son pocos).
  using Cuentas = std::map<std::pair<int, int>, std::size_t>;
  // Each stretch adds only to its own map, so the threads need no lock; the maps are summed after
  // they finish.
  std::vector<Cuentas> por_tramo(tramos_de(datos.size()));
  en_tramos(datos.size(), [&](std::size_t t, std::size_t inicio, std::size_t fin) {
    for (std::size_t i = inicio; i < fin; ++i) {
      // Once some mark is set, a document beyond the end of marcas counts as unmarked.
      if (alguno && (i >= marcas.size() || !marcas[i])) continue;
      const comun::Valor* fecha = datos[i].buscar(comun::campo::FECHA_EMISION);
      const std::string* texto = fecha == nullptr ? nullptr : std::get_if<std::string>(fecha);
      // A date stored as text is read without copying it out of the record; an absent field or
      // another type goes through texto().
      const auto am = texto != nullptr ? anio_mes_emision(*texto)
                                       : anio_mes_emision(datos[i].texto(comun::campo::FECHA_EMISION));
      if (am) ++por_tramo[t][{am->anio, am->mes}];
    }
  });
  Cuentas cuantos;
  for (const Cuentas& cuentas : por_tramo)
    for (const auto& [am, n] : cuentas) cuantos[am] += n;
  std::optional<AnioMes> mejor;
  // Starting at 0 lets the first month in. With 3 documents in January and 3 in February of the
  // same year, the strict comparison keeps January.
  std::size_t mas = 0;
  for (const auto& [am, n] : cuantos)  // en orden de fecha: en un empate queda el más antiguo
    if (n > mas) mas = n, mejor = AnioMes{am.first, am.second};
  return mejor;
}

std::string nombre_mes(int mes) {
  const auto meses = _lista_meses();
  // The range is checked before the index is formed, since month 0 would otherwise turn into a
  // huge unsigned position.
  return mes >= 1 && mes <= 12 ? meses[static_cast<std::size_t>(mes - 1)] : std::string();
}

std::string texto_periodo(AnioMes periodo) {
  std::string t = nombre_mes(periodo.mes);
  return t.append(" ").append(std::to_string(periodo.anio));
}

std::vector<char> marcas_solo_del_mes(const std::vector<comun::Registro>& datos, AnioMes periodo) {
  std::vector<char> marcas;
  marcas.reserve(datos.size());
  // An empty optional never equals a period, so a document with an unreadable date is left
  // unmarked.
  for (const auto& d : datos) marcas.push_back(anio_mes_emision(d.texto(comun::campo::FECHA_EMISION)) == periodo);
  return marcas;
}

std::string texto_marcar_solo(AnioMes periodo) {
  std::string t = "Marcar solo ";
  return t.append(texto_periodo(periodo));
}

std::string pregunta_dolares_sin_convertir(std::size_t cuantos) {
  std::string t = comun::contar(cuantos, "documento", "documentos");
  t.append(comun::singular_o_plural(cuantos, " está en dólares y no se convertirá a quetzales. ¿Continuar?",
                                    " están en dólares y no se convertirán a quetzales. ¿Continuar?"));
  return t;
}

}  // namespace kestrova::revision
