/*
 * Closes one month for the saved clients, leaving each one's purchase and sales books and
 * summaries in its own folder, and an index of the whole run at the end. cerrar_mes validates the
 * request, shares out the files of the root folder, reads the loose ones and then runs
 * cerrar_cliente per client, on the caller's thread or on several workers. cerrar_cliente passes
 * each operation to cerrar_operacion, whose order is reconcile, filter by month, convert, write,
 * and record folios. A FalloCliente becomes text in that client's motivo, so the other clients
 * carry on. Workers share permissions and results under one mutex, while progress and cancel
 * callbacks run on the caller's thread.
 */
#include "revision/cierre_mes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "comun/campos.h"
#include "comun/consola.h"
#include "comun/hilos_trabajo.h"
#include "comun/nit.h"
#include "comun/plural.h"
#include "comun/texto.h"
#include "reportes/indice_cierre.h"
#include "revision/clientes_guardados.h"
#include "revision/conciliacion.h"
#include "revision/exportar_resumen.h"
#include "revision/folios_libros.h"
#include "revision/gestion_clientes.h"
#include "revision/lista_sat.h"
#include "revision/mes_libro.h"
#include "revision/parametros_libro.h"
#include "revision/preparacion.h"
#include "revision/reparto_clientes.h"
#include "revision/ruta_propuesta.h"
#include "revision/ruta_salida.h"
#include "revision/seleccion.h"

