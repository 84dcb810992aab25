// Un fallo a mitad de la escritura (el disco que se llena, un tope de tamaño) no
// deja nunca un archivo a medias ni destruye el que ya estaba. Cada escritura
// corre en un proceso hijo con RLIMIT_FSIZE por debajo del tamaño del archivo
// nuevo y por encima del viejo: write() empieza a fallar con EFBIG a mitad del
// archivo (también como root). El padre comprueba que el archivo anterior sigue
// byte a byte, que en la carpeta no queda ningún temporal y que quien llamó
// recibió un mensaje que dice qué falló. Las operaciones del disco de alrededor
// (crear el temporal, llevarlo al disco, reemplazar...) fallan una por una con la
// costura de la capa de plataforma, en el mismo proceso.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archivos_prueba.h"
#include "escritores_prueba.h"
#include "hijo_prueba.h"
#include "vigias_prueba.h"
#include "comun/cliente.h"
#include "clientes/configuracion.h"
#include "clientes/registro_clientes.h"
#include "comun/plataforma_costura.h"
#include "comun/registro.h"
#include "comun/resultado.h"
#include "comun/ruta_guardar.h"
#include "fel/lector.h"
#include "pdf/libro_pdf.h"
#include "reportes/resumen_excel.h"
#include "reportes/libros_excel.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using prueba::escribir_todo;
using prueba::leer_archivo;
using prueba::nombres_en;
using std::string;

// Lo que el hijo manda al padre por el tubo.
struct Salida {
  bool ok = false;
  string mensaje;
  bool termino_bien = false;  // el hijo llegó a enviar su respuesta y salió con 0
};

// Corre `escribir` en un hijo con el tope de tamaño de archivo dado. Un tope de 0
// significa sin tope. El hijo termina con _exit para no correr nada del padre.
Salida en_hijo(rlim_t tope, const std::function<Salida()>& escribir) {
  prueba::HijoConTubo hijo([&](int tubo) {
    ::signal(SIGXFSZ, SIG_IGN);
    if (tope > 0) prueba::poner_tope_de_archivo(tope);
    Salida s = escribir();
    const char ok = s.ok ? 1 : 0;
    const std::uint64_t largo = s.mensaje.size();
    bool enviado = escribir_todo(tubo, &ok, 1) && escribir_todo(tubo, &largo, sizeof largo) &&
                   escribir_todo(tubo, s.mensaje.data(), s.mensaje.size());
    ::_exit(enviado ? 0 : 2);
  });
  if (!hijo.vivo()) return {};
  const string bytes = hijo.leer_hasta_el_fin();
  const int estado = hijo.esperar();
  Salida s;
  std::uint64_t largo = 0;
  if (bytes.size() >= 1 + sizeof largo) {
    std::memcpy(&largo, bytes.data() + 1, sizeof largo);
    if (bytes.size() == 1 + sizeof largo + largo) {
      s.ok = bytes[0] == 1;
      s.mensaje = bytes.substr(1 + sizeof largo);
      s.termino_bien = WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
    }
  }
  return s;
}

class FallosEscritura : public prueba::ConRaizTemporal {
 protected:
  FallosEscritura() : ConRaizTemporal("kestrova-escritura") {}

  // Escribe primero el archivo viejo (contenido pequeño) y mide el nuevo en otra
  // carpeta; luego repite el nuevo sobre el viejo con un tope entre ambos tamaños.
  void comprobar_fallo_a_medias(const string& nombre,
                                const std::function<Salida(const fs::path&, bool grande)>& escribir,
                                const string& texto_esperado) {
    const fs::path carpeta = raiz_ / ("salida " + nombre);
    fs::create_directories(carpeta);
    const fs::path destino = carpeta / nombre;
    Salida vieja = escribir(destino, false);
    ASSERT_TRUE(vieja.ok) << vieja.mensaje;
    const string antes = leer_archivo(destino);

    const fs::path medida = raiz_ / ("medida " + nombre);
    fs::create_directories(medida);
    Salida nueva = escribir(medida / nombre, true);
    ASSERT_TRUE(nueva.ok) << nueva.mensaje;
    const auto tam_nuevo = fs::file_size(medida / nombre);
    ASSERT_GT(tam_nuevo, antes.size() + 2048) << "el contenido nuevo debe ser claramente mayor que el viejo";

    const rlim_t tope = static_cast<rlim_t>((antes.size() + tam_nuevo) / 2);
    Salida s = en_hijo(tope, [&] { return escribir(destino, true); });
    ASSERT_TRUE(s.termino_bien) << nombre << ": el hijo no respondió (¿se cayó?)";
    EXPECT_FALSE(s.ok) << nombre << ": con un tope de " << tope << " bytes la escritura no puede salir bien";
    EXPECT_FALSE(s.mensaje.empty()) << nombre;
    EXPECT_NE(s.mensaje.find(texto_esperado), string::npos) << nombre << ": " << s.mensaje;
    EXPECT_TRUE(leer_archivo(destino) == antes) << nombre << ": el archivo anterior cambió; ahora mide "
                                                << fs::file_size(destino) << " bytes en lugar de " << antes.size();
    EXPECT_EQ(nombres_en(carpeta), std::set<string>{nombre}) << nombre << ": quedó un temporal en la carpeta";

    // Sin tope, la misma escritura reemplaza el archivo por el nuevo completo.
    Salida sin_tope = en_hijo(0, [&] { return escribir(destino, true); });
    ASSERT_TRUE(sin_tope.termino_bien && sin_tope.ok) << sin_tope.mensaje;
    // (la hora de creación guardada dentro del libro puede mover unos bytes la compresión)
    EXPECT_NEAR(static_cast<double>(fs::file_size(destino)), static_cast<double>(tam_nuevo), 64.0) << nombre;
    EXPECT_EQ(nombres_en(carpeta), std::set<string>{nombre});
  }
};

