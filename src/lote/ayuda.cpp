/*
 * Replaces CLI11's English help and usage errors with Spanish ones. One half is a formatter that
 * CLI11 calls piece by piece to build the help text, plus a table of examples hung under the
 * commands by their path. The other half starts from the chain of commands chosen on the line,
 * collects the leftover words at each level, and then matches CLI11's error text against an
 * ordered table of patterns to build the message. Both halves share the small split, join and
 * uppercase helpers, so an argument is cited in an error the way the help shows it.
 */
#include "lote/ayuda.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::lote {

namespace {

// Used for the version text, the footers and the paths in error messages, so these do not depend
// on the name the root application was given.
constexpr std::string_view PROGRAMA = "kestrova-lote";

// Un ejemplo por orden, al pie de su ayuda. La clave es la ruta de la orden.
const std::pair<std::string_view, std::string_view> EJEMPLOS[] = {
    {"leer", "kestrova-lote leer --carpeta ejemplos/compras --operacion COMPRAS --id 1234567K > compras.json"},
    {"tipo-cambio", "kestrova-lote tipo-cambio --fecha 2025-01-15T10:30:00-06:00"},
    {"clientes", "kestrova-lote clientes listar"},
    {"clientes listar", "kestrova-lote clientes listar"},
    {"clientes importar", "kestrova-lote clientes importar \"LISTA DE CLIENTES.xlsx\""},
    {"resumen",
     "kestrova-lote resumen --carpeta ejemplos/compras --operacion COMPRAS --id 1234567K --modo con_detalle "
     "--salida resumen.xlsx"},
    {"libro",
     "kestrova-lote libro --carpeta ejemplos/compras --operacion COMPRAS --nit 1234567K --mes Enero --anio 2025 "
     "--folio 1 --formato pdf --salida \"Libro de compras.pdf\""},
    {"conciliar",
     "kestrova-lote conciliar --carpeta ejemplos/compras --lista ejemplos/lista_sat_compras.csv --operacion COMPRAS "
     "--id 1234567K --salida conciliacion.xlsx > conciliacion.json"},
    {"cierre",
     "kestrova-lote cierre --carpeta \"Documentos/Enero 2025\" --mes Enero --anio 2025 --salida \"Cierre Enero\" "
     "--listas \"Listas SAT\" > cierre.json"},
};

// Only a to z change. Bytes of accented UTF-8 letters pass through untouched, so a multi-byte
// character cannot be broken.
std::string mayusculas_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Always returns at least one part, which lets callers use front() on the result: an empty text
// gives one empty part, and "a,,b" gives "a", "" and "b".
std::vector<std::string> separar(std::string_view s, char separador) {
  std::vector<std::string> partes;
  std::size_t inicio = 0;
  // The loop goes one step past the end so that the last part is closed by the same branch as the
  // others.
  for (std::size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == separador) {
      partes.emplace_back(s.substr(inicio, i - inicio));
      inicio = i + 1;
    }
  return partes;
}

// `ultimo` replaces `entre` before the last part: a, b, c with ", " and " o " gives "a, b o c".
// With two parts only `ultimo` appears, and an empty list gives an empty text.
std::string unir(const std::vector<std::string>& partes, std::string_view entre, std::string_view ultimo) {
  std::string out;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    if (i > 0) out += i + 1 == partes.size() ? ultimo : entre;
    out += partes[i];
  }
  return out;
}

// Los nombres de tipo que CLI11 pone solo por el tipo de la variable: en la
// ayuda se cambian por el nombre de la opción en mayúsculas (--carpeta CARPETA).
bool es_tipo_generico(const std::string& tipo) {
  static const char* const GENERICOS[] = {"TEXT", "INT", "UINT", "FLOAT", "BOOLEAN", "CHAR", "ENUM", "VALUE"};
  for (const char* g : GENERICOS)
    if (tipo == g) return true;
  // CLI11 writes the type of a pair or tuple in brackets, which says as little to the user as
  // TEXT. `tipo` must not be empty here.
  return tipo.front() == '[';
}

