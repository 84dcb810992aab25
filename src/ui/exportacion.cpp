#include "ui/exportacion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "comun/modo_salida.h"
#include "comun/operacion.h"
#include "comun/plural.h"
#include "comun/texto.h"
#include "revision/clientes_guardados.h"
#include "revision/conversion_usd.h"
#include "revision/exportar_libro.h"
#include "revision/exportar_resumen.h"
#include "revision/folios_libros.h"
#include "revision/mes_libro.h"
#include "revision/parametros_libro.h"
#include "revision/ruta_propuesta.h"
#include "revision/seleccion.h"
#include "ui/apariencia.h"
#include "revision/servicio_configurado.h"
#include "ui/guardia.h"
#include "ui/modelo_documentos.h"
#include "ui/ventana_documentos.h"

namespace kestrova::ui {

namespace {

namespace fs = std::filesystem;

// fromStdString reads the bytes as UTF-8, so accented names must arrive in that encoding.
QString q(const std::string& s) { return QString::fromStdString(s); }

QLabel* etiqueta_negra(const QString& texto, const QFont& fuente, QWidget* padre) {
  auto* l = new QLabel(texto, padre);
  l->setFont(fuente);
  l->setStyleSheet(QStringLiteral("color: black; background: white;"));
  return l;
}

QComboBox* lista_oscura(const std::vector<std::string>& opciones, int caracteres, QWidget* padre) {
  auto* c = new QComboBox(padre);
  c->setFont(arial(10));
  c->setStyleSheet(estilo_boton_oscuro());
  accesible_con_teclado(c);
  for (const auto& o : opciones) c->addItem(q(o));
  // Adding the first item to an empty QComboBox selects it, so the choice is cleared after the
  // loop. With index -1 currentText() is empty, which validar_libro receives as "nothing chosen".
  c->setCurrentIndex(-1);
  // The width comes from a character count and not from the longest item, so a long client name
  // cannot widen the column.
  c->setFixedWidth(ancho_caracteres(arial(10), caracteres) + 24);
  return c;
}

QGroupBox* recuadro(const QString& titulo, QWidget* padre) {
  auto* g = new QGroupBox(titulo, padre);
  g->setFont(arial(11));
  g->setStyleSheet(QStringLiteral("QGroupBox { background: white; color: black; }"));
  return g;
}

// Recuadro con un solo botón "Exportar Excel".
QGroupBox* recuadro_resumen(const QString& titulo, QPushButton*& boton, QWidget* padre) {
  auto* g = recuadro(titulo, padre);
  // boton is a reference to the caller's pointer: this assignment is what leaves the button in
  // ControlesExportacion for conectar.
  boton = boton_oscuro(QStringLiteral("Exportar Excel"), arial(11, true), 20, g);
  auto* l = new QVBoxLayout(g);
  l->setContentsMargins(12, 16, 12, 16);
  l->addWidget(boton, 0, Qt::AlignLeft);
  return g;
}

// Lo elegido en una lista desplegable ("" sin lista).
std::string texto_elegido(const QComboBox* c) { return c == nullptr ? std::string() : c->currentText().toStdString(); }

// El mes y el año elegidos en el recuadro "Libros", si están los dos.
std::optional<revision::AnioMes> periodo_elegido(const ControlesExportacion& x) {
  const auto mes = revision::numero_mes(texto_elegido(x.mes));
  const std::string anio = comun::recortar(texto_elegido(x.anio));
  if (!mes || anio.empty()) return std::nullopt;
  return revision::AnioMes{std::stoi(anio), *mes};
}

// El botón dice el mes que marcaría; sin mes o sin año elegidos no hace nada.
void actualizar_marcar_solo_mes(VentanaDocumentos& v) {
  ControlesExportacion& x = v.exportacion;
  const auto periodo = periodo_elegido(x);
  x.marcar_solo_mes->setEnabled(periodo.has_value());
  x.marcar_solo_mes->setText(periodo ? q(revision::texto_marcar_solo(*periodo)) : QStringLiteral("Marcar solo"));
}

// El cliente elegido en el recuadro "Libros", si hay uno.
std::optional<comun::ClienteForm> cliente_elegido(const VentanaDocumentos& v) {
  const std::string nombre = comun::recortar(texto_elegido(v.exportacion.cliente));
  if (nombre.empty()) return std::nullopt;
  return revision::cliente_por_nombre(nombre);
}

// Los folios ya usados por el libro (el de la operación de la ventana) del cliente.
revision::FoliosPorMes folios_del_cliente(const VentanaDocumentos& v, const comun::ClienteForm& cliente) {
  return revision::meses_del_libro(revision::leer_folios(revision::ruta_folios_libros()), cliente.nit,
                                   v.estado->operacion);
}

// Pone en "Folio" el folio inicial que sigue a los ya usados por el cliente en ese libro
// (o el que ya tenía el mes), con la razón como ayuda emergente; sin cliente, mes o año
// lo deja vacío. No toca un folio escrito a mano.
void proponer_folio_libros(VentanaDocumentos& v) {
  ControlesExportacion& x = v.exportacion;
  if (x.folio_a_mano) return;
  const auto cliente = cliente_elegido(v);
  const auto clave = revision::clave_mes(comun::recortar(texto_elegido(x.mes)), comun::recortar(texto_elegido(x.anio)));
  if (!cliente || !clave) {
    x.folio->clear();
    x.folio->setToolTip(QString());
    return;
  }
  const revision::FolioPropuesto propuesto = revision::proponer_folio(folios_del_cliente(v, *cliente), *clave, std::nullopt);
  x.folio->setText(QString::number(propuesto.folio));
  x.folio->setToolTip(q(propuesto.mensaje));
}

void conectar_cliente_libros(VentanaDocumentos& v) {
  VentanaDocumentos* p = &v;
  if (v.exportacion.cliente != nullptr)
    QObject::connect(v.exportacion.cliente, &QComboBox::currentIndexChanged, p,
                     protegido([p](int) { proponer_folio_libros(*p); }));
}

QGroupBox* recuadro_libros(VentanaDocumentos& v, QWidget* padre) {
  ControlesExportacion& x = v.exportacion;
  auto* g = recuadro(QStringLiteral("Libros"), padre);
  auto* l = new QVBoxLayout(g);
  x.columna_libros = l;
  l->setContentsMargins(12, 8, 12, 12);
  l->setSpacing(2);
  l->addWidget(etiqueta_negra(QStringLiteral("Cliente"), arial(10, true), g), 0, Qt::AlignLeft);
  if (!x.nombres_clientes.empty()) {
    x.cliente = lista_oscura(x.nombres_clientes, 40, g);
    x.cliente->setObjectName(QStringLiteral("cliente_libros"));
    // El cliente con que se leyó la carpeta en la ventana principal.
    if (!v.cliente_inicial.empty()) x.cliente->setCurrentIndex(x.cliente->findText(q(v.cliente_inicial)));
    l->addWidget(x.cliente, 0, Qt::AlignLeft);
  } else {
    x.sin_clientes = boton_oscuro(QStringLiteral("Sin clientes guardados"), arial(10, true), 22, g);
    x.sin_clientes->setObjectName(QStringLiteral("sin_clientes_libros"));
    l->addWidget(x.sin_clientes, 0, Qt::AlignLeft);
  }
  l->addWidget(etiqueta_negra(QStringLiteral("Mes"), arial(10, true), g), 0, Qt::AlignLeft);
  x.mes = lista_oscura(revision::_lista_meses(), 10, g);
  l->addWidget(x.mes, 0, Qt::AlignLeft);
  l->addWidget(etiqueta_negra(QStringLiteral("Año"), arial(10, true), g), 0, Qt::AlignLeft);
  x.anio = lista_oscura(revision::_lista_anios(), 10, g);
  l->addWidget(x.anio, 0, Qt::AlignLeft);
  // Empiezan con el mes y el año que comparten más documentos marcados: los del libro
  // que casi siempre se quiere.
  if (const auto periodo = revision::mes_de_la_mayoria(v.estado->datos, v.estado->seleccionados)) {
    x.mes->setCurrentIndex(periodo->mes - 1);
    x.anio->setCurrentIndex(x.anio->findText(QString::number(periodo->anio)));
  }
  l->addSpacing(4);
  x.marcar_solo_mes = boton_oscuro(QStringLiteral("Marcar solo"), arial(10, true), 22, g);
  l->addWidget(x.marcar_solo_mes, 0, Qt::AlignLeft);
  actualizar_marcar_solo_mes(v);

  auto* fila = new QHBoxLayout;
  auto* folio = new QVBoxLayout;
  folio->addWidget(etiqueta_negra(QStringLiteral("Folio"), arial(10, true), g), 0, Qt::AlignLeft);
  x.folio = new QLineEdit(g);
  x.folio->setFont(arial(10));
  x.folio->setAlignment(Qt::AlignLeft);
  x.folio->setFixedWidth(ancho_caracteres(arial(10), 18) + 8);
  folio->addWidget(x.folio, 0, Qt::AlignLeft);
  fila->addLayout(folio);
  fila->addSpacing(40);
  auto* botones = new QVBoxLayout;
  botones->setSpacing(5);
  x.exportar_pdf = boton_oscuro(QStringLiteral("Exportar PDF"), arial(10, true), 14, g);
  x.exportar_excel = boton_oscuro(QStringLiteral("Exportar Excel"), arial(10, true), 14, g);
  botones->addWidget(x.exportar_pdf);
  botones->addWidget(x.exportar_excel);
  fila->addLayout(botones);
  fila->addStretch(1);
  l->addSpacing(6);
  l->addLayout(fila);
  l->addSpacing(12);
  l->addStretch(1);
  return g;
}

// Bloque de dos columnas: los dos recuadros del libro de resumen y, debajo, la vista previa.
QWidget* bloque_izquierdo(ControlesExportacion& x, QWidget* vista_previa, QWidget* padre) {
  auto* bloque = new QWidget(padre);
  auto* izquierda = new QGridLayout(bloque);
  izquierda->setContentsMargins(0, 0, 8, 0);
  izquierda->setColumnStretch(0, 1);
  izquierda->setColumnStretch(1, 1);
  izquierda->setHorizontalSpacing(8);
  izquierda->setVerticalSpacing(4);
  izquierda->addWidget(recuadro_resumen(QStringLiteral("Clásico (1 fila por factura)"), x.exportar_clasico, bloque), 0,
                       0);
  izquierda->addWidget(
      recuadro_resumen(QStringLiteral("Clásico + Detalle por ítems (1 fila por ítem)"), x.exportar_detalle, bloque), 0,
      1);
  // The preview spans both columns of row 1, the only row with stretch, so extra height goes to it
  // and not to the two boxes above.
  izquierda->addWidget(vista_previa, 1, 0, 1, 2);
  izquierda->setRowStretch(1, 1);
  return bloque;
}

void conectar(VentanaDocumentos& v) {
  VentanaDocumentos* p = &v;
  ControlesExportacion& x = v.exportacion;
  QObject::connect(x.exportar_clasico, &QPushButton::clicked, p, protegido([p] { exportar_clasico(*p); }));
  QObject::connect(x.exportar_detalle, &QPushButton::clicked, p, protegido([p] { exportar_detalle(*p); }));
  QObject::connect(x.exportar_pdf, &QPushButton::clicked, p, protegido([p] { exportar_libro_pdf(*p); }));
  QObject::connect(x.exportar_excel, &QPushButton::clicked, p, protegido([p] { exportar_libro_excel(*p); }));
  if (x.sin_clientes != nullptr)
    QObject::connect(x.sin_clientes, &QPushButton::clicked, p,
                     protegido([p] { p->dialogos.advertencia("Atención", "No hay clientes guardados."); }));
  for (QComboBox* c : {x.mes, x.anio})
    QObject::connect(c, &QComboBox::currentIndexChanged, p, protegido([p](int) {
                       actualizar_marcar_solo_mes(*p);
                       proponer_folio_libros(*p);
                     }));
  conectar_cliente_libros(v);
  // Lo que el usuario escribe en "Folio" manda; si lo deja vacío, al terminar de editar
  // se vuelve a proponer.
  QObject::connect(x.folio, &QLineEdit::textEdited, p, protegido([p](const QString& texto) {
                     p->exportacion.folio_a_mano = !texto.trimmed().isEmpty();
                   }));
  QObject::connect(x.folio, &QLineEdit::editingFinished, p, protegido([p] { proponer_folio_libros(*p); }));
  QObject::connect(x.marcar_solo_mes, &QPushButton::clicked, p, protegido([p] {
                     if (const auto periodo = periodo_elegido(p->exportacion)) marcar_solo_mes(*p, *periodo);
                   }));
}

// Antes de exportar documentos anulados marcados: saldrían como cualquier otro.
// "No", la respuesta por omisión, los deja fuera solo de esta exportación. Falso
// si no queda nada que exportar (ya se avisó).
bool confirmar_anuladas(VentanaDocumentos& v, revision::DatosExportar& elegidos) {
  const std::size_t anuladas = revision::contar_anuladas(elegidos.first);
  if (anuladas == 0 || v.dialogos.preguntar("Atención", revision::pregunta_anuladas_marcadas(anuladas))) return true;
  elegidos = revision::sin_anuladas(std::move(elegidos));
  if (!elegidos.first.empty()) return true;
  v.dialogos.advertencia("Atención", "Seleccione al menos una factura");
  return false;
}

// El aviso de éxito de una exportación: dice dónde quedó el archivo y ofrece abrir su carpeta.
void avisar_guardado(VentanaDocumentos& v, const std::string& texto, const std::optional<fs::path>& ruta) {
  if (!ruta) return v.dialogos.informacion("Éxito", texto);
  const fs::path completa = fs::absolute(*ruta);
  std::string t = texto;
  t.append("\n\nSe guardó en:\n").append(completa.string());
  if (v.dialogos.guardado) v.dialogos.guardado("Éxito", t, completa.parent_path());
  else v.dialogos.informacion("Éxito", t);
}

// Antes de escribir un libro: documentos de otro mes o en dólares sin convertir
// saldrían en el libro sin que nada lo dijera. Cada caso se pregunta (Sí/No);
// false cuando el usuario dice que no.
bool confirmar_libro(VentanaDocumentos& v, const std::vector<comun::Registro>& datos, const std::string& mes,
                     const std::string& anio) {
  const auto fuera = revision::documentos_fuera_del_mes(datos, mes, anio);
  if (!fuera.empty() && !v.dialogos.preguntar("Atención", revision::pregunta_otros_meses(datos, fuera, mes, anio)))
    return false;
  if (!v.exportacion.convertir_usd->isChecked()) {
    const std::size_t usd = revision::contar_documentos_usd(datos);
    if (usd > 0 && !v.dialogos.preguntar("Atención", revision::pregunta_dolares_sin_convertir(usd))) return false;
  }
  return true;
}

// La conversión a quetzales de lo elegido, fuera del hilo de la ventana: las consultas
// de tasas pueden tardar lo que el plazo del servicio, y mientras tanto la ventana se
// sigue dibujando con un aviso que se puede cancelar. Devuelve nada si el usuario
// canceló (nada se escribe) o si no hubo tasa y ya se dijo; sin conexión con el Banco
// de Guatemala, ofrece exportar sin convertir. Sin la casilla marcada, o sin documentos
// en dólares, no consulta nada y no muestra nada.
std::optional<revision::DatosExportar> convertir_para_exportar(VentanaDocumentos& v, revision::DatosExportar seleccion) {
  const std::size_t en_dolares = revision::contar_documentos_usd(seleccion.first);
  if (!v.exportacion.convertir_usd->isChecked() || en_dolares == 0)
    return revision::_aplicar_conversion_usd_gtq(std::move(seleccion), v.exportacion.convertir_usd->isChecked(),
                                                 v.servicio);
  struct Conversion {
    std::mutex candado;
    bool terminada = false;
    std::optional<revision::DatosExportar> resultado;
    std::exception_ptr fallo;
  };
  auto conversion = std::make_shared<Conversion>();
  // El hilo trabaja con sus propias copias: si el usuario cancela, sigue hasta el fin
  // de su consulta y su resultado se descarta, sin tocar la ventana.
  std::thread([conversion, copia = seleccion, servicio = v.servicio]() mutable {
    std::optional<revision::DatosExportar> r;
    std::exception_ptr fallo;
    try {
      r = revision::_aplicar_conversion_usd_gtq(std::move(copia), true, servicio);
    } catch (...) {
      fallo = std::current_exception();
    }
    std::lock_guard<std::mutex> candado(conversion->candado);
    conversion->resultado = std::move(r);
    conversion->fallo = fallo;
    conversion->terminada = true;
  }).detach();
  const bool completa = v.dialogos.esperar(
      "Convirtiendo a quetzales",
      "Consultando el tipo de cambio del Banco de Guatemala para " +
          comun::contar(en_dolares, "documento en dólares", "documentos en dólares") + "…",
      [conversion] {
        std::lock_guard<std::mutex> candado(conversion->candado);
        return conversion->terminada;
      });
  if (!completa) return std::nullopt;  // cancelado: no se pide ruta ni se escribe nada
  std::lock_guard<std::mutex> candado(conversion->candado);
  if (!conversion->fallo) return std::move(conversion->resultado);
  try {
    std::rethrow_exception(conversion->fallo);
  } catch (const std::exception& e) {
    const revision::FalloConversion f = revision::fallo_de_conversion(e);
    if (!f.sin_conexion) {
      v.dialogos.error("Error", f.texto);
      return std::nullopt;
    }
    if (v.dialogos.decidir("Error", f.texto + "\n\nPuede exportar los documentos sin convertirlos a quetzales.",
                           "Exportar sin convertir", "Cancelar"))
      return revision::_aplicar_conversion_usd_gtq(std::move(seleccion), false, v.servicio);
    return std::nullopt;
  }
}

// Los folios del libro que se va a escribir: los ya usados por el cliente en ese libro,
// el mes, y si el usuario aceptó un hueco o un traslape con otro mes.
struct FoliosDelLibro {
  std::string mes_clave;
  revision::FoliosPorMes meses;
  bool problema_aceptado = false;
};

// Antes de escribir: un folio inicial que deja un hueco tras el mes anterior o que
// repite folios de otro mes se pregunta (Sí/No). Nada si el usuario dice que no.
std::optional<FoliosDelLibro> revisar_folios(VentanaDocumentos& v, const comun::PedidoLibro& p) {
  FoliosDelLibro f;
  f.mes_clave = revision::clave_mes(p.mes, p.anio).value_or(std::string());
  f.meses = folios_del_cliente(v, p.cliente);
  const auto problema = revision::problema_folios(f.meses, f.mes_clave, {p.folio_inicial, p.folio_inicial}, false);
  if (!problema) return f;
  if (!v.dialogos.preguntar("Atención", *problema + "\n\n¿Desea generar el libro empezando en el folio " +
                                            std::to_string(p.folio_inicial) + " de todos modos?"))
    return std::nullopt;
  f.problema_aceptado = true;
  return f;
}

// Tras escribir el libro, anota los folios que usó (como la línea de órdenes) y da lo que
// hay que agregar al aviso de éxito: que se reutilizó el folio inicial del mes, o por qué
// no se anotaron.
std::string anotar_folios_del_libro(revision::FormatoLibro formato, const comun::PedidoLibro& p,
                                    const FoliosDelLibro& f, const std::optional<fs::path>& ruta) {
  const std::optional<long long> paginas =
      formato == revision::FormatoLibro::pdf && ruta ? revision::paginas_con_folio(*ruta) : std::nullopt;
  const revision::TramoFolios tramo = revision::tramo_escrito(f.meses, f.mes_clave, p.folio_inicial, paginas);
  if (const auto problema = revision::problema_folios(f.meses, f.mes_clave, tramo); problema && !f.problema_aceptado)
    return "\nSus folios no se anotaron: " + *problema;
  try {
    revision::anotar_folios_en_la_aplicacion(p.cliente.nit, p.operacion, f.mes_clave, tramo);
  } catch (const std::exception& e) {
    return std::string("\n") + e.what();
  }
  const auto propio = f.meses.find(f.mes_clave);
  if (propio != f.meses.end() && propio->second.primero == p.folio_inicial)
    return "\n" + revision::proponer_folio(f.meses, f.mes_clave, std::nullopt).mensaje;
  return {};
}

std::optional<std::pair<comun::PedidoLibro, FoliosDelLibro>> validar_libro_y_folios(VentanaDocumentos& v) {
  auto indices = validar_seleccion(v);
  if (!indices) return std::nullopt;
  const ControlesExportacion& x = v.exportacion;
  auto eleccion =
      revision::revisar_eleccion_libro(!x.nombres_clientes.empty(), texto_elegido(x.cliente), texto_elegido(x.mes),
                                       texto_elegido(x.anio), x.folio->text().toStdString());
  if (const auto* aviso = std::get_if<revision::AvisoLibro>(&eleccion)) {
    v.dialogos.advertencia("Atención", std::string(revision::texto_aviso_libro(*aviso)));
    return std::nullopt;
  }
  const auto& e = std::get<revision::EleccionLibro>(eleccion);
  auto cliente = revision::cliente_por_nombre(e.cliente);
  if (!cliente) {
    v.dialogos.advertencia("Atención", "Cliente no encontrado.");
    return std::nullopt;
  }
  comun::PedidoLibro p{v.estado->operacion, *cliente, e.mes, e.anio, e.folio_inicial, {}, {}};
  const std::optional<FoliosDelLibro> folios = revisar_folios(v, p);
  if (!folios) return std::nullopt;
  try {
    // Las preguntas van antes de convertir: un "No" no espera a las consultas de tasas.
    revision::DatosExportar seleccion =
        revision::_filtrar_seleccionados(v.estado->datos, v.estado->filas_itemizadas, *indices);
    if (!confirmar_anuladas(v, seleccion)) return std::nullopt;
    if (!confirmar_libro(v, seleccion.first, e.mes, e.anio)) return std::nullopt;
    auto elegidos = convertir_para_exportar(v, std::move(seleccion));
    if (!elegidos) return std::nullopt;
    std::tie(p.datos, p.filas_itemizadas) = std::move(*elegidos);
  } catch (const std::exception& ex) {
    v.dialogos.error("Error", ex.what());
    return std::nullopt;
  }
  return std::pair{std::move(p), *folios};
}

void exportar_resumen(VentanaDocumentos& v, comun::ModoSalida modo) {
  auto indices = validar_seleccion(v);
  if (!indices) return;
  comun::Resultado r;
  auto elegida = std::make_shared<std::optional<fs::path>>();
  try {
    revision::DatosExportar seleccion =
        revision::_filtrar_seleccionados(v.estado->datos, v.estado->filas_itemizadas, *indices);
    if (!confirmar_anuladas(v, seleccion)) return;
    auto elegidos = convertir_para_exportar(v, std::move(seleccion));
    if (!elegidos) return;
    const auto cliente = cliente_elegido(v);
    const std::string nombre = revision::nombre_propuesto_resumen(
        modo, v.estado->operacion, cliente ? &*cliente : nullptr, revision::mes_de_la_mayoria(elegidos->first, {}));
    r = revision::exportar_resumen(std::move(*elegidos), modo, v.estado->operacion,
                                   revision::proponer_y_forzar_extension(v.dialogos.pedir_ruta_guardar, nombre, elegida));
  } catch (const std::exception& e) {
    v.dialogos.error("Error", e.what());
    return;
  }
  if (comun::fue_cancelado(r)) return;  // cancelar el diálogo de guardar no es un error
  if (r.ok) avisar_guardado(v, std::string(revision::TEXTO_RESUMEN_EXPORTADO), *elegida);
  else v.dialogos.error("Error", revision::texto_fallo_resumen(r.mensaje));
}

// Escribe el libro en el formato pedido y muestra su resultado.
void exportar_libro(VentanaDocumentos& v, revision::FormatoLibro formato) {
  auto libro = validar_libro_y_folios(v);
  if (!libro) return;
  const comun::PedidoLibro& p = libro->first;
  auto elegida = std::make_shared<std::optional<fs::path>>();
  const comun::Resultado r = revision::exportar_libro(
      formato, p,
      revision::proponer_y_forzar_extension(v.dialogos.pedir_ruta_guardar,
                                            revision::nombre_propuesto_libro(formato, p), elegida));
  if (comun::fue_cancelado(r)) return;  // cancelar el diálogo de guardar no es un error
  if (!r.ok) return v.dialogos.error("Error", revision::texto_fallo_libro(formato, p.operacion, r.mensaje));
  const std::string folios = anotar_folios_del_libro(formato, p, libro->second, *elegida);
  avisar_guardado(v, revision::texto_libro_generado(formato, p.operacion) + folios, *elegida);
  // El próximo libro de este cliente sigue a los folios recién anotados.
  proponer_folio_libros(v);
}

}  // namespace

QWidget* construir_seccion_exportacion(VentanaDocumentos& v, QWidget* vista_previa, QWidget* padre) {
  ControlesExportacion& x = v.exportacion;
  x.nombres_clientes = revision::nombres_clientes();
  auto* seccion = new QWidget(padre);
  seccion->setObjectName(QStringLiteral("seccion_exportacion"));
  seccion->setStyleSheet(QStringLiteral("#seccion_exportacion { background: white; }"));
  auto* grid = new QGridLayout(seccion);
  grid->setContentsMargins(0, 0, 0, 0);
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);

