// Lo que queda en disco cuando la escritura no termina como debe: un proceso que
// muere con kill -9 en cada punto de la escritura de un libro, un PDF o la
// configuración (puntos que el hijo anuncia, no esperas al azar); un disco que se
// llena (un tmpfs pequeño, montado en un espacio de montajes propio del proceso
// hijo); y nombres de destino tan largos como el sistema admite.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archivos_prueba.h"
#include "clientes/configuracion.h"
#include "comun/plataforma.h"
#include "comun/plataforma_costura.h"
#include "comun/resultado.h"
#include "escritores_prueba.h"
#include "hijo_prueba.h"
#include "vigias_prueba.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using prueba::escribir_todo;
using prueba::leer_archivo;
using prueba::nombres_en;
using std::string;

// El contenido nuevo: tantas veces los ejemplos (el viejo es una vez).
constexpr int COPIAS_NUEVO = 30;

// Lo que el hijo anuncia por el tubo cuando terminó sin llegar al punto pedido
// (al llegar anuncia prueba::DETENIDO).
constexpr char TERMINO = 'F';

class CierreForzado : public prueba::ConRaizTemporal {
 protected:
  CierreForzado() : ConRaizTemporal("kestrova-cierre") {}

  fs::path destino_de(const prueba::Escritor& e, const string& carpeta) {
    if (e.destino_fijo) return clientes::ruta_configuracion();
    fs::create_directories(raiz_ / carpeta);
    return raiz_ / carpeta / e.nombre;
  }
};

// Un punto donde el hijo muere: justo antes de una operación del disco, o a mitad
// de lo que se escribe (el primer byte que pasa de un tope de tamaño de archivo).
struct PuntoDeMuerte {
  string nombre;
  std::size_t operacion = 0;
  rlim_t tope = 0;  // distinto de 0: a mitad de la escritura
  bool ya_reemplazado = false;
};

