/*
 * Turns one folder entry into pending units appended to the caller's vector. Without an origin the
 * name's ending decides what happens; with one, that test is skipped and the origin is listed as a
 * zip. Units from one archive share ownership of a single origin.
 */
#include "fel/unidades_zip.h"

#include <utility>

#include "comun/fallo_documento.h"

namespace kestrova::fel::detalle {

namespace {

// Cada campo por su nombre: una unidad nueva no depende del orden de sus miembros.
Unidad unidad(const std::filesystem::path& ruta, std::string nombre, std::shared_ptr<const OrigenZip> zip = nullptr) {
  Unidad u;
  u.ruta = ruta;
  u.nombre = std::move(nombre);
  u.zip = std::move(zip);
  return u;
}

}  // namespace

void agregar_unidades(const std::filesystem::path& ruta, std::string nombre, const Contexto& ctx,
                      std::vector<Unidad>& unidades, std::shared_ptr<const OrigenZip> origen) {
  if (!origen && termina_en_xml(nombre)) {
    unidades.push_back(unidad(ruta, std::move(nombre)));
    return;
  }
  if (!origen && !termina_en_zip(nombre)) return;
  if (!origen) {
    auto o = std::make_shared<OrigenZip>();
    o->ruta = ruta;
    o->limite_memoria = ctx.limites.memoria;
    origen = std::move(o);
  }
  std::vector<EntradaZip> entradas;
  std::string fallo;
  try {
    ZipParaListar abierto = abrir_zip_para_listar(*origen, ctx.limites);
    entradas = listar_zip(abierto.zip.get(), ctx.limites, abierto.nombres_corregidos);
    // Replaced only once listing succeeds, so the units below carry the corrected origin.
    if (abierto.corregido) origen = std::move(abierto.corregido);
  } catch (const comun::FalloDocumento& e) {
    fallo = e.what();
  }
  if (!fallo.empty() || entradas.empty()) {
    Unidad u = unidad(ruta, std::move(nombre));
    u.fallo = std::move(fallo);
    if (u.fallo.empty()) u.omision = "el archivo comprimido no tiene archivos .xml";
    unidades.push_back(std::move(u));
    return;
  }
  for (auto& e : entradas) {
    // unir() recovers the zip's name by cutting the entry name and one separator: "a.zip/b.xml" is
    // 11 characters, minus 5 and 1 leaves "a.zip".
    Unidad u = unidad(ruta, nombre + "/" + e.nombre, origen);
    u.fallo = e.fallo;
    u.omision = e.omision;
    u.aviso = e.aviso;
    // Moved last, since the lines above still read e.
    u.entrada = std::move(e);
    unidades.push_back(std::move(u));
  }
}

}  // namespace kestrova::fel::detalle