// Lo que va después del nombre de una opción en la ayuda: VENTAS|COMPRAS para
// una lista corta de valores, el tipo si se dio uno propio, o el nombre.
std::string marcador(const CLI::Option* opcion) {
  // CLI11 joins the type and the descriptions of its validators with colons, for example
  // TEXT:{xlsx,pdf}. That splits into TEXT and {xlsx,pdf}, and the result is xlsx|pdf.
  const std::string tipo = opcion->get_type_name();
  if (tipo.empty()) return {};  // una opción sin valor (-h, --convertir-usd)
  std::vector<std::string> partes = separar(tipo, ':');
  // Part 0 is the type itself, so the search for a list of values starts at 1.
  for (std::size_t i = 1; i < partes.size(); ++i) {
    const std::string& d = partes[i];
    if (d.size() >= 2 && d.front() == '{' && d.back() == '}') {
      std::vector<std::string> valores = separar(std::string_view(d).substr(1, d.size() - 2), ',');
      // A list of five or more values would crowd the column, so it falls through to the type or
      // the option's name.
      if (valores.size() <= 4) return unir(valores, "|", "|");
    }
  }
  if (!es_tipo_generico(partes.front())) return partes.front();
  // Long names come without dashes, so carpeta becomes CARPETA. An option without a long name
  // falls back to get_name().
  std::string nombre = opcion->get_lnames().empty() ? opcion->get_name() : opcion->get_lnames().front();
  return mayusculas_ascii(nombre);
}

class FormatoAyuda : public CLI::Formatter {
 public:
  FormatoAyuda() {
    // The keys must be CLI11's own words. get_label() returns a key unchanged when it has no
    // label, so a group title already in Spanish passes through as it is.
    label("Usage", "Uso");
    label("OPTIONS", "OPCIONES");
    label("SUBCOMMAND", "ORDEN");
    label("SUBCOMMANDS", "ÓRDENES");
    label("Positionals", "Argumentos");
    label("Options", "Opciones");
    label("Subcommands", "Órdenes");
    column_width(30);
  }

  std::string make_group(std::string grupo, bool posicional, std::vector<const CLI::Option*> opciones) const override {
    std::string out = "\n" + get_label(grupo) + ":\n";
    for (const CLI::Option* o : opciones) out += make_option(o, posicional);
    return out;
  }

