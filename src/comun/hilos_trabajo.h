#pragma once
// Un grupo fijo de hilos que se crea una vez y reparte muchas rondas de tareas: leer
// una carpeta en tandas o escribir un JSON por trozos ya no crea hilos nuevos en cada
// ronda. El hilo que llama es uno más (el número 0); los demás esperan dormidos entre
// una ronda y la siguiente.
//
// Una ronda son `tareas` llamadas f(tarea, hilo), cada tarea una sola vez, en
// cualquier hilo y en cualquier orden; `hilo` (de 0 a cantidad() - 1) sirve para que
// cada hilo use lo suyo sin cerrojos. empezar() pone a trabajar a los otros hilos y
// vuelve enseguida, para que quien llama haga otra cosa mientras tanto (unir lo de la
// ronda anterior, escribirlo); esperar() lo suma a la ronda hasta que no quede nada.
// El primer fallo de una tarea deja sin empezar las que faltan y esperar() lo relanza
// cuando ya no trabaja nadie. Solo hay una ronda a la vez, y solo el hilo que creó el
// grupo lo usa. Si el sistema no da todos los hilos pedidos, trabajan los que hay.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrova::comun {

// Cuántos hilos trabajan con `pedidos`: esos (hasta 64; más no lee más rápido, los
// hilos solo se disputarían la memoria y el disco) o, con 0, según los núcleos, hasta 4.
unsigned hilos_de_trabajo(unsigned pedidos);

class HilosTrabajo {
 public:
  using Tarea = std::function<void(std::size_t tarea, std::size_t hilo)>;

  // `hilos` cuenta al que llama: con 1 (o 0) no se crea ningún hilo.
  explicit HilosTrabajo(unsigned hilos);
  // Espera la ronda en curso, si quedó una (su fallo se pierde), y cierra los hilos.
  ~HilosTrabajo();
  HilosTrabajo(const HilosTrabajo&) = delete;
  HilosTrabajo& operator=(const HilosTrabajo&) = delete;

  // Los hilos que trabajan de verdad, el que llama incluido.
  std::size_t cantidad() const { return otros_.size() + 1; }

  // Los otros hilos empiezan la ronda; `f` tiene que vivir hasta esperar().
  void empezar(std::size_t tareas, Tarea f);
  // El que llama trabaja en la ronda hasta que se acaba; relanza su primer fallo.
  void esperar();
  // Una ronda entera: empezar() y esperar().
  void repartir(std::size_t tareas, Tarea f) {
    empezar(tareas, std::move(f));
    esperar();
  }

 private:
  void esperar_a_los_otros();
  void trabajar(std::size_t hilo);
  void correr(std::size_t hilo);

  std::mutex cerrojo_;
  std::condition_variable hay_ronda_;
  std::condition_variable ronda_hecha_;
  Tarea tarea_;
  std::size_t tareas_ = 0;
  std::size_t siguiente_ = 0;  // la próxima tarea sin dueño (con el cerrojo)
  std::uint64_t ronda_ = 0;
  std::size_t pendientes_ = 0;  // otros hilos que aún no terminan la ronda
  bool cerrar_ = false;
  std::exception_ptr fallo_;
  std::vector<std::jthread> otros_;
};

}  // namespace kestrova::comun
