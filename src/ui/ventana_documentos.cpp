#include "ui/ventana_documentos.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QTreeView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>

#include "comun/numeros.h"
#include "ui/apariencia.h"
#include "ui/encaje_pantalla.h"
#include "ui/exportacion.h"
#include "ui/ventana_conciliacion.h"
#include "revision/entorno_aplicacion.h"
#include "revision/formatos_vista.h"
#include "revision/servicio_configurado.h"
#include "ui/guardia.h"
#include "ui/modelo_documentos.h"
#include "revision/orden_documentos.h"
#include "revision/ruta_salida.h"
#include "revision/seleccion.h"

namespace kestrova::ui {

namespace {

constexpr const char* TITULO = "Lista de Documentos para Exportación";
constexpr const char* NOMBRE_OBJETO = "ventana_revision";
constexpr std::array<int, revision::NUM_COLUMNAS> ANCHOS_LISTA = {110, 90, 360, 130, 110, 90, 120, 120};
constexpr int FILAS_VISIBLES_LISTA = 9;
constexpr int ALTO_FILA_LISTA = 24;

constexpr std::array<const char*, 6> ENCABEZADOS_VISTA = {"Cant.", "Concepto", "P.U", "Descuento", "Total", "IVA"};
constexpr std::array<int, 6> ANCHOS_VISTA = {65, 250, 70, 80, 80, 80};
constexpr int FILAS_VISIBLES_VISTA = 6;
constexpr int ALTO_FILA_VISTA = 20;
constexpr std::chrono::milliseconds RETARDO_VISTA{50};

QString q(const std::string& s) { return QString::fromStdString(s); }

// Alto de una lista que muestra `filas` filas de `alto` píxeles bajo su encabezado
// y sobre su barra horizontal, que siempre está.
int alto_para_filas(QTreeView* vista, int filas, int alto) {
  return vista->header()->sizeHint().height() + filas * alto + 2 * vista->frameWidth() + 2 +
         vista->horizontalScrollBar()->sizeHint().height();
}

// Píxeles entre el borde derecho de la lista y el de su área de filas: el marco y
// la barra vertical, que siempre está (y el espacio que el estilo deja antes de ella).
int margen_derecho_filas(QTreeView* lista) {
  QStyleOption opcion;
  opcion.initFrom(lista);
  QStyle* estilo = lista->style();
  int espacio = estilo->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, &opcion, lista)
                    ? estilo->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, &opcion, lista)
                    : 0;
  return lista->frameWidth() + espacio + lista->verticalScrollBar()->sizeHint().width();
}

QTreeView* crear_lista(VentanaDocumentos& v, QWidget* padre) {
  auto* lista = new QTreeView(padre);
  lista->setModel(v.modelo);
  lista->setRootIsDecorated(false);
  lista->setItemsExpandable(false);
  lista->setUniformRowHeights(true);
  lista->setSelectionMode(QAbstractItemView::SingleSelection);
  lista->setSelectionBehavior(QAbstractItemView::SelectRows);
  lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lista->setFont(arial(10));
  QHeaderView* encabezado = lista->header();
  encabezado->setFont(arial(10, true));
  encabezado->setSectionsMovable(false);
  encabezado->setSectionsClickable(true);
  encabezado->setStretchLastSection(false);
  // El indicador de orden aparece con el primer orden (mostrar_indicador_orden).
  encabezado->setSortIndicatorShown(false);
  for (int c = 0; c < revision::NUM_COLUMNAS; ++c) encabezado->resizeSection(c, ANCHOS_LISTA[c]);
  encabezado->setSectionResizeMode(static_cast<int>(revision::Columna::nombre), QHeaderView::Stretch);
  encabezado->setMinimumSectionSize(20);
  lista->setMinimumHeight(alto_para_filas(lista, FILAS_VISIBLES_LISTA, ALTO_FILA_LISTA));
  // Las columnas caben enteras (la de "Nombre" con sus 360): la ventana toma de
  // aquí su ancho mínimo.
  int columnas = 0;
  for (int a : ANCHOS_LISTA) columnas += a;
  lista->setMinimumWidth(columnas + lista->frameWidth() + margen_derecho_filas(lista));
  return lista;
}