  // Two passes: the first gathers the group titles in order of first appearance, the second prints
  // each group's commands under its title. Group names are compared exactly, including case.
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode modo) const override {
    std::string out;
    std::vector<std::string> grupos;
    // With an empty filter CLI11 returns all the registered subcommands; without arguments it
    // returns only those chosen on the command line.
    for (const CLI::App* sub : app->get_subcommands({})) {
      // CLI11 keeps option groups as subcommands without a name, and an empty group marks a hidden
      // command; neither is listed.
      if (sub->get_name().empty() || sub->get_group().empty()) continue;
      if (std::find(grupos.begin(), grupos.end(), sub->get_group()) == grupos.end()) grupos.push_back(sub->get_group());
    }
    for (const std::string& grupo : grupos) {
      out += "\n" + get_label(grupo) + ":\n";
      for (const CLI::App* sub : app->get_subcommands({})) {
        if (sub->get_name().empty() || sub->get_group() != grupo) continue;
        // In All mode each command's full help is expanded in place; otherwise it takes its single
        // summary entry.
        out += modo == CLI::AppFormatMode::All ? sub->help(sub->get_name(), CLI::AppFormatMode::Sub) + "\n"
                                               : make_subcommand(sub);
      }
    }
    return out;
  }

  std::string make_description(const CLI::App* app) const override {
    std::string d = app->get_description();
    const std::size_t minimo = app->get_require_option_min(), maximo = app->get_require_option_max();
    if (app->get_required()) d += " OBLIGATORIA ";
    // In CLI11 a maximum of 0 means no limit, and the order of the tests matters. Minimum 1 and
    // maximum 1 gives "exactamente 1"; 1 and 3 gives the range; 0 and 2 gives "como mucho 2"; 1
    // and 0 gives "al menos 1".
    if (minimo > 0 && maximo == minimo)
      d += " \n[Se pide exactamente " + std::to_string(minimo) + " de estas opciones]";
    else if (maximo > 0 && minimo > 0)
      d += " \n[Se piden de " + std::to_string(minimo) + " a " + std::to_string(maximo) + " de estas opciones]";
    else if (maximo > 0) d += " \n[Se admiten como mucho " + std::to_string(maximo) + " de estas opciones]";
    else if (minimo > 0) d += " \n[Se pide al menos " + std::to_string(minimo) + " de estas opciones]";
    return d.empty() ? std::string{} : d + "\n";
  }

  std::string make_option_name(const CLI::Option* opcion, bool posicional) const override {
    // A positional shows only its own name, in capitals; an option shows all its forms, short and
    // long.
    return posicional ? mayusculas_ascii(opcion->get_name(true, false)) : opcion->get_name(false, true);
  }

  std::string make_option_opts(const CLI::Option* opcion) const override {
    // A text set by hand on the option replaces everything below, including the environment
    // variable, needs and excludes.
    if (!opcion->get_option_text().empty()) return " " + opcion->get_option_text();
    std::string out;
    // Type size 0 is a plain flag: it takes no value, so it has no marker, default or count.
    if (opcion->get_type_size() != 0) {
      // A positional gets no marker because its name already heads the entry.
      const std::string m = opcion->nonpositional() ? marcador(opcion) : std::string{};
      if (!m.empty()) out += " " + m;
      if (!opcion->get_default_str().empty()) out += "=" + opcion->get_default_str();
      // This maximum is CLI11's mark for an unlimited number of values.
      if (opcion->get_expected_max() == CLI::detail::expected_max_vector_size) out += " ...";
      else if (opcion->get_expected_min() > 1) out += " x " + std::to_string(opcion->get_expected());
      if (opcion->get_required()) out += " OBLIGATORIO";
    }
    if (!opcion->get_envname().empty()) out += " (variable de entorno " + opcion->get_envname() + ")";
    if (!opcion->get_needs().empty()) {
      out += " Necesita:";
      for (const CLI::Option* o : opcion->get_needs()) out += " " + o->get_name();
    }
    if (!opcion->get_excludes().empty()) {
      out += " Excluye:";
      for (const CLI::Option* o : opcion->get_excludes()) out += " " + o->get_name();
    }
    return out;
  }
};

// ---- errores de uso ----

// De la aplicación de más afuera a la orden más adentro que se eligió.
std::vector<const CLI::App*> cadena_elegida(const CLI::App* app) {
  std::vector<const CLI::App*> cadena{app};
  for (;;) {
    // Called without arguments, this gives the subcommands that were chosen. The chain starts with
    // `app`, so back() is valid, and each turn goes one level down until none was chosen.
    std::vector<CLI::App*> elegidas = cadena.back()->get_subcommands();
    if (elegidas.empty()) return cadena;
    cadena.push_back(elegidas.front());
  }
}

std::string ruta(const std::vector<const CLI::App*>& cadena) {
  std::string r(PROGRAMA);
  // Starts at 1 because PROGRAMA stands in for the root application, as in "kestrova-lote clientes
  // listar".
  for (std::size_t i = 1; i < cadena.size(); ++i) r += " " + cadena[i]->get_name();
  return r;
}

std::vector<std::string> nombres_de_ordenes(const CLI::App* app) {
  std::vector<std::string> nombres;
  for (const CLI::App* sub : app->get_subcommands({}))
    if (!sub->get_name().empty() && !sub->get_disabled()) nombres.push_back(sub->get_name());
  return nombres;
}

// Una opción por el nombre con que CLI11 la cita, buscada desde la orden elegida hacia afuera.
const CLI::Option* buscar_opcion(const std::vector<const CLI::App*>& cadena, const std::string& nombre) {
  // Going from the inside out makes the chosen command's option win when an outer level has one
  // with the same name, such as --help.
  for (auto it = cadena.rbegin(); it != cadena.rend(); ++it) {
    for (const CLI::Option* o : (*it)->get_options())
      if (o->get_name() == nombre || o->check_name(nombre)) return o;
  }
  return nullptr;
}

