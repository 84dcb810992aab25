#include "app/ventana_principal.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <thread>

#include "comun/numeros.h"
#include "comun/operacion.h"
#include "comun/plural.h"
#include "comun/texto.h"
#include "revision/clientes_guardados.h"
#include "revision/entorno_aplicacion.h"
#include "revision/lectura_carpeta.h"
#include "revision/seleccion.h"
#include "revision/servicio_configurado.h"
#include "ui/apariencia.h"
#include "ui/cursor_espera.h"
#include "ui/dialogo_cierre.h"
#include "ui/encaje_pantalla.h"
#include "ui/exportacion.h"
#include "ui/guardia.h"
#include "ui/ventana_clientes.h"
#include "ui/ventana_documentos.h"

namespace kestrova::app {

using namespace kestrova::ui;

namespace {

constexpr int MS_AVISO_VIGENTES = 7000;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Hoja de estilo de una etiqueta: texto `fg` sobre `bg`.
QString colores(const char* fg, const char* bg) {
  return QStringLiteral("color: %1; background-color: %2;").arg(fg, bg);
}

// The label belongs to `padre` through Qt's parent ownership, so callers can place it in a layout
// and drop the pointer.
QLabel* etiqueta(const QString& texto, const QFont& fuente, const char* fg, const char* bg, QWidget* padre) {
  auto* l = new QLabel(texto, padre);
  l->setFont(fuente);
  l->setStyleSheet(colores(fg, bg));
  return l;
}

// Una celda de la cuadrícula del resumen: `w` caracteres de ancho, borde acanalado.
QLabel* cell(QGridLayout* grid, int r, int c, const QString& text, int w = 18, bool header = false) {
  QFont fuente = arial(12, header);
  // Created without a parent: the grid is already installed on a widget, and addWidget hands the
  // label to that widget, which then owns it.
  auto* l = new QLabel(text);
  l->setFont(fuente);
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumWidth(ancho_caracteres(fuente, w));
  l->setStyleSheet(QStringLiteral("border: 2px groove #8a8a8a; padding: 2px; %1")
                       .arg(header ? colores("white", ENCABEZADO_BG) : colores("black", "white")));
  grid->addWidget(l, r, c);
  return l;
}

// La lista de clientes (o "Sin clientes guardados" en su lugar) en la fila 1 del
// bloque de selección. Al refrescar, la que ya está se reutiliza y conserva el
// cliente elegido si sigue en la lista; si no, queda el primero.
void poner_lista_clientes(VentanaPrincipal& v, QWidget* bloque) {
  QGridLayout* grid = v.rejilla_seleccion;
  const std::vector<std::string> etiquetas = revision::etiquetas_clientes();
  if (etiquetas.empty()) {
    if (v.lista_clientes != nullptr) {
      grid->removeWidget(v.lista_clientes);
      v.lista_clientes->hide();
      v.lista_clientes->deleteLater();
      v.lista_clientes = nullptr;
    }
    if (v.sin_clientes == nullptr) {
      v.sin_clientes = etiqueta(QStringLiteral("Sin clientes guardados"), arial(11, true), AVISO_FG, NAVY_BG, bloque);
      v.sin_clientes->setContentsMargins(12, 0, 12, 6);
      grid->addWidget(v.sin_clientes, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
      v.sin_clientes->show();
    }
    grid->setContentsMargins(0, 0, 0, 0);
    return;
  }
  if (v.sin_clientes != nullptr) {
    grid->removeWidget(v.sin_clientes);
    v.sin_clientes->hide();
    v.sin_clientes->deleteLater();
    v.sin_clientes = nullptr;
  }
  QString elegido;
  if (v.lista_clientes == nullptr) {
    v.lista_clientes = new QComboBox(bloque);
    v.lista_clientes->setFont(arial(10));
    v.lista_clientes->setMaxVisibleItems(10);
    v.lista_clientes->setFixedWidth(ancho_caracteres(arial(10), 58));
    accesible_con_teclado(v.lista_clientes);
    grid->addWidget(v.lista_clientes, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    v.lista_clientes->show();
  } else {
    elegido = v.lista_clientes->currentText();
    v.lista_clientes->clear();
  }
  for (const auto& etiqueta : etiquetas) v.lista_clientes->addItem(q(etiqueta));
  const int lugar = elegido.isEmpty() ? -1 : v.lista_clientes->findText(elegido);
  v.lista_clientes->setCurrentIndex(lugar >= 0 ? lugar : 0);
  grid->setContentsMargins(0, 0, 12, 0);
}

QWidget* bloque_seleccion(VentanaPrincipal& v, QWidget* padre) {
  auto* bloque = new QWidget(padre);
  auto* grid = new QGridLayout(bloque);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* l_cliente = etiqueta(QStringLiteral("Cliente a procesar:"), arial(12, true), TEXT_FG, NAVY_BG, bloque);
  l_cliente->setContentsMargins(6, 0, 6, 6);
  grid->addWidget(l_cliente, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  v.rejilla_seleccion = grid;
  poner_lista_clientes(v, bloque);
  auto* l_operacion = etiqueta(QStringLiteral("Operación:"), arial(12, true), TEXT_FG, NAVY_BG, bloque);
  l_operacion->setContentsMargins(6, 8, 6, 6);
  grid->addWidget(l_operacion, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
  v.menu_operacion = new QComboBox(bloque);
  v.menu_operacion->addItems({QStringLiteral("VENTAS"), QStringLiteral("COMPRAS")});
  v.menu_operacion->setCurrentIndex(0);
  v.menu_operacion->setFont(BTN_FONT());
  v.menu_operacion->setStyleSheet(estilo_boton_oscuro());
  accesible_con_teclado(v.menu_operacion);
  v.menu_operacion->setFixedWidth(ancho_caracteres(BTN_FONT(), 14));
  grid->addWidget(v.menu_operacion, 1, 1, Qt::AlignLeft | Qt::AlignBottom);
  // El cierre del mes de todos los clientes a la vez, en la misma fila, al otro extremo:
  // lo de arriba es para un cliente, este botón para la oficina entera.
  v.boton_cierre = boton_oscuro(QString::fromUtf8(TEXTO_BOTON_CIERRE), BTN_FONT(), 16, bloque);
  v.boton_cierre->setObjectName(QStringLiteral("boton_cierre"));
  grid->addWidget(v.boton_cierre, 1, 1, Qt::AlignRight | Qt::AlignBottom);
  grid->setHorizontalSpacing(12);
  return bloque;
}

QWidget* bloque_resumen(VentanaPrincipal& v, QWidget* padre) {
  auto* bloque = new QWidget(padre);
  auto* grid = new QGridLayout(bloque);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(4);
  for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
  auto* titulo = etiqueta(QStringLiteral("RESUMEN"), arial(16, true), TEXT_FG, NAVY_BG, bloque);
  titulo->setAlignment(Qt::AlignCenter);
  titulo->setContentsMargins(0, 0, 0, 8);
  grid->addWidget(titulo, 0, 0, 1, 4);
  const char* encabezados[] = {"CONCEPTO", "CANTIDAD", "MONTO TOTAL", "IVA"};
  for (int c = 0; c < 4; ++c) cell(grid, 1, c, QString::fromUtf8(encabezados[c]), c == 0 ? 24 : 18, true);
  struct Fila {
    const char* concepto;
    const char* claves[3];
  };
  // Each row gives a concept and the map keys for its count, total and IVA cells. A null key draws
  // a blank cell that is not registered. The keys must be spelled as in actualizar_resumen_ui,
  // which silently skips a key it cannot find. For example, r = 1 and c = 2 register "usd_iva" at
  // grid row 3, column 3.
  const Fila filas[] = {{"Facturas Extraídas GTQ", {"q_count", "q_total", "q_iva"}},
                        {"Facturas Extraídas USD", {"usd_count", "usd_total", "usd_iva"}},
                        {"Errores detectados", {"errores", nullptr, nullptr}}};
  for (int r = 0; r < 3; ++r) {
    cell(grid, r + 2, 0, QString::fromUtf8(filas[r].concepto), 24);
    for (int c = 0; c < 3; ++c) {
      const char* clave = filas[r].claves[c];
      QLabel* celda = cell(grid, r + 2, c + 1, clave == nullptr ? QString() : (c == 0 ? "0" : "0.00"));
      if (clave != nullptr) v.resumen_labels[clave] = celda;
    }
  }
  // "Ver errores", junto al contador, sobre la celda vacía de su derecha: solo
  // aparece cuando la última lectura tuvo errores.
  v.ver_errores = boton_oscuro(QStringLiteral("Ver errores"), arial(10, true), 12, bloque);
  // Row 4 is the errors row: r = 2 plus the title and heading rows. Column 2 is its blank total
  // cell. The position is fixed, so inserting a row before the errors in `filas` means moving the
  // button too.
  grid->addWidget(v.ver_errores, 4, 2, Qt::AlignCenter);
  v.ver_errores->hide();
  return bloque;
}

// Oculto, `w` sigue ocupando su lugar en el diseño.
void guardar_lugar_oculta(QWidget* w) {
  QSizePolicy politica = w->sizePolicy();
  politica.setRetainSizeWhenHidden(true);
  w->setSizePolicy(politica);
}

QWidget* panel_tipo_cambio(VentanaPrincipal& v, QWidget* padre) {
  auto* panel = new QFrame(padre);
  panel->setObjectName(QStringLiteral("panel_tipo_cambio"));
  panel->setStyleSheet(
      QStringLiteral("#panel_tipo_cambio { background-color: %1; border: 1px groove #8a8a8a; }").arg(NAVY_BG));
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(10, 8, 10, 8);
  col->setSpacing(0);
  col->addWidget(etiqueta(QStringLiteral("Tipo de Cambio de Referencia BANGUAT"), arial(12, true), TEXT_FG,
                          PANEL_CAMBIO_BG, panel),
                 0, Qt::AlignLeft);
  col->addSpacing(6);
  v.fecha_tipo_cambio = etiqueta(QString(), arial(11), TEXT_FG, PANEL_CAMBIO_BG, panel);
  guardar_lugar_oculta(v.fecha_tipo_cambio);
  col->addWidget(v.fecha_tipo_cambio, 0, Qt::AlignLeft);
  col->addSpacing(4);
  auto* linea = new QHBoxLayout;
  linea->setSpacing(0);
  // El valor es un botón que parece una etiqueta: con "Actualiza" se pulsa (clic,
  // Espacio o Retorno) para volver a consultar; con la tasa no hace nada.
  v.valor_tipo_cambio = new QPushButton(panel);
  v.valor_tipo_cambio->setObjectName(QStringLiteral("valor_tipo_cambio"));
  v.valor_tipo_cambio->setFont(arial(16, true));
  v.valor_tipo_cambio->setFlat(true);
  v.valor_tipo_cambio->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background-color: %2; border: 1px solid %2; padding: 0; text-align: left; }"
                     "QPushButton:disabled { color: %1; }")
          .arg(TEXT_FG, PANEL_CAMBIO_BG) +
      estilo_foco(QStringLiteral("QPushButton")));
  accesible_con_teclado(v.valor_tipo_cambio);
  linea->addWidget(v.valor_tipo_cambio);
  v.moneda_tipo_cambio = etiqueta(QString(), arial(12, true), TEXT_FG, PANEL_CAMBIO_BG, panel);
  guardar_lugar_oculta(v.moneda_tipo_cambio);
  linea->addWidget(v.moneda_tipo_cambio, 0, Qt::AlignBottom);
  v.motivo_sin_tasa = etiqueta(QString(), arial(10, true), AVISO_FG, PANEL_CAMBIO_BG, panel);
  v.motivo_sin_tasa->setContentsMargins(12, 0, 0, 0);
  v.motivo_sin_tasa->hide();
  linea->addWidget(v.motivo_sin_tasa, 0, Qt::AlignBottom);
  linea->addStretch(1);
  col->addLayout(linea);
  return panel;
}

QWidget* fila_acciones(VentanaPrincipal& v, QWidget* padre) {
  auto* fila = new QWidget(padre);
  auto* l = new QHBoxLayout(fila);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(panel_tipo_cambio(v, fila), 0, Qt::AlignLeft);
  l->addSpacing(30);
  l->addStretch(1);
  v.boton_clientes = boton_oscuro(QStringLiteral("CLIENTES (NITs Autorizados)"), BTN_FONT(), 28, fila);
  l->addWidget(v.boton_clientes, 0, Qt::AlignRight | Qt::AlignVCenter);
  return fila;
}

// Un espacio de `alto` píxeles entre dos filas, que cede cuando la pantalla es más baja
// que la ventana: así todo sigue a la vista antes de tener que desplazar el cuerpo. Con
// lugar de sobra mide siempre `alto` (lo que sobra va a la cuadrícula del resumen).
void espacio_flexible(QVBoxLayout* columna, int alto) {
  columna->addSpacerItem(new QSpacerItem(0, alto, QSizePolicy::Minimum, QSizePolicy::Preferred));
}

QWidget* contenido(VentanaPrincipal& v, QWidget* padre) {
  auto* area = new QWidget(padre);
  auto* col = new QVBoxLayout(area);
  col->setContentsMargins(20, 20, 20, 10);
  col->setSpacing(0);
  col->addWidget(etiqueta(QStringLiteral("Kestrova"), TITLE_FONT(), TEXT_FG, NAVY_BG, area), 0, Qt::AlignHCenter);
  espacio_flexible(col, 18);
  col->addWidget(bloque_seleccion(v, area), 0, Qt::AlignHCenter);
  espacio_flexible(col, 12 + 12);
  v.seleccionar_carpeta = boton_oscuro(QStringLiteral("Seleccionar Carpeta"), BTN_FONT(), 30, area);
  v.seleccionar_carpeta->setFixedHeight(QFontMetrics(BTN_FONT()).lineSpacing() * 2 + 8);
  col->addWidget(v.seleccionar_carpeta, 0, Qt::AlignHCenter);
  espacio_flexible(col, 12 + 6);
  col->addWidget(etiqueta(QStringLiteral("Selecciona la carpeta que contiene las facturas para extracción"),
                          LABEL_FONT(), TEXT_FG, NAVY_BG, area),
                 0, Qt::AlignHCenter);
  espacio_flexible(col, 6 + 18);
  auto* resumen = bloque_resumen(v, area);
  resumen->setContentsMargins(40, 0, 40, 0);
  col->addWidget(resumen, 1);
  // Debajo de la cuadrícula, cuántos documentos anulados empiezan sin marcar en la revisión.
  auto* anuladas = etiqueta(QString(), arial(11, true), AVISO_FG, NAVY_BG, area);
  anuladas->setAlignment(Qt::AlignCenter);
  v.resumen_labels["anuladas_msg"] = anuladas;
  col->addWidget(anuladas);
  // Las copias de un mismo documento se cuentan una vez: no son errores que pidan
  // descargar de nuevo, así que van en su propia línea.
  auto* repetidos = etiqueta(QString(), arial(11, true), AVISO_FG, NAVY_BG, area);
  repetidos->setAlignment(Qt::AlignCenter);
  v.resumen_labels["repetidos_msg"] = repetidos;
  col->addWidget(repetidos);
  // Y, cuando una revisión se concilió con la lista de la SAT, sus cuentas por estado.
  auto* conciliacion = etiqueta(QString(), arial(11, true), AVISO_FG, NAVY_BG, area);
  conciliacion->setAlignment(Qt::AlignCenter);
  conciliacion->setWordWrap(true);
  v.resumen_labels["conciliacion_msg"] = conciliacion;
  col->addWidget(conciliacion);
  espacio_flexible(col, 6 + 6);
  auto* aviso = etiqueta(QString(), arial(11, true), AVISO_FG, NAVY_BG, area);
  aviso->setWordWrap(true);
  aviso->setAlignment(Qt::AlignCenter);
  aviso->setMaximumWidth(900);
  v.resumen_labels["warn_msg"] = aviso;
  // Centrada entre dos resortes y no con alineación: alineada, la etiqueta tomaría
  // el ancho sugerido por QLabel, que corta el texto largo en renglones angostos y
  // lo deja sin alto suficiente para verse entero.
  auto* fila_aviso = new QHBoxLayout;
  fila_aviso->addStretch(1);
  fila_aviso->addWidget(aviso, 1000);
  fila_aviso->addStretch(1);
  col->addLayout(fila_aviso);
  espacio_flexible(col, 16);
  auto* acciones = fila_acciones(v, area);
  acciones->setContentsMargins(40, 0, 40, 0);
  col->addWidget(acciones);
  col->addSpacing(4);
  return area;
}

void poner_icono(QWidget* ventana) {
  QIcon icono(q(revision::ruta_icono().string()));
  if (!icono.isNull() && !icono.availableSizes().isEmpty()) ventana->setWindowIcon(icono);
}

void conectar(VentanaPrincipal& v) {
  VentanaPrincipal* p = &v;
  QWidget* w = &v;
  QObject::connect(v.seleccionar_carpeta, &QPushButton::clicked, w, protegido([p] { abrir_selector_y_procesar(*p); }));
  QObject::connect(v.boton_clientes, &QPushButton::clicked, w, protegido([p] {
                     if (p->abrir_clientes) p->abrir_clientes(p);
                   }));
  QObject::connect(v.ver_errores, &QPushButton::clicked, w, protegido([p] { mostrar_errores(*p); }));
  QObject::connect(v.boton_cierre, &QPushButton::clicked, w, protegido([p] {
                     ui::DialogoCierre* cierre = ui::abrir_dialogo_cierre(
                         p, p->servicio, p->dialogos_de_qt ? std::nullopt : std::optional(p->dialogos));
                     QObject::connect(p, &VentanaPrincipal::clientes_cambiaron, cierre,
                                      &ui::DialogoCierre::refrescar_clientes, Qt::UniqueConnection);
                   }));
}

// Tab va de arriba abajo: cliente, operación, el cierre del mes, "Seleccionar Carpeta",
// "Ver errores" (cuando se ve), "Actualiza" (cuando no hay tasa) y el botón de clientes.
void ordenar_tab(VentanaPrincipal& v) {
  QWidget* orden[] = {v.lista_clientes, v.menu_operacion,    v.boton_cierre,  v.seleccionar_carpeta,
                      v.ver_errores,    v.valor_tipo_cambio, v.boton_clientes};
  QWidget* anterior = nullptr;
  for (QWidget* w : orden) {
    if (w == nullptr) continue;
    if (anterior != nullptr) QWidget::setTabOrder(anterior, w);
    anterior = w;
  }
}

// Las líneas de error de la última lectura, una por renglón.
QString texto_errores(const VentanaPrincipal& v) {
  QStringList lineas;
  for (const auto& e : v.errores_ultima_lectura) lineas << q(e);
  return lineas.join(QLatin1Char('\n'));
}

}  // namespace

std::string texto_advertencia_errores(std::size_t errores) {
  if (errores == 1)
    return "⚠ ATENCIÓN: No se pudo leer 1 factura correctamente. Vuelva a descargar el XML y ejecute el proceso "
           "de nuevo.";
  return "⚠ ATENCIÓN: No se pudieron leer " + std::to_string(errores) +
         " facturas correctamente. Vuelva a descargar los XML y ejecute el proceso de nuevo.";
}

std::string cliente_procesar_var(const VentanaPrincipal& v) {
  // Without a list the result is an empty string, which the read then passes to the client lookup
  // like any other label.
  return v.lista_clientes == nullptr ? std::string() : v.lista_clientes->currentText().toStdString();
}

std::string operacion_var(const VentanaPrincipal& v) { return v.menu_operacion->currentText().toStdString(); }

VentanaPrincipal::VentanaPrincipal(std::optional<ui::Dialogos> dialogos_dados, ui::Tiempo tiempo_dado,
                                   ConsultarTasaDelDia consultar)
    : tiempo(std::move(tiempo_dado)), consultar_(std::move(consultar)) {
  setWindowTitle(QStringLiteral("Kestrova"));
  // El fondo va por la paleta y no por hoja de estilo: una hoja heredaría el azul
  // a las ventanas de revisión, que son hijas de esta.
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, QColor(NAVY_BG));
  setPalette(paleta);
  setAutoFillBackground(true);
  poner_icono(this);
  dialogos_de_qt = !dialogos_dados.has_value();
  dialogos = dialogos_dados ? std::move(*dialogos_dados) : ui::dialogos_qt(this);
  servicio = revision::servicio_configurado();
  if (!consultar_) consultar_ = [s = servicio] { return revision::tipo_cambio_del_dia(s); };