  grid->setVerticalSpacing(0);
  auto* titulo = etiqueta_negra(QStringLiteral("Formatos de Salida"), arial(12, true), seccion);
  titulo->setContentsMargins(0, 0, 0, 6);
  grid->addWidget(titulo, 0, 0, 1, 3, Qt::AlignLeft);
  x.convertir_usd = new QCheckBox(QStringLiteral("Convertir USD a GTQ según fecha de emisión (BANGUAT)"), seccion);
  x.convertir_usd->setFont(arial(10, true));
  // El borde blanco deja sitio al del foco, que así no mueve nada al aparecer.
  x.convertir_usd->setStyleSheet(
      QStringLiteral("QCheckBox { color: black; background: white; border: 1px solid white; }") +
      estilo_foco(QStringLiteral("QCheckBox")));
  accesible_con_teclado(x.convertir_usd);
  x.convertir_usd->setChecked(false);
  // Los 10 píxeles bajo la casilla van en la fila: los márgenes de contenido de un
  // QCheckBox no cuentan para el diseño.
  grid->addWidget(x.convertir_usd, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
  grid->setRowMinimumHeight(1, x.convertir_usd->sizeHint().height() + 10);

  grid->addWidget(bloque_izquierdo(x, vista_previa, seccion), 2, 0, 1, 2);
  grid->addWidget(recuadro_libros(v, seccion), 2, 2);
  grid->setRowStretch(2, 1);
  conectar(v);
  proponer_folio_libros(v);
  return seccion;
}

void marcar_solo_mes(VentanaDocumentos& v, revision::AnioMes periodo) {
  v.estado->seleccionados = revision::marcas_solo_del_mes(v.estado->datos, periodo);
  v.modelo->refrescar_marcas();
  v.modelo->refrescar_encabezado_marcar();
  actualizar_fila_resumen(v);
}

void exportar_clasico(VentanaDocumentos& v) { exportar_resumen(v, comun::ModoSalida::clasico); }
void exportar_detalle(VentanaDocumentos& v) { exportar_resumen(v, comun::ModoSalida::con_detalle); }

std::optional<comun::PedidoLibro> validar_libro(VentanaDocumentos& v) {
  auto libro = validar_libro_y_folios(v);
  if (!libro) return std::nullopt;
  return std::move(libro->first);
}

void exportar_libro_excel(VentanaDocumentos& v) { exportar_libro(v, revision::FormatoLibro::excel); }

void exportar_libro_pdf(VentanaDocumentos& v) { exportar_libro(v, revision::FormatoLibro::pdf); }

}  // namespace kestrova::ui

