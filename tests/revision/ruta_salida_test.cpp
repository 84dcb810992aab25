// La comprobación de la ruta de salida sobre archivos de verdad: carpetas,
// tubería con nombre, dispositivos, enlaces simbólicos y duros a los documentos
// leídos y a los archivos del programa. Nada de esto escribe: solo se mira.

#include "revision/ruta_salida.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "../clientes/carpeta_prueba.h"

namespace kestrova::revision {
namespace {

namespace fs = std::filesystem;
using clientes::prueba::escribir_archivo;

class RutaSalida : public clientes::prueba::CarpetaPrueba {
 protected:
  // Lays out a file for each case the check must tell apart: two documents the reader takes, one
  // of them with its extension in capitals; a text file it does not take; the program's own files;
  // and a CSV outside the folder that is also an input.
  void SetUp() override {
    CarpetaPrueba::SetUp();
    fs::create_directories(carpeta());
    fs::create_directories(carpeta_app());
    escribir_archivo(carpeta() / "factura.xml", "<a/>");
    escribir_archivo(carpeta() / "CORREO.ZIP", "PK");
    escribir_archivo(carpeta() / "notas.txt", "no es un documento");
    escribir_archivo(archivo_config(), "{}");
    escribir_archivo(carpeta_app() / "tipos_cambio.json", "{}");
    escribir_archivo(carpeta_app() / "folios_libros.json", "{}");
    escribir_archivo(raiz_ / "lista.csv", "x");
  }
  fs::path carpeta() const { return raiz_ / "documentos"; }
  // Inputs come in two forms, the documents folder and a list of separate files, and the rejection
  // text differs between them.
  EntradasDeLaCorrida entradas() const { return {carpeta(), {raiz_ / "lista.csv"}}; }
  // El texto del rechazo, o nada si la ruta se acepta.
  std::optional<std::string> rechazo(const fs::path& ruta) const {
    // Only the expected rejection becomes text. Any other exception goes through and fails the
    // test, so a file system error cannot pass for a refusal.
    try {
      comprobar_ruta_salida(ruta, entradas());
      return std::nullopt;
    } catch (const RutaSalidaRechazada& e) {
      return std::string(e.what());
    }
  }
  // The target need not exist, which is how the broken link is made. The name must be new within
  // each test, because creating a link over an existing name throws.
  fs::path enlace(const std::string& nombre, const fs::path& destino) const {
    fs::create_symlink(destino, raiz_ / nombre);
    return raiz_ / nombre;
  }
};

TEST_F(RutaSalida, LoQueNoEsUnArchivoNormalSeRechaza) {
  fs::create_directories(raiz_ / "vacia");
  ASSERT_EQ(mkfifo((raiz_ / "fifo").c_str(), 0644), 0);
  // A pipe without a name can still be reached through its entry in /proc/self/fd. The file system
  // reports it as the same type as a named one, which is why the expected text calls it "tubería
  // con nombre".
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  const fs::path fd_tubo = "/proc/self/fd/" + std::to_string(tubo[1]);
  struct Caso {
    fs::path ruta;
    std::string motivo;
  };
  // The links are created while this table is built, so they exist before the loop runs. A final
  // slash leads to two answers: "vacia/" exists and is a folder, while "nueva/" does not exist and
  // so lacks a file name. For a link, the reason gives its target first and then what is wrong
  // with it.
  const Caso casos[] = {
      {raiz_ / "vacia", "es una carpeta"},
      {raiz_ / "vacia/", "es una carpeta"},
      {raiz_ / "nueva/", "falta el nombre del archivo"},
      {raiz_ / "fifo", "es una tubería con nombre, no un archivo normal"},
      {"/dev/null", "es un dispositivo, no un archivo normal"},
      {enlace("a-null", "/dev/null"), "es un enlace simbólico a '/dev/null', que es un dispositivo, no un archivo normal"},
      {enlace("a-tubo", fd_tubo),
       "es un enlace simbólico a '" + fd_tubo.string() + "', que es una tubería con nombre, no un archivo normal"},
      {enlace("a-carpeta", raiz_ / "vacia"), "es un enlace simbólico a '" + (raiz_ / "vacia").string() +
                                                 "', que es una carpeta"},
      {enlace("roto", raiz_ / "no-existe.xlsx"),
       "es un enlace simbólico a '" + (raiz_ / "no-existe.xlsx").string() + "', que no existe"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(rechazo(c.ruta), "No se puede guardar en '" + c.ruta.string() + "': " + c.motivo + ".") << c.ruta;
  // Closed only after the loop: the /proc entry goes away with the descriptor, and the link to it
  // would then count as broken.
  close(tubo[0]);
  close(tubo[1]);
  // Un nodo de dispositivo hecho aquí (solo el superusuario puede).
  if (mknod((raiz_ / "nulo").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    // The node sits among ordinary files, so it must be recognised by its type and not by a path
    // under /dev. Without the privilege to create it, this part is skipped and the test still
    // passes.
    EXPECT_EQ(rechazo(raiz_ / "nulo"),
              "No se puede guardar en '" + (raiz_ / "nulo").string() + "': es un dispositivo, no un archivo normal.");
  }
}

TEST_F(RutaSalida, LasEntradasYLosArchivosDelProgramaNoSeReemplazan) {
  // A hard link has another name and extension but is the same file, with nothing in its path to
  // give it away. Comparing paths, even resolved ones, would accept it, and writing there would
  // change the original's contents.
  fs::create_hard_link(carpeta() / "factura.xml", raiz_ / "duro.pdf");
  fs::create_hard_link(archivo_config(), raiz_ / "config-duro.xlsx");
  struct Caso {
    fs::path ruta;
    std::string motivo;
  };
  // The reason names the document as it appears in the folder, not the path that was chosen, so
  // four different routes to it below share this text.
  const std::string factura = "es uno de los documentos que se están leyendo ('" +
                              (carpeta() / "factura.xml").string() + "')";
  // The route through "." and the symbolic link lead to the same document as the plain path.
  // CORREO.ZIP shows that capitals in the extension do not stop it from counting as a document,
  // and lista.csv is called "archivos" because it comes from the separate list.
  const Caso casos[] = {
      {carpeta() / "factura.xml", factura},
      {carpeta() / "." / "factura.xml", factura},
      {raiz_ / "duro.pdf", factura},
      {enlace("a-factura.pdf", carpeta() / "factura.xml"), factura},
      {carpeta() / "CORREO.ZIP",
       "es uno de los documentos que se están leyendo ('" + (carpeta() / "CORREO.ZIP").string() + "')"},
      {raiz_ / "lista.csv", "es uno de los archivos que se están leyendo ('" + (raiz_ / "lista.csv").string() + "')"},
      {archivo_config(), "es el archivo de configuración de Kestrova, con la lista de clientes"},
      {raiz_ / "config-duro.xlsx", "es el archivo de configuración de Kestrova, con la lista de clientes"},
      {carpeta_app() / "tipos_cambio.json", "es el historial de tipos de cambio de Kestrova"},
      {carpeta_app() / "folios_libros.json", "es el registro de folios usados por los libros de Kestrova"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(rechazo(c.ruta), "No se puede guardar en '" + c.ruta.string() + "': " + c.motivo + ".") << c.ruta;
}

// Antes de la primera consulta al banco el historial no existe: un libro escrito con
// su nombre se leería luego como historial, así que también se rechaza.
TEST_F(RutaSalida, LosArchivosDelProgramaQueAunNoExistenTampocoSeEscriben) {
  fs::remove(carpeta_app() / "tipos_cambio.json");
  // Removing a file that is not there is no error for fs::remove, so this works whether or not the
  // lock was created.
  fs::remove(carpeta_app() / "config.json.lock");
  // With no file on disk there is no identity to compare, so these have to be recognised by their
  // path. The "." in the second one shows that an equivalent spelling is refused too.
  const std::pair<fs::path, std::string> casos[] = {
      {carpeta_app() / "tipos_cambio.json", "es el historial de tipos de cambio de Kestrova"},
      {carpeta_app() / "." / "config.json.lock", "es el cerrojo de la configuración de Kestrova"},
  };
  for (const auto& [ruta, motivo] : casos) {
    EXPECT_EQ(rechazo(ruta), "No se puede guardar en '" + ruta.string() + "': " + motivo + ".") << ruta;
    // The check must not create the file while looking at it.
    EXPECT_FALSE(fs::exists(ruta)) << ruta;
  }
}

TEST_F(RutaSalida, UnArchivoNormalONuevoSeEscribeYUnEnlaceAUnoSeSigue) {
  escribir_archivo(raiz_ / "viejo.xlsx", "anterior");
  escribir_archivo(carpeta() / "libro.xlsx", "anterior");
  // The value returned is the path to write. For a new file or a normal one it is the same path
  // that came in.
  EXPECT_EQ(comprobar_ruta_salida(raiz_ / "nuevo.xlsx", entradas()), raiz_ / "nuevo.xlsx");
  EXPECT_EQ(comprobar_ruta_salida(raiz_ / "viejo.xlsx", entradas()), raiz_ / "viejo.xlsx");
  // En la carpeta de documentos, lo que el lector no lee se puede reemplazar.
  EXPECT_EQ(comprobar_ruta_salida(carpeta() / "libro.xlsx", entradas()), carpeta() / "libro.xlsx");
  EXPECT_EQ(comprobar_ruta_salida(carpeta() / "notas.txt", entradas()), carpeta() / "notas.txt");
  // Un enlace a un archivo normal: se escribe el archivo al que apunta.
  const fs::path a_viejo = enlace("a-viejo.xlsx", raiz_ / "viejo.xlsx");
  // The link's target is returned, not the link. It is compared in canonical form because the test
  // folder's own path may pass through other links.
  EXPECT_EQ(comprobar_ruta_salida(a_viejo, entradas()), fs::canonical(raiz_ / "viejo.xlsx"));
}

TEST_F(RutaSalida, LaCosturaComprobadaDevuelveDondeSeEscribeYRespetaElCancelar) {
  escribir_archivo(raiz_ / "viejo.xlsx", "anterior");
  const fs::path a_viejo = enlace("a-viejo.xlsx", raiz_ / "viejo.xlsx");
  const comun::PeticionGuardar peticion{"Guardar", "Archivos de Excel", "*.xlsx", ".xlsx", "libro.xlsx"};
  // Wraps a chooser that answers with a fixed path, in place of a real dialog. The inner function
  // keeps its own copy of elegida because it is called after this lambda has returned, when a
  // reference would no longer be valid.
  const auto con = [&](std::optional<fs::path> elegida) {
    return con_ruta_comprobada([elegida](const comun::PeticionGuardar&) { return elegida; },
                               [this] { return entradas(); });
  };
  EXPECT_EQ(con(a_viejo)(peticion), fs::canonical(raiz_ / "viejo.xlsx"));
  // Cancelling passes through as no path and is not an error. A refused path, in contrast, reaches
  // the caller as an exception, so the two cannot be confused.
  EXPECT_EQ(con(std::nullopt)(peticion), std::nullopt);
  EXPECT_THROW(con(carpeta() / "factura.xml")(peticion), RutaSalidaRechazada);
}

}  // namespace
}  // namespace kestrova::revision
