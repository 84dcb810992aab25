/*
 * Builds the file names proposed for books and summaries, and wraps the save dialog so that the
 * proposal goes in and a path with the right extension comes out. Both name builders end in
 * nombre_propuesto, which cleans the client and the period and joins the parts. The wrapper calls
 * the dialog first and corrects its answer afterwards.
 */
#include "revision/ruta_propuesta.h"

#include "comun/texto.h"
#include "reportes/resumen_excel.h"

namespace kestrova::revision {

std::string nombre_de_archivo_seguro(std::string_view nombre) {
  std::string limpio;
  for (char c : nombre) {
    const auto u = static_cast<unsigned char>(c);
    // The unsigned value keeps UTF-8 bytes from 0x80 up out of the control range, so accented
    // letters survive.
    const bool prohibido = u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    const char x = prohibido ? ' ' : c;
    // "A/B: C" becomes "A B C": the colon turns into a blank and the real blank after it is
    // skipped.
    if (x == ' ' && (limpio.empty() || limpio.back() == ' ')) continue;
    limpio.push_back(x);
  }
  return comun::recortar(limpio);
}

std::string nombre_propuesto(std::string_view base, std::string_view cliente, std::string_view periodo,
                             std::string_view extension) {
  std::string nombre(base);
  for (const std::string& parte : {nombre_de_archivo_seguro(cliente), nombre_de_archivo_seguro(periodo)})
    if (!parte.empty()) nombre.append(" - ").append(parte);
  return nombre.append(extension);
}

std::string cliente_para_nombre(const comun::ClienteForm& cliente) {
  const std::string comercial = comun::recortar(cliente.nombre_comercial);
  return comercial.empty() ? comun::recortar(cliente.nombre_razon_social) : comercial;
}

std::string nombre_propuesto_libro(FormatoLibro formato, const comun::PedidoLibro& pedido) {
  std::string base = comun::Operacion::compras == pedido.operacion ? "Libro de Compras" : "Libro de Ventas";
  // With month and year both empty this is a single blank, which the cleaning removes, so no
  // dangling " - " appears.
  std::string periodo = comun::recortar(pedido.mes);
  periodo.append(" ").append(comun::recortar(pedido.anio));
  return nombre_propuesto(base, cliente_para_nombre(pedido.cliente), periodo,
                          formato == FormatoLibro::pdf ? ".pdf" : ".xlsx");
}

std::string nombre_propuesto_resumen(comun::ModoSalida modo, comun::Operacion operacion,
                                     const comun::ClienteForm* cliente, std::optional<AnioMes> periodo) {
  std::string base = reportes::nombre_sugerido_resumen(modo, operacion);
  // Relies on the suggested name ending in ".xlsx"; the extension goes back on after the client
  // and period.
  base.resize(base.size() - std::string_view(".xlsx").size());
  return nombre_propuesto(base, cliente ? cliente_para_nombre(*cliente) : std::string(),
                          periodo ? texto_periodo(*periodo) : std::string(), ".xlsx");
}

std::filesystem::path con_extension(const std::filesystem::path& ruta, std::string_view extension) {
  if (extension.empty()) return ruta;
  const std::string actual = comun::minusculas(ruta.extension().string());
  if (actual == comun::minusculas(extension)) return ruta;
  // Appends instead of replacing, since what follows the last dot may be part of the name: "Libro
  // S.A" becomes "Libro S.A.pdf".
  std::filesystem::path con = ruta;
  con += std::string(extension);
  return con;
}

comun::PedirRutaGuardar proponer_y_forzar_extension(comun::PedirRutaGuardar pedir, std::string nombre,
                                                    std::shared_ptr<std::optional<std::filesystem::path>> elegida) {
  return [pedir = std::move(pedir), nombre = std::move(nombre), elegida = std::move(elegida)](
             const comun::PeticionGuardar& peticion) -> std::optional<std::filesystem::path> {
    comun::PeticionGuardar propia = peticion;
    if (!nombre.empty()) propia.nombre_inicial = nombre;
    std::optional<std::filesystem::path> ruta = pedir(propia);
    if (ruta) ruta = con_extension(*ruta, peticion.extension);
    // Stored after the extension is settled; a cancelled dialog stores an empty value, clearing an
    // earlier path.
    if (elegida) *elegida = ruta;
    return ruta;
  };
}

}  // namespace kestrova::revision