// Los documentos de ejemplos/ para el archivo viejo y muchas copias de ellos para el nuevo.
struct Lectura {
  const fel::ResultadoLectura& pocos;
  const fel::ResultadoLectura& muchos;
};

Lectura leer_ejemplos(const string& operacion, int copias) {
  return {prueba::ejemplos(operacion, 0), prueba::ejemplos(operacion, copias)};
}

Salida de(const comun::Resultado& r) { return {r.ok, r.mensaje, true}; }

using prueba::CLIENTE_LIBRO;

TEST_F(FallosEscritura, LibrosDeResumenEnAmbosModos) {
  const Lectura l = leer_ejemplos("COMPRAS", 300);
  ASSERT_FALSE(l.pocos.datos.empty());
  for (comun::ModoSalida modo : {comun::ModoSalida::clasico, comun::ModoSalida::con_detalle}) {
    const string nombre = "resumen-" + string(comun::texto_modo_salida(modo)) + ".xlsx";
    SCOPED_TRACE(nombre);
    comprobar_fallo_a_medias(
        nombre,
        [&](const fs::path& ruta, bool grande) {
          const fel::ResultadoLectura& r = grande ? l.muchos : l.pocos;
          return de(reportes::guardar_excel(r.datos, r.errores, r.filas_itemizadas, modo, comun::Operacion::compras,
                                            comun::ruta_fija(ruta)));
        },
        "No se pudo guardar el libro");
  }
}

// Los dos libros del mes, en XLSX y en PDF, de compras y de ventas.
using GenerarLibro = comun::Resultado (*)(const comun::ClienteForm&, std::string_view, std::string_view, long long,
                                          const std::vector<comun::Registro>&, const std::vector<comun::Registro>&,
                                          const comun::PedirRutaGuardar&);

TEST_F(FallosEscritura, LibrosDeComprasYVentasEnXlsxYPdf) {
  struct Caso {
    string archivo;
    string operacion;
    GenerarLibro generar;
    string texto_esperado;
  };
  const std::vector<Caso> casos = {
      {"Libro de Compras.xlsx", "COMPRAS", reportes::generar_libro_compras_excel, "No se pudo guardar el libro"},
      {"Libro de Ventas.xlsx", "VENTAS", reportes::generar_libro_ventas_excel, "No se pudo guardar el libro"},
      {"Libro de Compras.pdf", "COMPRAS", pdf::generar_libro_compras_pdf, "el archivo excede el tamaño permitido"},
      {"Libro de Ventas.pdf", "VENTAS", pdf::generar_libro_ventas_pdf, "el archivo excede el tamaño permitido"},
  };
  const Lectura compras = leer_ejemplos("COMPRAS", 150);
  const Lectura ventas = leer_ejemplos("VENTAS", 400);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.archivo);
    const Lectura& l = c.operacion == "VENTAS" ? ventas : compras;
    ASSERT_FALSE(l.pocos.datos.empty());
    comprobar_fallo_a_medias(
        c.archivo,
        [&](const fs::path& ruta, bool grande) {
          const fel::ResultadoLectura& r = grande ? l.muchos : l.pocos;
          return de(c.generar(CLIENTE_LIBRO, "Enero", "2025", 1, r.datos, r.filas_itemizadas, comun::ruta_fija(ruta)));
        },
        c.texto_esperado);
  }
}