// Cómo se cita una opción o un argumento en los mensajes: --carpeta, ARCHIVO.
std::string citar(const std::string& nombre) {
  // Option names are case-sensitive, so anything with a dash is cited exactly as typed.
  return !nombre.empty() && nombre.front() == '-' ? nombre : mayusculas_ascii(nombre);
}

std::string valor_dado(const std::vector<const CLI::App*>& cadena, const std::string& nombre) {
  const CLI::Option* o = buscar_opcion(cadena, nombre);
  // Gives the last raw value received, or an empty text when the option is not found or got none;
  // valor_no_valido() then leaves out the value.
  return o != nullptr && !o->results().empty() ? o->results().back() : std::string{};
}

std::string valor_no_valido(const std::string& nombre, const std::string& valor) {
  return "Valor no válido para " + citar(nombre) + (valor.empty() ? std::string{} : ": " + valor);
}

// Los textos de CLI11 (en inglés) que nombran la opción y el valor; cada fila
// toma las partes del texto original y da el mensaje en castellano.
struct Traduccion {
  // Compared together with the pattern, so a loose pattern such as "anything: anything" only
  // applies to its own kind of error.
  CLI::ExitCodes error;
  std::regex patron;
  std::function<std::string(const std::smatch&, const std::vector<const CLI::App*>&)> mensaje;
};

