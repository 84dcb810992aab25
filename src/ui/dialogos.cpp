/*
 * Turns Qt's message boxes and file pickers into plain callables that take and return standard
 * library types, so a window can ask something and carry on with the answer. dialogos_qt fills the
 * structure with lambdas; those that show a box share one guarded parent pointer and block the
 * caller until the user answers. Notices go through mostrar_cuadro, which shortens long texts. The
 * file pickers differ only in how they set up the dialog: they all finish in ejecutar, where a
 * cancelled dialog becomes nullopt.
 */
#include "ui/dialogos.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QEventLoop>
#include <QMessageBox>
#include <QDesktopServices>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QPointer>
#include <QString>

namespace kestrova::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::optional<std::filesystem::path> ruta_de(const QString& elegida) {
  if (elegida.isEmpty()) return std::nullopt;
  return std::filesystem::path(elegida.toStdString());
}

// Filtro de Qt para un tipo de archivo: "Archivos de Excel (*.xlsx)".
QString filtro(const comun::PeticionGuardar& p) { return q(p.tipo_nombre) + " (" + q(p.patron) + ")"; }

// La columna "Tipo" del diálogo de archivos de Qt: las traducciones de Qt no traen
// "Folder" ni "Drive"; los archivos llevan el nombre de su tipo MIME, que sí sale
// en el idioma de la aplicación.
class TiposEnEspanol : public QFileIconProvider {
 public:
  // The root test comes first because a root is also a directory: "/" gives "Unidad", and with the
  // tests swapped it would give "Carpeta".
  QString type(const QFileInfo& info) const override {
    if (info.isRoot()) return QStringLiteral("Unidad");
    if (info.isDir()) return QStringLiteral("Carpeta");
    return QFileIconProvider::type(info);
  }
};

// Renglones que un cuadro muestra enteros; de un texto más largo (el detalle de una
// carga masiva de cientos de filas) se ven los primeros y el texto completo queda en
// "Mostrar detalles…", con su barra de desplazamiento: el cuadro nunca pasa del alto de
// la pantalla.
constexpr qsizetype RENGLONES_A_LA_VISTA = 18;

void mostrar_cuadro(QWidget* padre, QMessageBox::Icon icono, const std::string& titulo, const std::string& texto) {
  QMessageBox cuadro(icono, q(titulo), q(texto), QMessageBox::Ok, padre);
  const QStringList renglones = q(texto).split(QLatin1Char('\n'));
  // Up to 18 lines the text stays as given. With 19, the first 18 are kept and the added line
  // counts "1 renglón"; with 20, "2 renglones".
  if (renglones.size() > RENGLONES_A_LA_VISTA) {
    const qsizetype resto = renglones.size() - RENGLONES_A_LA_VISTA;
    cuadro.setText(QStringList(renglones.mid(0, RENGLONES_A_LA_VISTA)).join(QLatin1Char('\n')) +
                   QStringLiteral("\n… (%1 %2 más en «Mostrar detalles»)")
                       .arg(resto)
                       .arg(resto == 1 ? QStringLiteral("renglón") : QStringLiteral("renglones")));
    cuadro.setDetailedText(q(texto));
  }
  cuadro.exec();
}

// Muestra el diálogo (modal) y devuelve lo elegido, o nada si se canceló.
std::optional<std::filesystem::path> ejecutar(QFileDialog& dialogo) {
  TiposEnEspanol tipos;
  // The dialog does not take ownership of the provider, so it has to stay alive until exec()
  // returns.
  dialogo.setIconProvider(&tipos);
  // An accepted dialog with no selection counts as cancelled, which also keeps first() from
  // running on an empty list.
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return std::nullopt;
  return ruta_de(dialogo.selectedFiles().first());
}

}  // namespace

std::optional<std::filesystem::path> elegir_archivo_qt(QWidget* padre, const std::string& titulo,
                                                       const std::string& filtros,
                                                       const std::filesystem::path& carpeta) {
  // With the error_code overload, a folder that is missing or cannot be queried gives false
  // instead of throwing, and the dialog then gets no starting folder.
  std::error_code ec;
  const QString inicio =
      !carpeta.empty() && std::filesystem::is_directory(carpeta, ec) ? q(carpeta.string()) : QString();
  QFileDialog dialogo(padre, q(titulo), inicio, q(filtros));
  dialogo.setFileMode(QFileDialog::ExistingFile);
  return ejecutar(dialogo);
}

