/*
 * Assigns the entries of a root folder to saved clients, reads the documents and hands out the
 * records. repartir_raiz classifies by name alone, through clientes_del_nombre, and returns lists
 * of paths. A client's own paths suit leer_archivos_del_cliente, the loose ones leer_y_repartir,
 * and sumar_sueltos joins both results for one client and one operation, own files first. Clients
 * are known by their position, so the parallel vectors passed to a call must keep the same order.
 */
#include "revision/reparto_clientes.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "comun/campos.h"
#include "comun/clave_documento.h"
#include "comun/consola.h"
#include "comun/nit.h"
#include "comun/texto.h"
#include "fel/lector.h"
#include "revision/clientes_guardados.h"
#include "revision/lista_sat.h"
#include "revision/ruta_propuesta.h"

namespace kestrova::revision {

namespace {

namespace campo = comun::campo;

// Bytes from 0x80 up count as letters, so the UTF-8 bytes of an "Ñ" stay inside their word. The
// parameter is unsigned because std::isalnum is undefined for negative values.
bool es_alfanumerico(unsigned char c) { return c >= 0x80 || std::isalnum(c) != 0; }

// Las palabras del nombre: tramos de letras, dígitos y guiones.
std::vector<std::string> palabras(std::string_view nombre) {
  // "Ventas_1234567-K (enero)" gives "Ventas", "1234567-K" and "enero": the underscore separates,
  // while the hyphen stays so that the identifier is not cut in two.
  std::vector<std::string> salida;
  std::string actual;
  for (char c : nombre) {
    if (es_alfanumerico(static_cast<unsigned char>(c)) || c == '-') {
      actual.push_back(c);
    } else if (!actual.empty()) {
      salida.push_back(std::move(actual));
      actual.clear();
    }
  }
  if (!actual.empty()) salida.push_back(std::move(actual));
  return salida;
}

// El nombre para comparar: sin tildes, en minúsculas, con cada tramo que no es letra
// ni dígito vuelto un blanco, y un blanco en cada extremo (así " abc " busca palabras).
std::string para_comparar(std::string_view texto) {
  std::string limpio;
  for (const std::string& p : palabras(texto)) limpio.append(" ").append(p);
  std::string comparable(" ");
  comparable.append(normalizar_encabezado(limpio)).push_back(' ');
  return comparable;
}

// The extension must be given in lowercase, since only the name is folded. The size test goes
// first because the subtraction would otherwise wrap on a short name and make substr throw.
bool termina_en(std::string_view nombre, std::string_view extension) {
  return nombre.size() >= extension.size() &&
         comun::minusculas(nombre.substr(nombre.size() - extension.size())) == extension;
}

bool es_documento(const std::filesystem::path& ruta) { return fel::lo_toma_el_lector(ruta.filename().string()); }

bool oculto(const std::filesystem::path& ruta) {
  const std::string nombre = ruta.filename().string();
  return !nombre.empty() && nombre.front() == '.';
}

// Los .xml y .zip de la carpeta de un cliente y de sus subcarpetas (sin las ocultas),
// en orden de ruta para que dos corridas lean igual.
std::vector<std::filesystem::path> archivos_de_carpeta(const std::filesystem::path& carpeta) {
  std::vector<std::filesystem::path> archivos;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(carpeta, std::filesystem::directory_options::none, ec), fin;
  for (; !ec && it != fin; it.increment(ec)) {
    // Recursion is switched off before the loop's increment, which would otherwise descend into
    // the hidden folder.
    if (oculto(it->path())) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_directory(ec) && es_documento(it->path())) archivos.push_back(it->path());
  }
  std::sort(archivos.begin(), archivos.end());
  return archivos;
}

std::string lista_nombres(const std::vector<std::size_t>& posiciones, const std::vector<comun::ClienteForm>& guardados) {
  std::string s;
  for (std::size_t i : posiciones) {
    if (!s.empty()) s += ", ";
    s += cliente_para_nombre(guardados[i]) + " (" + guardados[i].nit + ")";
  }
  return s;
}

// Los clientes (posiciones) cuyo identificador está en los del documento.
using PorIdentificador = std::unordered_map<std::string, std::vector<std::size_t>>;

// Looks up the identifier in campo_id and adds the record to the chosen list of each client that
// has it; records of no client are dropped. destinos is indexed by the positions held in por_id,
// and each list in por_id must have at least one position, because the last one is taken
// unchecked.
void repartir(comun::ResultadoLectura&& leido, comun::Campo campo_id, const PorIdentificador& por_id,
              std::vector<comun::ResultadoLectura*> destinos) {
  auto de_quien = [&](const comun::Registro& r) -> const std::vector<std::size_t>* {
    auto hallado = por_id.find(comun::normalizar_nit(r.texto(campo_id)));
    return hallado == por_id.end() ? nullptr : &hallado->second;
  };
  // Al último (casi siempre el único) cliente de un registro se le da el registro mismo.
  auto dar = [&](comun::Registro& r, std::vector<comun::Registro> comun::ResultadoLectura::*lista) {
    const auto* clientes = de_quien(r);
    if (clientes == nullptr) return;
    // Copies go to all clients but the last, and the move comes after them, as it empties the
    // record. With clients {2, 5}, 2 gets a copy and 5 the original; with one client the loop does
    // not run.
    for (std::size_t k = 0; k + 1 < clientes->size(); ++k) (destinos[(*clientes)[k]]->*lista).push_back(r);
    (destinos[clientes->back()]->*lista).push_back(std::move(r));
  };
  for (comun::Registro& d : leido.datos) dar(d, &comun::ResultadoLectura::datos);
  for (comun::Registro& f : leido.filas_itemizadas) dar(f, &comun::ResultadoLectura::filas_itemizadas);
  leido = {};
}

}  // namespace