  auto* capas = new QGridLayout(this);
  capas->setContentsMargins(0, 0, 0, 0);
  // Todo va en un cuerpo que se desplaza: en una pantalla más baja que la ventana, lo
  // que no quepa se alcanza con la barra en lugar de quedar fuera de la pantalla.
  auto* lienzo = new QWidget;
  auto* columna = new QVBoxLayout(lienzo);
  columna->setContentsMargins(0, 0, 0, 12);
  columna->addWidget(contenido(*this, lienzo), 1);
  auto* soporte = etiqueta(q(revision::texto_soporte()), arial(10), TEXT_FG, NAVY_BG, lienzo);
  soporte->setAlignment(Qt::AlignCenter);
  columna->addWidget(soporte);
  cuerpo = new CuerpoDesplazable(this);
  cuerpo->setFrameShape(QFrame::NoFrame);
  cuerpo->setWidgetResizable(true);
  cuerpo->setFocusPolicy(Qt::NoFocus);  // Tab va a sus controles, no a la barra
  cuerpo->viewport()->setAutoFillBackground(false);  // se ve el azul de la ventana
  cuerpo->setWidget(lienzo);
  capas->addWidget(cuerpo, 0, 0);
  // El aviso va encima del contenido, en la esquina superior derecha.
  aviso_vigentes = etiqueta(QStringLiteral("Tomar en cuenta que estás procesando solo FEL Vigentes"), arial(8, true),
                            AVISO_FG, NAVY_BG, this);
  aviso_vigentes->setContentsMargins(0, 12, 20, 0);
  capas->addWidget(aviso_vigentes, 0, 0, Qt::AlignTop | Qt::AlignRight);
  QPointer<QLabel> aviso = aviso_vigentes;
  this->tiempo.despues(std::chrono::milliseconds(MS_AVISO_VIGENTES), aviso_vigentes, [aviso] {
    if (aviso) aviso->deleteLater();
  });
  encajar_en_pantalla(area_libre(this));
  conectar(*this);
  QObject::connect(valor_tipo_cambio, &QPushButton::clicked, this, protegido([this] { consultar_tipo_cambio(); }));
  ordenar_tab(*this);
  // Ventana de clientes: cada guardado suyo refresca las listas de clientes. Con una
  // costura de diálogos dada, las ventanas de clientes también la usan.
  abrir_clientes = [this](QWidget* padre) {
    ui::VentanaClientes* clientes = dialogos_de_qt ? ui::abrir_clientes(padre) : ui::abrir_clientes(padre, dialogos);
    QObject::connect(clientes, &ui::VentanaClientes::clientes_cambiaron, this,
                     protegido([this] { refrescar_clientes(*this); }));
  };
}

void VentanaPrincipal::encajar_en_pantalla(const QRect& disponible) {
  // Su mínimo es el que pide el contenido para verse entero, mientras quepa; más chica,
  // el cuerpo se desplaza.
  cuerpo->poner_tope(tamano_maximo_en(disponible));
  layout()->activate();
  encajar_en_area(*this, QSize(ANCHO, ALTO), QSize(0, 0), disponible);
}

VentanaPrincipal::~VentanaPrincipal() {
  // Una consulta que siga en curso ya no entrega nada.
  std::lock_guard<std::mutex> candado(entrega_->candado);
  entrega_->abierta = false;
}

void VentanaPrincipal::consultar_tipo_cambio() {
  if (consultando_) return;
  consultando_ = true;
  revision::TasaDelDia consultando = tipo_cambio;
  consultando.valor_mostrable = "Consultando…";
  consultando.motivo_sin_tasa.clear();
  mostrar_tipo_cambio(consultando);
  valor_tipo_cambio->setEnabled(false);
  // La consulta puede tardar lo que el plazo del servicio: corre en su propio hilo y
  // la respuesta vuelve al hilo de las ventanas por la cola de eventos de la aplicación.
  std::thread([consultar = consultar_, entrega = entrega_, ventana = this] {
    revision::TasaDelDia tasa;
    try {
      tasa = consultar();
    } catch (...) {
      tasa.valor_mostrable = "Actualiza";
      tasa.moneda = "USD";
      tasa.sin_conexion = true;
    }
    std::lock_guard<std::mutex> candado(entrega->candado);
    if (!entrega->abierta) return;
    QMetaObject::invokeMethod(
        qApp,
        [entrega, ventana, tasa] {
          {
            std::lock_guard<std::mutex> abierta(entrega->candado);
            if (!entrega->abierta) return;
          }
          ventana->consultando_ = false;
          ventana->mostrar_tipo_cambio(tasa);
          emit ventana->tipo_cambio_recibido();
        },
        Qt::QueuedConnection);
  }).detach();
}

void VentanaPrincipal::mostrar_tipo_cambio(const revision::TasaDelDia& tasa) {
  tipo_cambio = tasa;
  fecha_tipo_cambio->setText(q(tasa.fecha_mostrable));
  valor_tipo_cambio->setText(q(tasa.valor_mostrable));
  moneda_tipo_cambio->setText(tasa.moneda.empty() ? QString() : q("   " + tasa.moneda));
  // Una etiqueta sin texto (la fecha y la moneda mientras se consulta por primera vez)
  // no se pinta: sería una caja oscura vacía. Guarda su lugar, para que nada salte
  // cuando llega la respuesta.
  for (QLabel* l : {fecha_tipo_cambio, moneda_tipo_cambio}) l->setVisible(!l->text().isEmpty());
  const bool sin_tasa = tasa.valor_mostrable == "Actualiza";
  valor_tipo_cambio->setEnabled(sin_tasa);
  valor_tipo_cambio->setCursor(sin_tasa ? Qt::PointingHandCursor : Qt::ArrowCursor);
  valor_tipo_cambio->setToolTip(sin_tasa ? QStringLiteral("Pulse para consultar de nuevo el tipo de cambio")
                                         : QString());
  // "Actualiza" se explica a su lado: sin conexión, o lo que el servicio respondió.
  QString motivo;
  if (sin_tasa)
    motivo = tasa.sin_conexion || tasa.motivo_sin_tasa.empty()
                 ? QStringLiteral("Sin conexión con el Banco de Guatemala")
                 : q(tasa.motivo_sin_tasa);
  motivo_sin_tasa->setText(motivo);
  motivo_sin_tasa->setToolTip(q(tasa.motivo_sin_tasa));
  motivo_sin_tasa->setVisible(!motivo.isEmpty());
}

std::unique_ptr<VentanaPrincipal> construir_ventana_principal(std::optional<ui::Dialogos> dialogos, ui::Tiempo tiempo,
                                                              ConsultarTasaDelDia consultar) {
  auto v = std::make_unique<VentanaPrincipal>(std::move(dialogos), std::move(tiempo), std::move(consultar));
  // Primero la ventana, después la red: se muestra sin esperar al Banco de Guatemala.
  v->show();
  v->consultar_tipo_cambio();
  return v;
}

int mostrar_interfaz_principal() {
  // This local owns the window during the whole event loop; the window is destroyed after exec()
  // returns, and the loop's result becomes the function's.
  auto v = construir_ventana_principal();
  return QApplication::exec();
}

void actualizar_resumen_ui(VentanaPrincipal& v, const comun::Resumen& resumen, std::size_t repetidos) {
  if (v.resumen_labels.empty()) return;
  auto poner = [&](const char* clave, const std::string& texto) {
    auto it = v.resumen_labels.find(clave);
    if (it != v.resumen_labels.end() && it->second != nullptr) it->second->setText(q(texto));
  };
  poner("q_count", std::to_string(resumen.q_count));
  poner("usd_count", std::to_string(resumen.usd_count));
  // Los repetidos están entre los errores de la lectura, pero no son archivos que haya
  // que volver a descargar: se cuentan aparte.
  const long long repetidos_contados = static_cast<long long>(repetidos);
  const long long errores = resumen.errores > repetidos_contados ? resumen.errores - repetidos_contados : 0;
  poner("errores", std::to_string(errores));
  poner("q_total", comun::formato_monto(resumen.q_total));
  poner("q_iva", comun::formato_monto(resumen.q_iva));
  poner("usd_total", comun::formato_monto(resumen.usd_total));
  poner("usd_iva", comun::formato_monto(resumen.usd_iva));
  if (v.ver_errores != nullptr) v.ver_errores->setVisible(resumen.errores > 0);
  poner("warn_msg", errores > 0 ? texto_advertencia_errores(static_cast<std::size_t>(errores)) : std::string());
  poner("repetidos_msg", repetidos > 0 ? comun::contar(repetidos, "documento repetido: se contó una vez",
                                                       "documentos repetidos: se contaron una vez")
                                       : std::string());
}

void actualizar_anuladas_ui(VentanaPrincipal& v, std::size_t anuladas) {
  auto it = v.resumen_labels.find("anuladas_msg");
  if (it == v.resumen_labels.end() || it->second == nullptr) return;
  it->second->setText(anuladas > 0 ? q(comun::contar(anuladas, "documento anulado quedó sin marcar",
                                                     "documentos anulados quedaron sin marcar"))
                                   : QString());
}

void actualizar_conciliacion_ui(VentanaPrincipal& v, const std::optional<comun::Conciliacion>& conciliacion) {
  auto it = v.resumen_labels.find("conciliacion_msg");
  if (it == v.resumen_labels.end() || it->second == nullptr) return;
  it->second->setText(conciliacion ? q("Conciliación con la lista de la SAT: " + comun::texto_cuentas(*conciliacion))
                                   : QString());
}

void abrir_selector_y_procesar(VentanaPrincipal& v) {
  QWidget* w = &v;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  w->raise();
  w->activateWindow();
  w->setFocus();
  std::optional<std::filesystem::path> carpeta;
  try {
    carpeta = v.dialogos.elegir_carpeta("Selecciona la carpeta con archivos", revision::carpeta_documentos_recordada());
  } catch (const std::exception& e) {
    v.dialogos.error("Error", std::string("No se pudo abrir el selector de carpeta.\n\n") + e.what());
    return;
  }
  if (!carpeta || carpeta->empty()) return;  // cancelar el selector no es un error
  revision::recordar_carpeta_documentos(*carpeta);
  auto cliente = revision::cliente_por_etiqueta(comun::recortar(cliente_procesar_var(v)));
  if (!cliente) {
    v.dialogos.advertencia("Cliente requerido",
                           "Debe seleccionar el cliente que desea procesar.\n\n"
                           "Verifique que exista en CLIENTES y que tenga NIT guardado.");
    return;
  }
  auto identificadores = revision::identificadores_de(*cliente);
  const std::vector<std::string> identificadores_revision = identificadores;
  if (identificadores.empty()) {
    v.dialogos.advertencia("Cliente requerido", "El cliente seleccionado no tiene NIT ni ID válido para procesar.");
    return;
  }
  const comun::Operacion operacion = comun::operacion_o_ventas(operacion_var(v));

  ui::CursorEspera espera(w);
  comun::ResultadoLectura r = revision::leer_carpeta_cliente({*carpeta, operacion, std::move(identificadores)});
  v.errores_ultima_lectura = r.errores;
  actualizar_resumen_ui(v, r.resumen, r.repetidos);
  actualizar_anuladas_ui(v, revision::contar_anuladas(r.datos));
  if (v.lista_errores) v.lista_errores->findChild<QPlainTextEdit*>()->setPlainText(texto_errores(v));
  if (r.datos.empty() && r.errores.empty()) {
    v.dialogos.advertencia("Atención",
                           "1) Operación no autorizada: Verifique selección OPERACION.\n\n"
                           "2) Comuníquese a soporte para agregar CLIENTES.");
    return;
  }
  if (r.datos.empty()) {
    v.dialogos.advertencia("Atención", "No se encontraron facturas válidas para mostrar.");
    return;
  }
  // Si una revisión abierta ya muestra esta carpeta (del mismo cliente y operación), se
  // trae al frente en lugar de abrir otra igual encima de ella.
  const std::string etiqueta_cliente = comun::recortar(cliente_procesar_var(v));
  if (ui::VentanaDocumentos* misma_carpeta = ui::revision_abierta(w, etiqueta_cliente, operacion, *carpeta)) {
    misma_carpeta->showNormal();
    misma_carpeta->raise();
    misma_carpeta->activateWindow();
    return;
  }
  // La nueva se abre escalonada respecto de la última, no exactamente encima.
  QPointer<QWidget> anterior;
  for (ui::VentanaDocumentos* abierta : w->findChildren<ui::VentanaDocumentos*>(Qt::FindDirectChildrenOnly))
    if (abierta->isVisible()) anterior = abierta;
  ui::VentanaDocumentos* revision = ui::abrir_ventana_documentos_exportacion(
      std::move(r.datos), std::move(r.filas_itemizadas), r.errores, r.resumen,
      std::string(comun::texto_operacion(operacion)), v.dialogos_de_qt ? std::nullopt : std::optional(v.dialogos), w,
      v.servicio, cliente->nombre_razon_social, v.tiempo);
  if (revision == nullptr) return;
  revision->estado->carpeta_entrada = *carpeta;  // sus documentos no se reemplazan al exportar
  ui::nombrar_revision(*revision, etiqueta_cliente, *carpeta);
  if (anterior) ui::escalonar_revision(revision, anterior);
  // Cada guardado de clientes llega a la revisión mientras ella exista.
  QObject::connect(&v, &VentanaPrincipal::clientes_cambiaron, revision,
                   protegido([revision] { revision->refrescar_clientes_libros(); }));
  actualizar_conciliacion_ui(v, std::nullopt);  // la lectura nueva aún no se concilió
  revision->identificadores_cliente = identificadores_revision;
  VentanaPrincipal* principal = &v;
  QObject::connect(revision, &ui::VentanaDocumentos::conciliada, principal,
                   protegido([principal](const comun::Conciliacion& c) { actualizar_conciliacion_ui(*principal, c); }));
}

void refrescar_clientes(VentanaPrincipal& v) {
  if (v.rejilla_seleccion == nullptr) return;
  poner_lista_clientes(v, v.rejilla_seleccion->parentWidget());
  ordenar_tab(v);
  emit v.clientes_cambiaron();
}

QDialog* mostrar_errores(VentanaPrincipal& v) {
  if (!v.lista_errores) {
    auto* dialogo = new QDialog(&v);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->setWindowTitle(QStringLiteral("Errores de la última lectura"));
    dialogo->resize(820, 420);
    auto* columna = new QVBoxLayout(dialogo);
    auto* texto = new QPlainTextEdit(dialogo);
    texto->setReadOnly(true);
    // De solo lectura, pero se puede seleccionar y copiar también con el teclado.
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texto->setTabChangesFocus(true);  // Tab lleva a los botones, como en el resto
    texto->setLineWrapMode(QPlainTextEdit::NoWrap);
    texto->setFont(arial(10));
    columna->addWidget(texto, 1);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Close, dialogo);
    QPushButton* copiar = botones->addButton(QStringLiteral("Copiar todo"), QDialogButtonBox::ActionRole);
    copiar->setObjectName(QStringLiteral("copiar_errores"));
    QObject::connect(copiar, &QPushButton::clicked, dialogo,
                     protegido([texto] { QGuiApplication::clipboard()->setText(texto->toPlainText()); }));
    QObject::connect(botones, &QDialogButtonBox::rejected, dialogo, &QDialog::close);
    columna->addWidget(botones);
    v.lista_errores = dialogo;
  }
  v.lista_errores->findChild<QPlainTextEdit*>()->setPlainText(texto_errores(v));
  v.lista_errores->show();
  v.lista_errores->raise();
  v.lista_errores->activateWindow();
  return v.lista_errores;
}

}  // namespace kestrova::app
