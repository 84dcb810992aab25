// Un archivo FEL por el camino de un archivo del lector: bytes dentro, registro y
// filas o una excepción fuera. Para que el documento no se descarte en el filtro de
// cliente, los identificadores son los NIT del propio documento (cuando se puede
// analizar), así se recorre también todo lo que viene después del filtro.
//
// Además de los sanitizadores se comprueba lo que promete el lector: un fallo no
// deja nada en el resultado, cada registro tiene su esquema completo, todo texto
// es UTF-8 válido, y el contexto del analizador que se reutiliza de una entrada a la
// siguiente (como al leer una carpeta) da lo mismo que uno nuevo.
//
// Los mismos bytes se leen también como un archivo .zip de la carpeta (las semillas
// traen zips con documentos, anulaciones, repetidos y nombres hostiles): cada línea
// de la consola es una sola línea, sin controles que la terminal interprete, y cada
// error de la lista salió también por la consola.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "comun_fuzz.h"
#include "comun/campos.h"
#include "comun/fallo_documento.h"
#include "comun/nit.h"
#include "comun/texto.h"
#include "fel/lector.h"
#include "fel/lector_detalle.h"
#include "fel/xml_dte.h"

namespace {

using namespace kestrova;

std::vector<std::string> identificadores_del_documento(std::string_view bytes) {
  std::vector<std::string> ids;
  try {
    fel::DocumentoXml doc = fel::analizar_xml(bytes);
    for (auto [elemento, atributo] : {std::pair{"Emisor", "NITEmisor"}, std::pair{"Receptor", "IDReceptor"}}) {
      std::string id =
          comun::normalizar_nit(fel::atributo_o_vacio(fel::primer_descendiente(doc.raiz(), elemento), atributo));
      if (!id.empty()) ids.push_back(std::move(id));
    }
  } catch (const std::exception&) {
  }
  if (ids.empty()) ids.push_back("1234567K");
  return ids;
}

void revisar_registro(const comun::Registro& r, std::size_t campos) {
  exigir(r.tamano() == campos);
  for (std::size_t i = 0; i < r.tamano(); ++i)
    if (const auto* t = std::get_if<std::string>(&r.valor(i))) exigir(comun::es_utf8_valido(*t));
}

struct Lectura {
  fel::ResultadoLectura resultado;
  std::string fallo;
  bool fallo_lanzado = false;
};

template <typename Leer>
Lectura leer_con(Leer&& leer) {
  Lectura l;
  // Un documento hostil solo puede dar un fallo de documento: cualquier otra excepción
  // (un invariante roto) sale de aquí y el fuzzer la informa como hallazgo.
  try {
    leer(l.resultado);
  } catch (const comun::FalloDocumento& e) {
    l.fallo_lanzado = true;
    l.fallo = e.what();
  }
  return l;
}

// Una línea de la consola: una sola, en UTF-8 válido y sin caracteres de control.
void revisar_linea(std::string_view linea) {
  exigir(comun::es_utf8_valido(linea));
  for (char c : linea) {
    const auto b = static_cast<unsigned char>(c);
    exigir(b >= 0x20 || b == '\t');
    exigir(b != 0x7F);
  }
}

void leer_como_zip(std::string_view bytes, const std::vector<std::string>& ids) {
  // Límites chicos: el fuzzing no debe pasarse el tiempo descomprimiendo.
  fel::detalle::LimitesZip limites;
  limites.entrada = 1u << 20;
  limites.total = 4u << 20;
  for (const char* operacion : {"VENTAS", "COMPRAS"}) {
    std::vector<std::string> consola;
    fel::ResultadoLectura r = fel::detalle::procesar_zip_en_memoria(
        bytes, "lote.zip", operacion, ids, [&](std::string_view l) { consola.emplace_back(l); }, limites);
    for (const auto& l : consola) revisar_linea(l);
    exigir(r.resumen.errores == static_cast<long long>(r.errores.size()));
    std::size_t en_consola = 0;
    for (const auto& e : r.errores) {
      revisar_linea(e);
      for (const auto& l : consola) en_consola += l == e ? 1 : 0;
    }
    exigir(en_consola >= r.errores.size());
    for (const auto& d : r.datos) revisar_registro(d, comun::campo::CAMPOS_DOCUMENTO.size());
    for (const auto& f : r.filas_itemizadas) revisar_registro(f, comun::campo::CAMPOS_ITEM.size());
  }
}

// Los NIT de los documentos que trae un zip no se conocen sin abrirlo: se usan los de
// los ejemplos y las pruebas.
const std::vector<std::string> IDS_ZIP = {"1234567K", "4455667"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
  const std::string_view bytes(reinterpret_cast<const char*>(datos), tamano);
  const std::vector<std::string> ids = identificadores_del_documento(bytes);
  static fel::AnalizadorXml reutilizado;
  for (bool ventas : {true, false}) {
    Lectura nueva = leer_con([&](fel::ResultadoLectura& r) { fel::procesar_bytes_fel(bytes, ventas, ids, r); });
    Lectura seguida =
        leer_con([&](fel::ResultadoLectura& r) { fel::procesar_bytes_fel(reutilizado, bytes, ventas, ids, r); });
    exigir(nueva.fallo_lanzado == seguida.fallo_lanzado && nueva.fallo == seguida.fallo);
    exigir(nueva.resultado.datos == seguida.resultado.datos);
    exigir(nueva.resultado.filas_itemizadas == seguida.resultado.filas_itemizadas);
    const fel::ResultadoLectura& r = nueva.resultado;
    if (nueva.fallo_lanzado) {
      exigir(r.datos.empty() && r.filas_itemizadas.empty() && r.errores.empty());
      exigir(comun::es_utf8_valido(nueva.fallo));
      continue;
    }
    exigir(r.datos.size() <= 1);
    for (const auto& d : r.datos) revisar_registro(d, comun::campo::CAMPOS_DOCUMENTO.size());
    for (const auto& f : r.filas_itemizadas) revisar_registro(f, comun::campo::CAMPOS_ITEM.size());
  }
  leer_como_zip(bytes, IDS_ZIP);
  return 0;
}