// Whole words are compared after normalising, so an identifier inside a longer number does not
// match. A word that normalises to nothing is passed over, or it could match an empty identifier.
bool nombre_tiene_identificador(std::string_view nombre, const std::vector<std::string>& identificadores) {
  for (const std::string& p : palabras(nombre)) {
    const std::string id = comun::normalizar_nit(p);
    if (!id.empty() && std::find(identificadores.begin(), identificadores.end(), id) != identificadores.end())
      return true;
  }
  return false;
}

// Identifiers win over names: the names are only tried when no client matches by identifier. More
// than one position may come back, and the caller has to treat that as undecided.
std::vector<std::size_t> clientes_del_nombre(std::string_view nombre, const std::vector<comun::ClienteForm>& guardados) {
  std::vector<std::size_t> por_nit;
  for (std::size_t i = 0; i < guardados.size(); ++i)
    if (nombre_tiene_identificador(nombre, identificadores_de(guardados[i]))) por_nit.push_back(i);
  if (!por_nit.empty()) return por_nit;

  const std::string comparable = para_comparar(nombre);
  std::vector<std::pair<std::size_t, std::string>> por_nombre;
  for (std::size_t i = 0; i < guardados.size(); ++i) {
    const std::string buscado = para_comparar(cliente_para_nombre(guardados[i]));
    // The blanks at both ends make this a whole-word search: " abc " is not in " abcd ". A client
    // without a name leaves just those two blanks, hence the minimum size.
    if (buscado.size() > 2 && comparable.find(buscado) != std::string::npos) por_nombre.emplace_back(i, buscado);
  }
  std::vector<std::size_t> elegidos;
  for (const auto& [i, buscado] : por_nombre) {
    // For "ABC DEL SUR enero", both " abc " and " abc del sur " are found; the first is shorter
    // and lies inside the second, so only the second client stays. Two clients with the same name
    // both stay, because the size must be strictly greater, and the entry ends up as ambiguous.
    const bool contenido_en_otro = std::any_of(por_nombre.begin(), por_nombre.end(), [&](const auto& otro) {
      return otro.second.size() > buscado.size() && otro.second.find(buscado) != std::string::npos;
    });
    if (!contenido_en_otro) elegidos.push_back(i);
  }
  return elegidos;
}

// Every saved client takes part in the name match, also those not being closed, so that their
// folders are recognised instead of reported as unknown. cerrar is indexed without a check and
// needs one element per saved client.
RepartoRaiz repartir_raiz(const std::filesystem::path& raiz, const std::vector<comun::ClienteForm>& guardados,
                          const std::vector<char>& cerrar) {
  RepartoRaiz reparto;
  reparto.propios.resize(guardados.size());
  std::vector<std::filesystem::directory_entry> entradas;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(raiz, ec), fin; !ec && it != fin; it.increment(ec))
    entradas.push_back(*it);
  // A failure to open the root or to advance through it ends here, so a half-read listing is never
  // distributed.
  if (ec)
    throw std::runtime_error("No se pudo leer la carpeta \"" + comun::en_una_linea(raiz.string()) +
                             "\": " + ec.message());
  std::sort(entradas.begin(), entradas.end());
  for (const auto& entrada : entradas) {
    const std::filesystem::path& ruta = entrada.path();
    if (oculto(ruta)) continue;
    const std::string nombre = ruta.filename().string();
    const bool carpeta = entrada.is_directory(ec);
    // A folder whose name ends in ".zip" is still handled as a folder.
    const bool zip = !carpeta && termina_en(nombre, ".zip");
    if (!carpeta && !zip) {
      if (termina_en(nombre, ".xml")) reparto.sueltos.push_back(ruta);
      continue;
    }
    const std::vector<std::size_t> clientes = clientes_del_nombre(nombre, guardados);
    const std::string que = (carpeta ? "Carpeta «" : "Archivo «") + comun::en_una_linea(nombre) + "»: ";
    if (clientes.size() > 1) {
      reparto.sin_cliente.push_back(que + "su nombre es de más de un cliente (" + lista_nombres(clientes, guardados) +
                                    "); no se leyó.");
      continue;
    }
    if (clientes.empty()) {
      // Un .zip sin nombre de cliente es como los documentos sueltos: cada uno dice de quién es.
      if (zip) reparto.sueltos.push_back(ruta);
      else
        reparto.sin_cliente.push_back(
            que + "su nombre no tiene el NIT ni el nombre comercial de ningún cliente guardado; no se leyó.");
      continue;
    }
    const std::size_t i = clientes.front();
    if (cerrar[i] == 0) continue;
    if (zip) reparto.propios[i].push_back(ruta);
    else
      for (auto& archivo : archivos_de_carpeta(ruta)) reparto.propios[i].push_back(std::move(archivo));
  }
  return reparto;
}

