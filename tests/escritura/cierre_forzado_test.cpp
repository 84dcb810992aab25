// Lo que queda en disco cuando la escritura no termina como debe: un proceso que
// muere con kill -9 a mitad de un libro, un PDF o la configuración; un disco que se
// llena (un tmpfs pequeño, montado en un espacio de montajes propio del proceso
// hijo); y nombres de destino tan largos como el sistema admite.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "archivos_prueba.h"
#include "comun/cliente.h"
#include "clientes/configuracion.h"
#include "clientes/registro_clientes.h"
#include "comun/plataforma.h"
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

const std::vector<string> CLIENTE = {"1234567K"};
const comun::ClienteForm CLIENTE_LIBRO{"DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANONIMA", "EL QUETZAL", "1234567K", "",
                                       "General"};

fel::ResultadoLectura leer_ejemplos(const string& operacion, int copias) {
  const fs::path carpeta = fs::path(KESTROVA_DIR_FUENTES) / "ejemplos" / (operacion == "VENTAS" ? "ventas" : "compras");
  fel::ResultadoLectura pocos = fel::procesar_carpeta_xml(carpeta, operacion, CLIENTE, nullptr);
  fel::ResultadoLectura muchos;
  for (int i = 0; i < copias; ++i) {
    muchos.datos.insert(muchos.datos.end(), pocos.datos.begin(), pocos.datos.end());
    muchos.filas_itemizadas.insert(muchos.filas_itemizadas.end(), pocos.filas_itemizadas.begin(),
                                   pocos.filas_itemizadas.end());
  }
  return muchos;
}

// Cada archivo que el programa guarda, con su comprobación de "está entero".
struct Escritor {
  string nombre;
  std::function<comun::Resultado(const fs::path&)> escribir;
  std::function<bool(const string& bytes)> entero;
};

bool xlsx_entero(const string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* fuente = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (fuente == nullptr) return false;
  zip_t* z = zip_open_from_source(fuente, ZIP_CHECKCONS | ZIP_RDONLY, &error);
  if (z == nullptr) {
    zip_source_free(fuente);
    return false;
  }
  const bool tiene_hoja = zip_name_locate(z, "xl/worksheets/sheet1.xml", 0) >= 0;
  zip_discard(z);
  return tiene_hoja;
}

bool pdf_entero(const string& bytes) {
  return bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF", bytes.size() > 64 ? bytes.size() - 64 : 0) != string::npos;
}

class CierreForzado : public ::testing::Test {
 protected:
  void SetUp() override {
    string plantilla = (fs::temp_directory_path() / "kestrova-cierre-XXXXXX").string();
    ASSERT_NE(::mkdtemp(plantilla.data()), nullptr);
    raiz_ = plantilla;
    setenv("APPDATA", (raiz_ / "appdata").c_str(), 1);
    static const fel::ResultadoLectura compras = leer_ejemplos("COMPRAS", 150);
    static const fel::ResultadoLectura ventas = leer_ejemplos("VENTAS", 150);
    escritores_ = {
        {"Resumen.xlsx",
         [](const fs::path& r) {
           return reportes::guardar_excel(compras.datos, compras.errores, compras.filas_itemizadas, "con_detalle",
                                          "COMPRAS", comun::ruta_fija(r));
         },
         xlsx_entero},
        {"Libro de Ventas.xlsx",
         [](const fs::path& r) {
           return reportes::generar_libro_ventas_excel(CLIENTE_LIBRO, "Enero", "2025", 1, ventas.datos,
                                                       ventas.filas_itemizadas, comun::ruta_fija(r));
         },
         xlsx_entero},
        {"Libro de Compras.pdf",
         [](const fs::path& r) {
           return pdf::generar_libro_compras_pdf(CLIENTE_LIBRO, "Enero", "2025", 1, compras.datos,
                                                 compras.filas_itemizadas, comun::ruta_fija(r));
         },
         pdf_entero},
    };
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(raiz_, ec);
  }

  fs::path raiz_;
  std::vector<Escritor> escritores_;
};

