#pragma once
// La capa de plataforma: lo poco que el programa pide al sistema operativo y que
// la biblioteca estándar no da (abrir sin esperar a una tubería, cerrojos entre
// procesos, temporales que no sobreviven a un cierre forzado, la ruta del
// ejecutable, la hora local). Hay una implementación POSIX (plataforma_posix.cpp)
// y una de Windows (plataforma_windows.cpp); ningún otro archivo del programa
// incluye encabezados del sistema.
//
// Los fallos lanzan std::system_error con un código errno de la categoría
// genérica (en Windows se traduce el código del sistema al errno equivalente),
// para que quien llama diga la causa con causa_error_sistema(). Antes de cada
// operación que cambia el disco, la capa consulta la costura de las pruebas
// (comun/plataforma_costura.h), que puede hacerla fallar o detenerse ahí.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace kestrova::comun {

enum class TipoArchivo { regular, carpeta, otro };

// Un archivo abierto para leer. Abrir nunca espera: una tubería con nombre o un
// dispositivo se abren sin bloquear y se reconocen por su tipo, para que quien
// llama los rechace sin leerlos.
class ArchivoLectura {
 public:
  explicit ArchivoLectura(const std::filesystem::path& ruta);
  ~ArchivoLectura();
  ArchivoLectura(const ArchivoLectura&) = delete;
  ArchivoLectura& operator=(const ArchivoLectura&) = delete;

  TipoArchivo tipo() const { return tipo_; }
  // Tamaño al abrirlo (solo tiene sentido en un archivo regular).
  std::uint64_t tamano() const { return tamano_; }
  // Lee hasta `n` bytes; devuelve 0 al final del archivo.
  std::size_t leer(char* destino, std::size_t n);
  // Para las bibliotecas que leen de un FILE*: el archivo abierto pasa a ser un
  // flujo de stdio en lectura binaria, que quien llama cierra con fclose. Después
  // este objeto ya no sirve para leer.
  std::FILE* pasar_a_flujo();

 private:
  std::intptr_t nativo_;
  TipoArchivo tipo_ = TipoArchivo::otro;
  std::uint64_t tamano_ = 0;
};

// Cerrojo exclusivo entre procesos sobre `archivo` (que se crea si falta y nunca
// se borra: borrarlo dejaría a dos procesos con cerrojos sobre archivos
// distintos). El constructor espera hasta obtenerlo; el destructor lo suelta. Es
// un cerrojo de aviso: solo lo respetan quienes también lo piden. `archivo` no
// puede ser un enlace simbólico (ELOOP).
class Cerrojo {
 public:
  explicit Cerrojo(const std::filesystem::path& archivo);
  // Espera a lo sumo `espera`: si otro sigue teniéndolo todo ese tiempo, lanza
  // std::system_error con ETIMEDOUT. Para los cerrojos que puede retener otro
  // proceso, que quizá nunca lo suelte (detenido, colgado).
  Cerrojo(const std::filesystem::path& archivo, std::chrono::milliseconds espera);
  ~Cerrojo();
  Cerrojo(const Cerrojo&) = delete;
  Cerrojo& operator=(const Cerrojo&) = delete;

 private:
  std::intptr_t nativo_;
};

// Comienzo del nombre de nuestros temporales de escritura. El nombre no depende
// del destino: así el temporal no acorta los nombres que el usuario puede elegir.
inline constexpr std::string_view PREFIJO_TEMPORAL = ".kestrova-tmp-";
// Comienzo del nombre de nuestras carpetas de trabajo (CarpetaDeTrabajo).
inline constexpr std::string_view PREFIJO_CARPETA_TRABAJO = ".kestrova-trabajo-";

// El temporal de una escritura atómica en la carpeta de `destino`, con los
// permisos que tendría un archivo nuevo (o los del archivo que va a reemplazar).
// Donde el sistema de archivos lo permite no tiene nombre hasta confirmar (en
// Linux, O_TMPFILE): si el proceso muere, desaparece con él. Si no, lleva un
// nombre con PREFIJO_TEMPORAL y un cerrojo mientras vive, y el barrido de la
// siguiente escritura en esa carpeta lo borra si quien lo escribía ya no existe.
class TemporalAtomico {
 public:
  explicit TemporalAtomico(const std::filesystem::path& destino);
  // Sin confirmar, el temporal se descarta y el destino queda como estaba.
  ~TemporalAtomico();
  TemporalAtomico(const TemporalAtomico&) = delete;
  TemporalAtomico& operator=(const TemporalAtomico&) = delete;

