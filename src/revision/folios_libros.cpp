/*
 * Keeps a JSON register of the folio ranges used by each client's monthly books and works out
 * where a book starts. meses_del_libro picks one client's months out of what leer_folios read;
 * proponer_folio and problema_folios choose and check a range against them. Once a book is
 * written, tramo_escrito turns the page count from paginas_con_folio into the range that
 * anotar_folios stores. Those calculations work on a plain map and touch no file, and they rely on
 * month keys sorting as text in date order.
 */
#include "revision/folios_libros.h"

#include <algorithm>
#include <exception>
#include <regex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "clientes/configuracion.h"
#include "comun/archivo_atomico.h"
#include "comun/lectura_acotada.h"
#include "comun/nit.h"
#include "comun/plataforma.h"
#include "comun/texto.h"
#include "revision/parametros_libro.h"

namespace kestrova::revision {

namespace fs = std::filesystem;

namespace {

constexpr const char* NOMBRE_FOLIOS = "folios_libros.json";

std::string nombre_libro(comun::Operacion libro) {
  return libro == comun::Operacion::compras ? "compras" : "ventas";
}

// The whole string must match, so "2025-3" and "2025-13" fail. The zero padding matters: without
// it, "2025-10" would sort before "2025-3" and the neighbour searches below would pick the wrong
// month.
bool clave_mes_valida(const std::string& clave) {
  static const std::regex forma(R"(\d{4}-(0[1-9]|1[0-2]))");
  return std::regex_match(clave, forma);
}

// Accepts 0 up to folio_maximo(). A decimal such as 12.0 or a quoted "12" is not an integer here,
// and an unsigned value too large for long long turns negative, so the lower bound rejects it.
std::optional<long long> folio_json(const nlohmann::json& v) {
  if (!v.is_number_integer()) return std::nullopt;
  const long long f = v.get<long long>();
  if (f < 0 || f > folio_maximo()) return std::nullopt;
  return f;
}

std::string describir_tramo(const std::string& mes, TramoFolios t) {
  return "el libro de " + mes + " (folios " + std::to_string(t.primero) + " a " + std::to_string(t.ultimo) + ")";
}

}  // namespace

fs::path ruta_folios_libros() { return clientes::get_app_dir() / NOMBRE_FOLIOS; }

RegistroFolios leer_folios(const fs::path& archivo) {
  RegistroFolios registro;
  if (archivo.empty()) return registro;
  const std::string bytes = comun::leer_archivo_acotado(archivo, TAMANO_MAXIMO_FOLIOS);
  // The expected shape nests four levels: root, client, book and the pair of folios. Anything
  // deeper is dropped before it is parsed.
  if (bytes.empty() || comun::profundidad_json(bytes) > 4) return registro;
  // With exceptions turned off, bad JSON gives a discarded value, which is_object() then rejects.
  const nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
  if (!j.is_object()) return registro;
  for (const auto& [nit_archivo, libros] : j.items()) {
    const std::string nit = comun::normalizar_nit(nit_archivo);
    // The key must already be in normalized form; otherwise two spellings of one NIT would fold
    // into the same client and one could overwrite the other's months.
    if (nit.empty() || nit != nit_archivo || !libros.is_object()) continue;
    for (const auto& [libro, meses] : libros.items()) {
      if ((libro != "compras" && libro != "ventas") || !meses.is_object()) continue;
      for (const auto& [mes, tramo] : meses.items()) {
        if (!clave_mes_valida(mes) || !tramo.is_array() || tramo.size() != 2) continue;
        const auto primero = folio_json(tramo[0]), ultimo = folio_json(tramo[1]);
        if (!primero || !ultimo || *ultimo < *primero) continue;
        registro[nit][libro][mes] = {*primero, *ultimo};
      }
    }
  }
  return registro;
}

std::string texto_folios(const RegistroFolios& registro) {
  // ordered_json keeps insertion order, which here is the sorted order of the maps. Entries are
  // created in the innermost loop, so a client or book without months leaves no trace in the text.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [nit, libros] : registro)
    for (const auto& [libro, meses] : libros)
      for (const auto& [mes, t] : meses) j[nit][libro][mes] = nlohmann::ordered_json::array({t.primero, t.ultimo});
  return j.dump(2) + "\n";
}

std::optional<std::string> clave_mes(std::string_view mes, std::string_view anio) {
  const std::vector<std::string> meses = _lista_meses();
  const auto it = std::find(meses.begin(), meses.end(), comun::recortar(mes));
  const std::string a = comun::recortar(anio);
  if (it == meses.end() || a.size() != 4 || !std::all_of(a.begin(), a.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // The position in the list gives the month: "Marzo" is at index 2, so with "2025" the key is
  // "2025-03".
  const long numero = (it - meses.begin()) + 1;
  return a + (numero < 10 ? "-0" : "-") + std::to_string(numero);
}

void anotar_folios(const fs::path& archivo, std::string_view nit, comun::Operacion libro, const std::string& mes_clave,
                   TramoFolios tramo, const fs::path& cerrojo, std::chrono::milliseconds espera) {
  const std::string clave_nit = comun::normalizar_nit(nit);
  // Checked outside the try block, so this message reaches the caller without the second prefix
  // added below.
  if (clave_nit.empty() || !clave_mes_valida(mes_clave) || tramo.ultimo < tramo.primero)
    throw std::runtime_error("No se pudieron anotar los folios: datos del libro incompletos.");
  try {
    // Leer de nuevo bajo el cerrojo: otro proceso pudo anotar otro mes o cliente.
    comun::Cerrojo candado(cerrojo.empty() ? fs::path(archivo.string() + ".lock") : cerrojo, espera);
    // Reading, changing and writing all happen while `candado` is alive; releasing it sooner would
    // let another process's entry be overwritten.
    RegistroFolios registro = leer_folios(archivo);
    registro[clave_nit][nombre_libro(libro)][mes_clave] = tramo;
    comun::escribir_archivo_atomico(archivo, texto_folios(registro));
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("No se pudieron anotar los folios usados: ") + e.what());
  }
}

void anotar_folios_en_la_aplicacion(std::string_view nit, comun::Operacion libro, const std::string& mes_clave,
                                    TramoFolios tramo) {
  anotar_folios(ruta_folios_libros(), nit, libro, mes_clave, tramo, clientes::ruta_cerrojo_configuracion(),
                clientes::ESPERA_CERROJO_CONFIGURACION);
}

FolioPropuesto proponer_folio(const FoliosPorMes& meses, const std::string& mes_clave,
                              std::optional<long long> pedido) {
  // A requested folio is returned as it is, even if it clashes with another month; finding that
  // out is left to problema_folios.
  if (pedido) return {*pedido, OrigenFolio::pedido, {}};
  if (const auto propio = meses.find(mes_clave); propio != meses.end())
    return {propio->second.primero, OrigenFolio::reexportacion,
            "El libro de " + mes_clave + " ya se exportó: se reutiliza su folio inicial " +
                std::to_string(propio->second.primero) + "."};
  // El mes anterior más cercano que tenga folios.
  const auto siguiente = meses.lower_bound(mes_clave);
  // The month itself is absent at this point, so the entry before lower_bound is the closest
  // earlier month. If just later months exist there is none, and the book starts at 1.
  if (siguiente == meses.begin()) return {1, OrigenFolio::primer_libro, {}};
  const auto& [mes_anterior, tramo] = *std::prev(siguiente);
  // With 2025-01 holding 1 to 15, a book for 2025-03 starts at 16. At the maximum the sum is
  // capped, giving a folio already in use that problema_folios reports as an overlap.
  const long long folio = std::min(tramo.ultimo + 1, folio_maximo());
  return {folio, OrigenFolio::continua,
          "El libro empieza en el folio " + std::to_string(folio) + ", tras el último de " + mes_anterior + "."};
}

std::optional<std::string> problema_folios(const FoliosPorMes& meses, const std::string& mes_clave,
                                           TramoFolios tramo, bool ultimo_conocido) {
  for (const auto& [mes, otro] : meses) {
    // The month's own range is about to be replaced, so exporting it again must not count as an
    // overlap.
    if (mes == mes_clave) continue;
    // Both ends are inclusive. For 10 to 20 against 1 to 15, 10 <= 15 and 1 <= 20 hold, and the
    // first shared folio is max(10, 1) = 10.
    if (tramo.primero <= otro.ultimo && otro.primero <= tramo.ultimo) {
      const long long comun_primero = std::max(tramo.primero, otro.primero);
      return "El folio " + std::to_string(comun_primero) + " ya lo usó " + describir_tramo(mes, otro) + ".";
    }
  }
  // upper_bound skips the month's own entry, while lower_bound stops at or after it, so stepping
  // back once gives the previous month in either case.
  const auto siguiente = meses.upper_bound(mes_clave);
  auto anterior = meses.lower_bound(mes_clave);
  if (anterior != meses.begin()) {
    --anterior;
    // After a month ending in 15, starting at 16 is contiguous and 17 leaves a gap.
    if (tramo.primero > anterior->second.ultimo + 1)
      return "Quedan folios sin usar entre " + describir_tramo(anterior->first, anterior->second) +
             " y este libro, que empieza en el folio " + std::to_string(tramo.primero) + ".";
  }
  if (ultimo_conocido && siguiente != meses.end() && siguiente->second.primero > tramo.ultimo + 1)
    return "Quedan folios sin usar entre este libro, que termina en el folio " + std::to_string(tramo.ultimo) +
           ", y " + describir_tramo(siguiente->first, siguiente->second) + ".";
  return std::nullopt;
}

TramoFolios tramo_escrito(const FoliosPorMes& meses, const std::string& mes_clave, long long primero,
                          std::optional<long long> paginas) {
  TramoFolios tramo{primero, primero};
  // The last folio is included: 3 pages from 16 give 16 to 18. A count below one still uses one
  // folio.
  if (paginas) tramo.ultimo = primero + std::max(*paginas, 1LL) - 1;
  else if (const auto propio = meses.find(mes_clave); propio != meses.end() && propio->second.primero == primero)
    tramo.ultimo = propio->second.ultimo;
  return tramo;
}

FoliosPorMes meses_del_libro(const RegistroFolios& registro, std::string_view nit, comun::Operacion libro) {
  const auto cliente = registro.find(comun::normalizar_nit(nit));
  if (cliente == registro.end()) return {};
  const auto meses = cliente->second.find(nombre_libro(libro));
  return meses == cliente->second.end() ? FoliosPorMes{} : meses->second;
}

std::optional<long long> paginas_con_folio(const fs::path& archivo) {
  // Nuestros PDF no usan flujos de objetos: cada página es un diccionario
  // "/Type /Page" a la vista (el árbol de páginas es "/Type /Pages") con su
  // "/MediaBox [ 0 0 ancho alto ]". Las páginas del libro son horizontales y
  // llevan folio; la del resumen, vertical, no.
  const std::string bytes = comun::leer_archivo_acotado(archivo, std::size_t{1} << 29);
  static const std::regex caja(R"(^\s*/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
  constexpr std::string_view PAGINA = "/Type /Page";
  long long paginas = 0;
  for (std::size_t i = bytes.find(PAGINA); i != std::string::npos; i = bytes.find(PAGINA, i + 1)) {
    const std::size_t fin = i + PAGINA.size();
    // Skips "/Type /Pages", the page tree node, which shares this prefix.
    if (fin < bytes.size() && bytes[fin] == 's') continue;
    std::smatch m;
    // The match results point into `resto`, so it has to be a named string that outlives them.
    const std::string resto = bytes.substr(fin, 120);
    // Wider than tall counts: 792 by 612 adds a page, 612 by 792 does not.
    if (std::regex_search(resto, m, caja) && std::stod(m[1].str()) > std::stod(m[2].str())) ++paginas;
  }
  if (paginas == 0) return std::nullopt;
  return paginas;
}

}  // namespace kestrova::revision