QTreeWidget* crear_vista_previa(QWidget* padre) {
  auto* vista = new QTreeWidget(padre);
  vista->setColumnCount(6);
  QStringList encabezados;
  for (const char* e : ENCABEZADOS_VISTA) encabezados << QString::fromUtf8(e);
  vista->setHeaderLabels(encabezados);
  vista->setRootIsDecorated(false);
  vista->setUniformRowHeights(true);
  vista->setFont(arial(8));
  vista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  vista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  vista->setStyleSheet(QStringLiteral("QTreeWidget::item { height: %1px; }").arg(ALTO_FILA_VISTA));
  QHeaderView* encabezado = vista->header();
  encabezado->setFont(arial(8, true));
  encabezado->setStretchLastSection(false);
  encabezado->setDefaultAlignment(Qt::AlignCenter);
  for (int c = 0; c < 6; ++c) encabezado->resizeSection(c, ANCHOS_VISTA[c]);
  encabezado->setSectionResizeMode(1, QHeaderView::Stretch);
  vista->setMinimumHeight(alto_para_filas(vista, FILAS_VISIBLES_VISTA, ALTO_FILA_VISTA));
  return vista;
}

QLabel* etiqueta(const QString& texto, const QFont& fuente, QWidget* padre) {
  auto* l = new QLabel(texto, padre);
  l->setFont(fuente);
  return l;
}