  // Una ruta por la que una biblioteca puede abrir el temporal y escribirlo
  // (puede ser una ruta especial del sistema, como /proc/self/fd/N: no sirve
  // para deducir la carpeta de destino).
  const std::filesystem::path& ruta() const { return ruta_; }
  // Escribe todos los bytes al final de lo escrito por este objeto.
  void escribir(std::string_view bytes);
  // Lleva el contenido al disco y lo pone en lugar del destino en un solo paso.
  void confirmar();

 private:
  std::filesystem::path destino_;
  std::filesystem::path carpeta_;
  std::filesystem::path ruta_;
  std::filesystem::path nombrado_;  // vacío mientras el temporal no tiene nombre
  std::intptr_t nativo_;
  bool confirmado_ = false;
};

// Una carpeta de trabajo dentro de `carpeta`, con nombre PREFIJO_CARPETA_TRABAJO y un
// cerrojo mientras vive, para las bibliotecas que crean sus propios temporales
// con nombre (libxlsxwriter los borra en cuanto los abre, pero un cierre forzado
// justo entre crear y borrar dejaría uno). Al destruirse se borra con todo lo
// que tenga; si el proceso muere, la borra el barrido de la siguiente escritura.
class CarpetaDeTrabajo {
 public:
  explicit CarpetaDeTrabajo(const std::filesystem::path& carpeta);
  ~CarpetaDeTrabajo();
  CarpetaDeTrabajo(const CarpetaDeTrabajo&) = delete;
  CarpetaDeTrabajo& operator=(const CarpetaDeTrabajo&) = delete;

  const std::filesystem::path& ruta() const { return ruta_; }

 private:
  std::filesystem::path ruta_;
  std::intptr_t nativo_;
  int viva_ = -1;  // su lugar entre las que limpiar_al_interrumpir() borra
};

// Borra de `carpeta` los temporales nuestros (archivos que empiezan por
// PREFIJO_TEMPORAL, carpetas que empiezan por PREFIJO_CARPETA_TRABAJO) cuyo
// escritor ya no vive (nadie tiene su cerrojo). Nunca toca uno que se está escribiendo ni nada que no
// empiece por PREFIJO_TEMPORAL. No lanza.
void barrer_temporales(const std::filesystem::path& carpeta) noexcept;

// Enlace duro `nuevo` hacia `existente`. Falso si ya existe `nuevo`; lanza
// std::system_error por cualquier otro fallo (el sistema de archivos no los
// admite, sin permiso...).
bool crear_enlace_duro(const std::filesystem::path& existente, const std::filesystem::path& nuevo);

// Ruta completa del ejecutable que corre, o vacía si el sistema no la da.
std::filesystem::path ruta_ejecutable();

// La carpeta personal que el sistema tiene registrada para el usuario (sin mirar
// variables de entorno), o vacía.
std::filesystem::path carpeta_personal_cuenta();

// ¿Va la salida de error a una terminal (y no a un archivo o una tubería)? Una línea de
// avance que se reescribe solo tiene sentido ahí.
bool salida_error_es_terminal();

// La hora local de `instante`.
std::tm hora_local(std::time_t instante);

// strtod en el locale "C" (el punto separa los decimales), sea cual sea el del
// proceso: Qt lo cambia al arrancar.
double decimal_locale_c(const char* texto);

// El descriptor de la salida estándar del proceso.
int descriptor_salida_estandar();

// Escribe de una vez hasta `n` bytes en el descriptor; devuelve cuántos escribió,
// o -1 con el código errno en `error`. Una interrupción por una señal se reintenta.
long long escribir_descriptor(int descriptor, const char* datos, std::size_t n, int& error);

// Escribir en una tubería que ya nadie lee da un error de escritura (EPIPE) en
// lugar de terminar el proceso sin decir nada.
void ignorar_tuberia_cerrada();

// Desde aquí, una interrupción (Ctrl+C, SIGINT) o un SIGTERM a mitad de una
// exportación borra antes de terminar las carpetas de trabajo vacías
// (CarpetaDeTrabajo) que están vivas, y el proceso termina por esa misma señal.
// Un kill -9 no se puede atender: lo que deja lo borra el barrido de la siguiente
// escritura en esa carpeta. Para los programas de una sola tarea (kestrova-lote).
void limpiar_al_interrumpir();

// Mientras vive, lo que se escriba en la salida de error del proceso se
// descarta. Para las bibliotecas que anuncian sus fallos ahí en inglés cuando
// el programa ya los dice en castellano. Se puede anidar y usar desde varios
// hilos: la salida vuelve cuando termina el último.
class SilenciarSalidaError {
 public:
  SilenciarSalidaError();
  ~SilenciarSalidaError();
  SilenciarSalidaError(const SilenciarSalidaError&) = delete;
  SilenciarSalidaError& operator=(const SilenciarSalidaError&) = delete;
};

}  // namespace kestrova::comun