namespace kestrova::revision {

namespace {

namespace campo = comun::campo;
namespace fs = std::filesystem;
using comun::Operacion;

// Lo que deja a un cliente sin cerrar: su frase va a CierreCliente::motivo.
struct FalloCliente : std::runtime_error {
  using std::runtime_error::runtime_error;
};


std::string nombre_operacion(Operacion op) { return op == Operacion::compras ? "Compras" : "Ventas"; }

// Exactly four ASCII digits, so the later std::stoi calls on the year can neither fail nor
// overflow. " 2025" is rejected, which is why the text is trimmed before it gets here.
bool anio_valido(std::string_view anio) {
  return anio.size() == 4 && std::all_of(anio.begin(), anio.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool es_carpeta(const fs::path& ruta) {
  std::error_code ec;
  return fs::is_directory(ruta, ec);
}

// Los clientes a cerrar: los pedidos (por NIT normalizado) o todos los guardados, en
// el orden de la lista guardada.
std::vector<char> marcar_pedidos(const std::vector<comun::ClienteForm>& guardados, const std::vector<std::string>& nits) {
  // Flags run parallel to guardados. With no NITs they all start at 1 and the loop does nothing;
  // otherwise they start at 0 and matches raise them, so a NIT given twice still closes its client
  // once.
  std::vector<char> cerrar(guardados.size(), nits.empty() ? 1 : 0);
  for (const std::string& nit : nits) {
    // Just the requested NIT is normalised, so the match relies on the stored ones already having
    // that form.
    const std::string buscado = comun::normalizar_nit(nit);
    for (std::size_t i = 0; i < guardados.size(); ++i)
      if (guardados[i].nit == buscado) cerrar[i] = 1;
  }
  return cerrar;
}

// Works on the text of the paths without touching the disk, and joins with forward slashes on
// every platform.
std::string relativa(const fs::path& ruta, const fs::path& salida) {
  return ruta.lexically_relative(salida).generic_string();
}

// --- Listas de la SAT ---------------------------------------------------------

enum class Pista { ninguna, compras, ventas };

Pista pista_de(std::string_view nombre) {
  const std::string n = normalizar_encabezado(nombre);
  const bool compras = n.find("compra") != std::string::npos || n.find("recibid") != std::string::npos;
  const bool ventas = n.find("venta") != std::string::npos || n.find("emitid") != std::string::npos;
  // Equal means neither word or both: "compras y ventas" gives no hint, just like "lista". For
  // such files lista_de_operacion decides by their rows.
  if (compras == ventas) return Pista::ninguna;
  return compras ? Pista::compras : Pista::ventas;
}

// Las listas de la carpeta cuyo nombre tiene un identificador del cliente.
std::vector<fs::path> listas_del_cliente(const fs::path& carpeta, const comun::ClienteForm& cliente) {
  std::vector<fs::path> listas;
  // The lists folder is optional; without it no operation gets reconciled.
  if (carpeta.empty()) return listas;
  std::error_code ec;
  // With error codes, a folder that cannot be opened yields an empty list, and an error while
  // advancing ends the walk with what was found so far.
  for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string ext = comun::minusculas(it->path().extension().string());
    if (ext != ".xlsx" && ext != ".xls" && ext != ".csv") continue;
    if (!it->is_regular_file(ec)) continue;
    const std::string nombre = it->path().filename().string();
    if (!nombre.empty() && nombre.front() == '.') continue;
    if (nombre_tiene_identificador(it->path().stem().string(), identificadores_de(cliente)))
      listas.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the order of reading, and of the two names in a
  // duplicate message, the same on each run.
  std::sort(listas.begin(), listas.end());
  return listas;
}

// La lista de la operación: la que lo dice en su nombre, o una sin pista que tenga
// filas del cliente en esa operación. Dos que valen son un fallo (nunca se elige una).
std::optional<std::pair<fs::path, ListaSat>> lista_de_operacion(const std::vector<fs::path>& listas, Operacion op,
                                                                const std::vector<std::string>& ids) {
  std::optional<std::pair<fs::path, ListaSat>> elegida;
  for (const fs::path& ruta : listas) {
    const Pista pista = pista_de(ruta.stem().string());
    // A list named for the other operation is dropped before it is read, so a damaged sales list
    // cannot make purchases fail.
    if (pista == (op == Operacion::compras ? Pista::ventas : Pista::compras)) continue;
    ListaSat lista;
    try {
      lista = leer_lista_sat(ruta, op, ids);
    } catch (const std::bad_alloc&) {
      // Passed on unwrapped so that cerrar_cliente reports lack of memory, rather than blaming
      // this file.
      throw;
    } catch (const std::exception& e) {
      throw FalloCliente("No se pudo leer la lista de la SAT «" + ruta.filename().string() + "»: " + e.what());
    }
    // A file without a hint needs rows to count. One named for the operation counts even when
    // empty, and then the documents are reconciled against a list with no rows.
    if (pista == Pista::ninguna && lista.filas.empty()) continue;
    if (elegida)
      throw FalloCliente("Hay dos listas de la SAT de " + comun::minusculas(nombre_operacion(op)) +
                         " para el cliente («" + elegida->first.filename().string() + "» y «" +
                         ruta.filename().string() + "»); deje una.");
    elegida.emplace(ruta, std::move(lista));
  }
  return elegida;
}

// --- Un cliente ------------------------------------------------------------------

struct Contexto {
  // Held by reference and read by all the workers at once: both objects belong to cerrar_mes or
  // its caller and must outlive the threads, which are joined before cerrar_mes returns.
  const PedidoCierre& pedido;
  const comun::ServicioBanguat& servicio;
  fs::path archivo_folios;
  std::string mes_clave;
};


// Suma con signo (las notas de crédito y de abono restan), aparte lo que sigue en dólares.
void sumar_totales(comun::CierreOperacion& op, const std::vector<comun::Registro>& datos) {
  // Each group has a parallel vector of marks, all set to 1, because sumar_marcados adds up marked
  // documents and here every document counts.
  std::vector<comun::Registro> usd, otros;
  std::vector<char> marcas_usd, marcas_otros;
  for (const comun::Registro& d : datos) {
    const bool dolares = en_dolares(d);
    (dolares ? marcas_usd : marcas_otros).push_back(1);
    (dolares ? usd : otros).push_back(d);
  }
  const TotalesMarcados q = sumar_marcados(otros, marcas_otros);
  const TotalesMarcados d = sumar_marcados(usd, marcas_usd);
  op.total = q.total;
  op.iva = q.iva;
  op.total_usd = d.total;
  op.iva_usd = d.iva;
}

// Both ways of failing, a rejected path and a Resultado that is not ok, become FalloCliente, which
// stops the rest of that operation. The variable que completes the phrase "No se pudo escribir
// ...".
fs::path escribir_con(const fs::path& ruta, const EntradasDeLaCorrida& entradas,
                      const std::function<comun::Resultado(const comun::PedirRutaGuardar&)>& escribir,
                      const std::string& que) {
  try {
    comprobar_ruta_salida(ruta, entradas);
  } catch (const RutaSalidaRechazada& e) {
    throw FalloCliente(e.what());
  }
  // The writer obtains its path through a callback; the lambda captures entradas by value, so it
  // does not depend on the caller's copy.
  const comun::Resultado r = escribir(con_ruta_comprobada(comun::ruta_fija(ruta), [entradas] { return entradas; }));
  if (!r.ok) throw FalloCliente("No se pudo escribir " + que + ": " + comun::en_una_linea(r.mensaje));
  return ruta;
}

// Runs after the books are on disk, so its failure message says that they were written and only
// the folio record is lacking.
void anotar(const Contexto& ctx, const std::string& nit, Operacion op, TramoFolios tramo) {
  try {
    // Tests the path in the request and not ctx.archivo_folios, because cerrar_mes has already
    // filled the latter with the default path.
    if (ctx.pedido.archivo_folios.empty()) anotar_folios_en_la_aplicacion(nit, op, ctx.mes_clave, tramo);
    else anotar_folios(ctx.archivo_folios, nit, op, ctx.mes_clave, tramo);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw FalloCliente("Los libros de " + comun::minusculas(nombre_operacion(op)) + " se escribieron, pero " +
                       e.what());
  }
}

// Los libros y el resumen de una operación del cliente.
void cerrar_operacion(const Contexto& ctx, const comun::ClienteForm& cliente, Operacion op,
                      comun::ResultadoLectura&& leido, const std::vector<fs::path>& listas, const fs::path& carpeta,
                      EntradasDeLaCorrida entradas, comun::CierreOperacion& r, std::vector<std::string>& avisos) {
  const std::string que_op = nombre_operacion(op);
  const std::vector<std::string> ids = identificadores_de(cliente);
  // These counts are taken now because leido is moved from further down, when the selection is
  // made.
  r.repetidos = leido.repetidos;
  r.errores = leido.errores;
  r.documentos = leido.datos.size();
  if (auto lista = lista_de_operacion(listas, op, ids)) {
    // entradas is this operation's own copy, so the list counts as an input when its output paths
    // are checked, without carrying over to the other operation.
    entradas.archivos.push_back(lista->first);
    // Reconciles everything that was read, before the month filter, so the counts per state can
    // include documents of other months.
    const ConciliacionAplicada c = conciliar(leido.datos, leido.filas_itemizadas, lista->second, op);
    std::array<std::size_t, comun::CUANTOS_ESTADOS> cuentas{};
    for (std::size_t k = 0; k < comun::CUANTOS_ESTADOS; ++k) cuentas[k] = c.conciliacion.por_estado[k].documentos;
    r.conciliacion = cuentas;
    for (comun::EstadoConciliacion estado : comun::ESTADOS_CONCILIACION) {
      const std::size_t n = c.conciliacion.cuenta(estado).documentos;
      if (n > 0 && comun::pide_atencion(estado))
        avisos.push_back(que_op + ", conciliación con la lista de la SAT: " +
                         comun::contar(n, "documento", "documentos") + " «" +
                         std::string(comun::texto_estado(estado)) + "».");
    }
  }
  r.anulados = contar_anuladas(leido.datos);
  // The std::min keeps the unsigned subtraction from wrapping: 5 errors with 2 repeats leave 3
  // unreadable files, and 2 errors with 3 repeats would leave 0.
  const std::size_t con_error = r.errores.size() - std::min(r.errores.size(), r.repetidos);
  if (con_error > 0)
    avisos.push_back(que_op + ": " + comun::contar(con_error, "archivo no se pudo leer", "archivos no se pudieron leer") +
                     ".");

  // leido is spent from this point; anything needed from it must be read above.
  DatosExportar elegidos = seleccion_de_lectura(std::move(leido), {op, std::nullopt, false});
  // Lo que no es del mes no entra en sus libros: se cuenta y se avisa.
  const std::vector<std::size_t> fuera = documentos_fuera_del_mes(elegidos.first, ctx.pedido.mes, ctx.pedido.anio);
  r.otros_meses = fuera.size();
  if (!fuera.empty()) {
    avisos.push_back(que_op + ": " +
                     comun::contar(fuera.size(), "documento no es", "documentos no son") + " de " + ctx.pedido.mes +
                     " " + ctx.pedido.anio + " y " + std::string(comun::singular_o_plural(fuera.size(), "quedó", "quedaron")) +
                     " fuera de los libros.");
    // Positions in fuera refer to elegidos.first as it stands, so the marks are sized before it is
    // moved. With 4 documents and fuera = {1, 3} the marks are 1 0 1 0, and documents 0 and 2 stay
    // with their item rows.
    std::vector<char> del_mes(elegidos.first.size(), 1);
    for (std::size_t i : fuera) del_mes[i] = 0;
    elegidos = tomar_seleccionados(std::move(elegidos.first), std::move(elegidos.second),
                                   obtener_indices_marcados(del_mes));
  }
  // This is not a failure: motivo stays empty, no folio is taken, and the empty archivos is what
  // lets cerrar_cliente remove a folder it has just created.
  if (elegidos.first.empty()) return;  // sin documentos del mes no hay libro que escribir
  if (ctx.pedido.convertir_usd) {
    try {
      // Conversion comes before the first write, so if it fails no book of this operation is left
      // half in dollars.
      elegidos = convertir_usd_a_gtq(std::move(elegidos), ctx.servicio);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      throw FalloCliente(que_op + ": no se convirtieron los dólares: " + comun::en_una_linea(e.what()));
    }
  }
  // Added up after the month filter and the conversion, so the totals describe the same documents
  // that go into the books.
  sumar_totales(r, elegidos.first);

  // El folio: sigue al último mes anterior (o repite el propio al volver a cerrar un mes).
  const FoliosPorMes meses = meses_del_libro(leer_folios(ctx.archivo_folios), cliente.nit, op);
  const FolioPropuesto propuesto = proponer_folio(meses, ctx.mes_clave, std::nullopt);
  // The length of the book is still unknown, so the first check uses a range of a single folio. It
  // stops the operation before any file is written.
  if (const auto problema = problema_folios(meses, ctx.mes_clave, {propuesto.folio, propuesto.folio}, false))
    throw FalloCliente(que_op + ": " + *problema + " No se escribieron sus libros.");

  comun::PedidoLibro libro{op, cliente, ctx.pedido.mes, ctx.pedido.anio, propuesto.folio, std::move(elegidos.first),
                           std::move(elegidos.second)};
  // Stays empty unless a PDF is among the formats, since that is the one whose pages are counted;
  // tramo_escrito receives it either way.
  std::optional<long long> paginas;
  for (FormatoLibro formato : ctx.pedido.formatos) {
    const fs::path ruta = carpeta / nombre_propuesto_libro(formato, libro);
    escribir_con(ruta, entradas, [&](const comun::PedirRutaGuardar& p) { return exportar_libro(formato, libro, p); },
                 "el " + nombre_libro(formato, op));
    r.archivos.push_back(relativa(ruta, ctx.pedido.carpeta_salida));
    if (formato == FormatoLibro::pdf) paginas = paginas_con_folio(ruta);
  }
  // Month and year were validated at the start of cerrar_mes, so neither std::stoi nor the
  // dereference of numero_mes can fail.
  const fs::path ruta_resumen =
      carpeta / nombre_propuesto_resumen(comun::ModoSalida::clasico, op, &cliente,
                                         AnioMes{std::stoi(ctx.pedido.anio), *numero_mes(ctx.pedido.mes)});
  // Moved only now because every book format reads the same rows from libro; after this line libro
  // has no documents.
  const DatosExportar para_resumen{std::move(libro.datos), std::move(libro.filas_itemizadas)};
  escribir_con(ruta_resumen, entradas,
               [&](const comun::PedirRutaGuardar& p) {
                 return exportar_resumen(para_resumen, comun::ModoSalida::clasico, op, p);
               },
               "el resumen por facturas de " + comun::minusculas(que_op));
  r.archivos.push_back(relativa(ruta_resumen, ctx.pedido.carpeta_salida));

  const TramoFolios tramo = tramo_escrito(meses, ctx.mes_clave, propuesto.folio, paginas);
  // Stored before the second check, so the result shows the folios used even if they end up not
  // being recorded.
  r.folios = comun::FoliosUsados{tramo.primero, tramo.ultimo};
  // With the whole range known, it is checked again: a range that was fine as one folio may not be
  // at its full length. In that case the files stay on disk and nothing is recorded.
  if (const auto problema = problema_folios(meses, ctx.mes_clave, tramo))
    throw FalloCliente(que_op + ": los libros se escribieron, pero sus folios no se anotaron: " + *problema);
  anotar(ctx, cliente.nit, op, tramo);
}

// A motivo outweighs any avisos, so this must be called once both are complete.
void decidir_estado(comun::CierreCliente& c) {
  if (!c.motivo.empty()) c.estado = comun::EstadoCierre::fallido;
  else if (!c.avisos.empty()) c.estado = comun::EstadoCierre::con_avisos;
  else c.estado = comun::EstadoCierre::limpio;
}

comun::CierreCliente datos_del_cliente(const comun::ClienteForm& cliente) {
  comun::CierreCliente c;
  c.nit = cliente.nit;
  c.nombre_comercial = cliente.nombre_comercial;
  c.razon_social = cliente.nombre_razon_social;
  return c;
}

// El cliente que se estaba por cerrar cuando se canceló: no escribió nada.
comun::CierreCliente cliente_cancelado(const comun::ClienteForm& cliente) {
  comun::CierreCliente c = datos_del_cliente(cliente);
  c.motivo = std::string(MOTIVO_CLIENTE_CANCELADO);
  decidir_estado(c);
  return c;
}

// Un cliente entero: lee lo suyo (sus archivos propios y lo que le tocó de los sueltos),
// escribe sus libros y resúmenes y da cómo terminó. Nunca lanza por un problema del
// cliente: queda en su motivo.
comun::CierreCliente cerrar_cliente(const Contexto& ctx, const comun::ClienteForm& cliente,
                                    const std::vector<std::string>& ids, std::vector<fs::path> propios,
                                    LecturaDelCliente sueltos, std::atomic<std::size_t>& leidos) {
  const PedidoCierre& pedido = ctx.pedido;
  comun::CierreCliente c = datos_del_cliente(cliente);
  try {
    LecturaDelCliente leido = leer_archivos_del_cliente(propios, ids, 1);
    propios.clear();
    sumar_sueltos(leido.ventas, std::move(sueltos.ventas));
    sumar_sueltos(leido.compras, std::move(sueltos.compras));
    leidos += leido.ventas.datos.size() + leido.compras.datos.size();
    const fs::path carpeta = carpeta_del_cliente(pedido.carpeta_salida, cliente);
    std::error_code ec;
    // Noted before creating the folder, because only one made by this run may be removed at the
    // end. fs::remove deletes a directory only if it is empty, so leftover files keep it in place.
    const bool ya_estaba = es_carpeta(carpeta);
    fs::create_directories(carpeta, ec);
    if (!es_carpeta(carpeta))
      throw FalloCliente("No se pudo crear la carpeta «" + relativa(carpeta, pedido.carpeta_salida) + "».");
    const std::vector<fs::path> listas = listas_del_cliente(pedido.carpeta_listas, cliente);
    const EntradasDeLaCorrida entradas{pedido.carpeta_raiz, {}};
    // Las compras primero: cada operación sigue aunque la otra falle.
    std::vector<std::string> motivos;
    // Both operations share the folder and the lists, but each takes its own half of leido by move
    // and gets its own copy of entradas.
    for (Operacion op : {Operacion::compras, Operacion::ventas}) {
      comun::CierreOperacion& destino = op == Operacion::compras ? c.compras : c.ventas;
      try {
        cerrar_operacion(ctx, cliente, op, std::move(op == Operacion::compras ? leido.compras : leido.ventas), listas,
                         carpeta, entradas, destino, c.avisos);
      } catch (const FalloCliente& e) {
        // Only FalloCliente lets the loop go on to the next operation; any other exception jumps
        // to the outer handlers and ends the client.
        motivos.push_back(e.what());
      }
    }
    // The space goes in only between reasons: "A." and "B." become "A. B.", and a single one stays
    // as it is.
    for (const std::string& m : motivos) c.motivo += (c.motivo.empty() ? "" : " ") + m;
    // Un cliente sin nada que escribir (sin documentos del mes) no deja una carpeta
    // vacía que haga pensar que sus libros se perdieron; el índice dice que no tuvo.
    if (!ya_estaba && c.compras.archivos.empty() && c.ventas.archivos.empty()) fs::remove(carpeta, ec);
  } catch (const FalloCliente& e) {
    c.motivo = e.what();
  } catch (const std::bad_alloc&) {
    c.motivo = "No hubo memoria suficiente para cerrar este cliente.";
  } catch (const std::exception& e) {
    c.motivo = comun::en_una_linea(e.what());
  }
  decidir_estado(c);
  return c;
}

}  // namespace

std::optional<std::string> problema_pedido_cierre(const PedidoCierre& pedido) {
  if (!numero_mes(pedido.mes)) return "El mes debe ser uno de Enero a Diciembre.";
  // Trimmed here as well because this function can be called directly with the year as typed, not
  // just from cerrar_mes.
  if (!anio_valido(comun::recortar(pedido.anio))) return "El año debe ser un número de cuatro cifras, p. ej. 2025.";
  if (pedido.carpeta_raiz.empty() || !es_carpeta(pedido.carpeta_raiz))
    return "La carpeta de documentos «" + comun::en_una_linea(pedido.carpeta_raiz.string()) + "» no existe.";
  // It only has to be given, not to exist: cerrar_mes creates it once the request is accepted.
  if (pedido.carpeta_salida.empty()) return "Indique la carpeta donde se guardan los libros.";
  if (!pedido.carpeta_listas.empty() && !es_carpeta(pedido.carpeta_listas))
    return "La carpeta de listas de la SAT «" + comun::en_una_linea(pedido.carpeta_listas.string()) + "» no existe.";
  if (pedido.formatos.empty()) return "Elija al menos un formato para los libros (xlsx o pdf).";
  // Asked before looking at the list, so a failure to read the saved clients is reported as such
  // and not as having none.
  if (auto problema = problema_lectura_clientes()) return *problema;
  const std::vector<comun::ClienteForm> guardados = clientes_guardados();
  if (guardados.empty()) return "No hay clientes guardados.";
  for (const std::string& nit : pedido.nits)
    if (!cliente_por_nit(nit))
      return "El NIT " + comun::en_una_linea(nit) + " no es de ningún cliente guardado.";
  return std::nullopt;
}

fs::path carpeta_del_cliente(const fs::path& salida, const comun::ClienteForm& cliente) {
  // The NIT in the name keeps two clients with the same name from sharing a folder.
  std::string nombre = nombre_de_archivo_seguro(cliente_para_nombre(cliente) + " (" + cliente.nit + ")");
  // Sin puntos al principio: ni ".." ni una carpeta oculta.
  nombre.erase(0, std::min(nombre.find_first_not_of(". "), nombre.size()));
  // A name of only dots and spaces is erased whole, because npos is capped to its size, and would
  // otherwise resolve to the output folder itself.
  if (nombre.empty()) nombre = "Cliente";
  return salida / fs::path(nombre);
}

// Expects a year already validated, since std::stoi throws on text that does not start with a
// number.
std::string nombre_indice_cierre(std::string_view mes, std::string_view anio) {
  return reportes::nombre_indice_cierre(mes, std::stoi(std::string(anio)));
}

CierreHecho cerrar_mes(const PedidoCierre& pedido_dado, const comun::ServicioBanguat& servicio,
                       const AvisoAvance& avance, const PedirCancelar& cancelar) {
  // A local copy, so the trimmed month and year are the ones used from here on; ctx refers to this
  // copy, not to the caller's request.
  PedidoCierre pedido = pedido_dado;
  pedido.mes = comun::recortar(pedido.mes);
  pedido.anio = comun::recortar(pedido.anio);
  // Thrown before anything is created on disk.
  if (auto problema = problema_pedido_cierre(pedido)) throw PedidoCierreInvalido(*problema);
  std::error_code ec;
  fs::create_directories(pedido.carpeta_salida, ec);
  if (!es_carpeta(pedido.carpeta_salida))
    throw std::runtime_error("No se pudo crear la carpeta «" + comun::en_una_linea(pedido.carpeta_salida.string()) +
                               "»" + (ec ? ": " + ec.message() : std::string()) + ".");

  CierreHecho hecho;
  comun::ResultadoCierre& resultado = hecho.resultado;
  resultado.mes = pedido.mes;
  resultado.anio = std::stoi(pedido.anio);
  resultado.carpeta_raiz = pedido.carpeta_raiz.string();

  const std::vector<comun::ClienteForm> guardados = clientes_guardados();
  const std::vector<char> cerrar = marcar_pedidos(guardados, pedido.nits);
  // Positions within guardados. From here n counts the clients to close: with clients 1 and 3
  // requested, n = 1 means guardados[3] and reparto.propios[3], but ids[1], sueltos.clientes[1]
  // and hechos[1]. Mixing the two indexes would give a client someone else's documents.
  std::vector<std::size_t> a_cerrar;
  for (std::size_t i = 0; i < guardados.size(); ++i)
    if (cerrar[i] != 0) a_cerrar.push_back(i);

  RepartoRaiz reparto = repartir_raiz(pedido.carpeta_raiz, guardados, cerrar);
  resultado.sin_cliente = std::move(reparto.sin_cliente);

  // The first notice goes out with client 0, before the loose files are read, so the caller knows
  // the total from the start.
  AvanceCierre progreso{0, a_cerrar.size(), {}, 0};
  if (avance) avance(progreso);
  std::vector<std::vector<std::string>> ids;
  for (std::size_t i : a_cerrar) ids.push_back(identificadores_de(guardados[i]));
  LecturaRepartida sueltos = leer_y_repartir(reparto.sueltos, ids, pedido.hilos);
  // Read errors of loose files cannot be charged to a client, so they are listed with the files
  // that have none.
  for (std::string& e : sueltos.errores) resultado.sin_cliente.push_back(std::move(e));
  progreso.documentos_leidos = sueltos.documentos;

  // Los clientes se cierran de a varios a la vez, cada uno con un solo lector: leer y
  // escribir un cliente no toca nada de otro (cada uno escribe en su carpeta, y los
  // folios se anotan bajo el cerrojo del registro). Cada cliente espera, antes de
  // empezar, a que quien llamó reciba su avance y diga que no cancela, en el orden de
  // la lista y desde el hilo de quien llamó; uno que ya empezó termina sus archivos.
  const std::size_t n_clientes = a_cerrar.size();
  // No more workers than clients: 8 threads for 3 clients come down to 3.
  const unsigned trabajadores = static_cast<unsigned>(
      std::min<std::size_t>(comun::hilos_de_trabajo(pedido.hilos), std::max<std::size_t>(n_clientes, 1)));
  const Contexto ctx{pedido, servicio, pedido.archivo_folios.empty() ? ruta_folios_libros() : pedido.archivo_folios,
                     *clave_mes(pedido.mes, pedido.anio)};
  // Each client leaves esperando once, by decision of the caller's thread and under cerrojo.
  enum class Permiso : char { esperando, empezar, no_empezar };
  std::vector<Permiso> permisos(n_clientes, Permiso::esperando);
  std::vector<char> piden(n_clientes, 0);
  // An empty slot means that client never started; the final loop relies on this to know where to
  // stop.
  std::vector<std::optional<comun::CierreCliente>> hechos(n_clientes);
  std::atomic<std::size_t> siguiente{0};
  std::atomic<std::size_t> leidos{progreso.documentos_leidos};
  std::mutex cerrojo;
  std::condition_variable hay_novedad;  // para quien llamó: alguien pide empezar o terminó
  std::condition_variable hay_permiso;  // para los trabajadores
  unsigned terminados = 0;
  std::exception_ptr fallo;
  std::exception_ptr fallo_de_quien_llama;  // del aviso de avance o de la pregunta de cancelar
  auto trabajar = [&] {
    try {
      for (;;) {
        // fetch_add hands each position to a single worker, in ascending order, so elements of
        // ids, reparto and sueltos are touched by one thread alone.
        const std::size_t n = siguiente.fetch_add(1);
        if (n >= n_clientes) break;
        std::unique_lock<std::mutex> l(cerrojo);
        piden[n] = 1;
        hay_novedad.notify_one();
        // Waiting releases the mutex. The condition is needed because notify_all also wakes
        // workers whose client has not been decided yet.
        hay_permiso.wait(l, [&] { return permisos[n] != Permiso::esperando; });
        // Leaves instead of trying another client, because a refusal also covers all the later
        // ones.
        if (permisos[n] == Permiso::no_empezar) break;
        // The client is closed without the mutex; holding it would make the workers take turns.
        l.unlock();
        comun::CierreCliente c = cerrar_cliente(ctx, guardados[a_cerrar[n]], ids[n],
                                                std::move(reparto.propios[a_cerrar[n]]),
                                                std::move(sueltos.clientes[n]), leidos);
        l.lock();
        hechos[n] = std::move(c);
      }
    } catch (...) {
      std::lock_guard<std::mutex> l(cerrojo);
      // An exception escaping a thread would end the program, so the first one is kept and
      // rethrown after the join. Unwinding has already released l, so taking the mutex again does
      // not deadlock.
      if (!fallo) fallo = std::current_exception();
    }
    std::lock_guard<std::mutex> l(cerrojo);
    // Reached after a normal end and after an exception alike; otherwise the caller's loop would
    // wait forever for this worker.
    ++terminados;
    hay_novedad.notify_one();
  };
  std::vector<std::thread> hilos;
  if (trabajadores > 1)
    for (unsigned t = 0; t < trabajadores; ++t) hilos.emplace_back(trabajar);
  if (trabajadores == 1) {
    // Uno solo: en el hilo de quien llamó, un cliente tras otro.
    for (std::size_t n = 0; n < n_clientes; ++n) {
      progreso.cliente = n + 1;
      progreso.nombre = cliente_para_nombre(guardados[a_cerrar[n]]);
      progreso.documentos_leidos = leidos.load();
      if (avance) avance(progreso);
      if (cancelar && cancelar()) {
        hecho.cancelado = true;
        hechos[n] = cliente_cancelado(guardados[a_cerrar[n]]);
        break;
      }
      hechos[n] = cerrar_cliente(ctx, guardados[a_cerrar[n]], ids[n], std::move(reparto.propios[a_cerrar[n]]),
                                 std::move(sueltos.clientes[n]), leidos);
    }
  } else {
    std::size_t a_decidir = 0;  // el siguiente cliente, en orden, que espera su permiso
    std::unique_lock<std::mutex> l(cerrojo);
    // Workers may ask out of order: if client 2 asks before client 1, its mark stays in piden
    // until client 1 has been decided.
    while (terminados < hilos.size()) {
      if (a_decidir < n_clientes && piden[a_decidir] != 0) {
        const std::size_t n = a_decidir++;
        // The callbacks run unlocked, so a slow one does not hold up workers that are asking or
        // storing a result.
        l.unlock();
        progreso.cliente = n + 1;
        progreso.nombre = cliente_para_nombre(guardados[a_cerrar[n]]);
        progreso.documentos_leidos = leidos.load();
        // Tells the client on which the cancellation arrived from those that ask later, which get
        // neither a notice nor an entry in the results.
        const bool ya_cancelado = hecho.cancelado;
        // Si el aviso o la pregunta fallan, nadie más empieza y el fallo sigue su camino
        // cuando los que trabajan terminan (ninguno queda esperando un permiso).
        try {
          if (!hecho.cancelado && avance) avance(progreso);
          if (!hecho.cancelado && cancelar && cancelar()) hecho.cancelado = true;
        } catch (...) {
          if (!fallo_de_quien_llama) fallo_de_quien_llama = std::current_exception();
          hecho.cancelado = true;
        }
        l.lock();
        if (hecho.cancelado && !ya_cancelado && !fallo_de_quien_llama)
          hechos[n] = cliente_cancelado(guardados[a_cerrar[n]]);
        permisos[n] = hecho.cancelado ? Permiso::no_empezar : Permiso::empezar;
        // Cancelado: ninguno de los que faltan empieza.
        if (hecho.cancelado)
          for (std::size_t k = n; k < n_clientes; ++k) permisos[k] = Permiso::no_empezar;
        // All are woken because each worker waits for its own position, and notify_one could pick
        // one that is not this client's.
        hay_permiso.notify_all();
        // Back to the conditions without waiting: a request or an ending that came while the mutex
        // was free has already spent its notification.
        continue;
      }
      hay_novedad.wait(l);
    }
  }
  // Joined before any rethrow, since destroying a joinable std::thread ends the program and the
  // workers use local variables of this function.
  for (std::thread& h : hilos) h.join();
  if (fallo_de_quien_llama) std::rethrow_exception(fallo_de_quien_llama);
  if (fallo) std::rethrow_exception(fallo);
  // Los que empezaron son siempre los primeros: el resultado es esa parte de la lista.
  for (auto& c : hechos) {
    if (!c) break;
    resultado.clientes.push_back(std::move(*c));
  }

  // Un cierre cancelado no es el del mes: no deja un índice que lo parezca.
  if (hecho.cancelado) return hecho;
  const fs::path indice = pedido.carpeta_salida / nombre_indice_cierre(pedido.mes, pedido.anio);
  const EntradasDeLaCorrida entradas{pedido.carpeta_raiz, {}};
  // Starts out as failed, so a rejected path only needs to add its message.
  comun::Resultado escrito{false, {}};
  try {
    comprobar_ruta_salida(indice, entradas);
    escrito = reportes::guardar_indice_cierre(
        resultado, con_ruta_comprobada(comun::ruta_fija(indice), [entradas] { return entradas; }));
  } catch (const RutaSalidaRechazada& e) {
    escrito.mensaje = e.what();
  }
  // A failed index is reported in fallo_indice and does not throw: the clients' books are already
  // written and their results must still reach the caller.
  if (escrito.ok) hecho.indice = indice;
  else hecho.fallo_indice = "No se pudo escribir el índice «" + indice.filename().string() + "»: " +
                            comun::en_una_linea(escrito.mensaje);
  return hecho;
}

}  // namespace kestrova::revision
