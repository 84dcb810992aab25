#include "ui/ventana_clientes.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "revision/entorno_aplicacion.h"
#include "revision/gestion_clientes.h"
#include "comun/plural.h"
#include "ui/apariencia.h"
#include "ui/encaje_pantalla.h"
#include "ui/guardia.h"

namespace kestrova::ui {

using comun::ClienteForm;

namespace {

// Colores y fuentes de la ventana.
constexpr const char* FONDO_VENTANA = "#F4F6F8";
constexpr const char* TEXTO_TITULO = "#1F2937";
constexpr const char* TEXTO_SUBTITULO = "#4B5563";
constexpr const char* TEXTO_ETIQUETA = "#374151";
constexpr const char* FONDO_BLOQUE = "#FFFFFF";
constexpr const char* FONDO_LIMPIAR = "#E5E7EB";
constexpr const char* TEXTO_LIMPIAR = "#111827";
constexpr std::chrono::milliseconds RETRASO_DESPLAZAR{50};

// Los cinco campos de un bloque: nombre del objeto, rótulo y ancho en caracteres.
struct Campo {
  const char* objeto;
  const char* rotulo;
  int ancho;
};
constexpr std::array<Campo, 5> CAMPOS = {{{"ent_razon", "Nombre o Razón Social", 38},
                                          {"ent_comercial", "Nombre Comercial", 28},
                                          {"ent_nit", "NIT", 18},
                                          {"ent_id", "ID", 18},
                                          {"ent_regimen", "Régimen", 36}}};
constexpr std::size_t CAMPO_ID = 3;  // el único que puede quedar vacío

// Campos del primer renglón de un bloque; los demás van en el segundo.
constexpr std::size_t CAMPOS_PRIMER_RENGLON = 3;

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

QString estilo_boton(const char* fondo, const char* texto) {
  return QStringLiteral(
             "QPushButton { background-color: %1; color: %2; border: 1px solid %1; padding: 3px 6px; }"
             "QPushButton:pressed { background-color: %1; color: %2; }")
             .arg(fondo, texto) +
         estilo_foco(QStringLiteral("QPushButton"));
}

QPushButton* boton(const char* texto, int puntos, int ancho, const char* fondo, const char* color) {
  auto* b = new QPushButton(QString::fromUtf8(texto));
  b->setFont(arial(puntos, true));
  b->setStyleSheet(estilo_boton(fondo, color));
  b->setFixedWidth(ancho_caracteres(b->font(), ancho) + 12);
  accesible_con_teclado(b);
  return b;
}

// Los manejadores pasan por la guardia: Qt nunca ve una excepción.
template <typename F>
void al_pulsar(QPushButton* b, QObject* contexto, F f) {
  QObject::connect(b, &QPushButton::clicked, contexto, protegido([f](auto&&...) { f(); }));
}

QLabel* rotulo(const char* texto, int puntos, bool negrita, const char* color) {
  auto* l = new QLabel(QString::fromUtf8(texto));
  l->setFont(arial(puntos, negrita));
  l->setStyleSheet(QStringLiteral("color: %1; background-color: %2;").arg(color, FONDO_VENTANA));
  return l;
}

void poner_iconos(QWidget* ventana) {
  QIcon icono;
  QIcon ico(q(revision::ruta_icono().string()));
  QIcon png(q(revision::ruta_recurso("icono_kestrova.png").string()));
  for (const QIcon* i : {&ico, &png}) {
    for (const QSize& tam : i->availableSizes()) icono.addPixmap(i->pixmap(tam));
  }
  if (!icono.isNull()) ventana->setWindowIcon(icono);
  if (!png.availableSizes().isEmpty()) QApplication::setWindowIcon(png);  // para las ventanas que sigan
}

// Cómo se nombra un cliente guardado en las preguntas.
std::string nombre_en_pregunta(const ClienteForm& c) { return "«" + c.nombre_razon_social + "» (NIT " + c.nit + ")"; }

// Los números de bloque ("1", "2 y 3", "1, 4 y 5") para la pregunta de Escape.
std::string lista_de_numeros(const std::vector<std::size_t>& numeros) {
  std::string texto;
  for (std::size_t i = 0; i < numeros.size(); ++i) {
    if (i > 0) texto += i + 1 == numeros.size() ? " y " : ", ";
    texto += std::to_string(numeros[i]);
  }
  return texto;
}

}  // namespace

VentanaClientes::VentanaClientes(std::optional<Dialogos> dialogos, const Tiempo& tiempo, QWidget* padre)
    : QWidget(padre, Qt::Window), tiempo_(tiempo) {
  dialogos_ = dialogos ? std::move(*dialogos) : dialogos_clientes_qt(this);
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("ventana_clientes"));
  setWindowTitle(QStringLiteral("CLIENTES"));
  setStyleSheet(QStringLiteral("QWidget#ventana_clientes { background-color: %1; }").arg(FONDO_VENTANA));
  poner_iconos(this);
  armar();
  reconstruir_formularios_clientes(revision::clientes_guardados());
  poner_tamano_minimo();
  encajar_en_pantalla(area_libre(padre));
  enfocar_primer_campo_vacio();
}