void restaurar(const fs::path& destino, const string& bytes) {
  std::ofstream f(destino, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// Un hijo escribe el archivo nuevo sobre el viejo y se detiene en un punto que
// anuncia por el tubo; ahí el padre lo mata con SIGKILL. Se recorren todos los
// puntos de la escritura, siempre los mismos: antes de cada operación del disco que
// la escritura hace (crear el temporal y la carpeta de trabajo, escribir, llevar al
// disco, dar nombre, reemplazar) y a mitad de lo que escribe la biblioteca. Después,
// el destino es el archivo viejo, byte a byte, o ya el nuevo entero; en la carpeta
// queda a lo sumo lo nuestro (un temporal que ya tenía nombre, la carpeta de trabajo
// de libxlsxwriter), que el barrido de la siguiente escritura borra.
TEST_F(CierreForzado, MatarAlEscritorEnCadaPuntoNoDejaTemporalesNiArchivosCortados) {
  for (const prueba::Escritor& e : prueba::escritores()) {
    SCOPED_TRACE(e.nombre);
    const fs::path destino = destino_de(e, "salida " + e.nombre);
    ASSERT_TRUE(e.escribir(destino, 0).ok);
    const string antes = leer_archivo(destino);
    std::set<string> esperados = e.acompanantes;
    esperados.insert(e.nombre);

    std::vector<PuntoDeMuerte> puntos;
    {
      prueba::AnotarOperaciones anotar;
      {
        comun::VigilarDisco vigilar(anotar);
        ASSERT_TRUE(e.escribir(destino, COPIAS_NUEVO).ok);
      }
      bool reemplazado = false;
      const std::vector<prueba::OperacionVista> vistas = anotar.vistas();
      for (std::size_t i = 0; i < vistas.size(); ++i) {
        puntos.push_back({string("antes de ") + prueba::nombre_operacion(vistas[i].operacion), i, 0, reemplazado});
        reemplazado = reemplazado || vistas[i].operacion == comun::OperacionDisco::reemplazar;
      }
      ASSERT_TRUE(reemplazado);
    }
    const auto tam_nuevo = fs::file_size(destino);
    ASSERT_GT(tam_nuevo, antes.size() + 1024);
    puntos.push_back({"a mitad de la escritura", 0, static_cast<rlim_t>((antes.size() + tam_nuevo) / 2), false});
    restaurar(destino, antes);

    for (const PuntoDeMuerte& punto : puntos) {
      SCOPED_TRACE(punto.nombre);
      prueba::HijoConTubo hijo([&](int aviso) {
        prueba::DetenerEnLaEnesima detener(punto.operacion, aviso);
        std::optional<comun::VigilarDisco> vigilar;
        if (punto.tope > 0) prueba::detenerse_al_pasar_el_tope(punto.tope, aviso);
        else vigilar.emplace(detener);
        e.escribir(destino, COPIAS_NUEVO);
        const char fin = TERMINO;
        escribir_todo(aviso, &fin, 1);
      });
      ASSERT_TRUE(hijo.vivo());
      const std::optional<char> anuncio = hijo.leer_uno();
      const int estado = hijo.matar(SIGKILL);
      ASSERT_TRUE(anuncio.has_value());
      ASSERT_EQ(*anuncio, prueba::DETENIDO) << "el hijo terminó sin llegar al punto";
      EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL);

      const fs::path carpeta = destino.parent_path();
      for (const string& n : nombres_en(carpeta))
        EXPECT_TRUE(esperados.count(n) == 1 || n.rfind(string(comun::PREFIJO_TEMPORAL), 0) == 0 ||
                    n.rfind(string(comun::PREFIJO_CARPETA_TRABAJO), 0) == 0)
            << n;
      const string despues = leer_archivo(destino);
      if (punto.ya_reemplazado) {
        EXPECT_TRUE(e.entero(despues) && despues != antes) << "debía estar ya el archivo nuevo";
      } else {
        EXPECT_TRUE(despues == antes) << "el archivo anterior cambió: mide " << despues.size() << " bytes en lugar de "
                                      << antes.size();
      }
      comun::barrer_temporales(carpeta);
      EXPECT_EQ(nombres_en(carpeta), esperados);
      restaurar(destino, antes);
    }
  }
}

// Nombres de 243 a 255 bytes (el máximo de un nombre en Linux): el temporal no los
// acorta. Antes, ".NOMBRE.tmp-XXXXXX" pasaba del máximo y el guardado decía
// "el nombre es demasiado largo".
TEST_F(CierreForzado, NombresTanLargosComoElSistemaAdmite) {
  for (const prueba::Escritor& e : prueba::escritores()) {
    if (e.destino_fijo) continue;
    const string extension = fs::path(e.nombre).extension().string();
    for (std::size_t largo : {243u, 250u, 255u}) {
      SCOPED_TRACE(e.nombre + " " + std::to_string(largo));
      const fs::path carpeta = raiz_ / ("largo " + std::to_string(largo));
      fs::create_directories(carpeta);
      const fs::path destino = carpeta / (string(largo - extension.size(), 'n') + extension);
      const comun::Resultado r = e.escribir(destino, 0);
      EXPECT_TRUE(r.ok) << r.mensaje;
      EXPECT_TRUE(e.entero(leer_archivo(destino)));
      fs::remove(destino);
    }
  }
}

// El disco se llena a mitad: un tmpfs de 64 KiB montado sobre la carpeta de salida en
// un espacio de montajes propio del hijo (nada cambia fuera de él). El usuario recibe
// una sola frase en castellano con la causa del sistema; nada de inglés ni de textos
// internos de las bibliotecas, ni en el mensaje ni en la salida de error.
TEST_F(CierreForzado, DiscoLlenoDaUnaFraseEnCastellano) {
  const fs::path carpeta = raiz_ / "pequeno";
  fs::create_directories(carpeta);
  const fs::path errores = raiz_ / "salida-error.txt";
  for (const prueba::Escritor& e : prueba::escritores()) {
    if (e.destino_fijo) continue;
    SCOPED_TRACE(e.nombre);
    prueba::HijoConTubo hijo([&](int tubo) {
      string respuesta;
      if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        respuesta = "S";  // sin espacio de montajes propio: se salta
      } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount("tmpfs", carpeta.c_str(), "tmpfs", 0, "size=64k") != 0) {
        respuesta = "S";
      } else {
        FILE* f = std::freopen(errores.c_str(), "w", stderr);
        (void)f;
        const comun::Resultado r = e.escribir(carpeta / e.nombre, 150);
        std::fflush(stderr);
        respuesta = string(r.ok ? "1" : "0") + r.mensaje;
        // Lo que quedó en el tmpfs: solo nuestros archivos cuentan.
        std::error_code ec;
        for (const auto& x : fs::directory_iterator(carpeta, ec))
          respuesta += "\n[quedó] " + x.path().filename().string();
      }
      escribir_todo(tubo, respuesta.data(), respuesta.size());
    });
    ASSERT_TRUE(hijo.vivo());
    const string respuesta = hijo.leer_hasta_el_fin();
    hijo.esperar();
    if (respuesta == "S") GTEST_SKIP() << "no se puede montar un tmpfs aquí";
    ASSERT_FALSE(respuesta.empty()) << "el hijo no respondió";
    EXPECT_EQ(respuesta[0], '0') << "con 64 KiB la escritura no puede salir bien";
    const string mensaje = respuesta.substr(1);
    EXPECT_NE(mensaje.find("el disco está lleno"), string::npos) << mensaje;
    EXPECT_NE(mensaje.find(e.nombre), string::npos) << mensaje;
    for (const char* ajeno : {"Zip", "ZIP", "ERROR", "error", "No space", ".c:", "\n"})
      EXPECT_EQ(mensaje.find(ajeno), string::npos) << "«" << ajeno << "» en: " << mensaje;
    const string salida_error = leer_archivo(errores);
    EXPECT_EQ(salida_error, "") << "la biblioteca escribió en la salida de error";
  }
}

}  // namespace
}  // namespace kestrova
