#pragma once
// JSON escrito a medida que se produce, sin armar antes un árbol en memoria.
//
// SalidaEnBloques junta los bytes en un bloque propio y los manda a un descriptor
// (la salida estándar) con write(2) cuando se llena y al vaciar. El primer fallo
// de escritura (tubería cerrada, disco lleno) se recuerda con su errno y desde
// ahí se descarta lo demás: quien escribe lo consulta al final con vaciar().
//
// EscritorJson da exactamente la forma escrita de la biblioteca JSON del
// proyecto con sangría de dos espacios: los miembros en el orden en que se
// escriben, "clave": valor, "[]" y "{}" para lo vacío, los textos UTF-8 tal cual
// salvo las comillas, la barra inversa y los caracteres de control (\b \t \n \f
// \r o \u00XX), cada trozo de UTF-8 inválido reemplazado por U+FFFD, los
// números decimales en su forma corta de ida y vuelta (1250.0, -0.0, 1e-05) y
// null para los no finitos. Quien lo usa abre y cierra en orden; el escritor no
// comprueba el anidamiento.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::lote {

class SalidaEnBloques {
 public:
  explicit SalidaEnBloques(int descriptor, std::size_t capacidad = 256 * 1024);
  // Los bytes se agregan a `destino` en vez de mandarse a un descriptor (nunca falla).
  explicit SalidaEnBloques(std::string& destino, std::size_t capacidad = 64 * 1024);
  SalidaEnBloques(const SalidaEnBloques&) = delete;
  SalidaEnBloques& operator=(const SalidaEnBloques&) = delete;

  void escribir(std::string_view bytes) {
    if (bytes.size() <= libre()) {
      copiar(bytes);
      return;
    }
    escribir_largo(bytes);
  }
  void escribir(char c) {
    if (usado_ == bloque_.size()) mandar();
    bloque_[usado_++] = c;
  }
  // Manda lo pendiente; false si alguna escritura falló (ver error()).
  bool vaciar();
  // errno del primer fallo; 0 mientras no haya fallado nada.
  int error() const { return error_; }

 private:
  std::size_t libre() const { return bloque_.size() - usado_; }
  void copiar(std::string_view bytes);
  void escribir_largo(std::string_view bytes);
  void mandar();
  void mandar_directo(const char* datos, std::size_t n);

  int descriptor_ = -1;
  std::string* destino_ = nullptr;
  std::vector<char> bloque_;
  std::size_t usado_ = 0;
  int error_ = 0;
};

class EscritorJson {
 public:
  explicit EscritorJson(SalidaEnBloques& salida) : salida_(salida) {}
  // Un escritor de elementos sueltos de una lista que otro escritor tiene abierta en
  // el nivel `nivel` (1: la lista es el valor de más afuera): lo que escribe es lo
  // mismo que escribiría aquel, para pegarlo con elementos_aparte(). `con_elementos`
  // dice si la lista ya tiene alguno antes de estos (y el primero lleva coma).
  EscritorJson(SalidaEnBloques& salida, std::size_t nivel, bool con_elementos)
      : salida_(salida), vacio_(nivel, 0) {
    if (nivel > 0) vacio_.back() = con_elementos ? 0 : 1;
  }

  // Pega en la lista abierta los elementos que escribió un escritor como el de arriba.
  void elementos_aparte(std::string_view escritos) {
    if (escritos.empty()) return;
    salida_.escribir(escritos);
    vacio_.back() = 0;
  }

  void abrir_objeto() { abrir('{'); }
  void cerrar_objeto() { cerrar('}'); }
  void abrir_lista() { abrir('['); }
  void cerrar_lista() { cerrar(']'); }
  // El nombre del siguiente miembro de un objeto (solo dentro de un objeto abierto).
  void clave(std::string_view nombre);
  void texto(std::string_view valor);
  void numero(double valor);
  void entero(long long valor);
  // El salto de línea que cierra el documento.
  void fin() { salida_.escribir('\n'); }

 private:
  void abrir(char signo);
  void cerrar(char signo);
  // Antes de cada valor: la coma y la sangría si está dentro de una lista.
  void antes_de_valor();
  void salto_y_sangria(std::size_t nivel);
  void texto_escapado(std::string_view valor);

  struct ClaveEscrita {
    std::string nombre;
    std::size_t nivel = 0;
    std::string escrita;  // salto, sangría y "nombre": con sus escapes
  };

  SalidaEnBloques& salida_;
  // Por cada objeto o lista abierto: si aún no tiene elementos.
  std::vector<char> vacio_;
  bool tras_clave_ = false;
  std::vector<ClaveEscrita> claves_ = std::vector<ClaveEscrita>(512);
  std::array<unsigned char, 256> reciente_{};  // por conjunto: cuál de sus dos lugares se usó último
};

// "No se pudo escribir la salida: <causa>" para el errno de SalidaEnBloques::error().
std::string mensaje_fallo_salida(int numero_error);

// Escribe en la salida estándar el documento JSON que `escribir` arma con el
// escritor (el valor de más afuera y el salto de línea final incluidos). Si algo
// no se pudo escribir, el mensaje de arriba va a la salida de error y devuelve
// false (código de salida 1).
bool escribir_json_en_salida_estandar(const std::function<void(EscritorJson&)>& escribir);

// Escribe `texto` en la salida estándar; si no se puede, el mensaje de arriba va
// a la salida de error y devuelve false (código de salida 1).
bool escribir_salida_estandar(std::string_view texto);

// Para las órdenes que escriben con std::cout: vacía la salida estándar y, si
// algo no se pudo escribir, deja en la salida de error el mensaje de arriba y
// devuelve false (código de salida 1).
bool terminar_salida_estandar();

}  // namespace kestrova::lote
