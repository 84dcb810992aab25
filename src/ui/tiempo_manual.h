#pragma once
// Doble de pruebas de la costura del tiempo: los temporizadores no corren solos, quedan
// anotados con su vencimiento y corren cuando la prueba hace pasar el tiempo con
// avanzar(); un temporizador cuyo contexto ya se destruyó se descarta sin correr. `fecha`
// es lo que responde hoy(). Así una prueba decide, sin esperar, qué pasó antes y qué
// después de cada vencimiento.

#include <QDate>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstddef>
#include <vector>

#include "ui/tiempo.h"

namespace kestrova::ui {

class TiempoManual {
 public:
  QDate fecha = QDate(2025, 6, 15);

  // La costura que anota en este objeto; debe vivir mientras se use.
  Tiempo costura() {
    Tiempo t;
    t.despues = [this](std::chrono::milliseconds retraso, QObject* contexto, Tiempo::Accion accion) {
      pendientes_.push_back({ahora_ + retraso, QPointer<QObject>(contexto), std::move(accion)});
    };
    t.hoy = [this] { return fecha; };
    return t;
  }

  // Hace pasar `lapso` y corre, en orden de vencimiento, los temporizadores vencidos
  // (también los que esos mismos pongan y venzan dentro del lapso).
  void avanzar(std::chrono::milliseconds lapso) {
    const std::chrono::milliseconds fin = ahora_ + lapso;
    for (;;) {
      std::size_t elegido = pendientes_.size();
      for (std::size_t i = 0; i < pendientes_.size(); ++i)
        if (pendientes_[i].vence <= fin && (elegido == pendientes_.size() || pendientes_[i].vence < pendientes_[elegido].vence))
          elegido = i;
      if (elegido == pendientes_.size()) break;
      Pendiente p = std::move(pendientes_[elegido]);
      pendientes_.erase(pendientes_.begin() + static_cast<std::ptrdiff_t>(elegido));
      ahora_ = p.vence;
      if (p.contexto) p.accion();
    }
    ahora_ = fin;
  }

  // Temporizadores puestos y aún sin correr (los de contextos destruidos incluidos).
  std::size_t pendientes() const { return pendientes_.size(); }
  // Tiempo transcurrido desde que se creó este objeto.
  std::chrono::milliseconds ahora() const { return ahora_; }

 private:
  struct Pendiente {
    std::chrono::milliseconds vence;
    QPointer<QObject> contexto;
    Tiempo::Accion accion;
  };
  std::vector<Pendiente> pendientes_;
  std::chrono::milliseconds ahora_{0};
};

}  // namespace kestrova::ui