const std::vector<Traduccion>& traducciones() {
  using Cadena = std::vector<const CLI::App*>;
  // Built once, on first use. The first matching row wins, so narrow patterns must stay above the
  // general ones of the same code.
  static const std::vector<Traduccion> tabla = {
      {CLI::ExitCodes::RequiredError, std::regex("^(A subcommand is required|Requires at least [0-9]+ subcommands)$"),
       [](const std::smatch&, const Cadena& c) {
         // mensaje_error_uso() recognises this message by its opening words, "Falta la orden";
         // change both together. The names listed are those of the innermost chosen command.
         return "Falta la orden: use una de estas: " + unir(nombres_de_ordenes(c.back()), ", ", " o ");
       }},
      {CLI::ExitCodes::RequiredError, std::regex("^(.+) is required$"),
       [](const std::smatch& m, const Cadena&) {
         const std::string n = m[1];
         return (n.front() == '-' ? "Falta la opción obligatoria " : "Falta el argumento obligatorio ") + citar(n);
       }},
      {CLI::ExitCodes::RequiredError, std::regex("^Exactly 1 option from \\[(.*)\\].*$"),
       [](const std::smatch& m, const Cadena&) {
         return "Indique exactamente una de estas opciones: " + unir(separar(m[1].str(), ','), ", ", " o ");
       }},
      {CLI::ExitCodes::RequiredError, std::regex("^.*option.* from \\[(.*)\\].*$"),
       [](const std::smatch& m, const Cadena&) {
         // This pattern also matches the "Exactly 1 option" text, so it has to come after that
         // row.
         return "Revise cuántas de estas opciones indicó: " + unir(separar(m[1].str(), ','), ", ", " y ");
       }},
      {CLI::ExitCodes::ValidationError, std::regex("^(.+?): (.*) not in \\{(.*)\\}$"),
       [](const std::smatch& m, const Cadena&) {
         // For example, "--formato: doc not in {xlsx,pdf}" gives "Valor no válido para --formato:
         // doc (se espera xlsx o pdf)". The general row below would match too, but would lose the
         // list of values.
         return valor_no_valido(m[1], m[2]) + " (se espera " + unir(separar(m[3].str(), ','), ", ", " o ") + ")";
       }},
      {CLI::ExitCodes::ValidationError, std::regex("^(.+?): .*$"),
       [](const std::smatch& m, const Cadena& c) { return valor_no_valido(m[1], valor_dado(c, m[1])); }},
      {CLI::ExitCodes::ConversionError, std::regex("^Could not convert: (.+?) = (.*)$"),
       [](const std::smatch& m, const Cadena&) { return valor_no_valido(m[1], m[2]); }},
      {CLI::ExitCodes::ConversionError, std::regex("^The value (.*) is not an allowed value for (.+)$"),
       [](const std::smatch& m, const Cadena&) { return valor_no_valido(m[2], m[1]); }},
      {CLI::ExitCodes::ConversionError, std::regex("^(.+?): too many inputs for a flag$"),
       [](const std::smatch& m, const Cadena&) { return "La opción " + citar(m[1]) + " no lleva valor"; }},
      {CLI::ExitCodes::ConversionError, std::regex("^(.+?): Should be true/false or a number$"),
       [](const std::smatch& m, const Cadena& c) {
         // CLI11's text does not carry the value in this case, so it is looked up in the option
         // itself.
         return valor_no_valido(m[1], valor_dado(c, m[1])) + " (se espera true o false)";
       }},
      {CLI::ExitCodes::ArgumentMismatch, std::regex("^(.+?): [0-9]+ required .* missing$"),
       [](const std::smatch& m, const Cadena&) { return "Falta el valor de " + citar(m[1]); }},
      {CLI::ExitCodes::ArgumentMismatch, std::regex("^(.+?): At Most ([0-9]+) required but received ([0-9]+)$"),
       [](const std::smatch& m, const Cadena&) {
         return m[2] == "1" ? "La opción " + citar(m[1]) + " admite un solo valor y recibió " + m[3].str()
                            : "La opción " + citar(m[1]) + " admite como mucho " + m[2].str() + " valores y recibió " +
                                  m[3].str();
       }},
      {CLI::ExitCodes::ArgumentMismatch, std::regex("^(.+?): At least ([0-9]+) required but received ([0-9]+)$"),
       [](const std::smatch& m, const Cadena&) {
         return "La opción " + citar(m[1]) + " necesita al menos " + m[2].str() + " valores y recibió " + m[3].str();
       }},
      {CLI::ExitCodes::ArgumentMismatch,
       std::regex("^Expected (exactly|at least) ([0-9]+) arguments to (.+), got ([0-9]+)$"),
       [](const std::smatch& m, const Cadena&) {
         return "La opción " + citar(m[3]) + " necesita " + (m[1] == "exactly" ? "" : "al menos ") + m[2].str() +
                " valores y recibió " + m[4].str();
       }},
      {CLI::ExitCodes::ArgumentMismatch, std::regex("^(.+) was given a disallowed flag override$"),
       [](const std::smatch& m, const Cadena& c) { return valor_no_valido(m[1], valor_dado(c, m[1])); }},
      {CLI::ExitCodes::ExcludesError, std::regex("^(.+) excludes (.+)$"),
       [](const std::smatch& m, const Cadena&) {
         return "No se puede usar " + citar(m[1]) + " junto con " + citar(m[2]);
       }},
      {CLI::ExitCodes::RequiresError, std::regex("^(.+) requires (.+)$"),
       [](const std::smatch& m, const Cadena&) {
         return "La opción " + citar(m[1]) + " necesita también " + citar(m[2]);
       }},
      {CLI::ExitCodes::FileError, std::regex("^(.+) was not readable \\(missing\\?\\)$"),
       [](const std::smatch& m, const Cadena&) { return "No se puede leer " + m[1].str(); }},
  };
  return tabla;
}

