/*
 * Drives the month-end close from a dialog: it gathers folders, clients and options into a
 * request, runs it on a worker thread and reports the outcome per client. iniciar_cierre()
 * validates and starts the thread; progress and the final result come back through a mutex-guarded
 * mailbox and are drawn in the dialog's own thread by mostrar_avance() and terminar(). The atomic
 * cancelado_ is the one signal sent to the worker, which polls it. The thread holds a pointer to
 * that member, so the dialog must outlive the thread, and the destructor waits for it. Closing
 * during a run only requests cancellation.
 */
#include "ui/dialogo_cierre.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <type_traits>

#include "comun/plural.h"
#include "comun/texto.h"
#include "revision/entorno_aplicacion.h"
#include "revision/gestion_clientes.h"
#include "revision/mes_libro.h"
#include "revision/parametros_libro.h"
#include "ui/apariencia.h"
#include "ui/guardia.h"
#include "ui/teclado.h"

namespace kestrova::ui {

namespace {

namespace fs = std::filesystem;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Surrounding blanks are trimmed, so a field holding only spaces counts as an empty path, which is
// how iniciar_cierre() detects a folder that was not chosen.
fs::path ruta_de(const QLineEdit* campo) { return fs::path(comun::recortar(campo->text().toStdString())); }

bool es_carpeta(const fs::path& ruta) {
  // With an error_code, is_directory() reports a failed lookup as false instead of throwing, so an
  // unreachable path is simply treated as not being a folder.
  std::error_code ec;
  return !ruta.empty() && fs::is_directory(ruta, ec);
}

// Un botón o una casilla con su nombre de objeto, que se alcanza con Tab y se activa
// con Espacio; los botones no se pulsan con Intro desde otro control (solo el de
// "Iniciar cierre", el de omisión).
template <typename Control>
Control* control(const QString& texto, const QString& nombre, QWidget* padre) {
  auto* c = new Control(texto, padre);
  c->setObjectName(nombre);
  accesible_con_teclado(c);
  // This has to be resolved at compile time: QCheckBox has no setAutoDefault(), so an ordinary if
  // would not compile for check boxes.
  if constexpr (std::is_same_v<Control, QPushButton>) c->setAutoDefault(false);
  return c;
}

// Un campo de carpeta con su botón "Elegir…" a la derecha.
QHBoxLayout* fila_carpeta(QLineEdit*& campo, QPushButton*& boton, const QString& nombre, QWidget* padre) {
  // The layout is returned without a parent, so the caller must add it to another layout, as
  // addRow() does in the constructor. The two controls already belong to padre. campo and boton
  // are output references, so the dialog's own members end up pointing to them.
  auto* fila = new QHBoxLayout;
  campo = new QLineEdit(padre);
  campo->setObjectName(nombre);
  campo->setClearButtonEnabled(true);
  // The button's object name derives from the field's: "raiz" gives "elegir_raiz".
  boton = control<QPushButton>(QStringLiteral("Elegir…"), QStringLiteral("elegir_") + nombre, padre);
  fila->addWidget(campo, 1);
  fila->addWidget(boton);
  return fila;
}

std::size_t contar_estado(const comun::ResultadoCierre& r, comun::EstadoCierre estado) {
  std::size_t n = 0;
  // The state comparison adds 1 or 0. An empty client list gives 0 for any state.
  for (const comun::CierreCliente& c : r.clientes) n += c.estado == estado ? 1 : 0;
  return n;
}

std::string nombre_cliente(const comun::CierreCliente& c) {
  // The legal name stands in when there is no trade name. refrescar_clientes() builds the same
  // "name (NIT)" form for the list rows, so a client reads the same in the results and under "Sin
  // empezar"; change both together.
  const std::string& nombre = c.nombre_comercial.empty() ? c.razon_social : c.nombre_comercial;
  return nombre + " (" + c.nit + ")";
}

// "De 5 clientes: 3 cerrados sin avisos, 1 con avisos y 1 fallido."
std::string texto_cuentas(const comun::ResultadoCierre& r) {
  using comun::EstadoCierre;
  return "De " + comun::contar(r.clientes.size(), "cliente", "clientes") + ": " +
         comun::contar(contar_estado(r, EstadoCierre::limpio), "cerrado sin avisos", "cerrados sin avisos") + ", " +
         std::to_string(contar_estado(r, EstadoCierre::con_avisos)) + " con avisos y " +
         comun::contar(contar_estado(r, EstadoCierre::fallido), "fallido", "fallidos") + ".";
}

// Lo que el diálogo dice al terminar, completo o cancelado: las cuentas por estado y
// dónde quedó el índice (o por qué no se escribió).
std::string texto_resumen(const revision::CierreHecho& hecho, const std::string& periodo, std::size_t pedidos) {
  const comun::ResultadoCierre& r = hecho.resultado;
  std::string t;
  if (hecho.cancelado) {
    // El cliente que estaba a medias no cuenta como terminado (sus detalles lo dicen).
    std::size_t hechos = 0;
    // The interrupted client is recognised by comparing its reason with the exact constant text,
    // not by its state. For example, with 5 clients ordered and 3 in the result, one of them
    // carrying that reason, hechos is 2 and the text says "Quedaron terminados 2 clientes de 5".
    for (const comun::CierreCliente& c : r.clientes) hechos += c.motivo == revision::MOTIVO_CLIENTE_CANCELADO ? 0 : 1;
    t = "Cierre de " + periodo + " cancelado. " +
        (hechos == 1 ? std::string("Quedó terminado 1 cliente")
                     : "Quedaron terminados " + std::to_string(hechos) + " clientes") +
        " de " + std::to_string(pedidos) + ", con todos sus archivos; a los demás les falta el cierre.";
  } else {
    t = "Cierre de " + periodo + " terminado. " + texto_cuentas(r);
  }
  if (!r.sin_cliente.empty())
    t += "\n" + comun::contar(r.sin_cliente.size(), "carpeta o archivo sin cliente reconocido",
                              "carpetas o archivos sin cliente reconocido") +
         " (ver detalles).";
  // The index path wins over the failure text. When neither is present, nothing is said about the
  // index.
  if (hecho.indice) t += "\nEl índice quedó en:\n" + hecho.indice->string();
  else if (!hecho.fallo_indice.empty()) t += "\nNo se pudo escribir el índice: " + hecho.fallo_indice;
  return t;
}

// Una línea por cliente con su estado y, debajo, sus avisos, su motivo y sus errores;
// tras cancelar, los marcados que no empezaron; al final, lo que no se supo de qué
// cliente era.
std::string texto_detalles(const revision::CierreHecho& hecho,
                           const std::vector<std::pair<std::string, std::string>>& pedidos) {
  // Clients appear in the order the result gives them, and the detail lines under each are
  // indented four spaces. pedidos holds (NIT, label) pairs and is used only to work out who never
  // started.
  const comun::ResultadoCierre& r = hecho.resultado;
  std::string t;
  for (const comun::CierreCliente& c : r.clientes) {
    t += nombre_cliente(c) + ": " + std::string(comun::texto_estado_cierre(c.estado)) + " (compras: " +
         comun::contar(c.compras.documentos, "documento", "documentos") +
         "; ventas: " + comun::contar(c.ventas.documentos, "documento", "documentos") + ")\n";
    if (!c.motivo.empty()) t += "    " + c.motivo + "\n";
    for (const std::string& a : c.avisos) t += "    " + a + "\n";
    // Un archivo dañado no se pudo leer ni para las compras ni para las ventas: una línea.
    std::set<std::string> dichos;
    // Purchases are walked before sales, and insert().second is true only the first time a text is
    // seen. An error present in both therefore prints once, in its purchases position. The set is
    // new for each client, so two clients can show the same error.
    for (const comun::CierreOperacion* op : {&c.compras, &c.ventas})
      for (const std::string& e : op->errores)
        if (dichos.insert(e).second) t += "    " + e + "\n";
  }
  // Tras cancelar, los marcados que no llegaron a empezar, para saber qué falta.
  std::vector<std::string> sin_empezar;
  // A client counts as started if its NIT appears in the result, whatever its state. With A, B and
  // C ordered and A and B in the result, only C's label is collected. The list is printed only
  // after a cancellation.
  for (const auto& [nit, etiqueta] : pedidos)
    if (std::none_of(r.clientes.begin(), r.clientes.end(), [&](const comun::CierreCliente& c) { return c.nit == nit; }))
      sin_empezar.push_back(etiqueta);
  if (hecho.cancelado && !sin_empezar.empty()) {
    t += "Sin empezar:\n";
    for (const std::string& s : sin_empezar) t += "    " + s + "\n";
  }
  if (!r.sin_cliente.empty()) {
    t += "Sin cliente reconocido:\n";
    for (const std::string& s : r.sin_cliente) t += "    " + s + "\n";
  }
  return t;
}

}  // namespace

DialogoCierre::DialogoCierre(std::optional<Dialogos> dialogos, comun::ServicioBanguat servicio, QWidget* padre,
                             HacerCierre hacer)
    : QDialog(padre), hacer_(std::move(hacer)) {
  setObjectName(QStringLiteral("dialogo_cierre"));
  setWindowTitle(QString::fromUtf8(TITULO_DIALOGO_CIERRE));
  // The dialogs can be supplied from outside; otherwise the Qt ones are created with this dialog
  // as their owner window.
  dialogos_ = dialogos ? std::move(*dialogos) : dialogos_qt(this);
  // A supplied hacer replaces the real close entirely, and servicio then goes unused. Otherwise
  // the lambda takes servicio over, so the worker does not depend on the constructor's argument
  // still existing.
  if (!hacer_)
    hacer_ = [servicio = std::move(servicio)](const revision::PedidoCierre& p, const revision::AvisoAvance& avisar,
                                              const revision::PedirCancelar& cancelar) {
      return revision::cerrar_mes(p, servicio, avisar, cancelar);
    };

  auto* columna = new QVBoxLayout(this);
  auto* explicacion = new QLabel(
      QStringLiteral("Escribe, para cada cliente marcado, sus libros de compras y de ventas y su resumen por "
                     "factura en una carpeta propia dentro de la carpeta de salida, y el índice del cierre."),
      this);
  explicacion->setWordWrap(true);
  columna->addWidget(explicacion);

  auto* formulario = new QFormLayout;
  auto* periodo = new QHBoxLayout;
  mes = new QComboBox(this);
  mes->setObjectName(QStringLiteral("mes"));
  for (const std::string& m : revision::_lista_meses()) mes->addItem(q(m));
  accesible_con_teclado(mes);
  anio = new QComboBox(this);
  anio->setObjectName(QStringLiteral("anio"));
  for (const std::string& a : revision::_lista_anios()) anio->addItem(q(a));
  accesible_con_teclado(anio);
  // Se cierra casi siempre el mes que acaba de terminar.
  const QDate anterior = QDate::currentDate().addMonths(-1);
  // QDate months run from 1 to 12 and combo rows from 0, hence the subtraction; this relies on the
  // list being in calendar order. Opened in January 2025, addMonths(-1) lands in December 2024,
  // which selects row 11 and the year 2024.
  mes->setCurrentIndex(anterior.month() - 1);
  anio->setCurrentIndex(anio->findText(QString::number(anterior.year())));
  auto* etiqueta_anio = new QLabel(QStringLiteral("&Año:"), this);
  etiqueta_anio->setBuddy(anio);
  periodo->addWidget(mes);
  periodo->addSpacing(12);
  periodo->addWidget(etiqueta_anio);
  periodo->addWidget(anio);
  periodo->addStretch(1);
  auto* etiqueta_mes = new QLabel(QStringLiteral("&Mes:"), this);
  etiqueta_mes->setBuddy(mes);
  formulario->addRow(etiqueta_mes, periodo);

  // La etiqueta de cada carpeta lleva su atajo (Alt+letra) al campo.
  auto agregar_fila = [&](const QString& texto, QLineEdit*& campo, QPushButton*& elegir, const QString& nombre,
                          const QString& ayuda) {
    // The helper fills the member passed by reference, so campo is valid only after this call. The
    // placeholder, the label's buddy and the form row all depend on it.
    QHBoxLayout* fila = fila_carpeta(campo, elegir, nombre, this);
    campo->setPlaceholderText(ayuda);
    auto* etiqueta = new QLabel(texto, this);
    etiqueta->setBuddy(campo);
    formulario->addRow(etiqueta, fila);
  };
  agregar_fila(QStringLiteral("&Carpeta del mes:"), carpeta_raiz, elegir_raiz, QStringLiteral("raiz"),
               QStringLiteral("Una subcarpeta o .zip por cliente, o todos los documentos juntos"));
  agregar_fila(QStringLiteral("Carpeta de &salida:"), carpeta_salida, elegir_salida, QStringLiteral("salida"),
               QStringLiteral("Donde quedan los libros de cada cliente y el índice"));
  agregar_fila(QStringLiteral("&Listas de la SAT:"), carpeta_listas, elegir_listas, QStringLiteral("listas"),
               QStringLiteral("Opcional: la carpeta con las listas de DTE de la SAT"));
  columna->addLayout(formulario);

  auto* recuadro_clientes = new QGroupBox(QStringLiteral("Clie&ntes"), this);
  auto* fila_clientes = new QHBoxLayout(recuadro_clientes);
  clientes = new QListWidget(recuadro_clientes);
  clientes->setObjectName(QStringLiteral("clientes"));
  clientes->setMinimumHeight(120);
  // On this first call the list is empty, so nobody counts as unmarked and all the rows arrive
  // checked. The count label does not exist yet; the constructor calls contar_marcados() further
  // on, once it does.
  refrescar_clientes();
  fila_clientes->addWidget(clientes, 1);
  auto* botones_clientes = new QVBoxLayout;
  marcar_todos = control<QPushButton>(QStringLiteral("Marcar &todos"), QStringLiteral("marcar_todos"), recuadro_clientes);
  desmarcar_todos = control<QPushButton>(QStringLiteral("&Desmarcar todos"), QStringLiteral("desmarcar_todos"), recuadro_clientes);
  cuenta_clientes = new QLabel(recuadro_clientes);
  cuenta_clientes->setWordWrap(true);
  botones_clientes->addWidget(marcar_todos);
  botones_clientes->addWidget(desmarcar_todos);
  botones_clientes->addWidget(cuenta_clientes);
  botones_clientes->addStretch(1);
  fila_clientes->addLayout(botones_clientes);
  columna->addWidget(recuadro_clientes, 1);

  auto* opciones = new QHBoxLayout;
  convertir_usd = control<QCheckBox>(QStringLiteral("Con&vertir USD a GTQ según fecha de emisión (BANGUAT)"),
                          QStringLiteral("convertir_usd"), this);
  opciones->addWidget(convertir_usd);
  opciones->addStretch(1);
  opciones->addWidget(new QLabel(QStringLiteral("Libros en:"), this));
  formato_xlsx = control<QCheckBox>(QStringLiteral("&Excel"), QStringLiteral("formato_xlsx"), this);
  formato_pdf = control<QCheckBox>(QStringLiteral("&PDF"), QStringLiteral("formato_pdf"), this);
  formato_xlsx->setChecked(true);
  formato_pdf->setChecked(true);
  opciones->addWidget(formato_xlsx);
  opciones->addWidget(formato_pdf);
  columna->addLayout(opciones);

  estado = new QLabel(QStringLiteral("Elija las carpetas y los clientes, y pulse «Iniciar cierre»."), this);
  estado->setObjectName(QStringLiteral("estado"));
  estado->setWordWrap(true);
  columna->addWidget(estado);
  progreso = new QProgressBar(this);
  progreso->setObjectName(QStringLiteral("progreso"));
  // The range is 0 to 1 rather than 0 to 0, because Qt shows a bar whose minimum and maximum are
  // both 0 as a moving busy indicator.
  progreso->setRange(0, 1);
  progreso->setValue(0);
  progreso->setTextVisible(false);
  columna->addWidget(progreso);

  resumen = new QLabel(this);
  resumen->setObjectName(QStringLiteral("resumen"));
  resumen->setWordWrap(true);
  resumen->setTextInteractionFlags(Qt::TextSelectableByMouse);
  resumen->setFont(arial(10, true));
  resumen->hide();
  columna->addWidget(resumen);
  detalles = new QPlainTextEdit(this);
  detalles->setObjectName(QStringLiteral("detalles"));
  detalles->setReadOnly(true);
  // This must come after setReadOnly(true), which resets the interaction flags. In the other order
  // the text could no longer be selected with the keyboard.
  detalles->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Tab moves on to the next control, which keeps the tab order set below from stopping in this
  // box.
  detalles->setTabChangesFocus(true);
  detalles->setLineWrapMode(QPlainTextEdit::NoWrap);
  detalles->setMinimumHeight(110);
  detalles->hide();
  columna->addWidget(detalles, 1);

  auto* acciones = new QHBoxLayout;
  mostrar_detalles = control<QPushButton>(QStringLiteral("Mostrar detalles…"), QStringLiteral("mostrar_detalles"), this);
  mostrar_detalles->hide();
  acciones->addWidget(mostrar_detalles);
  acciones->addStretch(1);
  iniciar = control<QPushButton>(QStringLiteral("&Iniciar cierre"), QStringLiteral("iniciar"), this);
  // control() turned autoDefault off for the buttons, so this is the one that Enter presses from
  // the fields.
  iniciar->setDefault(true);
  cancelar = control<QPushButton>(QStringLiteral("Cancelar"), QStringLiteral("cancelar"), this);
  cancelar->setEnabled(false);
  cerrar = control<QPushButton>(QStringLiteral("Cerrar"), QStringLiteral("cerrar"), this);
  acciones->addWidget(iniciar);
  acciones->addWidget(cancelar);
  acciones->addWidget(cerrar);
  columna->addLayout(acciones);

  carpeta_raiz->setText(q(revision::carpeta_cierre_recordada(revision::CarpetaCierre::raiz).string()));
  carpeta_salida->setText(q(revision::carpeta_cierre_recordada(revision::CarpetaCierre::salida).string()));
  carpeta_listas->setText(q(revision::carpeta_cierre_recordada(revision::CarpetaCierre::listas).string()));
  contar_marcados();

  connect(elegir_raiz, &QPushButton::clicked, this, protegido([this] {
            elegir_carpeta(carpeta_raiz, "Seleccionar la carpeta del mes", revision::CarpetaCierre::raiz);
          }));
  connect(elegir_salida, &QPushButton::clicked, this, protegido([this] {
            elegir_carpeta(carpeta_salida, "Seleccionar la carpeta de salida", revision::CarpetaCierre::salida);
          }));
  connect(elegir_listas, &QPushButton::clicked, this, protegido([this] {
            elegir_carpeta(carpeta_listas, "Seleccionar la carpeta de las listas de la SAT",
                           revision::CarpetaCierre::listas);
          }));
  connect(marcar_todos, &QPushButton::clicked, this, protegido([this] { marcar(true); }));
  connect(desmarcar_todos, &QPushButton::clicked, this, protegido([this] { marcar(false); }));
  // Both clicks on a row and marcar() change check states, so this single connection keeps the
  // count current for the two. refrescar_clientes() blocks the signal and recounts by itself.
  connect(clientes, &QListWidget::itemChanged, this, protegido([this] { contar_marcados(); }));
  connect(mostrar_detalles, &QPushButton::clicked, this, protegido([this] {
            detalles->setVisible(!detalles->isVisible());
            mostrar_detalles->setText(detalles->isVisible() ? QStringLiteral("Ocultar detalles")
                                                            : QStringLiteral("Mostrar detalles…"));
          }));
  connect(iniciar, &QPushButton::clicked, this, protegido([this] { iniciar_cierre(); }));
  connect(cancelar, &QPushButton::clicked, this, protegido([this] { cancelar_cierre(); }));
  connect(cerrar, &QPushButton::clicked, this, protegido([this] { close(); }));

  // Tab recorre el formulario de arriba abajo y termina en los botones de abajo.
  QWidget* orden[] = {mes,           anio,          carpeta_raiz,   elegir_raiz,     carpeta_salida,
                      elegir_salida, carpeta_listas, elegir_listas, clientes,        marcar_todos,
                      desmarcar_todos, convertir_usd, formato_xlsx,  formato_pdf,     detalles,
                      mostrar_detalles, iniciar,      cancelar,      cerrar};
  // Each call places one control right after the previous one, so the pairs have to be linked from
  // first to last: mes to anio, anio to carpeta_raiz, and so on.
  for (std::size_t i = 1; i < std::size(orden); ++i) setTabOrder(orden[i - 1], orden[i]);
  mes->setFocus();
  // Cabe con holgura en una pantalla de 1024×768, con la barra de tareas.
  resize(760, 620);
}

DialogoCierre::~DialogoCierre() {
  // With no thread there is nothing to stop: either no close was started or terminar() already
  // deleted it.
  if (hilo_ == nullptr) return;
  // Lo que el cierre ya terminó queda escrito; se espera a que suelte el paso en curso.
  cancelado_ = true;
  // Waiting here cannot deadlock with progress notices, because the worker posts them as queued
  // calls and does not wait for them to be drawn. The wait is required: the worker reads
  // cancelado_ through a pointer, and destroying a running QThread aborts the program.
  hilo_->wait();
  delete hilo_;
}

revision::PedidoCierre DialogoCierre::pedido() const {
  // Reads the controls as they stand, without validating: folders may be empty and the NIT or
  // format lists may have no entries. iniciar_cierre() makes those checks. NITs follow the order
  // of the list on screen.
  revision::PedidoCierre p;
  p.carpeta_raiz = ruta_de(carpeta_raiz);
  p.carpeta_salida = ruta_de(carpeta_salida);
  p.mes = mes->currentText().toStdString();
  p.anio = anio->currentText().toStdString();
  for (int i = 0; i < clientes->count(); ++i)
    if (clientes->item(i)->checkState() == Qt::Checked)
      p.nits.push_back(clientes->item(i)->data(Qt::UserRole).toString().toStdString());
  p.carpeta_listas = ruta_de(carpeta_listas);
  p.convertir_usd = convertir_usd->isChecked();
  // Whatever formats a new PedidoCierre starts with are discarded, so the result reflects only the
  // two check boxes, with Excel first when both are marked.
  p.formatos.clear();
  if (formato_xlsx->isChecked()) p.formatos.push_back(revision::FormatoLibro::excel);
  if (formato_pdf->isChecked()) p.formatos.push_back(revision::FormatoLibro::pdf);
  return p;
}

void DialogoCierre::elegir_carpeta(QLineEdit* campo, const std::string& titulo, revision::CarpetaCierre cual) {
  // The selector opens on the folder typed in the field if it exists, and otherwise on the
  // remembered one. A choice only changes the field; it is remembered when iniciar_cierre()
  // accepts the request.
  fs::path propuesta = ruta_de(campo);
  if (!es_carpeta(propuesta)) propuesta = revision::carpeta_cierre_recordada(cual);
  std::optional<fs::path> elegida;
  try {
    elegida = dialogos_.elegir_carpeta(titulo, propuesta);
  } catch (const std::exception& e) {
    dialogos_.error("Error", std::string("No se pudo abrir el selector de carpeta.\n\n") + e.what());
    return;
  }
  if (!elegida || elegida->empty()) return;  // cancelar el selector no es un error
  campo->setText(q(elegida->string()));
}

void DialogoCierre::refrescar_clientes() {
  // Los que el usuario desmarcó siguen desmarcados; los nuevos llegan marcados.
  std::set<std::string> desmarcados;
  for (int i = 0; i < clientes->count(); ++i)
    if (clientes->item(i)->checkState() != Qt::Checked)
      desmarcados.insert(clientes->item(i)->data(Qt::UserRole).toString().toStdString());
  // Without this, building the rows would fire itemChanged and recount a half-filled list. Since
  // the signal is silenced, the function has to recount at the end.
  const QSignalBlocker sin_avisos(clientes);
  clientes->clear();
  for (const comun::ClienteForm& c : revision::clientes_guardados()) {
    // The NIT is the key that identifies a client in the request and in the results, so a saved
    // client without one cannot be offered.
    if (c.nit.empty()) continue;
    const std::string nombre = c.nombre_comercial.empty() ? c.nombre_razon_social : c.nombre_comercial;
    auto* fila = new QListWidgetItem(q(nombre + " - NIT " + c.nit), clientes);
    fila->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // Marks are kept by NIT, not by row, so they survive a reordering or a change of name. A
    // client that was not in the list before is absent from the set and arrives checked.
    fila->setCheckState(desmarcados.count(c.nit) != 0 ? Qt::Unchecked : Qt::Checked);
    fila->setData(Qt::UserRole, q(c.nit));
    fila->setData(Qt::UserRole + 1, q(nombre + " (" + c.nit + ")"));  // como lo nombra el resultado
  }
  if (clientes->count() > 0) clientes->setCurrentRow(0);
  if (cuenta_clientes != nullptr) contar_marcados();
}

void DialogoCierre::marcar(bool marcadas) {
  for (int i = 0; i < clientes->count(); ++i) clientes->item(i)->setCheckState(marcadas ? Qt::Checked : Qt::Unchecked);
}

void DialogoCierre::contar_marcados() {
  if (clientes->count() == 0) {
    cuenta_clientes->setText(QStringLiteral("No hay clientes guardados."));
    return;
  }
  int marcados = 0;
  for (int i = 0; i < clientes->count(); ++i) marcados += clientes->item(i)->checkState() == Qt::Checked ? 1 : 0;
  // The noun agrees with the total, not with the marked ones: one marked out of five reads "1 de 5
  // clientes marcados".
  cuenta_clientes->setText(
      q(std::to_string(marcados) + " de " +
        comun::contar(static_cast<std::size_t>(clientes->count()), "cliente marcado", "clientes marcados")));
}

void DialogoCierre::habilitar_formulario(bool habilitado) {
  // cerrar is left out on purpose of this list: it stays enabled during a run, when pressing it
  // leads through closeEvent() to a cancellation. cancelar takes the opposite state, so it is
  // available only while the form is locked.
  for (QWidget* w : std::initializer_list<QWidget*>{mes, anio, carpeta_raiz, elegir_raiz, carpeta_salida,
                                                    elegir_salida, carpeta_listas, elegir_listas, clientes,
                                                    marcar_todos, desmarcar_todos, convertir_usd, formato_xlsx,
                                                    formato_pdf, iniciar})
    w->setEnabled(habilitado);
  cancelar->setEnabled(!habilitado);
}

void DialogoCierre::iniciar_cierre() {
  // A second start would overwrite hilo_ while its thread is still running.
  if (en_curso()) return;
  const revision::PedidoCierre p = pedido();
  // Shows the warning and then moves the focus to the control to correct. Each failed check below
  // returns at once, so only the first problem is reported, and nothing is remembered or changed
  // before all of them pass.
  auto avisar = [this](const std::string& texto, QWidget* foco) {
    dialogos_.advertencia("Atención", texto);
    foco->setFocus();
  };
  if (p.carpeta_raiz.empty()) return avisar("Elija la carpeta del mes.", carpeta_raiz);
  if (p.carpeta_salida.empty()) return avisar("Elija la carpeta de salida.", carpeta_salida);
  if (clientes->count() == 0) return avisar("No hay clientes guardados.", cerrar);
  if (p.nits.empty()) return avisar("Marque al menos un cliente.", clientes);
  if (p.formatos.empty()) return avisar("Marque al menos un formato de los libros (Excel o PDF).", formato_xlsx);
  if (const auto problema = revision::problema_pedido_cierre(p)) return avisar(*problema, carpeta_raiz);

  revision::recordar_carpeta_cierre(revision::CarpetaCierre::raiz, p.carpeta_raiz);
  revision::recordar_carpeta_cierre(revision::CarpetaCierre::salida, p.carpeta_salida);
  revision::recordar_carpeta_cierre(revision::CarpetaCierre::listas, p.carpeta_listas);
  // Keeps the NIT and label of each ordered client as they are now, because terminar() needs them
  // for the summary and to tell which ones never started.
  pedidos_.clear();
  for (int i = 0; i < clientes->count(); ++i)
    if (clientes->item(i)->checkState() == Qt::Checked)
      pedidos_.emplace_back(clientes->item(i)->data(Qt::UserRole).toString().toStdString(),
                            clientes->item(i)->data(Qt::UserRole + 1).toString().toStdString());
  periodo_ = p.mes + " " + p.anio;

  // Must be cleared before the thread starts; a flag left over from a cancelled run would make the
  // new one see a cancellation immediately.
  cancelado_ = false;
  resumen->hide();
  detalles->hide();
  detalles->clear();
  mostrar_detalles->hide();
  mostrar_detalles->setText(QStringLiteral("Mostrar detalles…"));
  // The checks above guarantee at least one NIT, so the maximum is 1 or more and the bar does not
  // become a busy indicator.
  progreso->setRange(0, static_cast<int>(p.nits.size()));
  progreso->setValue(0);
  progreso->setTextVisible(true);
  progreso->setFormat(QStringLiteral("%v de %m"));
  estado->setText(QStringLiteral("Empezando el cierre…"));
  habilitar_formulario(false);
  // The start button has just been disabled, so the keyboard focus goes to the one action that
  // makes sense during the run.
  cancelar->setFocus();

  // El avance llega del hilo del cierre tantas veces como documentos lee: se guarda el
  // último y se pide dibujarlo solo si no hay ya un dibujo pendiente, así la cola de
  // eventos nunca se llena de avisos viejos.
  struct Buzon {
    std::mutex candado;
    revision::AvanceCierre ultimo;
    bool pendiente = false;
    std::optional<revision::CierreHecho> hecho;
    std::string fallo;
  };
  // Ownership is shared by the progress callback, the thread's function and the finishing handler,
  // so the mailbox lives as long as the last of them and does not depend on this function, which
  // returns right after starting the thread.
  auto buzon = std::make_shared<Buzon>();
  revision::AvisoAvance aviso = [this, buzon](const revision::AvanceCierre& a) {
    std::lock_guard<std::mutex> candado(buzon->candado);
    buzon->ultimo = a;
    // If 200 notices arrive before the window gets to draw, only the first queues a call; the
    // other 199 just replace ultimo, and that one call shows the latest.
    if (buzon->pendiente) return;
    buzon->pendiente = true;
    QMetaObject::invokeMethod(
        this,
        [this, buzon] {
          revision::AvanceCierre a;
          {
            // The copy and the clearing of pendiente share one lock, so a notice arriving later
            // queues its own drawing and the last one is not lost. Drawing happens after the lock
            // is released, so the worker does not wait for the window.
            std::lock_guard<std::mutex> candado(buzon->candado);
            a = buzon->ultimo;
            buzon->pendiente = false;
          }
          mostrar_avance(a);
        },
        Qt::QueuedConnection);
  };
  // The request and the function are copied into the thread, so it never touches the controls.
  // Only the cancellation flag is reached by pointer.
  hilo_ = QThread::create([hacer = hacer_, p, aviso, buzon, cancelado = &cancelado_] {
    std::optional<revision::CierreHecho> r;
    std::string fallo;
    try {
      r = hacer(p, aviso, [cancelado] { return cancelado->load(); });
    } catch (const std::exception& e) {
      // An exception leaving the thread's function would end the whole program, so it is turned
      // into text. r then stays empty, which is how terminar() recognises a failure.
      fallo = e.what();
    } catch (...) {
      fallo = "Fallo desconocido.";
    }
    std::lock_guard<std::mutex> candado(buzon->candado);
    buzon->hecho = std::move(r);
    buzon->fallo = std::move(fallo);
  });
  // La señal finished() lleva el argumento privado de QThread, que Qt pasa como una
  // referencia nula a quien lo acepte: el manejador protegido acepta cualquier
  // argumento, así que va dentro de uno que no recibe ninguno.
  auto al_terminar = protegido([this, buzon] {
    std::optional<revision::CierreHecho> r;
    std::string fallo;
    {
      std::lock_guard<std::mutex> candado(buzon->candado);
      r = std::move(buzon->hecho);
      fallo = std::move(buzon->fallo);
    }
    terminar(std::move(r), fallo);
  });
  // Connected before start() so that even a very quick close is noticed. With this as context, the
  // handler is queued to the dialog's thread, where it may touch the widgets and delete the
  // QThread.
  connect(hilo_, &QThread::finished, this, [al_terminar]() mutable { al_terminar(); });
  hilo_->start();
}

void DialogoCierre::mostrar_avance(const revision::AvanceCierre& a) {
  if (!en_curso()) return;
  progreso->setMaximum(static_cast<int>(a.clientes));
  // La barra nunca retrocede, aunque los avisos de clientes que se cierran a la vez
  // lleguen en otro orden.
  progreso->setValue(std::max(progreso->value(), static_cast<int>(a.cliente > 0 ? a.cliente - 1 : 0)));
  // Antes del primer cliente se leen los documentos sueltos de la carpeta del mes.
  std::string t = a.cliente == 0 ? std::string("Leyendo la carpeta del mes")
                                 : "Cliente " + std::to_string(a.cliente) + " de " + std::to_string(a.clientes);
  if (!a.nombre.empty()) t += ": " + a.nombre;
  t += " — " + comun::contar(a.documentos_leidos, "documento leído", "documentos leídos");
  // Progress keeps arriving after a cancellation, so the notice is wrapped around the new text;
  // otherwise the next update would erase it.
  if (cancelado_) t = "Cancelando: los clientes que ya empezaron terminan sus archivos… (" + t + ")";
  estado->setText(q(t));
}

void DialogoCierre::cancelar_cierre() {
  // Repeated requests, such as pressing Escape twice, have no further effect. This only raises the
  // flag and updates the window; the run ends when the worker notices it and terminar() is called.
  if (!en_curso() || cancelado_) return;
  cancelado_ = true;
  cancelar->setEnabled(false);
  estado->setText(QStringLiteral("Cancelando: los clientes que ya empezaron terminan sus archivos…"));
}

void DialogoCierre::terminar(std::optional<revision::CierreHecho> hecho, const std::string& fallo) {
  // finished() is emitted shortly before the thread has fully ended, so it must be waited for
  // before deleting it. Setting hilo_ to null afterwards keeps the destructor from deleting it
  // again.
  hilo_->wait();
  delete hilo_;
  hilo_ = nullptr;
  habilitar_formulario(true);
  hecho_ = std::move(hecho);
  if (!hecho_) {
    progreso->setValue(0);
    estado->setText(QStringLiteral("El cierre no se hizo."));
    dialogos_.error("Error", "No se pudo hacer el cierre del mes: " + fallo);
    iniciar->setFocus();
    emit cierre_terminado();
    return;
  }
  const bool cancelado = hecho_->cancelado;
  progreso->setValue(cancelado ? static_cast<int>(hecho_->resultado.clientes.size()) : progreso->maximum());
  estado->setText(cancelado ? QStringLiteral("Cierre cancelado.") : QStringLiteral("Cierre terminado."));
  resumen->setText(q(texto_resumen(*hecho_, periodo_, pedidos_.size())));
  resumen->show();
  detalles->setPlainText(q(texto_detalles(*hecho_, pedidos_)));
  mostrar_detalles->setVisible(!detalles->toPlainText().isEmpty());
  // The index opens by itself only after a complete close that wrote one, and only if the supplied
  // dialogs include an opener.
  if (!cancelado && hecho_->indice && dialogos_.abrir) dialogos_.abrir(*hecho_->indice);
  iniciar->setFocus();
  // Emitted last on both paths, so whoever listens finds the thread gone, the form enabled and
  // hecho_ already set.
  emit cierre_terminado();
}

void DialogoCierre::reject() {
  // Escape o "Cerrar" con el cierre en curso: se cancela, y el diálogo queda abierto
  // para decir qué clientes quedaron terminados.
  if (en_curso()) {
    cancelar_cierre();
    return;
  }
  QDialog::reject();
}

void DialogoCierre::closeEvent(QCloseEvent* evento) {
  if (en_curso()) {
    // The event is refused first so the window stays open, and reject() then turns the attempt
    // into a cancellation. The user has to close again once the run has ended.
    evento->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(evento);
}

DialogoCierre* abrir_dialogo_cierre(QWidget* padre, comun::ServicioBanguat servicio, std::optional<Dialogos> dialogos,
                                    HacerCierre hacer) {
  // A second request brings the dialog already open under the same parent to the front, and the
  // other arguments are ignored. The search relies on the object name set in the constructor.
  // Without a parent there is nowhere to search, so each call creates a new dialog.
  if (padre != nullptr)
    if (auto* abierto = padre->findChild<DialogoCierre*>(QStringLiteral("dialogo_cierre"), Qt::FindDirectChildrenOnly)) {
      abierto->show();
      abierto->raise();
      abierto->activateWindow();
      return abierto;
    }
  auto* d = new DialogoCierre(std::move(dialogos), std::move(servicio), padre, std::move(hacer));
  // Qt destroys the dialog when it closes, so the caller does not own the returned pointer and
  // must not use it after that.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->show();
  d->raise();
  d->activateWindow();
  return d;
}

}  // namespace kestrova::ui