// Reads once for the union of all identifiers, then distributes by the issuer's NIT for sales and
// the receiver's for purchases. If client 0 sells to client 1, the document goes to the sales of 0
// and the purchases of 1. With no files the result still has one empty entry per client.
LecturaRepartida leer_y_repartir(const std::vector<std::filesystem::path>& archivos,
                                 const std::vector<std::vector<std::string>>& identificadores, unsigned hilos) {
  LecturaRepartida r;
  r.clientes.resize(identificadores.size());
  if (archivos.empty()) return r;
  PorIdentificador por_id;
  std::vector<std::string> todos;
  for (std::size_t i = 0; i < identificadores.size(); ++i)
    for (const std::string& id : identificadores[i]) {
      auto& lista = por_id[id];
      if (lista.empty()) todos.push_back(id);
      if (std::find(lista.begin(), lista.end(), i) == lista.end()) lista.push_back(i);
    }
  fel::LecturaAmbas leido = fel::procesar_archivos_xml_ambas(archivos, todos, nullptr, hilos, fel::MemoriaLectura::traspasar);
  // Counted before distributing, which moves the records out.
  r.documentos = leido.ventas.datos.size() + leido.compras.datos.size();
  // Un archivo dañado da su línea en las dos operaciones: va una vez.
  std::unordered_set<std::string> vistos;
  for (auto* errores : {&leido.ventas.errores, &leido.compras.errores})
    for (std::string& e : *errores)
      if (vistos.insert(e).second) r.errores.push_back(std::move(e));
  std::vector<comun::ResultadoLectura*> ventas, compras;
  // These pointers lead into r.clientes, which must not change size until both distributions are
  // done.
  for (auto& c : r.clientes) {
    ventas.push_back(&c.ventas);
    compras.push_back(&c.compras);
  }
  repartir(std::move(leido.ventas), campo::NIT_EMISOR, por_id, ventas);
  repartir(std::move(leido.compras), campo::NIT_RECEPTOR, por_id, compras);
  return r;
}

LecturaDelCliente leer_archivos_del_cliente(const std::vector<std::filesystem::path>& archivos,
                                            const std::vector<std::string>& identificadores, unsigned hilos) {
  if (archivos.empty()) return {};
  fel::LecturaAmbas leido =
      fel::procesar_archivos_xml_ambas(archivos, identificadores, nullptr, hilos, fel::MemoriaLectura::traspasar);
  return {std::move(leido.ventas), std::move(leido.compras)};
}

// Only the keys that destino had on entry are compared, so loose documents are not checked against
// each other here. Without loose documents nothing is added.
void sumar_sueltos(comun::ResultadoLectura& destino, comun::ResultadoLectura&& sueltos) {
  if (sueltos.datos.empty()) return;
  std::unordered_set<std::string> ya;
  for (const comun::Registro& d : destino.datos) ya.insert(comun::clave_autorizacion(d.texto(campo::NUMERO_CERTIFICACION)));
  std::unordered_set<std::string> repetidos;
  for (comun::Registro& d : sueltos.datos) {
    const std::string clave = comun::clave_autorizacion(d.texto(campo::NUMERO_CERTIFICACION));
    // A document with an empty key cannot be recognised as repeated, so it is always added.
    if (!clave.empty() && ya.count(clave) != 0) {
      repetidos.insert(clave);
      ++destino.repetidos;
      destino.errores.push_back("Documento repetido: " + comun::en_una_linea(d.texto(campo::NUMERO_CERTIFICACION)) +
                                " está suelto en la raíz y también en la carpeta del cliente; se contó una vez");
      continue;
    }
    destino.datos.push_back(std::move(d));
  }
  // Item rows follow their document: those of a repeated one are left out, or its items would
  // appear twice beside a document counted once.
  for (comun::Registro& f : sueltos.filas_itemizadas)
    if (repetidos.count(comun::clave_autorizacion(f.texto(campo::NUMERO_CERTIFICACION))) == 0)
      destino.filas_itemizadas.push_back(std::move(f));
  sueltos = {};
}

}  // namespace kestrova::revision