using prueba::lista_clientes;

// El archivo de configuración: la lista de clientes y el objeto entero. El mensaje
// llega por la costura del cuadro de error.
TEST_F(FallosEscritura, ArchivoDeConfiguracion) {
  const std::vector<std::function<bool(bool grande, const clientes::AvisoError&)>> guardados = {
      [](bool grande, const clientes::AvisoError& aviso) {
        return clientes::save_clientes_form(lista_clientes(grande ? 100 : 0), aviso);
      },
      [](bool grande, const clientes::AvisoError& aviso) {
        nlohmann::ordered_json cfg = clientes::load_config();
        cfg["notas"] = string(grande ? 200000 : 10, 'x');
        return clientes::save_config(cfg, aviso);
      },
  };
  const fs::path config = clientes::ruta_configuracion();
  for (std::size_t i = 0; i < guardados.size(); ++i) {
    SCOPED_TRACE(i);
    auto guardar = [&](bool grande) {
      Salida s{false, "", true};
      s.ok = guardados[i](grande, [&](const string& titulo, const string& texto) { s.mensaje = titulo + "|" + texto; });
      return s;
    };
    ASSERT_TRUE(guardar(false).ok);
    const string antes = leer_archivo(config);
    // Tamaño del contenido nuevo: se guarda en un hijo sin tope y se deshace a mano.
    ASSERT_TRUE(en_hijo(0, [&] { return guardar(true); }).ok);
    const auto tam_nuevo = fs::file_size(config);
    {
      std::ofstream f(config, std::ios::binary | std::ios::trunc);
      f << antes;
    }
    ASSERT_GT(tam_nuevo, antes.size() + 2048);

    Salida s = en_hijo(static_cast<rlim_t>((antes.size() + tam_nuevo) / 2), [&] { return guardar(true); });
    ASSERT_TRUE(s.termino_bien);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.mensaje.rfind("Error|No se pudo guardar la configuración:\n", 0), 0u) << s.mensaje;
    EXPECT_NE(s.mensaje.find("config.json"), string::npos) << s.mensaje;
    EXPECT_TRUE(leer_archivo(config) == antes) << "el archivo de configuración cambió";
    // (el archivo del cerrojo de los cambios se queda: no es un temporal)
    EXPECT_EQ(nombres_en(config.parent_path()), (std::set<string>{"config.json", "config.json.lock"}));
    // Sin tope, la lista queda guardada entera.
    ASSERT_TRUE(en_hijo(0, [&] { return guardar(true); }).ok);
    EXPECT_EQ(fs::file_size(config), tam_nuevo);
    if (i == 0) {
      EXPECT_EQ(clientes::load_clientes_form().size(), lista_clientes(100).size());
    }
  }
}

// Un archivo de configuración dañado se respalda antes de reemplazarlo: si luego la
// escritura falla a medias, siguen ahí el archivo dañado tal cual y su respaldo.
TEST_F(FallosEscritura, ConfiguracionDanadaConservaArchivoYRespaldo) {
  const fs::path config = clientes::ruta_configuracion();
  const string danado = "{\"clientes_form\": [{\"nit\": \"123\"";
  {
    std::ofstream f(config, std::ios::binary);
    f << danado;
  }
  Salida s = en_hijo(4096, [&] {
    Salida r{false, "", true};
    r.ok = clientes::save_clientes_form(lista_clientes(100),
                                        [&](const string&, const string& texto) { r.mensaje = texto; });
    return r;
  });
  ASSERT_TRUE(s.termino_bien);
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.mensaje.find("No se pudo guardar la configuración"), string::npos) << s.mensaje;
  EXPECT_EQ(leer_archivo(config), danado);
  const std::set<string> nombres = nombres_en(config.parent_path());
  ASSERT_EQ(nombres.size(), 3u) << "solo el archivo, su respaldo y el cerrojo";
  EXPECT_EQ(nombres.count("config.json.lock"), 1u);
  const string respaldo = *std::next(nombres.begin());
  EXPECT_EQ(respaldo.rfind("config.json.danado-", 0), 0u) << respaldo;
  EXPECT_EQ(leer_archivo(config.parent_path() / respaldo), danado);
}

