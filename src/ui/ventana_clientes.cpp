#include "ui/ventana_clientes.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientes/carga_masiva.h"
#include "clientes/configuracion.h"
#include "clientes/ediciones_ventana.h"
#include "clientes/registro_clientes.h"
#include "ui/apariencia.h"
#include "ui/guardia.h"

namespace kestrova::clientes {

namespace {

// Colores y fuentes de la ventana.
constexpr const char* FONDO_VENTANA = "#F4F6F8";
constexpr const char* TEXTO_TITULO = "#1F2937";
constexpr const char* TEXTO_SUBTITULO = "#4B5563";
constexpr const char* TEXTO_ETIQUETA = "#374151";
constexpr const char* FONDO_BLOQUE = "#FFFFFF";
constexpr const char* FONDO_LIMPIAR = "#E5E7EB";
constexpr const char* TEXTO_LIMPIAR = "#111827";
constexpr int RETRASO_DESPLAZAR_MS = 50;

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

// Campos del primer renglón de un bloque; los demás van en el segundo.
constexpr std::size_t CAMPOS_PRIMER_RENGLON = 3;

struct Bloque {
  QGroupBox* marco = nullptr;
  std::array<QLineEdit*, 5> entradas{};  // en el orden de CAMPOS
  ClienteForm original;  // lo que mostraba al armarse, limpio
};

// Estado de una ventana, compartido por sus manejadores mientras está abierta.
struct Estado {
  QWidget* ventana = nullptr;
  QScrollArea* area = nullptr;
  QVBoxLayout* columna = nullptr;  // donde se apilan los bloques
  std::vector<Bloque> bloques_ui;
  ui::Dialogos dialogos;
  QPushButton* carga = nullptr;  // "Carga Masiva" y "Agregar Formulario": tras los bloques al pulsar Tab
  QPushButton* agregar = nullptr;
  std::function<void()> al_cambiar;  // tras cada lista guardada
};

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

QString estilo_boton(const char* fondo, const char* texto) {
  return QStringLiteral(
             "QPushButton { background-color: %1; color: %2; border: 1px solid %1; padding: 3px 6px; }"
             "QPushButton:pressed { background-color: %1; color: %2; }")
             .arg(fondo, texto) +
         ui::estilo_foco(QStringLiteral("QPushButton"));
}

QPushButton* boton(const char* texto, int puntos, int ancho, const char* fondo, const char* color) {
  auto* b = new QPushButton(QString::fromUtf8(texto));
  b->setFont(ui::arial(puntos, true));
  b->setStyleSheet(estilo_boton(fondo, color));
  b->setFixedWidth(ui::ancho_caracteres(b->font(), ancho) + 12);
  ui::accesible_con_teclado(b);
  return b;
}

// Los manejadores pasan por la guardia: Qt nunca ve una excepción.
template <typename F>
void al_pulsar(QPushButton* b, QObject* contexto, F f) {
  QObject::connect(b, &QPushButton::clicked, contexto, ui::protegido([f](auto&&...) { f(); }));
}

ClienteForm valores_crudos(const Bloque& b) {
  auto t = [&](std::size_t i) { return s(b.entradas[i]->text()); };
  return ClienteForm{t(0), t(1), t(2), t(3), t(4)};
}

void poner_valores(const Bloque& b, const ClienteForm& c) {
  const std::array<const std::string*, 5> v = {&c.nombre_razon_social, &c.nombre_comercial, &c.nit, &c.id, &c.regimen};
  for (std::size_t i = 0; i < 5; ++i) {
    b.entradas[i]->setText(q(*v[i]));
    b.entradas[i]->setCursorPosition(0);  // un texto largo se ve desde su comienzo
  }
}

void guardar_bloque(Estado& e, std::size_t indice);
void limpiar_bloque(Estado& e, std::size_t indice);

void crear_bloque(Estado& e, std::size_t indice, const ClienteForm& cliente) {
  Bloque b;
  b.marco = new QGroupBox(QStringLiteral("CLIENTE %1").arg(indice + 1));
  b.marco->setObjectName(QStringLiteral("bloque_cliente"));
  b.marco->setFont(ui::arial(10, true));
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
  for (std::size_t i = 0; i < CAMPOS.size(); ++i) {
    const int fila_rotulo = i < CAMPOS_PRIMER_RENGLON ? 0 : 2;
    const int columna = static_cast<int>(i < CAMPOS_PRIMER_RENGLON ? i : i - CAMPOS_PRIMER_RENGLON);
    auto* rotulo = new QLabel(QString::fromUtf8(CAMPOS[i].rotulo));
    rotulo->setFont(ui::arial(9));
    rotulo->setStyleSheet(QStringLiteral("color: %1; background-color: %2;").arg(TEXTO_ETIQUETA, FONDO_BLOQUE));
    rotulo->setContentsMargins(4, 2, 4, 2);
    rejilla->addWidget(rotulo, fila_rotulo, columna, Qt::AlignLeft);
    auto* entrada = new QLineEdit;
    entrada->setObjectName(QString::fromUtf8(CAMPOS[i].objeto));
    entrada->setFont(ui::arial(10));
    entrada->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(FONDO_BLOQUE));
    entrada->setFixedWidth(ui::ancho_caracteres(entrada->font(), CAMPOS[i].ancho) + 8);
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
  QPushButton* guardar = boton("Guardar", 9, 10, TEXTO_TITULO, "#FFFFFF");
  QPushButton* limpiar = boton("Limpiar", 9, 10, FONDO_LIMPIAR, TEXTO_LIMPIAR);
  fila->addWidget(guardar);
  fila->addWidget(limpiar);
  rejilla->addWidget(botones, 3, 2, 1, 2, Qt::AlignRight | Qt::AlignBottom);
  rejilla->setColumnStretch(3, 1);
  poner_valores(b, cliente);
  b.original = limpiar_cliente(cliente);
  // Cada botón actúa sobre la posición que el bloque tenía al crearse.
  Estado* estado = &e;
  al_pulsar(guardar, b.marco, [estado, indice] { guardar_bloque(*estado, indice); });
  al_pulsar(limpiar, b.marco, [estado, indice] { limpiar_bloque(*estado, indice); });
  e.columna->insertWidget(static_cast<int>(e.bloques_ui.size()), b.marco);
  e.bloques_ui.push_back(b);
}

// La región desplazable sigue a los bloques: el contenedor se ajusta a su tamaño.
void actualizar_region(Estado& e) {
  if (QWidget* contenido = e.area->widget()) contenido->adjustSize();
}

// Tab recorre los bloques de arriba abajo y después la barra inferior, aunque la
// barra se creó antes que los bloques.
void ordenar_tab(Estado& e) {
  if (e.bloques_ui.empty() || e.carga == nullptr || e.agregar == nullptr) return;
  auto* ultimo = e.bloques_ui.back().marco->findChildren<QPushButton*>().value(1);
  if (ultimo == nullptr) return;
  QWidget::setTabOrder(ultimo, e.carga);
  QWidget::setTabOrder(e.carga, e.agregar);
}

void reconstruir_formularios_clientes(Estado& e, std::vector<ClienteForm> lista) {
  for (Bloque& b : e.bloques_ui) {
    e.columna->removeWidget(b.marco);
    b.marco->hide();
    b.marco->deleteLater();  // puede ser el emisor del clic que se está atendiendo
  }
  e.bloques_ui.clear();
  if (lista.empty()) lista.emplace_back();
  for (std::size_t i = 0; i < lista.size(); ++i) crear_bloque(e, i, lista[i]);
  actualizar_region(e);
  ordenar_tab(e);
}

void agregar_formulario(Estado& e) {
  crear_bloque(e, e.bloques_ui.size(), ClienteForm{});
  actualizar_region(e);
  ordenar_tab(e);
  QPointer<QScrollArea> area = e.area;
  QTimer::singleShot(RETRASO_DESPLAZAR_MS, e.ventana, ui::protegido([area] {
                       if (area) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                     }));
}

std::vector<ClienteForm> obtener_clientes_desde_ui(const Estado& e) {
  std::vector<ClienteForm> lista;
  for (const Bloque& b : e.bloques_ui) lista.push_back(valores_crudos(b));
  return lista;
}

std::vector<BloqueEditado> bloques_editados(const Estado& e) {
  std::vector<BloqueEditado> bloques;
  for (const Bloque& b : e.bloques_ui) bloques.push_back({b.original, valores_crudos(b)});
  return bloques;
}

// Avisa a quien muestra clientes (la ventana principal y las de revisión) que la
// lista guardada cambió, para que refresquen las suyas.
void avisar_cambio(Estado& e) {
  if (e.al_cambiar) e.al_cambiar();
}

// Guarda con la configuración bloqueada: las ediciones de los bloques se aplican a
// la lista recién leída (lo que otro proceso guardó mientras tanto se conserva) y
// `lista` recibe la lista de la ventana, para reconstruirla.
bool guardar_ediciones(Estado& e, std::vector<ClienteForm>& lista) {
  const std::vector<BloqueEditado> bloques = bloques_editados(e);
  const bool guardado = modificar_clientes_form(
      [&](std::vector<ClienteForm>& guardada) {
        lista = aplicar_ediciones(bloques, guardada);
        guardada = lista;
        return true;
      },
      e.dialogos.error);
  if (guardado) avisar_cambio(e);
  return guardado;
}

// Pasos 2 y 3 de borrar un bloque: guardar los no vacíos y, si se pudo, reconstruir.
void guardar_sin_vacios(Estado& e) {
  std::vector<ClienteForm> lista;
  if (!guardar_ediciones(e, lista)) return;
  reconstruir_formularios_clientes(e, lista);
  e.dialogos.informacion("Listo", "Cliente eliminado correctamente.");
}

void guardar_bloque(Estado& e, std::size_t indice) {
  if (indice >= e.bloques_ui.size()) return;
  std::vector<ClienteForm> crudos = obtener_clientes_desde_ui(e);
  ClienteForm limpio = limpiar_cliente(crudos[indice]);
  if (es_cliente_vacio(limpio)) {
    guardar_sin_vacios(e);
    return;
  }
  if (!es_cliente_completo(limpio)) {
    e.dialogos.advertencia("Atención",
                           "Debe completar Nombre o Razón Social, Nombre Comercial, NIT y Régimen. "
                           "El campo ID puede quedar vacío.");
    return;
  }
  if (existe_nit_duplicado(crudos, limpio.nit, indice)) {
    e.dialogos.advertencia("Atención", "No se permite NIT duplicado.");
    return;
  }
  std::vector<ClienteForm> lista;
  if (!guardar_ediciones(e, lista)) return;
  reconstruir_formularios_clientes(e, lista);
  e.dialogos.informacion("Listo", "Cliente " + std::to_string(indice + 1) + " guardado correctamente.");
}

void limpiar_bloque(Estado& e, std::size_t indice) {
  if (indice >= e.bloques_ui.size()) return;
  for (QLineEdit* entrada : e.bloques_ui[indice].entradas) entrada->clear();
  guardar_sin_vacios(e);
}

void carga_masiva_clientes(Estado& e) {
  std::optional<std::filesystem::path> archivo = e.dialogos.elegir_archivo(TITULO_DIALOGO_CARGA_MASIVA);
  if (!archivo) return;
  auto mostrar = [&e](const CuadroCarga& cuadro) {
    const ui::Mensaje& m = cuadro.tipo == TipoCuadro::error ? e.dialogos.error : e.dialogos.advertencia;
    m(cuadro.titulo, cuadro.texto);
  };
  LibroListaClientes libro = leer_libro_lista_clientes(*archivo);
  if (libro.cuadro) {
    mostrar(*libro.cuadro);
    return;
  }
  // La mezcla parte de los bloques aplicados a la lista recién leída, con el cerrojo tomado.
  const std::vector<BloqueEditado> bloques = bloques_editados(e);
  ResultadoCargaMasiva r;
  const bool guardado = modificar_clientes_form(
      [&](std::vector<ClienteForm>& guardada) {
        r = mezclar_libro_lista_clientes(libro.filas, aplicar_ediciones(bloques, guardada));
        if (r.cuadro) return false;
        guardada = r.clientes;
        return true;
      },
      e.dialogos.error);
  if (!guardado) return;
  if (r.cuadro) {
    mostrar(*r.cuadro);
    return;
  }
  avisar_cambio(e);
  reconstruir_formularios_clientes(e, r.clientes);
  e.dialogos.informacion("Éxito", texto_carga_completada(r.agregados, r.actualizados));
}

void poner_iconos(QWidget* ventana) {
  QIcon icono;
  QIcon ico(q(get_icon_path().string()));
  QIcon png(q(get_asset_path("icono_kestrova.png").string()));
  for (const QIcon* i : {&ico, &png}) {
    for (const QSize& tam : i->availableSizes()) icono.addPixmap(i->pixmap(tam));
  }
  if (!icono.isNull()) ventana->setWindowIcon(icono);
  if (!png.availableSizes().isEmpty()) QApplication::setWindowIcon(png);  // para las ventanas que sigan
}

QLabel* rotulo(const char* texto, int puntos, bool negrita, const char* color) {
  auto* l = new QLabel(QString::fromUtf8(texto));
  l->setFont(ui::arial(puntos, negrita));
  l->setStyleSheet(QStringLiteral("color: %1; background-color: %2;").arg(color, FONDO_VENTANA));
  return l;
}

QScrollArea* crear_area(Estado& e) {
  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("lista_clientes"));
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area->setWidgetResizable(true);
  area->setStyleSheet(QStringLiteral("QScrollArea#lista_clientes, QWidget#contenido_clientes { background-color: %1; }")
                          .arg(FONDO_VENTANA));
  // La rueda del ratón desplaza la lista (los campos no la usan y la dejan pasar).
  // Tab va de un campo o botón al siguiente sin detenerse en la lista misma; la
  // lista se desplaza sola hasta el control que recibe el foco.
  area->setFocusPolicy(Qt::NoFocus);
  auto* contenido = new QWidget;
  contenido->setObjectName(QStringLiteral("contenido_clientes"));
  e.columna = new QVBoxLayout(contenido);
  e.columna->setContentsMargins(0, 0, 0, 0);
  e.columna->setSpacing(8);
  e.columna->addStretch(1);  // los bloques se apilan desde arriba
  area->setWidget(contenido);
  e.area = area;
  return area;
}

QWidget* crear_barra(Estado& e) {
  auto* barra = new QWidget;
  auto* fila = new QHBoxLayout(barra);
  fila->setContentsMargins(14, 0, 14, 12);
  QPushButton* carga = boton("Carga Masiva", 10, 18, TEXTO_TITULO, "#FFFFFF");
  QPushButton* agregar = boton("Agregar Formulario", 10, 18, TEXTO_TITULO, "#FFFFFF");
  fila->addWidget(carga);
  fila->addStretch(1);
  fila->addWidget(agregar);
  e.carga = carga;
  e.agregar = agregar;
  Estado* estado = &e;
  al_pulsar(carga, e.ventana, [estado] { carga_masiva_clientes(*estado); });
  al_pulsar(agregar, e.ventana, [estado] { agregar_formulario(*estado); });
  return barra;
}

// Arma la ventana vacía; el estado vive lo que vive la ventana.
Estado& construir_ventana(QWidget* padre) {
  auto* ventana = new QWidget(padre, Qt::Window);
  ventana->setAttribute(Qt::WA_DeleteOnClose);
  ventana->setObjectName(QStringLiteral("ventana_clientes"));
  ventana->setWindowTitle(QStringLiteral("CLIENTES"));
  ventana->resize(990, 675);
  ventana->setStyleSheet(QStringLiteral("QWidget#ventana_clientes { background-color: %1; }").arg(FONDO_VENTANA));
  poner_iconos(ventana);
  auto* estado = new Estado;
  estado->ventana = ventana;
  QObject::connect(ventana, &QObject::destroyed, [estado] { delete estado; });

  auto* columna = new QVBoxLayout(ventana);
  columna->setContentsMargins(0, 10, 0, 0);
  columna->setSpacing(0);
  QLabel* titulo = rotulo("CLIENTES", 20, true, TEXTO_TITULO);
  columna->addWidget(titulo, 0, Qt::AlignHCenter);
  columna->addSpacing(4);
  QLabel* subtitulo = rotulo("Formulario para registro de clientes autorizados.", 10, false, TEXTO_SUBTITULO);
  subtitulo->setContentsMargins(15, 0, 0, 0);
  columna->addWidget(subtitulo, 0, Qt::AlignLeft);
  columna->addSpacing(8);
  auto* marco_area = new QHBoxLayout;
  marco_area->setContentsMargins(14, 0, 14, 8);
  marco_area->addWidget(crear_area(*estado));
  columna->addLayout(marco_area, 1);
  columna->addWidget(crear_barra(*estado));
  return *estado;
}

// Tamaño mínimo: el de la ventana sin bloques, más el ancho de un bloque entero (con
// "Guardar" y "Limpiar" a la vista, sin desplazar de lado) y el alto de uno.
void poner_tamano_minimo(Estado& e) {
  if (e.bloques_ui.empty()) return;
  e.ventana->ensurePolished();
  e.ventana->layout()->activate();
  QWidget* bloque = e.bloques_ui.front().marco;
  const int extra = e.area->verticalScrollBar()->sizeHint().width() + 2 * e.area->frameWidth();
  const int ancho = bloque->minimumSizeHint().width() + extra + 2 * 14;
  const int alto = e.ventana->layout()->minimumSize().height() + bloque->minimumSizeHint().height() + extra;
  e.ventana->setMinimumSize(std::max(ancho, e.ventana->layout()->minimumSize().width()), alto);
}

// Abre la ventana: la lista guardada (un bloque vacío si no hay clientes) y los cuadros
// que `dialogos_de` arma sobre la ventana nueva.
QWidget* abrir_con(QWidget* padre, const std::function<ui::Dialogos(QWidget*)>& dialogos_de,
                   std::function<void()> al_cambiar) {
  std::vector<ClienteForm> lista = load_clientes_form();
  Estado& e = construir_ventana(padre);
  e.dialogos = dialogos_de(e.ventana);
  e.al_cambiar = std::move(al_cambiar);
  reconstruir_formularios_clientes(e, std::move(lista));
  poner_tamano_minimo(e);
  e.ventana->show();
  return e.ventana;
}

}  // namespace

QWidget* abrir_clientes(QWidget* padre, const ui::Dialogos& dialogos, std::function<void()> al_cambiar) {
  return abrir_con(
      padre, [&dialogos](QWidget*) { return dialogos; }, std::move(al_cambiar));
}

QWidget* abrir_clientes(QWidget* padre, std::function<void()> al_cambiar) {
  return abrir_con(padre, dialogos_clientes_qt, std::move(al_cambiar));
}

ui::Dialogos dialogos_clientes_qt(QWidget* padre) {
  ui::Dialogos d = ui::dialogos_qt(padre);
  QPointer<QWidget> p(padre);
  d.elegir_archivo = [p](const std::string& titulo) -> std::optional<std::filesystem::path> {
    QStringList filtros;
    for (const TipoArchivo& t : TIPOS_ARCHIVO_LISTA) {
      filtros << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(t.nombre), QString::fromUtf8(t.patron));
    }
    return ui::elegir_archivo_qt(p, titulo, s(filtros.join(QStringLiteral(";;"))));
  };
  return d;
}

}  // namespace kestrova::clientes
