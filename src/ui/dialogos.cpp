#include "ui/dialogos.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>

namespace kestrova::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::optional<std::filesystem::path> ruta_de(const QString& elegida) {
  if (elegida.isEmpty()) return std::nullopt;
  return std::filesystem::path(elegida.toStdString());
}

// Filtro de Qt para un tipo de archivo: "Excel files (*.xlsx)".
QString filtro(const comun::PeticionGuardar& p) {
  return q(p.tipo_nombre) + " (" + q(p.patron) + ")";
}

}  // namespace

Dialogos dialogos_qt(QWidget* padre) {
  QPointer<QWidget> p(padre);
  Dialogos d;
  d.informacion = [p](const std::string& t, const std::string& x) { QMessageBox::information(p, q(t), q(x)); };
  d.advertencia = [p](const std::string& t, const std::string& x) { QMessageBox::warning(p, q(t), q(x)); };
  d.error = [p](const std::string& t, const std::string& x) { QMessageBox::critical(p, q(t), q(x)); };
  d.preguntar = [p](const std::string& t, const std::string& x) {
    return QMessageBox::question(p, q(t), q(x), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  };
  d.elegir_carpeta = [p](const std::string& titulo, const std::filesystem::path& propuesta) {
    std::error_code ec;
    QString inicio = !propuesta.empty() && std::filesystem::is_directory(propuesta, ec) ? q(propuesta.string()) : QString();
    return ruta_de(QFileDialog::getExistingDirectory(p, q(titulo), inicio, QFileDialog::ShowDirsOnly));
  };
  d.elegir_archivo = [p](const std::string& titulo) {
    return ruta_de(QFileDialog::getOpenFileName(p, q(titulo)));
  };
  d.pedir_ruta_guardar = [p](const comun::PeticionGuardar& pet) -> std::optional<std::filesystem::path> {
    QFileDialog dialogo(p, q(pet.titulo), q(pet.nombre_inicial), filtro(pet));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    QString ext = q(pet.extension);
    if (ext.startsWith('.')) ext.remove(0, 1);
    dialogo.setDefaultSuffix(ext);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return std::nullopt;
    return ruta_de(dialogo.selectedFiles().first());
  };
  return d;
}

}  // namespace kestrova::ui
