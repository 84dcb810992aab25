#pragma once
// Doble de pruebas de la costura de diálogos: anota cada cuadro mostrado (tipo,
// título, texto) y responde los diálogos de archivo con las rutas preparadas.
// Una carpeta o archivo sin preparar responde "cancelado"; error_carpeta hace
// que el selector de carpeta falle con ese texto. Las preguntas Sí/No se anotan en
// `preguntas` y se responden con `respuestas` en orden; sin respuesta preparada,
// "Sí", para que una prueba que no trata de la pregunta siga su camino. Las
// decisiones de dos botones se anotan también en `preguntas` (tipo "decision", con
// los textos de los botones al final del texto) y se responden igual. Cada espera se
// anota en `esperas`; `durante_espera` (si está) se llama mientras la espera dura,
// atendiendo los eventos, y decide si el usuario cancela (true); sin ella, la espera
// termina cuando el trabajo termina. Lo que se abriría con el programa del sistema
// se anota en `abiertos` y no se abre.

#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>

#include "ui/dialogos.h"

namespace kestrova::ui {

struct CuadroGrabado {
  std::string tipo;  // "informacion", "advertencia", "error"
  std::string titulo;
  std::string texto;
  bool operator==(const CuadroGrabado&) const = default;
};

// Para los mensajes de las pruebas: tipo, título y texto legibles.
inline std::ostream& operator<<(std::ostream& os, const CuadroGrabado& c) {
  return os << c.tipo << " «" << c.titulo << "»: «" << c.texto << "»";
}

struct DialogosGrabados {
  std::vector<CuadroGrabado> cuadros;
  std::vector<std::string> titulos_pedidos;  // títulos de los diálogos de archivo abiertos
  std::vector<std::filesystem::path> carpetas_propuestas;  // la propuesta de cada selector de carpeta
  std::vector<CuadroGrabado> preguntas;  // tipo "pregunta"
  std::deque<bool> respuestas;
  std::vector<comun::PeticionGuardar> guardados;  // peticiones de "Guardar como"
  std::deque<std::optional<std::filesystem::path>> carpetas;
  std::deque<std::optional<std::filesystem::path>> archivos;
  std::deque<std::optional<std::filesystem::path>> rutas_guardar;
  std::optional<std::string> error_carpeta;
  std::vector<std::filesystem::path> carpetas_ofrecidas;  // la de cada aviso de archivo guardado
  std::vector<CuadroGrabado> esperas;  // tipo "espera"
  std::function<bool()> durante_espera;
  std::vector<std::filesystem::path> abiertos;

  // La costura que anota en este objeto; debe vivir mientras se use.
  Dialogos costura() {
    Dialogos d;
    d.informacion = [this](const std::string& t, const std::string& x) { cuadros.push_back({"informacion", t, x}); };
    d.advertencia = [this](const std::string& t, const std::string& x) { cuadros.push_back({"advertencia", t, x}); };
    d.error = [this](const std::string& t, const std::string& x) { cuadros.push_back({"error", t, x}); };
    d.preguntar = [this](const std::string& t, const std::string& x) {
      preguntas.push_back({"pregunta", t, x});
      if (respuestas.empty()) return true;
      bool r = respuestas.front();
      respuestas.pop_front();
      return r;
    };
    d.guardado = [this](const std::string& t, const std::string& x, const std::filesystem::path& carpeta) {
      cuadros.push_back({"informacion", t, x});
      carpetas_ofrecidas.push_back(carpeta);
    };
    d.decidir = [this](const std::string& t, const std::string& x, const std::string& aceptar,
                       const std::string& cancelar) {
      preguntas.push_back({"decision", t, x + " [" + aceptar + "|" + cancelar + "]"});
      if (respuestas.empty()) return true;
      bool r = respuestas.front();
      respuestas.pop_front();
      return r;
    };
    d.esperar = [this](const std::string& t, const std::string& x, const std::function<bool()>& terminado) {
      esperas.push_back({"espera", t, x});
      while (!terminado()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (durante_espera && durante_espera()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // sin girar en vacío
      }
      return true;
    };
    d.abrir = [this](const std::filesystem::path& ruta) { abiertos.push_back(ruta); };
    d.elegir_carpeta = [this](const std::string& titulo,
                              const std::filesystem::path& propuesta) -> std::optional<std::filesystem::path> {
      titulos_pedidos.push_back(titulo);
      carpetas_propuestas.push_back(propuesta);
      if (error_carpeta) throw std::runtime_error(*error_carpeta);
      return siguiente(carpetas);
    };
    d.elegir_archivo = [this](const std::string& titulo) {
      titulos_pedidos.push_back(titulo);
      return siguiente(archivos);
    };
    d.pedir_ruta_guardar = [this](const comun::PeticionGuardar& p) {
      guardados.push_back(p);
      return siguiente(rutas_guardar);
    };
    return d;
  }

 private:
  static std::optional<std::filesystem::path> siguiente(std::deque<std::optional<std::filesystem::path>>& cola) {
    if (cola.empty()) return std::nullopt;
    auto r = cola.front();
    cola.pop_front();
    return r;
  }
};

}  // namespace kestrova::ui