QFrame* crear_panel_totales(VentanaDocumentos& v, QWidget* padre) {
  auto* panel = new QFrame(padre);
  panel->setObjectName(QStringLiteral("panel_totales"));
  panel->setStyleSheet(
      QStringLiteral("#panel_totales { background-color: %1; } QLabel { background: transparent; color: black; }")
          .arg(TOTALES_BG));
  auto* grid = new QGridLayout(panel);
  // Los márgenes de la lista a los lados de sus filas: así las columnas del panel
  // quedan justo bajo las de la lista.
  grid->setContentsMargins(v.lista->frameWidth(), 4, margen_derecho_filas(v.lista), 4);
  grid->setHorizontalSpacing(0);
  // Los mínimos repiten los anchos de la lista; solo "Nombre" crece, como en la lista.
  for (int c = 0; c < revision::NUM_COLUMNAS; ++c) {
    bool nombre = c == static_cast<int>(revision::Columna::nombre);
    grid->setColumnMinimumWidth(c, ANCHOS_LISTA[c]);
    grid->setColumnStretch(c, nombre ? 1 : 0);
  }
  auto* titulo = etiqueta(QStringLiteral("Total de FEL\nSeleccionadas"), arial(10, true), panel);
  titulo->setContentsMargins(12, 0, 0, 0);
  grid->addWidget(titulo, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  v.cantidad_marcados = etiqueta(QStringLiteral("0"), arial(11, true), panel);
  grid->addWidget(v.cantidad_marcados, 0, 1, Qt::AlignCenter);
  grid->addWidget(etiqueta(QStringLiteral("Suma Total"), arial(11, true), panel), 0, 4, Qt::AlignCenter);
  v.suma_total = etiqueta(QStringLiteral("0.00"), arial(11, true), panel);
  v.suma_iva = etiqueta(QStringLiteral("0.00"), arial(11, true), panel);
  for (QLabel* l : {v.suma_total, v.suma_iva}) {
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setContentsMargins(0, 0, 45, 0);
  }
  grid->addWidget(v.suma_total, 0, 6);
  grid->addWidget(v.suma_iva, 0, 7);
  return panel;
}

void limpiar_preview(VentanaDocumentos& v) { v.vista_previa->clear(); }

void agregar_linea_preview(QTreeWidget* vista, const revision::LineaVistaPrevia& linea) {
  auto* item = new QTreeWidgetItem(vista);
  for (int c = 0; c < 6; ++c) {
    item->setText(c, q(linea[c]));
    item->setTextAlignment(c, c == 1 ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
  }
}

// Íconos: el .ico en la ventana; el .png también, y queda como ícono por omisión
// de las ventanas que se abran después. Un archivo que falta o no se lee se ignora.
void poner_iconos(QWidget* ventana) {
  QIcon icono;
  QIcon ico(QString::fromStdString(revision::ruta_icono().string()));
  QPixmap png(QString::fromStdString(revision::ruta_recurso("icono_kestrova.png").string()));
  if (!ico.isNull() && !ico.availableSizes().isEmpty()) icono = ico;
  if (!png.isNull()) {
    icono.addPixmap(png);
    QApplication::setWindowIcon(QIcon(png));
  }
  if (!icono.isNull()) ventana->setWindowIcon(icono);
}

// El tamaño sale de la pantalla entera (la fórmula de siempre) y luego se encaja en su
// área libre.
void colocar_ventana(VentanaDocumentos& v, QWidget* padre) {
  const QScreen* pantalla = padre != nullptr && padre->screen() != nullptr ? padre->screen() : QGuiApplication::primaryScreen();
  const QSize entera = pantalla != nullptr && !pantalla->size().isEmpty() ? pantalla->size() : QSize(1200, 760);
  auto [ancho, alto] = tamano_ventana_revision(entera.width(), entera.height());
  v.resize(ancho, alto);
  encajar_revision(v, area_libre(padre));
}

QWidget* construir_cuerpo(VentanaDocumentos& v, QWidget* ventana) {
  auto* contenido = new QWidget;
  contenido->setObjectName(QStringLiteral("contenido_revision"));
  contenido->setStyleSheet(QStringLiteral("#contenido_revision { background-color: white; }"));
  auto* columna = new QVBoxLayout(contenido);
  columna->setContentsMargins(12, 12, 12, 12);
  columna->setSpacing(0);
  auto* titulo = etiqueta(QString::fromUtf8(TITULO), arial(16, true), contenido);
  titulo->setStyleSheet(QStringLiteral("color: black; background: white;"));
  // Debajo del encabezado, de quién son los documentos (nombrar_revision lo llena).
  v.procedencia = etiqueta(QString(), arial(10), contenido);
  v.procedencia->setObjectName(QStringLiteral("procedencia_revision"));
  v.procedencia->setStyleSheet(QStringLiteral("color: #374151; background: white;"));
  v.procedencia->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v.procedencia->hide();
  auto* encabezado = new QVBoxLayout;
  encabezado->setSpacing(2);
  encabezado->addWidget(titulo, 0, Qt::AlignLeft);
  encabezado->addWidget(v.procedencia, 0, Qt::AlignLeft);
  auto* fila_titulo = new QHBoxLayout;
  fila_titulo->addLayout(encabezado);
  fila_titulo->addStretch(1);
  v.conciliar = crear_boton_conciliar(v, contenido);
  fila_titulo->addWidget(v.conciliar);
  columna->addLayout(fila_titulo);
  columna->addSpacing(10);
  v.lista = crear_lista(v, contenido);
  columna->addWidget(v.lista, 1);
  columna->addSpacing(4);
  columna->addWidget(crear_panel_totales(v, contenido));
  columna->addSpacing(4);
  v.vista_previa = crear_vista_previa(contenido);
  columna->addWidget(construir_seccion_exportacion(v, v.vista_previa, contenido));

  v.cuerpo = new QScrollArea(ventana);
  v.cuerpo->setFrameShape(QFrame::NoFrame);
  v.cuerpo->setWidgetResizable(true);
  // En una pantalla angosta (1024 de ancho) el contenido no cabe a lo ancho: se
  // desplaza de lado en lugar de dejar columnas y botones fuera de la pantalla.
  v.cuerpo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  v.cuerpo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  v.cuerpo->setStyleSheet(QStringLiteral("QScrollArea { background-color: white; border: none; }"));
  v.cuerpo->setFocusPolicy(Qt::NoFocus);  // sin borde de foco; Tab va a sus controles
  v.cuerpo->setWidget(contenido);
  return v.cuerpo;
}

// El indicador de orden del encabezado muestra la última columna ordenada y su
// sentido. Se repone tras cada clic en un encabezado: QHeaderView lo mueve por su
// cuenta al encabezado pulsado, también al de las marcas, que no ordena.
void mostrar_indicador_orden(VentanaDocumentos& v) {
  QHeaderView* encabezado = v.lista->header();
  if (v.columna_ordenada < 0) {
    encabezado->setSortIndicatorShown(false);
    return;
  }
  encabezado->setSortIndicator(v.columna_ordenada, v.orden_descendente ? Qt::DescendingOrder : Qt::AscendingOrder);
  encabezado->setSortIndicatorShown(true);
}

// Tab recorre la ventana de arriba abajo y de izquierda a derecha.
void ordenar_tab(VentanaDocumentos& v) {
  const ControlesExportacion& x = v.exportacion;
  QWidget* cliente = x.cliente != nullptr ? static_cast<QWidget*>(x.cliente) : x.sin_clientes;
  // clang-format off
  // El botón de conciliar va primero: está arriba, junto al título.
  QWidget* orden[] = {v.conciliar, v.lista, x.convertir_usd, x.exportar_clasico, x.exportar_detalle, v.vista_previa,
                      cliente,  x.mes,          x.anio,             x.marcar_solo_mes,  x.folio,  x.exportar_pdf,
                      x.exportar_excel};
  // clang-format on
  for (std::size_t i = 1; i < std::size(orden); ++i)
    if (orden[i - 1] != nullptr && orden[i] != nullptr) QWidget::setTabOrder(orden[i - 1], orden[i]);
}

void conectar_eventos(VentanaDocumentos& v) {
  VentanaDocumentos* p = &v;
  QObject::connect(v.lista->header(), &QHeaderView::sectionClicked, p, protegido([p](int seccion) {
                     if (seccion == static_cast<int>(revision::Columna::marcar)) marcar_todo_tree(*p);
                     else if (seccion > 0 && seccion < revision::NUM_COLUMNAS)
                       ordenar_tree(*p, static_cast<revision::Columna>(seccion));
                     mostrar_indicador_orden(*p);
                   }));
  v.lista->installEventFilter(p);
  // clicked solo se emite con el botón izquierdo y sobre una celda con datos: los
  // clics en encabezados, separadores o espacio vacío quedan a la lista.
  QObject::connect(v.lista, &QAbstractItemView::clicked, p,
                   protegido([p](const QModelIndex& indice) { click_tree(*p, indice); }));
  // En un doble clic Qt da clicked solo por el primero; el segundo llega como
  // doubleClicked y también es un clic, que vuelve a cambiar la marca.
  QObject::connect(v.lista, &QAbstractItemView::doubleClicked, p,
                   protegido([p](const QModelIndex& indice) { click_tree(*p, indice); }));
  QObject::connect(v.lista->selectionModel(), &QItemSelectionModel::selectionChanged, p,
                   protegido([p](const QItemSelection&, const QItemSelection&) { actualizar_preview_concepto(*p); }));
}

}  // namespace

int ancho_minimo_revision(const VentanaDocumentos& v) {
  QWidget* contenido = v.cuerpo->widget();
  contenido->ensurePolished();
  // Los paneles anidados piden su nuevo tamaño con eventos diferidos: se atienden
  // antes de medir, para medir lo que se verá (una suma recién escrita, por ejemplo).
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Antes de mostrarse, un panel anidado no avisa a los de afuera que cambió: se
  // invalidan todos para que el mínimo se calcule de nuevo de abajo arriba.
  for (QWidget* w : contenido->findChildren<QWidget*>()) {
    if (w->layout() == nullptr) continue;
    w->layout()->invalidate();
    w->updateGeometry();  // su tamaño guardado en el diseño de afuera también
  }
  if (contenido->layout() != nullptr) {
    contenido->layout()->invalidate();
    contenido->layout()->activate();
  }
  const int barra = v.cuerpo->verticalScrollBar()->sizeHint().width();
  return std::max(900, contenido->minimumSizeHint().width() + barra + 2 * v.cuerpo->frameWidth());
}

Dialogos recordando_carpeta_exportacion(Dialogos dialogos) {
  comun::PedirRutaGuardar pedir = std::move(dialogos.pedir_ruta_guardar);
  dialogos.pedir_ruta_guardar =
      [pedir](const comun::PeticionGuardar& peticion) -> std::optional<std::filesystem::path> {
    if (!pedir) return std::nullopt;
    comun::PeticionGuardar propuesta = peticion;
    const std::filesystem::path carpeta = revision::carpeta_exportacion_recordada();
    // El nombre sugerido va dentro de la carpeta recordada: el diálogo abre ahí.
    if (!carpeta.empty() && !std::filesystem::path(peticion.nombre_inicial).has_parent_path())
      propuesta.nombre_inicial = (carpeta / peticion.nombre_inicial).string();
    auto ruta = pedir(propuesta);
    if (ruta && ruta->has_parent_path()) revision::recordar_carpeta_exportacion(ruta->parent_path());
    return ruta;
  };
  return dialogos;
}

std::pair<int, int> tamano_ventana_revision(int ancho_pantalla, int alto_pantalla) {
  int ancho = std::min(1200, std::max(900, static_cast<int>(0.92 * ancho_pantalla)));
  int alto = std::min(760, std::max(560, static_cast<int>(0.82 * alto_pantalla)));
  return {ancho, alto};
}

void repoblar_tree(VentanaDocumentos& v) {
  revision::rehacer_claves_lista(*v.estado);
  v.modelo->reconstruir();
}

void refrescar_fila(VentanaDocumentos& v, int idx) { v.modelo->refrescar_fila(idx); }

void actualizar_fila_resumen(VentanaDocumentos& v) {
  revision::TotalesMarcados t = revision::totales_marcados(*v.estado);
  v.cantidad_marcados->setText(QString::number(static_cast<qulonglong>(t.cantidad)));
  v.suma_total->setText(q(comun::formato_monto(t.total)));
  v.suma_iva->setText(q(comun::formato_monto(t.iva)));
  // Sumas más largas ensanchan su celda; si así el contenido ya no cabe a lo ancho, el
  // cuerpo se desplaza de lado: nada queda cortado.
}

void ordenar_tree(VentanaDocumentos& v, revision::Columna columna) {
  auto bandera = v.estado->sort_reverse.find(columna);
  if (bandera == v.estado->sort_reverse.end()) return;
  revision::ordenar_revision(*v.estado, columna, bandera->second);
  v.modelo->reconstruir();
  actualizar_preview_concepto(v);
  actualizar_fila_resumen(v);
  v.columna_ordenada = static_cast<int>(columna);
  v.orden_descendente = bandera->second;
  mostrar_indicador_orden(v);
  bandera->second = !bandera->second;
}

void marcar_todo_tree(VentanaDocumentos& v) {
  auto& marcas = v.estado->seleccionados;
  bool todos = std::all_of(marcas.begin(), marcas.end(), [](char m) { return m != 0; });
  std::fill(marcas.begin(), marcas.end(), todos ? 0 : 1);
  v.modelo->refrescar_marcas();
  v.modelo->refrescar_encabezado_marcar();
  actualizar_fila_resumen(v);
}

void click_tree(VentanaDocumentos& v, const QModelIndex& indice) {
  if (!indice.isValid() || indice.model() != v.modelo) return;
  int fila = indice.row();
  v.lista->selectionModel()->select(indice, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  v.lista->selectionModel()->setCurrentIndex(indice, QItemSelectionModel::NoUpdate);
  if (indice.column() == static_cast<int>(revision::Columna::marcar)) alternar_marca(v, fila);
  VentanaDocumentos* p = &v;
  v.tiempo.despues(RETARDO_VISTA, p, protegido([p] { actualizar_preview_concepto(*p); }));
}

void alternar_marca(VentanaDocumentos& v, int fila) {
  if (fila < 0 || fila >= static_cast<int>(v.estado->seleccionados.size())) return;
  char& marca = v.estado->seleccionados[fila];
  marca = marca ? 0 : 1;
  refrescar_fila(v, fila);
  v.modelo->refrescar_encabezado_marcar();
  actualizar_fila_resumen(v);
}

void actualizar_preview_concepto(VentanaDocumentos& v) {
  int filas = v.modelo->rowCount();
  if (filas == 0) return limpiar_preview(v);
  QModelIndexList seleccion = v.lista->selectionModel()->selectedRows();
  int objetivo = 0;
  if (!seleccion.isEmpty())
    objetivo = std::min_element(seleccion.begin(), seleccion.end(), [](const QModelIndex& a, const QModelIndex& b) {
                 return a.row() < b.row();
               })->row();
  const revision::EstadoRevision& e = *v.estado;
  if (objetivo < 0 || objetivo >= static_cast<int>(e.datos.size())) return limpiar_preview(v);
  const auto posiciones = revision::items_de_fila(e, static_cast<std::size_t>(objetivo));
  limpiar_preview(v);
  if (posiciones.empty()) return agregar_linea_preview(v.vista_previa, revision::linea_vista_previa(e.datos[objetivo]));
  for (std::size_t i : posiciones)
    agregar_linea_preview(v.vista_previa, revision::linea_vista_previa(e.filas_itemizadas[i]));
}

std::vector<std::size_t> obtener_indices_marcados(const VentanaDocumentos& v) {
  return revision::obtener_indices_marcados(v.estado->seleccionados);
}

std::optional<std::vector<std::size_t>> validar_seleccion(VentanaDocumentos& v) {
  auto indices = obtener_indices_marcados(v);
  if (indices.empty()) {
    v.dialogos.advertencia("Atención", "Seleccione al menos una factura");
    return std::nullopt;
  }
  return indices;
}

bool VentanaDocumentos::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto != lista || evento->type() != QEvent::KeyPress) return QWidget::eventFilter(objeto, evento);
  auto* tecla = static_cast<QKeyEvent*>(evento);
  try {
    if (tecla->matches(QKeySequence::SelectAll)) {
      marcar_todo_tree(*this);
      return true;
    }
    if (tecla->key() == Qt::Key_Space && tecla->modifiers() == Qt::NoModifier) {
      QModelIndex actual = lista->currentIndex();
      if (actual.isValid()) alternar_marca(*this, actual.row());
      return true;
    }
  } catch (...) {
    informar_fallo_manejador();
    return true;
  }
  return false;
}

