#include "fel/unidad_lectura.h"

#include <cstddef>
#include <cstdint>
#include <variant>
#include <string_view>

#include "comun/consola.h"
#include "comun/fallo_documento.h"
#include "fel/archivo_fel.h"

namespace kestrova::fel::detalle {

namespace {

// Mayor memoria de lectura que se conserva de un archivo al siguiente.
constexpr std::size_t BUFFER_RETENIDO = std::size_t{1} << 22;

std::string_view bytes_de(Lector& lector, const Unidad& u, const Contexto& ctx) {
  if (!u.zip) return leer_archivo(u.ruta, lector.buffer);
  if (lector.zip_de != u.zip) {
    lector.soltar_zip();
    lector.zip = abrir_zip(*u.zip, false);
    lector.zip_de = u.zip;
  }
  return leer_entrada_zip(lector.zip.get(), u.entrada, ctx.limites, lector.buffer);
}

// Lo que ocupan en memoria los registros que dio una unidad (aproximado por lo alto:
// el registro, sus valores y los textos que no caben dentro del propio texto).
std::uint64_t memoria_de(const ResultadoLectura& r) {
  std::uint64_t total = 0;
  auto sumar = [&](const comun::Registro& registro) {
    total += sizeof(comun::Registro) + registro.tamano() * sizeof(comun::Valor);
    for (std::size_t i = 0; i < registro.tamano(); ++i)
      if (const auto* t = std::get_if<std::string>(&registro.valor(i)); t != nullptr && t->capacity() > 15)
        total += t->capacity() + 1;
  };
  for (const auto& d : r.datos) sumar(d);
  for (const auto& f : r.filas_itemizadas) sumar(f);
  return total;
}

}  // namespace

std::string linea_error(const std::string& nombre, const std::string& fallo) {
  return "Error en " + comun::en_una_linea(nombre) + ": " + comun::en_una_linea(fallo);
}

void leer_uno(Lector& lector, Unidad& u, const Contexto& ctx) {
  if (!u.fallo.empty()) {
    u.linea_error = linea_error(u.nombre, u.fallo);
    if (ctx.ambas) u.compras.linea_error = u.linea_error;
    return;
  }
  if (!u.omision.empty()) {
    u.aporte = {Clase::omitido, u.omision};
    if (ctx.ambas) u.compras.aporte = u.aporte;
    return;
  }
  if (u.zip && u.zip->excede_memoria()) return;
  // Un archivo enorme no deja su memoria tomada durante el resto de la carpeta.
  if (lector.buffer.capacidad > BUFFER_RETENIDO) lector.buffer = {};
  // Solo lo que causa el documento es un error de este archivo; lo demás (falta de
  // memoria, un invariante roto) sigue su camino y termina la lectura entera.
  try {
    const std::string_view bytes = bytes_de(lector, u, ctx);
    if (ctx.ambas) {
      AportesAmbas aportes = leer_bytes_ambas(lector.analizador, bytes, ctx.clientes, u.parcial, u.compras.parcial);
      u.aporte = aportes.ventas.aporte;
      if (aportes.ventas.fallo) u.linea_error = linea_error(u.nombre, *aportes.ventas.fallo);
      u.compras.aporte = aportes.compras.aporte;
      if (aportes.compras.fallo) u.compras.linea_error = linea_error(u.nombre, *aportes.compras.fallo);
    } else {
      u.aporte = leer_bytes(lector.analizador, bytes, ctx.ventas, ctx.clientes, u.parcial);
    }
  } catch (const comun::FalloDocumento& e) {
    u.parcial = {};
    u.aporte = {};
    u.linea_error = linea_error(u.nombre, e.what());
    if (ctx.ambas) u.compras = {{}, {}, u.linea_error};
    return;
  }
  if (u.zip) {
    u.zip->memoria_leida.fetch_add(memoria_de(u.parcial) + memoria_de(u.compras.parcial), std::memory_order_relaxed);
    if (u.zip->excede_memoria()) {
      u.parcial = {};
      u.aporte = {};
      u.compras = {};
    }
  }
}

void pasar_a_compras(Unidad& u) {
  u.parcial = std::move(u.compras.parcial);
  u.aporte = std::move(u.compras.aporte);
  u.linea_error = std::move(u.compras.linea_error);
  u.compras = {};
}

}  // namespace kestrova::fel::detalle