void VentanaClientes::armar() {
  auto* columna = new QVBoxLayout(this);
  columna->setContentsMargins(0, 10, 0, 0);
  columna->setSpacing(0);
  columna->addWidget(rotulo("CLIENTES", 20, true, TEXTO_TITULO), 0, Qt::AlignHCenter);
  columna->addSpacing(4);
  QLabel* subtitulo = rotulo("Formulario para registro de clientes autorizados.", 10, false, TEXTO_SUBTITULO);
  subtitulo->setContentsMargins(15, 0, 0, 0);
  columna->addWidget(subtitulo, 0, Qt::AlignLeft);
  columna->addSpacing(8);
  auto* marco_area = new QHBoxLayout;
  marco_area->setContentsMargins(14, 0, 14, 8);
  marco_area->addWidget(crear_area());
  columna->addLayout(marco_area, 1);
  columna->addWidget(crear_barra());
}

QScrollArea* VentanaClientes::crear_area() {
  area_ = new QScrollArea;
  area_->setObjectName(QStringLiteral("lista_clientes"));
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area_->setWidgetResizable(true);
  area_->setStyleSheet(QStringLiteral("QScrollArea#lista_clientes, QWidget#contenido_clientes { background-color: %1; }")
                           .arg(FONDO_VENTANA));
  // La rueda del ratón desplaza la lista (los campos no la usan y la dejan pasar).
  // Tab va de un campo o botón al siguiente sin detenerse en la lista misma; la
  // lista se desplaza sola hasta el control que recibe el foco.
  area_->setFocusPolicy(Qt::NoFocus);
  auto* contenido = new QWidget;
  contenido->setObjectName(QStringLiteral("contenido_clientes"));
  columna_ = new QVBoxLayout(contenido);
  columna_->setContentsMargins(0, 0, 0, 0);
  columna_->setSpacing(8);
  columna_->addStretch(1);  // los bloques se apilan desde arriba
  area_->setWidget(contenido);
  return area_;
}

QWidget* VentanaClientes::crear_barra() {
  auto* barra = new QWidget;
  auto* fila = new QHBoxLayout(barra);
  fila->setContentsMargins(14, 0, 14, 12);
  carga_ = boton("Carga Masiva", 10, 18, TEXTO_TITULO, "#FFFFFF");
  agregar_ = boton("Agregar Formulario", 10, 18, TEXTO_TITULO, "#FFFFFF");
  fila->addWidget(carga_);
  fila->addStretch(1);
  fila->addWidget(agregar_);
  al_pulsar(carga_, this, [this] { carga_masiva_clientes(); });
  al_pulsar(agregar_, this, [this] { agregar_formulario(); });
  return barra;
}