VentanaDocumentos::VentanaDocumentos(std::vector<comun::Registro> datos, std::vector<comun::Registro> filas_itemizadas,
                                     comun::Operacion operacion, std::optional<Dialogos> dialogos_propios,
                                     QWidget* padre, std::optional<comun::ServicioBanguat> servicio_propio,
                                     std::string cliente, Tiempo tiempo_propio)
    : QWidget(padre, Qt::Window),
      tiempo(std::move(tiempo_propio)),
      servicio(servicio_propio ? std::move(*servicio_propio) : revision::servicio_configurado()),
      estado(std::make_shared<revision::EstadoRevision>()),
      cliente_inicial(std::move(cliente)) {
  revision::iniciar_revision(*estado, std::move(datos), std::move(filas_itemizadas), operacion);

  const bool dialogos_de_qt = !dialogos_propios;
  Dialogos propios = dialogos_propios ? std::move(*dialogos_propios) : dialogos_qt(this);
  // La ruta elegida en "Guardar como" no puede ser un documento leído ni un archivo
  // del programa, ni algo que no sea un archivo normal; solo una aceptada se recuerda.
  propios.pedir_ruta_guardar = revision::con_ruta_comprobada(
      std::move(propios.pedir_ruta_guardar), [estado = std::weak_ptr(estado)] {
        const auto e = estado.lock();
        return revision::EntradasDeLaCorrida{e ? e->carpeta_entrada : std::filesystem::path{}, {}};
      });
  dialogos = recordando_carpeta_exportacion(std::move(propios));
  // El único archivo que la revisión abre es la lista de la SAT: su diálogo filtra esos
  // tipos y abre en la carpeta de la última lista.
  if (dialogos_de_qt) {
    QPointer<QWidget> p(this);
    dialogos.elegir_archivo = [p](const std::string& titulo) {
      return elegir_archivo_qt(p, titulo, "Listas de la SAT (*.xlsx *.xls *.csv);;Todos los archivos (*)",
                               revision::carpeta_lista_sat_recordada());
    };
  }
  setAttribute(Qt::WA_DeleteOnClose);
  // Cerrar la ventana principal termina el programa aunque queden revisiones abiertas.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QString::fromUtf8(TITULO));
  setObjectName(QString::fromUtf8(NOMBRE_OBJETO));
  // Paleta propia: la ventana no hereda los colores de la ventana principal.
  setPalette(QApplication::style()->standardPalette());
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, Qt::white);
  setPalette(paleta);
  setAutoFillBackground(true);
  poner_iconos(this);
  modelo = new ModeloDocumentos(estado, this);
  auto* marco = new QVBoxLayout(this);
  marco->setContentsMargins(0, 0, 0, 0);
  marco->addWidget(construir_cuerpo(*this, this));
  conectar_eventos(*this);
  ordenar_tab(*this);

  modelo->reconstruir();
  if (modelo->rowCount() > 0) lista->setCurrentIndex(modelo->index(0, 0));
  actualizar_preview_concepto(*this);
  actualizar_fila_resumen(*this);
  colocar_ventana(*this, padre);
}

