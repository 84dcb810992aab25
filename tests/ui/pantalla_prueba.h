#pragma once
// La pantalla de las pruebas de ventanas: el complemento offscreen de Qt arranca con una
// pantalla de 800 × 800, más chica que las ventanas; aquí se le da la que se pida. Y las
// pantallas de los contadores, para comprobar que cada ventana cabe y que cada control
// se alcanza.

#include <unistd.h>

#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QWidget>

#include <array>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "ui/encaje_pantalla.h"

namespace kestrova::ui::prueba {

// La pantalla de la plataforma offscreen: la de KESTROVA_PANTALLA_PRUEBA ("1024x768",
// "1920x1080@150": ancho × alto en píxeles y, tras @, la escala en por ciento) o, sin
// ella, una de 1920 × 1080 al 100 %, donde cada ventana tiene su tamaño de siempre. Se
// describe en un archivo de configuración que el complemento offscreen lee al arrancar.
// Devuelve ese archivo (vacío si la plataforma no es offscreen).
inline std::filesystem::path configurar_pantalla_offscreen() {
  const char* plataforma = ::getenv("QT_QPA_PLATFORM");
  if (plataforma != nullptr && std::string(plataforma) != "offscreen") return {};
  int ancho = 1920, alto = 1080, escala = 100;
  if (const char* pedida = ::getenv("KESTROVA_PANTALLA_PRUEBA"))
    if (std::sscanf(pedida, "%dx%d@%d", &ancho, &alto, &escala) < 2)
      throw std::runtime_error(std::string("KESTROVA_PANTALLA_PRUEBA no se entiende: ") + pedida);
  const std::filesystem::path archivo =
      std::filesystem::temp_directory_path() / ("kestrova-pantalla-" + std::to_string(::getpid()) + ".json");
  std::ofstream(archivo) << nlohmann::json{{"screens",
                                            {{{"name", "prueba"},
                                              {"x", 0},
                                              {"y", 0},
                                              {"width", ancho},
                                              {"height", alto},
                                              {"logicalDpi", 96 * escala / 100},
                                              {"logicalBaseDpi", 96}}}}}
                                .dump();
  ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + archivo.string()).c_str(), 1);
  return archivo;
}

// Las pantallas en que se trabaja, cada una con una barra de tareas de 40 puntos abajo:
// el área libre que queda. 1920 × 1080 al 150 % son 1280 × 720 puntos.
struct PantallaPrueba {
  const char* nombre;
  QRect libre;
};
inline constexpr std::array<PantallaPrueba, 4> PANTALLAS = {{{"1024x768", {0, 0, 1024, 728}},
                                                             {"1280x720", {0, 0, 1280, 680}},
                                                             {"1366x768", {0, 0, 1366, 728}},
                                                             {"1920x1080 al 150 %", {0, 0, 1280, 680}}}};

// ¿Cabe `ventana`, con el marco y la barra de título del sistema, dentro de `libre`?
inline bool cabe_en(const QWidget& ventana, const QRect& libre) {
  return libre.contains(QRect(ventana.pos(), ventana.size() + QSize(MARCO_SISTEMA_ANCHO, MARCO_SISTEMA_ALTO)));
}

// ¿Desplazando `cuerpo` hasta `control`, queda el control entero a la vista? (Se
// desplaza hasta su rectángulo entero: ensureWidgetVisible solo mostraría el cursor de
// un campo de texto.)
inline bool se_alcanza(QScrollArea* cuerpo, QWidget* control) {
  const QPoint centro = control->mapTo(cuerpo->widget(), QPoint(control->width() / 2, control->height() / 2));
  cuerpo->ensureVisible(centro.x(), centro.y(), control->width() / 2 + 1, control->height() / 2 + 1);
  QWidget* vista = cuerpo->viewport();
  return vista->rect().contains(QRect(control->mapTo(vista, QPoint(0, 0)), control->size()));
}

}  // namespace kestrova::ui::prueba
