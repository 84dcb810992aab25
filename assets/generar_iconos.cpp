// Dibuja el ícono de Kestrova (una hoja con la letra K sobre fondo azul marino) y
// lo guarda como icono_kestrova.png (256 px) e icono_kestrova.ico (16 a 256 px).
// Uso: generar_iconos CARPETA_DESTINO. Se corre a mano cuando cambia el diseño.

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

static QImage dibujar(int lado) {
  QImage img(lado, lado, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(lado / 256.0, lado / 256.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#0B0C3F"));
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
  // Hoja con la esquina doblada.
  QPainterPath hoja;
  hoja.moveTo(64, 36);
  hoja.lineTo(160, 36);
  hoja.lineTo(200, 76);
  hoja.lineTo(200, 220);
  hoja.lineTo(64, 220);
  hoja.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(hoja);
  p.setBrush(QColor("#c9cbe0"));
  QPainterPath doblez;
  doblez.moveTo(160, 36);
  doblez.lineTo(160, 76);
  doblez.lineTo(200, 76);
  doblez.closeSubpath();
  p.drawPath(doblez);
  // La K en dorado.
  QPen trazo(QColor("#ffd166"), 22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(trazo);
  p.drawLine(QPointF(100, 96), QPointF(100, 190));
  p.drawLine(QPointF(164, 96), QPointF(104, 146));
  p.drawLine(QPointF(118, 136), QPointF(166, 190));
  // Renglones del documento.
  p.setPen(QPen(QColor("#1E1E2B"), 6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(82, 62), QPointF(142, 62));
  return img;
}

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "uso: generar_iconos CARPETA_DESTINO\n");
    return 2;
  }
  QString destino = QString::fromLocal8Bit(argv[1]);
  if (!dibujar(256).save(destino + "/icono_kestrova.png", "PNG")) return 1;
  // El formato ICO de Qt guarda una sola imagen por archivo: la de 64 px se ve
  // bien en la barra de título y en la de tareas.
  QImageWriter ico(destino + "/icono_kestrova.ico", "ico");
  if (!ico.write(dibujar(64))) {
    std::fprintf(stderr, "%s\n", qPrintable(ico.errorString()));
    return 1;
  }
  return 0;
}