void VentanaClientes::crear_bloque(std::size_t indice, const ClienteForm& cliente) {
  Bloque b;
  b.marco = new QGroupBox(QStringLiteral("CLIENTE %1").arg(indice + 1));
  b.marco->setObjectName(QStringLiteral("bloque_cliente"));
  b.marco->setFont(arial(10, true));
  b.marco->setStyleSheet(QStringLiteral("QGroupBox#bloque_cliente { background-color: %1; border: 1px solid #000000;"
                                        " margin-top: 0.7em; color: %2; }"
                                        "QGroupBox#bloque_cliente::title { subcontrol-origin: margin; left: 8px;"
                                        " padding: 0 3px; color: %2; }")
                             .arg(FONDO_BLOQUE, TEXTO_TITULO));
  auto* rejilla = new QGridLayout(b.marco);
  rejilla->setContentsMargins(8, 6 + b.marco->fontMetrics().height() / 2, 8, 6);
  rejilla->setHorizontalSpacing(0);
  rejilla->setVerticalSpacing(0);
  // Los cinco campos en dos renglones (tres y dos), con los botones al final del
  // segundo: en uno solo, "Guardar" y "Limpiar" quedaban fuera de la ventana.
  const std::array<const std::string*, 5> valores = {&cliente.nombre_razon_social, &cliente.nombre_comercial,
                                                     &cliente.nit, &cliente.id, &cliente.regimen};
  for (std::size_t i = 0; i < CAMPOS.size(); ++i) {
    const int fila_rotulo = i < CAMPOS_PRIMER_RENGLON ? 0 : 2;
    const int columna = static_cast<int>(i < CAMPOS_PRIMER_RENGLON ? i : i - CAMPOS_PRIMER_RENGLON);
    auto* etiqueta = new QLabel(QString::fromUtf8(CAMPOS[i].rotulo));
    etiqueta->setFont(arial(9));
    etiqueta->setStyleSheet(QStringLiteral("color: %1; background-color: %2;").arg(TEXTO_ETIQUETA, FONDO_BLOQUE));
    etiqueta->setContentsMargins(4, 2, 4, 2);
    rejilla->addWidget(etiqueta, fila_rotulo, columna, Qt::AlignLeft);
    auto* entrada = new QLineEdit(q(*valores[i]));
    entrada->setCursorPosition(0);  // un texto largo se ve desde su comienzo
    entrada->setObjectName(QString::fromUtf8(CAMPOS[i].objeto));
    entrada->setFont(arial(10));
    entrada->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(FONDO_BLOQUE));
    entrada->setFixedWidth(ancho_caracteres(entrada->font(), CAMPOS[i].ancho) + 8);
    auto* celda = new QWidget;
    auto* margen = new QHBoxLayout(celda);
    margen->setContentsMargins(4, 0, 4, 4);
    margen->addWidget(entrada);
    rejilla->addWidget(celda, fila_rotulo + 1, columna, Qt::AlignLeft);
    b.entradas[i] = entrada;
  }
  auto* botones = new QWidget;
  auto* fila = new QHBoxLayout(botones);
  fila->setContentsMargins(8, 0, 4, 4);
  fila->setSpacing(6);
  b.guardar = boton("Guardar", 9, 10, TEXTO_TITULO, "#FFFFFF");
  b.limpiar = boton("Limpiar", 9, 10, FONDO_LIMPIAR, TEXTO_LIMPIAR);
  fila->addWidget(b.guardar);
  fila->addWidget(b.limpiar);
  rejilla->addWidget(botones, 3, 2, 1, 2, Qt::AlignRight | Qt::AlignBottom);
  rejilla->setColumnStretch(3, 1);
  b.original = revision::limpiar_cliente(cliente);
  // Cada botón actúa sobre la posición que el bloque tenía al crearse.
  al_pulsar(b.guardar, b.marco, [this, indice] { guardar_bloque(indice); });
  al_pulsar(b.limpiar, b.marco, [this, indice] { limpiar_bloque(indice); });
  columna_->insertWidget(static_cast<int>(bloques_ui_.size()), b.marco);
  // Visible ya, no con el evento diferido de Qt: la región desplazable lo cuenta al
  // instante (la lista puede volver a su lugar tras reconstruirse) y Tab lo alcanza.
  b.marco->show();
  bloques_ui_.push_back(b);
}

// La región desplazable sigue a los bloques: el contenedor se ajusta a su tamaño.
void VentanaClientes::actualizar_region() {
  columna_->activate();
  if (QWidget* contenido = area_->widget()) contenido->adjustSize();
}

// Tab recorre los bloques de arriba abajo y después la barra inferior, aunque la
// barra se creó antes que los bloques.
void VentanaClientes::ordenar_tab() {
  if (bloques_ui_.empty()) return;
  QWidget::setTabOrder(bloques_ui_.back().limpiar, carga_);
  QWidget::setTabOrder(carga_, agregar_);
}

