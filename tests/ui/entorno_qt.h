#pragma once
// Entorno de las pruebas de ventanas: una QApplication por proceso (plataforma
// offscreen, la pone ctest) y una carpeta APPDATA temporal propia con un
// config.json cuyo "tipo_cambio_url" apunta a un puerto cerrado de 127.0.0.1, para
// que nada espere a la red.

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "documento_prueba.h"
#include "pantalla_prueba.h"
#include "ui/traducciones.h"

namespace kestrova::ui::prueba {

inline QApplication& aplicacion() {
  static int argc = 1;
  static char nombre[] = "pruebas";
  static char* argv[] = {nombre, nullptr};
  static const std::filesystem::path pantalla = configurar_pantalla_offscreen();
  // Como en el programa: las ventanas y los diálogos de Qt, en español.
  static QApplication* app = [] {
    preparar_entorno_espanol();
    auto* a = new QApplication(argc, argv);
    if (!pantalla.empty()) std::filesystem::remove(pantalla);  // ya se leyó
    instalar_espanol(*a);
    return a;
  }();
  return *app;
}

// Un puerto de 127.0.0.1 que estuvo libre y quedó cerrado: conectar falla enseguida.
inline int puerto_cerrado() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  dir.sin_port = 0;
  socklen_t largo = sizeof dir;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&dir), &largo) != 0)
    throw std::runtime_error("no se obtuvo un puerto local");
  ::close(s);
  return ntohs(dir.sin_port);
}

// Abre la lista de `combo` y devuelve el color con que se pinta el elemento `fila`
// (el centro de su renglón, en una captura de la lista abierta).
inline QColor color_del_elemento(QComboBox* combo, int fila) {
  QAbstractItemView* vista = combo->view();
  const QRect r = vista->visualRect(combo->model()->index(fila, 0));
  const QImage imagen = vista->viewport()->grab().toImage();
  // Un poco a la derecha del borde izquierdo: el texto no tapa el fondo.
  return imagen.pixelColor(r.left() + 3, r.center().y());
}

struct ClientePrueba {
  std::string nombre, comercial, nit, id, regimen;
};

// Carpeta APPDATA temporal propia (mkdtemp) con su config.json; se borra al final.
class EntornoAppdata {
 public:
  explicit EntornoAppdata(const std::vector<ClientePrueba>& clientes = {}) : raiz_(carpeta_.ruta()) {
    ::setenv("APPDATA", raiz_.c_str(), 1);
    escribir_clientes(clientes);
  }

  const std::filesystem::path& raiz() const { return raiz_; }

  // `url_tipo_cambio` vacía: un puerto cerrado de 127.0.0.1.
  void escribir_clientes(const std::vector<ClientePrueba>& clientes, const std::string& url_tipo_cambio = "") const {
    nlohmann::ordered_json cfg;
    cfg["clientes_form"] = nlohmann::ordered_json::array();
    cfg["clientes"] = nlohmann::ordered_json::array();
    for (const auto& c : clientes) {
      cfg["clientes_form"].push_back({{"nombre_razon_social", c.nombre},
                                      {"nombre_comercial", c.comercial},
                                      {"nit", c.nit},
                                      {"id", c.id},
                                      {"regimen", c.regimen}});
      cfg["clientes"].push_back(c.nit);
    }
    cfg["tipo_cambio_url"] = !url_tipo_cambio.empty() ? url_tipo_cambio
                                                      : "http://127.0.0.1:" + std::to_string(puerto_cerrado()) +
                                                            "/variables/ws/TipoCambio.asmx";
    std::filesystem::create_directories(raiz_ / "Kestrova");
    std::ofstream(raiz_ / "Kestrova" / "config.json") << cfg.dump(2);
  }

 private:
  fel::prueba::CarpetaTemporal carpeta_;
  std::filesystem::path raiz_;
};

}  // namespace kestrova::ui::prueba