// En un disco sin enlaces duros (una memoria USB, una carpeta de red) el respaldo de
// una configuración dañada es una copia: el guardado sale bien y el respaldo tiene
// los bytes dañados en un archivo propio.
TEST_F(FallosEscritura, ConfiguracionDanadaSinEnlacesDurosSeRespaldaConUnaCopia) {
  const fs::path config = clientes::ruta_configuracion();
  const string danado = "{\"clientes_form\": [{\"nit\": \"123\"";
  {
    std::ofstream f(config, std::ios::binary);
    f << danado;
  }
  string mensaje;
  bool ok = false;
  {
    prueba::FallarEnLaEnesima sin_enlaces(0, EPERM, comun::OperacionDisco::enlazar);
    comun::VigilarDisco vigilar(sin_enlaces);
    ok = clientes::save_clientes_form(prueba::lista_clientes(1), [&](const string&, const string& t) { mensaje = t; });
  }
  ASSERT_TRUE(ok) << mensaje;
  EXPECT_EQ(clientes::load_clientes_form().size(), prueba::lista_clientes(1).size());
  std::vector<fs::path> respaldos;
  for (const auto& x : fs::directory_iterator(config.parent_path()))
    if (x.path().filename().string().rfind("config.json.danado-", 0) == 0) respaldos.push_back(x.path());
  ASSERT_EQ(respaldos.size(), 1u);
  EXPECT_EQ(leer_archivo(respaldos[0]), danado);
  EXPECT_EQ(fs::hard_link_count(respaldos[0]), 1u) << "debía ser una copia, no un enlace";
}

// Cada operación del disco de cada escritura falla, una por vez, con el disco lleno
// y con un error de entrada/salida (la costura de la capa de plataforma): primero
// se anotan las operaciones de una escritura que sale bien y luego se repite una
// vez por cada una. Mientras el destino no se ha reemplazado, quien llama recibe la
// causa en castellano con el nombre del archivo y el archivo anterior sigue byte a
// byte; después (llevar la carpeta al disco) el archivo nuevo ya está en su sitio y
// la escritura sale bien. Nunca queda un temporal.
TEST_F(FallosEscritura, CadaOperacionDelDiscoQueFalla) {
  struct Fallo {
    int error;
    string causa;
  };
  const std::vector<Fallo> fallos = {{ENOSPC, "el disco está lleno"}, {EIO, "error de escritura en el disco"}};
  constexpr int COPIAS_NUEVO = 3;
  for (const prueba::Escritor& e : prueba::escritores()) {
    SCOPED_TRACE(e.nombre);
    const fs::path destino =
        e.destino_fijo ? clientes::ruta_configuracion() : raiz_ / ("costura " + e.nombre) / e.nombre;
    fs::create_directories(destino.parent_path());
    ASSERT_TRUE(e.escribir(destino, 0).ok);
    const string antes = leer_archivo(destino);
    std::set<string> esperados = e.acompanantes;
    esperados.insert(e.nombre);
    const auto restaurar = [&] {
      std::ofstream f(destino, std::ios::binary | std::ios::trunc);
      f << antes;
    };

    prueba::AnotarOperaciones anotar;
    {
      comun::VigilarDisco vigilar(anotar);
      ASSERT_TRUE(e.escribir(destino, COPIAS_NUEVO).ok);
    }
    restaurar();
    const std::vector<prueba::OperacionVista> vistas = anotar.vistas();
    using O = comun::OperacionDisco;
    for (O necesaria : {O::crear_temporal, O::sincronizar, O::reemplazar})
      EXPECT_TRUE(std::any_of(vistas.begin(), vistas.end(), [&](const auto& v) { return v.operacion == necesaria; }))
          << prueba::nombre_operacion(necesaria);

    bool reemplazado = false;
    for (std::size_t i = 0; i < vistas.size(); ++i) {
      for (const Fallo& f : fallos) {
        SCOPED_TRACE(string(prueba::nombre_operacion(vistas[i].operacion)) + " (operación " + std::to_string(i) +
                     "), " + f.causa);
        comun::Resultado r;
        {
          prueba::FallarEnLaEnesima fallar(i, f.error);
          comun::VigilarDisco vigilar(fallar);
          r = e.escribir(destino, COPIAS_NUEVO);
        }
        const string despues = leer_archivo(destino);
        if (reemplazado) {
          EXPECT_TRUE(r.ok) << r.mensaje;
          EXPECT_TRUE(e.entero(despues) && despues != antes);
          restaurar();
        } else {
          EXPECT_FALSE(r.ok);
          EXPECT_NE(r.mensaje.find(f.causa), string::npos) << r.mensaje;
          EXPECT_NE(r.mensaje.find(e.nombre), string::npos) << r.mensaje;
          EXPECT_TRUE(despues == antes) << "el archivo anterior cambió";
        }
        EXPECT_EQ(nombres_en(destino.parent_path()), esperados);
      }
      reemplazado = reemplazado || vistas[i].operacion == O::reemplazar;
    }
  }
}

}  // namespace
}  // namespace kestrova