void VentanaClientes::reconstruir_formularios_clientes(std::vector<ClienteForm> lista) {
  for (Bloque& b : bloques_ui_) {
    columna_->removeWidget(b.marco);
    b.marco->hide();
    b.marco->deleteLater();  // puede ser el emisor del clic que se está atendiendo
  }
  bloques_ui_.clear();
  if (lista.empty()) lista.emplace_back();
  for (std::size_t i = 0; i < lista.size(); ++i) crear_bloque(i, lista[i]);
  actualizar_region();
  ordenar_tab();
}

void VentanaClientes::reconstruir_en_su_lugar(const std::vector<ClienteForm>& lista, std::size_t indice) {
  QScrollBar* barra = area_->verticalScrollBar();
  const int lugar = barra->value();
  reconstruir_formularios_clientes(lista);
  barra->setValue(lugar);
  // El bloque que se guardó queda con el foco (sin seleccionar su texto), para seguir
  // con el teclado desde ahí; si ya no existe, el último.
  if (!bloques_ui_.empty()) bloques_ui_[std::min(indice, bloques_ui_.size() - 1)].entradas[0]->setFocus();
}

void VentanaClientes::agregar_formulario() {
  crear_bloque(bloques_ui_.size(), ClienteForm{});
  actualizar_region();
  ordenar_tab();
  // El foco va al bloque nuevo (sin pasar por los anteriores ni seleccionar nada) y,
  // un momento después, cuando el bloque ya ocupa su lugar, la lista baja hasta él.
  QLineEdit* primero = bloques_ui_.back().entradas[0];
  primero->setFocus(Qt::OtherFocusReason);
  QPointer<QScrollArea> area = area_;
  tiempo_.despues(RETRASO_DESPLAZAR, this, protegido([area] {
                    if (area) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                  }));
}

std::vector<ClienteForm> VentanaClientes::obtener_clientes_desde_ui() const {
  std::vector<ClienteForm> lista;
  for (const Bloque& b : bloques_ui_) {
    auto t = [&](std::size_t i) { return s(b.entradas[i]->text()); };
    lista.push_back(ClienteForm{t(0), t(1), t(2), t(3), t(4)});
  }
  return lista;
}

bool VentanaClientes::hay_ediciones_sin_guardar() const {
  const std::vector<ClienteForm> crudos = obtener_clientes_desde_ui();
  for (std::size_t i = 0; i < bloques_ui_.size(); ++i) {
    const ClienteForm limpio = revision::limpiar_cliente(crudos[i]);
    if (limpio != bloques_ui_[i].original) return true;
    if (limpio.nit.empty() && !revision::es_cliente_vacio(limpio)) return true;  // el archivo no lo guarda
  }
  return false;
}

void VentanaClientes::enfocar_primer_campo_vacio() {
  for (const Bloque& b : bloques_ui_)
    for (std::size_t i = 0; i < b.entradas.size(); ++i)
      if (i != CAMPO_ID && b.entradas[i]->text().trimmed().isEmpty()) {
        b.entradas[i]->setFocus(Qt::OtherFocusReason);
        return;
      }
  if (!bloques_ui_.empty()) bloques_ui_.front().entradas[0]->setFocus(Qt::OtherFocusReason);
}

// Tamaño mínimo: el de la ventana sin bloques, más el ancho de un bloque entero (con
// "Guardar" y "Limpiar" a la vista, sin desplazar de lado) y el alto de uno.
void VentanaClientes::encajar_en_pantalla(const QRect& disponible) {
  encajar_en_area(*this, QSize(ANCHO, ALTO), minimo_, disponible);
}

void VentanaClientes::poner_tamano_minimo() {
  if (bloques_ui_.empty()) return;
  ensurePolished();
  layout()->activate();
  QWidget* bloque = bloques_ui_.front().marco;
  const int extra = area_->verticalScrollBar()->sizeHint().width() + 2 * area_->frameWidth();
  const int ancho = bloque->minimumSizeHint().width() + extra + 2 * 14;
  const int alto = layout()->minimumSize().height() + bloque->minimumSizeHint().height() + extra;
  minimo_ = QSize(std::max(ancho, layout()->minimumSize().width()), alto);
  setMinimumSize(minimo_);
}