// Lo que sobró en la línea: opciones que la orden no conoce, órdenes que no
// existen y argumentos de más.
std::vector<std::string> sobrantes(const std::vector<const CLI::App*>& cadena, bool& orden_desconocida) {
  std::vector<std::string> lineas;
  orden_desconocida = false;
  for (const CLI::App* app : cadena) {
    // True when this level needs a command and none was recognised, so a stray word here is
    // probably a mistyped command.
    const bool pide_orden = app->get_require_subcommand_min() > 0 && app->get_subcommands().empty();
    // `false` asks for this level's leftovers only; the loop already visits the other levels, and
    // asking recursively would repeat them.
    for (const std::string& a : app->remaining(false)) {
      if (a == "--") continue;  // el separador de opciones no es un argumento
      // A lone "-" is not treated as an option and falls to the cases below.
      if (a.size() > 1 && a.front() == '-') {
        lineas.push_back("Opción desconocida: " + a);
      } else if (pide_orden && !orden_desconocida) {
        // Only the first stray word is taken as the command; those after it at that level are
        // reported as extra arguments.
        orden_desconocida = true;
        lineas.push_back("Orden desconocida: " + a +
                         " (use una de estas: " + unir(nombres_de_ordenes(app), ", ", " o ") + ")");
      } else {
        lineas.push_back("Argumento de más: " + a);
      }
    }
  }
  return lineas;
}

}  // namespace

std::string mensaje_error_uso(const CLI::App* app, const CLI::Error& e) {
  const std::vector<const CLI::App*> cadena = cadena_elegida(app);
  bool orden_desconocida = false;
  std::vector<std::string> lineas = sobrantes(cadena, orden_desconocida);
  // Se distinguen por el código: el nombre que CLI11 da a algunos errores es el de la orden.
  const auto codigo = static_cast<CLI::ExitCodes>(e.get_exit_code());
  // The matches in `m` point into this string, so it must outlive the call to the row's message
  // function.
  const std::string texto = e.what();
  // For ExtrasError the lines from sobrantes() already say everything; any other error adds its
  // own translated line after them.
  if (codigo != CLI::ExitCodes::ExtrasError) {
    std::string traducido;
    std::smatch m;
    for (const Traduccion& t : traducciones())
      if (t.error == codigo && std::regex_match(texto, m, t.patron)) {
        traducido = t.mensaje(m, cadena);
        break;
      }
    const bool falta_orden = traducido.rfind("Falta la orden", 0) == 0;
    // A text that no row matches gets this general message, so CLI11's English is not shown.
    if (traducido.empty()) traducido = "Uso incorrecto de la línea de órdenes";
    // A mistyped command also leaves the command missing. "Orden desconocida" already lists the
    // valid names, so the second line would only repeat them.
    if (!(falta_orden && orden_desconocida)) lineas.push_back(traducido);
  } else if (lineas.empty()) {
    lineas.push_back("Sobran argumentos en la línea de órdenes");
  }
  std::string out;
  for (const std::string& l : lineas) out += l + "\n";
  return out + "Para ver la ayuda: " + ruta(cadena) + " --help\n";
}

void preparar_ayuda(CLI::App& app, const std::string& version) {
  // The formatter holds only its labels and column width, so the commands can share this one
  // object.
  app.formatter(std::make_shared<FormatoAyuda>());
  app.set_help_flag("-h,--help", "Muestra esta ayuda y termina");
  app.set_version_flag("--version", std::string(PROGRAMA) + " " + version, "Muestra la versión y termina");
  // CLI11 calls this function to get the text of an error when the application exits with it.
  app.failure_message(mensaje_error_uso);
}

void poner_ejemplos(CLI::App& app) {
  // A std::function rather than `auto`, because the lambda has to call itself by name.
  std::function<void(CLI::App&, const std::string&)> recorrer = [&](CLI::App& padre, const std::string& prefijo) {
    for (CLI::App* sub : padre.get_subcommands({})) {
      // Builds the key used in EJEMPLOS: at the top level "clientes", one level down "clientes
      // listar".
      const std::string ruta_sub = prefijo.empty() ? sub->get_name() : prefijo + " " + sub->get_name();
      std::string pie;
      for (const auto& [orden, ejemplo] : EJEMPLOS)
        if (orden == ruta_sub) pie = "Ejemplo:\n  " + std::string(ejemplo);
      // Set even when no example matched: the empty text clears any footer the command copied from
      // its parent.
      sub->footer(pie);
      recorrer(*sub, ruta_sub);
    }
  };
  recorrer(app, "");
  app.footer("Ayuda de cada orden: " + std::string(PROGRAMA) + " ORDEN --help. Manual: man " + std::string(PROGRAMA));
}

}  // namespace kestrova::lote