Dialogos dialogos_qt(QWidget* padre) {
  // QPointer becomes null when the widget is destroyed, so a later call passes a null parent
  // instead of a dangling one.
  QPointer<QWidget> p(padre);
  Dialogos d;
  d.informacion = [p](const std::string& t, const std::string& x) {
    mostrar_cuadro(p, QMessageBox::Information, t, x);
  };
  d.advertencia = [p](const std::string& t, const std::string& x) { mostrar_cuadro(p, QMessageBox::Warning, t, x); };
  d.error = [p](const std::string& t, const std::string& x) { mostrar_cuadro(p, QMessageBox::Critical, t, x); };
  d.preguntar = [p](const std::string& t, const std::string& x) {
    return QMessageBox::question(p, q(t), q(x), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  };
  d.abrir = [](const std::filesystem::path& ruta) { QDesktopServices::openUrl(QUrl::fromLocalFile(q(ruta.string()))); };
  // Copies d.abrir at this point, so abrir must be assigned first; replacing it later in the
  // structure does not change what this button calls.
  d.guardado = [p, abrir_carpeta = d.abrir](const std::string& t, const std::string& x,
                                            const std::filesystem::path& carpeta) {
    QMessageBox cuadro(QMessageBox::Information, q(t), q(x), QMessageBox::Ok, p);
    QPushButton* abrir = cuadro.addButton(QStringLiteral("Abrir carpeta"), QMessageBox::ActionRole);
    cuadro.exec();
    if (cuadro.clickedButton() == abrir) abrir_carpeta(carpeta);
  };
  d.decidir = [p](const std::string& t, const std::string& x, const std::string& aceptar,
                  const std::string& cancelar) {
    QMessageBox cuadro(QMessageBox::Warning, q(t), q(x), QMessageBox::NoButton, p);
    QPushButton* si = cuadro.addButton(q(aceptar), QMessageBox::AcceptRole);
    QPushButton* no = cuadro.addButton(q(cancelar), QMessageBox::RejectRole);
    // Enter and Escape both land on the refusing button, so accepting takes a deliberate choice.
    cuadro.setDefaultButton(no);
    cuadro.setEscapeButton(no);
    cuadro.exec();
    return cuadro.clickedButton() == si;
  };
  // Runs a nested event loop on the calling thread and polls terminado() there every 20 ms. Work
  // that is already done returns true without showing a box. Cancelling only ends the wait: the
  // caller has to stop the work when it gets false.
  d.esperar = [p](const std::string& t, const std::string& x, const std::function<bool()>& terminado) {
    if (terminado()) return true;
    // Equal limits of 0 and 0 make the bar a busy indicator, since no progress figure is
    // available.
    QProgressDialog aviso(q(x), QStringLiteral("Cancelar"), 0, 0, p);
    aviso.setWindowTitle(q(t));
    aviso.setWindowModality(Qt::WindowModal);
    aviso.setMinimumDuration(0);
    aviso.setAutoClose(false);
    aviso.setAutoReset(false);
    QEventLoop bucle;
    QTimer revisar;
    QObject::connect(&revisar, &QTimer::timeout, &bucle, [&] {
      if (terminado()) bucle.quit();
    });
    QObject::connect(&aviso, &QProgressDialog::canceled, &bucle, &QEventLoop::quit);
    revisar.start(20);
    aviso.show();
    bucle.exec();
    // Cancelling wins even if the work finished in the meantime, and terminado() is asked again
    // because the loop can also end for other reasons, such as the application quitting.
    return !aviso.wasCanceled() && terminado();
  };
  d.elegir_carpeta = [p](const std::string& titulo, const std::filesystem::path& propuesta) {
    std::error_code ec;
    QString inicio =
        !propuesta.empty() && std::filesystem::is_directory(propuesta, ec) ? q(propuesta.string()) : QString();
    QFileDialog dialogo(p, q(titulo), inicio);
    dialogo.setFileMode(QFileDialog::Directory);
    dialogo.setOption(QFileDialog::ShowDirsOnly);
    return ejecutar(dialogo);
  };
  d.elegir_archivo = [p](const std::string& titulo) { return elegir_archivo_qt(p, titulo, std::string()); };
  d.pedir_ruta_guardar = [p](const comun::PeticionGuardar& pet) -> std::optional<std::filesystem::path> {
    QFileDialog dialogo(p, q(pet.titulo), q(pet.nombre_inicial), filtro(pet));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    QString ext = q(pet.extension);
    // ".xlsx" becomes "xlsx"; Qt adds the dot itself when the typed name has no suffix, so "libro"
    // comes back as "libro.xlsx".
    if (ext.startsWith('.')) ext.remove(0, 1);
    dialogo.setDefaultSuffix(ext);
    return ejecutar(dialogo);
  };
  return d;
}

}  // namespace kestrova::ui
