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

#include <cerrno>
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
#include "vigias_prueba.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using prueba::escribir_todo;
using prueba::leer_archivo;
using prueba::nombres_en;
using std::string;

string leer_todo(int fd) {
  string bytes;
  char bloque[4096];
  for (ssize_t k; (k = ::read(fd, bloque, sizeof bloque)) != 0;) {
    if (k < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bytes.append(bloque, static_cast<std::size_t>(k));
  }
  return bytes;
}

// El contenido nuevo: tantas veces los ejemplos (el viejo es una vez).
constexpr int COPIAS_NUEVO = 30;

// Lo que el hijo anuncia por el tubo: se detuvo en el punto pedido o terminó sin llegar.
constexpr char DETENIDO = 'P';
constexpr char TERMINO = 'F';

// El tubo del hijo, para el manejador de SIGXFSZ (una señal no lleva argumentos).
int aviso_del_tope = -1;

// El hijo que pasa su tope de tamaño de archivo avisa y espera a que lo maten, a
// mitad de lo que la biblioteca estaba escribiendo.
extern "C" void anunciar_tope(int) {
  const char p = DETENIDO;
  if (::write(aviso_del_tope, &p, 1) != 1) ::_exit(4);
  for (;;) ::pause();
}

class CierreForzado : public ::testing::Test {
 protected:
  void SetUp() override {
    string plantilla = (fs::temp_directory_path() / "kestrova-cierre-XXXXXX").string();
    ASSERT_NE(::mkdtemp(plantilla.data()), nullptr);
    raiz_ = plantilla;
    setenv("APPDATA", (raiz_ / "appdata").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(raiz_, ec);
  }

  fs::path destino_de(const prueba::Escritor& e, const string& carpeta) {
    if (e.destino_fijo) return clientes::ruta_configuracion();
    fs::create_directories(raiz_ / carpeta);
    return raiz_ / carpeta / e.nombre;
  }

  fs::path raiz_;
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
      int tubo[2];
      ASSERT_EQ(::pipe(tubo), 0);
      pid_t hijo = ::fork();
      ASSERT_GE(hijo, 0);
      if (hijo == 0) {
        ::close(tubo[0]);
        prueba::DetenerEnLaEnesima detener(punto.operacion, tubo[1]);
        std::optional<comun::VigilarDisco> vigilar;
        if (punto.tope > 0) {
          aviso_del_tope = tubo[1];
          ::signal(SIGXFSZ, anunciar_tope);
          rlimit limite{};
          ::getrlimit(RLIMIT_FSIZE, &limite);
          limite.rlim_cur = punto.tope;
          if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) ::_exit(3);
        } else {
          vigilar.emplace(detener);
        }
        e.escribir(destino, COPIAS_NUEVO);
        const char fin = TERMINO;
        escribir_todo(tubo[1], &fin, 1);
        ::_exit(0);
      }
      ::close(tubo[1]);
      char anuncio = 0;
      const ssize_t leidos = ::read(tubo[0], &anuncio, 1);
      ::kill(hijo, SIGKILL);
      int estado = 0;
      ::waitpid(hijo, &estado, 0);
      ::close(tubo[0]);
      ASSERT_EQ(leidos, 1);
      ASSERT_EQ(anuncio, DETENIDO) << "el hijo terminó sin llegar al punto";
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
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      ::close(tubo[0]);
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
      escribir_todo(tubo[1], respuesta.data(), respuesta.size());
      ::_exit(0);
    }
    ::close(tubo[1]);
    const string respuesta = leer_todo(tubo[0]);
    ::close(tubo[0]);
    ::waitpid(hijo, nullptr, 0);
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