bool VentanaClientes::guardar_ediciones(std::vector<ClienteForm>& lista) {
  std::vector<comun::BloqueEditado> bloques;
  const std::vector<ClienteForm> crudos = obtener_clientes_desde_ui();
  for (std::size_t i = 0; i < bloques_ui_.size(); ++i) bloques.push_back({bloques_ui_[i].original, crudos[i]});
  std::optional<std::vector<ClienteForm>> guardada = revision::guardar_ediciones(bloques, dialogos_.error);
  if (!guardada) return false;
  lista = std::move(*guardada);
  emit clientes_cambiaron();
  return true;
}

// Pasos 2 y 3 de borrar un bloque: guardar los no vacíos y, si se pudo, reconstruir.
void VentanaClientes::guardar_sin_vacios() {
  std::vector<ClienteForm> lista;
  if (!guardar_ediciones(lista)) return;
  reconstruir_en_su_lugar(lista, 0);
  dialogos_.informacion("Listo", "Cliente eliminado correctamente.");
}

bool VentanaClientes::confirmar_borrado(std::size_t indice) {
  const ClienteForm& guardado = bloques_ui_[indice].original;
  if (guardado.nit.empty()) return true;  // el bloque no muestra un cliente guardado
  return dialogos_.preguntar("Eliminar cliente", "¿Eliminar el cliente " + nombre_en_pregunta(guardado) +
                                                     " de la lista guardada?\n\nEsta acción no se puede deshacer.");
}

void VentanaClientes::guardar_bloque(std::size_t indice) {
  if (indice >= bloques_ui_.size()) return;
  std::vector<ClienteForm> crudos = obtener_clientes_desde_ui();
  ClienteForm limpio = revision::limpiar_cliente(crudos[indice]);
  if (revision::es_cliente_vacio(limpio)) {
    if (!confirmar_borrado(indice)) return;
    guardar_sin_vacios();
    return;
  }
  if (!revision::es_cliente_completo(limpio)) {
    dialogos_.advertencia("Atención",
                          "Debe completar Nombre o Razón Social, Nombre Comercial, NIT y Régimen. "
                          "El campo ID puede quedar vacío.");
    return;
  }
  if (revision::existe_nit_duplicado(crudos, limpio.nit, indice)) {
    dialogos_.advertencia("Atención", "No se permite NIT duplicado.");
    return;
  }
  std::vector<ClienteForm> lista;
  if (!guardar_ediciones(lista)) return;
  reconstruir_en_su_lugar(lista, indice);
  dialogos_.informacion("Listo", "Cliente " + std::to_string(indice + 1) + " guardado correctamente.");
}

void VentanaClientes::limpiar_bloque(std::size_t indice) {
  if (indice >= bloques_ui_.size()) return;
  if (!confirmar_borrado(indice)) return;
  for (QLineEdit* entrada : bloques_ui_[indice].entradas) entrada->clear();
  guardar_sin_vacios();
}

