#include "comun/hilos_trabajo.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace kestrova::comun {

namespace {

constexpr unsigned MAXIMO_HILOS = 4;
constexpr unsigned MAXIMO_HILOS_PEDIDOS = 64;

}  // namespace

unsigned hilos_de_trabajo(unsigned pedidos) {
  if (pedidos > 0) return std::min(pedidos, MAXIMO_HILOS_PEDIDOS);
  return std::clamp(std::thread::hardware_concurrency(), 1u, MAXIMO_HILOS);
}

HilosTrabajo::HilosTrabajo(unsigned hilos) {
  if (hilos > 1) otros_.reserve(hilos - 1);
  for (unsigned k = 1; k < hilos; ++k) {
    try {
      otros_.emplace_back([this, k] { trabajar(k); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

HilosTrabajo::~HilosTrabajo() {
  esperar_a_los_otros();
  {
    std::lock_guard<std::mutex> g(cerrojo_);
    cerrar_ = true;
  }
  hay_ronda_.notify_all();
  otros_.clear();  // jthread espera a cada uno
}

void HilosTrabajo::empezar(std::size_t tareas, Tarea f) {
  {
    std::lock_guard<std::mutex> g(cerrojo_);
    tarea_ = std::move(f);
    tareas_ = tareas;
    siguiente_ = 0;
    fallo_ = nullptr;
    pendientes_ = otros_.size();
    ++ronda_;
  }
  hay_ronda_.notify_all();
}

void HilosTrabajo::esperar() {
  correr(0);
  esperar_a_los_otros();
  std::exception_ptr fallo;
  {
    std::lock_guard<std::mutex> g(cerrojo_);
    fallo = std::exchange(fallo_, nullptr);
    tarea_ = nullptr;
  }
  if (fallo) std::rethrow_exception(fallo);
}

// Cada uno de los otros hilos pasa por cada ronda aunque ya no le quede tarea: así
// ninguno puede tomar una tarea de una ronda con la función de otra.
void HilosTrabajo::esperar_a_los_otros() {
  std::unique_lock<std::mutex> l(cerrojo_);
  ronda_hecha_.wait(l, [&] { return pendientes_ == 0; });
}

void HilosTrabajo::trabajar(std::size_t hilo) {
  std::uint64_t vista = 0;
  std::unique_lock<std::mutex> l(cerrojo_);
  for (;;) {
    hay_ronda_.wait(l, [&] { return cerrar_ || ronda_ != vista; });
    if (cerrar_) return;
    vista = ronda_;
    l.unlock();
    correr(hilo);
    l.lock();
    if (--pendientes_ == 0) ronda_hecha_.notify_all();
  }
}

// Toma tareas de a una hasta que no quedan. Un fallo deja las demás sin dueño.
void HilosTrabajo::correr(std::size_t hilo) {
  for (;;) {
    std::size_t tarea;
    {
      std::lock_guard<std::mutex> g(cerrojo_);
      if (siguiente_ >= tareas_) return;
      tarea = siguiente_++;
    }
    try {
      tarea_(tarea, hilo);
    } catch (...) {
      std::lock_guard<std::mutex> g(cerrojo_);
      if (!fallo_) fallo_ = std::current_exception();
      siguiente_ = tareas_;
      return;
    }
  }
}

}  // namespace kestrova::comun