// Un hijo escribe el mismo archivo una y otra vez y avisa por el tubo al terminar
// cada vuelta; el padre lo mata con SIGKILL en algún punto de una vuelta posterior.
// Después, en la carpeta solo está el destino, entero, y a lo sumo lo nuestro que
// el barrido de la siguiente escritura borra (la carpeta de trabajo de
// libxlsxwriter, que guarda sus temporales con nombre); tras el barrido, solo el
// destino. Antes quedaban ".NOMBRE.tmp-XXXXXX" del tamaño del archivo, y a veces un
// "tmp.XXXXXX" de libxlsxwriter suelto.
TEST_F(CierreForzado, MatarAlEscritorNoDejaTemporales) {
  constexpr int RONDAS = 6;
  for (const Escritor& e : escritores_) {
    SCOPED_TRACE(e.nombre);
    const fs::path carpeta = raiz_ / ("salida " + e.nombre);
    fs::create_directories(carpeta);
    const fs::path destino = carpeta / e.nombre;
    for (int ronda = 0; ronda < RONDAS; ++ronda) {
      int tubo[2];
      ASSERT_EQ(::pipe(tubo), 0);
      pid_t hijo = ::fork();
      ASSERT_GE(hijo, 0);
      if (hijo == 0) {
        ::close(tubo[0]);
        for (;;) {
          const char ok = e.escribir(destino).ok ? 1 : 0;
          if (!escribir_todo(tubo[1], &ok, 1)) ::_exit(2);
        }
      }
      ::close(tubo[1]);
      char ok = 0;
      ASSERT_EQ(::read(tubo[0], &ok, 1), 1);
      ASSERT_EQ(ok, 1);
      // El punto de la muerte cambia de una ronda a otra, dentro de la vuelta siguiente.
      std::this_thread::sleep_for(std::chrono::milliseconds(2 + ronda * 7));
      ::kill(hijo, SIGKILL);
      int estado = 0;
      ::waitpid(hijo, &estado, 0);
      ::close(tubo[0]);
      EXPECT_TRUE(WIFSIGNALED(estado)) << "el hijo debía morir por la señal";
      for (const string& n : nombres_en(carpeta))
        EXPECT_TRUE(n == e.nombre || n.rfind(std::string(comun::PREFIJO_CARPETA_TRABAJO), 0) == 0)
            << n << ", ronda " << ronda;
      comun::barrer_temporales(carpeta);
      EXPECT_EQ(nombres_en(carpeta), std::set<string>{e.nombre}) << "ronda " << ronda;
      EXPECT_TRUE(e.entero(leer_archivo(destino))) << "ronda " << ronda;
    }
  }
}

// La configuración: un guardado muerto a mitad no deja ".config.json.tmp-XXXXXX".
TEST_F(CierreForzado, MatarAlGuardarLaConfiguracionNoDejaTemporales) {
  std::vector<comun::ClienteForm> lista;
  for (int i = 0; i < 3000; ++i)
    lista.push_back({"CLIENTE " + std::to_string(i), "C", std::to_string(100000 + i), "", "General"});
  ASSERT_TRUE(clientes::save_clientes_form(lista, {}));
  const fs::path carpeta = clientes::get_app_dir();
  for (int ronda = 0; ronda < 6; ++ronda) {
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      ::close(tubo[0]);
      for (;;) {
        const char ok = clientes::save_clientes_form(lista, {}) ? 1 : 0;
        if (!escribir_todo(tubo[1], &ok, 1)) ::_exit(2);
      }
    }
    ::close(tubo[1]);
    char ok = 0;
    ASSERT_EQ(::read(tubo[0], &ok, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + ronda * 3));
    ::kill(hijo, SIGKILL);
    ::waitpid(hijo, nullptr, 0);
    ::close(tubo[0]);
    EXPECT_EQ(nombres_en(carpeta), (std::set<string>{"config.json", "config.json.lock"})) << "ronda " << ronda;
    EXPECT_EQ(clientes::load_clientes_form().size(), lista.size());
  }
}

// Nombres de 243 a 255 bytes (el máximo de un nombre en Linux): el temporal no los
// acorta. Antes, ".NOMBRE.tmp-XXXXXX" pasaba del máximo y el guardado decía
// "el nombre es demasiado largo".
TEST_F(CierreForzado, NombresTanLargosComoElSistemaAdmite) {
  for (const Escritor& e : escritores_) {
    const string extension = fs::path(e.nombre).extension().string();
    for (std::size_t largo : {243u, 250u, 255u}) {
      SCOPED_TRACE(e.nombre + " " + std::to_string(largo));
      const fs::path carpeta = raiz_ / ("largo " + std::to_string(largo));
      fs::create_directories(carpeta);
      const fs::path destino = carpeta / (string(largo - extension.size(), 'n') + extension);
      const comun::Resultado r = e.escribir(destino);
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
  for (const Escritor& e : escritores_) {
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
        const comun::Resultado r = e.escribir(carpeta / e.nombre);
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