void VentanaClientes::carga_masiva_clientes() {
  std::optional<std::filesystem::path> archivo = dialogos_.elegir_archivo(comun::TITULO_DIALOGO_CARGA_MASIVA);
  if (!archivo) return;
  auto mostrar = [this](const comun::CuadroCarga& cuadro) {
    const Mensaje& m = cuadro.tipo == comun::TipoCuadro::error ? dialogos_.error : dialogos_.advertencia;
    m(cuadro.titulo, cuadro.texto);
  };
  const revision::LibroClientes libro = revision::leer_libro_clientes(*archivo);
  if (libro.cuadro) {
    mostrar(*libro.cuadro);
    return;
  }
  std::vector<comun::BloqueEditado> bloques;
  const std::vector<ClienteForm> crudos = obtener_clientes_desde_ui();
  for (std::size_t i = 0; i < bloques_ui_.size(); ++i) bloques.push_back({bloques_ui_[i].original, crudos[i]});

  // Primero, sin cerrojo, lo que la carga haría con los clientes guardados: si cambia
  // alguno, se pregunta (con el cerrojo tomado, kestrova-lote esperaría a la respuesta).
  const std::vector<ClienteForm> lista_guardada = revision::clientes_guardados();
  std::map<std::string, ClienteForm> guardados;
  for (const ClienteForm& c : lista_guardada) guardados.emplace(c.nit, c);
  const comun::ResultadoCargaMasiva previa = revision::previa_carga(libro, bloques, lista_guardada);
  std::set<std::string> no_cambiar;
  if (!previa.cuadro) {
    std::string cambios;
    std::set<std::string> cambiados;
    for (const comun::ClienteActualizado& a : previa.actualizaciones) {
      auto g = guardados.find(a.despues.nit);
      if (g == guardados.end() || g->second == a.despues) continue;
      cambiados.insert(a.despues.nit);
      cambios += "\n- " + nombre_en_pregunta(g->second) + ":";
      for (const std::string& c : revision::cambios_cliente(g->second, a.despues)) cambios += "\n    " + c;
    }
    if (!cambiados.empty()) {
      const bool aplicar = dialogos_.preguntar(
          "Actualizar clientes guardados",
          "El libro cambia " + comun::contar(cambiados.size(), "cliente guardado", "clientes guardados") + ":" +
              cambios + "\n\n¿Desea aplicar " + (cambiados.size() == 1 ? "este cambio" : "estos cambios") +
              "? Con «No» se agregan solo los clientes nuevos y los guardados quedan como están.");
      if (!aplicar) no_cambiar = std::move(cambiados);
    }
  }

  // La mezcla de verdad parte de los bloques aplicados a la lista recién leída, con el
  // cerrojo tomado.
  const revision::CargaGuardada carga = revision::cargar_libro_clientes(libro, bloques, no_cambiar, dialogos_.error);
  if (!carga.guardado) return;
  const comun::ResultadoCargaMasiva& r = carga.resultado;
  const std::string detalle = revision::detalle_carga(r);
  if (r.cuadro) {
    comun::CuadroCarga cuadro = *r.cuadro;
    if (!no_cambiar.empty() && cuadro.texto == comun::MENSAJE_SIN_DATOS_LISTA)
      cuadro.texto = "No se cargó ningún cliente: los clientes guardados quedaron como estaban.";
    if (!detalle.empty()) cuadro.texto += "\n\n" + detalle;
    mostrar(cuadro);
    return;
  }
  emit clientes_cambiaron();
  reconstruir_en_su_lugar(r.clientes, 0);
  dialogos_.informacion("Éxito", revision::texto_carga_completada(r.agregados, r.actualizados) +
                                     (detalle.empty() ? std::string() : "\n\n" + detalle));
}

void VentanaClientes::keyPressEvent(QKeyEvent* evento) {
  if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
    protegido([this] { cerrar_con_escape(); })();
    evento->accept();
    return;
  }
  QWidget::keyPressEvent(evento);
}

void VentanaClientes::cerrar_con_escape() {
  if (hay_ediciones_sin_guardar()) {
    std::vector<std::size_t> numeros;
    const std::vector<ClienteForm> crudos = obtener_clientes_desde_ui();
    for (std::size_t i = 0; i < bloques_ui_.size(); ++i) {
      const ClienteForm limpio = revision::limpiar_cliente(crudos[i]);
      if (limpio != bloques_ui_[i].original || (limpio.nit.empty() && !revision::es_cliente_vacio(limpio)))
        numeros.push_back(i + 1);
    }
    const std::string cuales = numeros.size() == 1 ? "el cliente " + lista_de_numeros(numeros)
                                                   : "los clientes " + lista_de_numeros(numeros);
    if (!dialogos_.preguntar("Cambios sin guardar",
                             "Hay cambios sin guardar en " + cuales + ".\n\n¿Cerrar la ventana y descartarlos?"))
      return;
  }
  close();
}

VentanaClientes* abrir_clientes(QWidget* padre, const Dialogos& dialogos, const Tiempo& tiempo) {
  auto* ventana = new VentanaClientes(dialogos, tiempo, padre);
  ventana->show();
  return ventana;
}

VentanaClientes* abrir_clientes(QWidget* padre) {
  auto* ventana = new VentanaClientes(std::nullopt, tiempo_qt(), padre);
  ventana->show();
  return ventana;
}

Dialogos dialogos_clientes_qt(QWidget* padre) {
  Dialogos d = dialogos_qt(padre);
  QPointer<QWidget> p(padre);
  d.elegir_archivo = [p](const std::string& titulo) -> std::optional<std::filesystem::path> {
    QStringList filtros;
    for (const comun::TipoArchivo& t : comun::TIPOS_ARCHIVO_LISTA) {
      filtros << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(t.nombre), QString::fromUtf8(t.patron));
    }
    return elegir_archivo_qt(p, titulo, s(filtros.join(QStringLiteral(";;"))));
  };
  return d;
}

}  // namespace kestrova::ui