namespace kestrova::ui {

void VentanaDocumentos::refrescar_clientes_libros() {
  VentanaDocumentos& v = *this;
  ControlesExportacion& x = v.exportacion;
  if (x.columna_libros == nullptr) return;
  x.nombres_clientes = revision::nombres_clientes();
  QWidget* recuadro_libros = x.columna_libros->parentWidget();
  QWidget* antes = x.cliente != nullptr ? static_cast<QWidget*>(x.cliente) : x.sin_clientes;
  const int lugar = x.columna_libros->indexOf(antes);
  if (!x.nombres_clientes.empty() && x.cliente != nullptr) {
    // Misma lista, nombres nuevos; la elección sigue si el nombre sigue.
    const QString elegido = x.cliente->currentText();
    x.cliente->clear();
    for (const auto& n : x.nombres_clientes) x.cliente->addItem(q(n));
    x.cliente->setCurrentIndex(elegido.isEmpty() ? -1 : x.cliente->findText(elegido));
    return;
  }
  if (x.nombres_clientes.empty() && x.sin_clientes != nullptr) return;
  // Se pasa de la lista al botón "Sin clientes guardados" o al revés, en el mismo lugar.
  QWidget* nuevo = nullptr;
  if (x.nombres_clientes.empty()) {
    x.sin_clientes = boton_oscuro(QStringLiteral("Sin clientes guardados"), arial(10, true), 22, recuadro_libros);
    x.sin_clientes->setObjectName(QStringLiteral("sin_clientes_libros"));
    VentanaDocumentos* p = &v;
    QObject::connect(x.sin_clientes, &QPushButton::clicked, p,
                     protegido([p] { p->dialogos.advertencia("Atención", "No hay clientes guardados."); }));
    nuevo = x.sin_clientes;
    x.cliente = nullptr;
  } else {
    x.cliente = lista_oscura(x.nombres_clientes, 40, recuadro_libros);
    x.cliente->setObjectName(QStringLiteral("cliente_libros"));
    conectar_cliente_libros(v);
    nuevo = x.cliente;
    x.sin_clientes = nullptr;
  }
  x.columna_libros->insertWidget(lugar < 0 ? 1 : lugar, nuevo, 0, Qt::AlignLeft);
  if (antes != nullptr) {
    x.columna_libros->removeWidget(antes);
    antes->hide();
    antes->deleteLater();
  }
  QWidget::setTabOrder(v.vista_previa, nuevo);
  QWidget::setTabOrder(nuevo, x.mes);
  nuevo->show();
}

}  // namespace kestrova::ui