VentanaDocumentos* abrir_ventana_documentos_exportacion(std::vector<comun::Registro> datos,
                                                        std::vector<comun::Registro> filas_itemizadas,
                                                        const std::vector<std::string>& /*errores*/,
                                                        const comun::Resumen& /*resumen*/, std::string operacion,
                                                        std::optional<Dialogos> dialogos, QWidget* padre,
                                                        std::optional<comun::ServicioBanguat> servicio,
                                                        std::string cliente_inicial, Tiempo tiempo) {
  if (datos.empty()) {
    (dialogos ? *dialogos : dialogos_qt(padre)).advertencia("Atención", "No hay facturas para mostrar.");
    return nullptr;
  }
  auto* v = new VentanaDocumentos(std::move(datos), std::move(filas_itemizadas), comun::operacion_o_ventas(operacion),
                                  std::move(dialogos), padre, std::move(servicio), std::move(cliente_inicial),
                                  std::move(tiempo));
  v->showNormal();
  v->raise();
  v->activateWindow();
  return v;
}

void encajar_revision(VentanaDocumentos& v, const QRect& disponible) {
  encajar_en_area(v, v.size(), QSize(900, 560), disponible);
}

void nombrar_revision(VentanaDocumentos& v, const std::string& cliente, const std::filesystem::path& carpeta) {
  const QString operacion = QString::fromUtf8(comun::texto_operacion(v.estado->operacion).data());
  const QString ruta = QString::fromStdString(carpeta.string());
  QString nombre = QString::fromStdString(carpeta.filename().string());
  if (nombre.isEmpty()) nombre = ruta;
  v.setWindowTitle(QStringLiteral("%1 — %2 — %3 — %4")
                                .arg(QString::fromUtf8(TITULO), QString::fromStdString(cliente), operacion, nombre));
  v.procedencia->setText(QStringLiteral("%1 · %2 · Carpeta: %3").arg(QString::fromStdString(cliente), operacion, ruta));
  v.procedencia->setToolTip(ruta);
  v.procedencia->show();
  v.cliente_revision = cliente;
  v.carpeta_revision = carpeta;
}

VentanaDocumentos* revision_abierta(QWidget* padre, const std::string& cliente, comun::Operacion operacion,
                                   const std::filesystem::path& carpeta) {
  if (padre == nullptr) return nullptr;
  for (VentanaDocumentos* v : padre->findChildren<VentanaDocumentos*>(Qt::FindDirectChildrenOnly))
    if (v->isVisible() && v->carpeta_revision == carpeta && v->cliente_revision == cliente &&
        v->estado->operacion == operacion)
      return v;
  return nullptr;
}

void escalonar_revision(QWidget* ventana, const QWidget* anterior) {
  if (ventana == nullptr || anterior == nullptr) return;
  constexpr int PASO = 32;
  const QRect libre = area_libre(anterior);
  QPoint lugar = anterior->pos() + QPoint(PASO, PASO);
  // Si la nueva se saldría de la pantalla, vuelve a la esquina de arriba a la izquierda.
  if (lugar.x() + ventana->width() > libre.right() + 1 || lugar.y() + ventana->height() > libre.bottom() + 1)
    lugar = libre.topLeft();
  ventana->move(lugar);
}

}  // namespace kestrova::ui
