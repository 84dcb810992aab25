#include "revision/conversion_usd.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "../clientes/carpeta_prueba.h"
#include "comun/campos.h"
#include "fel/clasificacion.h"
#include "servidor_banguat.h"
#include "tipo_cambio/redondeo.h"

namespace kestrova::revision {
namespace {

namespace c = comun::campo;
using comun::Registro;
using comun::Valor;
using tipo_cambio::redondear_6;
using tipo_cambio::prueba::mensaje_de;
using tipo_cambio::prueba::ServidorBanguat;
namespace prueba = tipo_cambio::prueba;

const std::string REGIMEN_DEFINITIVA = "Sujeto a Retención Definitiva ISR";

struct Doc {
  std::string moneda = "USD";
  std::string fecha = "2025-01-15T10:30:00-06:00";
  std::string numero = "1";
  std::string tipo = "FACT";
  Valor total = 100.0;
  Valor iva = 10.71;
};

Registro documento(const Doc& d) {
  Registro r = Registro::documento();
  r.poner(c::FECHA_EMISION, d.fecha);
  r.poner(c::NUMERO_CERTIFICACION, "CERT-" + d.numero);
  r.poner(c::SERIE, std::string("A"));
  r.poner(c::NUMERO, d.numero);
  r.poner(c::TIPO_FACTURA, d.tipo);
  r.poner(c::REGIMEN, REGIMEN_DEFINITIVA);
  r.poner(c::MONEDA, d.moneda);
  r.poner(c::TOTAL, d.total);
  r.poner(c::IVA, d.iva);
  r.poner(c::DESCUENTOS, 2.5);
  r.poner(c::RET_IVA, 1.0);
  r.poner(c::RET_ISR, 1.0);
  r.poner(c::PETROLEO, std::string("1,000.25"));
  r.poner(c::TURISMO_HOSPEDAJE, std::string("-"));
  r.poner(c::CANTIDAD, 3.0);
  r.poner(c::DESCRIPCION, std::string("Servicio de consultoría"));
  return r;
}

// Fila de ítem que repite los 15 primeros campos del documento.
Registro item(const Registro& doc, double precio) {
  Registro r = Registro::item();
  for (std::size_t i = 0; i < c::CAMPOS_COMUNES_ITEM; ++i) r.valor(i) = doc.valor(i);
  r.poner(c::MONEDA, doc[c::MONEDA]);
  r.poner(c::CANTIDAD_PREVIEW, std::string("2"));
  r.poner(c::CANTIDAD, 2.0);
  r.poner(c::PRECIO_UNITARIO, precio);
  r.poner(c::DESCUENTOS, std::string(""));
  r.poner(c::TOTAL, 2 * precio);
  r.poner(c::IVA, 2 * precio * 0.12 / 1.12);
  r.poner(c::TABACO, 0.5);
  return r;
}

double num(const Registro& r, comun::Campo campo) { return std::get<double>(r[campo]); }

// Tasas por fecha DD/MM/AAAA que contesta el servidor local.
ServidorBanguat servidor_con(std::map<std::string, std::string> tasas) {
  return ServidorBanguat(prueba::responder_tasas([tasas](const std::string& f) -> std::optional<std::string> {
    auto t = tasas.find(f);
    if (t == tasas.end()) return std::nullopt;
    return t->second;
  }));
}

TEST(ConversionUsd, SinCasillaDevuelveLoRecibidoSinConsultar) {
  const Registros datos = {documento({})};
  const Registros filas = {item(datos[0], 50.0)};
  // Sin casilla no se lee la configuración ni se consulta nada: el servicio por
  // omisión (internet) nunca se alcanza.
  auto [docs, items] = _aplicar_conversion_usd_gtq(datos, filas, false, comun::ServicioBanguat{});
  EXPECT_EQ(docs, datos);
  EXPECT_EQ(items, filas);
}

TEST(ConversionUsd, SinDocumentosEnDolaresDevuelveCopiasIguales) {
  ServidorBanguat servidor = servidor_con({{"15/01/2025", "7.8"}});
  const Registros datos = {documento({.moneda = "GTQ"}), documento({.moneda = "EUR", .numero = "2"})};
  // Una fila en dólares sin documento en dólares tampoco se convierte: sin
  // documentos en dólares no se busca ninguna tasa.
  const Registros filas = {item(datos[0], 50.0), item(datos[1], 10.0), item(documento({.numero = "3"}), 5.0)};
  auto [docs, items] = convertir_usd_a_gtq(datos, filas, servidor.servicio());
  EXPECT_EQ(docs, datos);
  EXPECT_EQ(items, filas);
  EXPECT_TRUE(servidor.peticiones().empty());
}

// La selección entregada se convierte en su lugar y da lo mismo que convertir copias
// (con y sin documentos en dólares, y sin casilla); el servicio se consulta igual.
TEST(ConversionUsd, LaSeleccionEntregadaSeConvierteEnSuLugarIgualQueLasCopias) {
  ServidorBanguat servidor = servidor_con({{"15/01/2025", "7.8"}, {"14/01/2025", "7.7"}});
  const Registro usd = documento({.moneda = "USD"});
  const Registro gtq = documento({.moneda = "GTQ", .numero = "2"});
  const std::vector<Registros> casos = {{gtq}, {usd, gtq}, {gtq, usd, usd}};
  for (const Registros& datos : casos) {
    Registros filas;
    for (const Registro& d : datos) filas.push_back(item(d, 25.0));
    filas.push_back(item(documento({.numero = "9"}), 5.0));  // en dólares, sin su documento
    const DatosExportar copias = convertir_usd_a_gtq(datos, filas, servidor.servicio());
    EXPECT_EQ(convertir_usd_a_gtq(DatosExportar{datos, filas}, servidor.servicio()), copias);
    EXPECT_EQ(_aplicar_conversion_usd_gtq(DatosExportar{datos, filas}, true, servidor.servicio()), copias);
    EXPECT_EQ(_aplicar_conversion_usd_gtq(DatosExportar{datos, filas}, false, servidor.servicio()),
              (DatosExportar{datos, filas}));
  }
}

TEST(ConversionUsd, DocumentoEItemsPasanAQuetzales) {
  ServidorBanguat servidor = servidor_con({{"15/01/2025", "7.8"}});
  const Registros datos = {documento({.moneda = " usd "})};
  const Registros filas = {item(datos[0], 50.0)};
  auto [docs, items] = convertir_usd_a_gtq(datos, filas, servidor.servicio());

  const Registro& d = docs[0];
  EXPECT_EQ(num(d, c::TOTAL), 780.0);
  EXPECT_EQ(num(d, c::IVA), 83.538);
  EXPECT_EQ(num(d, c::DESCUENTOS), 19.5);
  EXPECT_EQ(num(d, c::PETROLEO), redondear_6(1000.25 * 7.8));
  EXPECT_EQ(num(d, c::TURISMO_HOSPEDAJE), 0.0);
  EXPECT_EQ(num(d, c::TARIFA_PORTUARIA), 0.0);
  EXPECT_EQ(d[c::MONEDA], Valor(std::string("GTQ")));
  EXPECT_EQ(d[c::CANTIDAD], Valor(3.0));
  EXPECT_EQ(d[c::DESCRIPCION], datos[0][c::DESCRIPCION]);
  EXPECT_EQ(d[c::FECHA_EMISION], datos[0][c::FECHA_EMISION]);

  const Registro& it = items[0];
  EXPECT_EQ(num(it, c::PRECIO_UNITARIO), 390.0);
  EXPECT_EQ(num(it, c::DESCUENTOS), 0.0);
  EXPECT_EQ(num(it, c::TOTAL), 780.0);
  EXPECT_EQ(num(it, c::IVA), redondear_6(100.0 * 0.12 / 1.12 * 7.8));
  EXPECT_EQ(num(it, c::TABACO), 3.9);
  EXPECT_EQ(it[c::CANTIDAD], Valor(2.0));
  EXPECT_EQ(it[c::CANTIDAD_PREVIEW], Valor(std::string("2")));
  EXPECT_EQ(it[c::RET_IVA], Valor(std::string("")));
  EXPECT_EQ(it[c::RET_ISR], Valor(std::string("")));
  EXPECT_EQ(it[c::MONEDA], Valor(std::string("GTQ")));

  // Los registros recibidos no cambian: una segunda exportación parte de dólares.
  EXPECT_EQ(datos[0][c::TOTAL], Valor(100.0));
  EXPECT_EQ(filas[0][c::PRECIO_UNITARIO], Valor(50.0));
  // Una sola petición, del séptimo día anterior a la fecha.
  ASSERT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_TRUE(prueba::sobre_rango_correcto(servidor.peticiones()[0], "08/01/2025", "15/01/2025"));
}

TEST(ConversionUsd, RetencionesDeLosImportesEnQuetzales) {
  // 1,000 dólares no llegan al mínimo de retención; 7,800 quetzales sí.
  ServidorBanguat servidor = servidor_con({{"15/01/2025", "7.8"}});
  const Registros datos = {documento({.total = 1000.0, .iva = 107.142857}),
                           documento({.numero = "2", .tipo = " fesp ", .total = 1000.0, .iva = 107.142857})};
  auto [docs, items] = convertir_usd_a_gtq(datos, {}, servidor.servicio());
  const double total = redondear_6(1000.0 * 7.8), iva = redondear_6(107.142857 * 7.8);
  const fel::Retenciones en_quetzales = fel::calcular_retenciones(REGIMEN_DEFINITIVA, total, iva);
  const fel::Retenciones en_dolares = fel::calcular_retenciones(REGIMEN_DEFINITIVA, 1000.0, 107.142857);
  ASSERT_GT(en_quetzales.ret_iva, 0.0);
  ASSERT_GT(en_quetzales.ret_isr, 0.0);
  ASSERT_EQ(en_dolares.ret_iva, 0.0);

  EXPECT_EQ(num(docs[0], c::RET_IVA), redondear_6(en_quetzales.ret_iva));
  EXPECT_EQ(num(docs[0], c::RET_ISR), redondear_6(en_quetzales.ret_isr));
  // Factura especial: el ISR sale de su propia escala; el IVA retenido, del régimen.
  EXPECT_EQ(num(docs[1], c::RET_IVA), redondear_6(en_quetzales.ret_iva));
  EXPECT_EQ(num(docs[1], c::RET_ISR), redondear_6(fel::calcular_isr_fesp(total, iva)));
}

TEST(ConversionUsd, UnaBusquedaPorTextoDeFechaDistinto) {
  ServidorBanguat servidor = servidor_con({{"15/01/2025", "7.8"}, {"16/01/2025", "7.9"}});
  const Registros datos = {
      documento({.numero = "1"}),
      documento({.numero = "2"}),  // misma fecha y hora: memo
      documento({.fecha = "2025-01-15T18:00:00-06:00", .numero = "3"}),  // mismo día, otra hora
      documento({.moneda = "GTQ", .fecha = "2025-01-17", .numero = "4"}),  // no se busca
      documento({.fecha = "2025-01-16", .numero = "5"}),
  };
  auto [docs, items] = convertir_usd_a_gtq(datos, {}, servidor.servicio());
  // Una petición para todas las fechas; la del documento en quetzales no cuenta.
  ASSERT_EQ(servidor.peticiones().size(), 1u);
  EXPECT_TRUE(prueba::sobre_rango_correcto(servidor.peticiones()[0], "08/01/2025", "16/01/2025"));
  EXPECT_EQ(num(docs[0], c::TOTAL), 780.0);
  EXPECT_EQ(num(docs[2], c::TOTAL), 780.0);
  EXPECT_EQ(num(docs[4], c::TOTAL), 790.0);
  EXPECT_EQ(docs[3], datos[3]);

  // Sin historial, cada exportación busca de nuevo y parte de los importes sin convertir.
  auto [docs2, items2] = convertir_usd_a_gtq(datos, {}, servidor.servicio());
  EXPECT_EQ(servidor.peticiones().size(), 2u);
  EXPECT_EQ(docs2, docs);
}

TEST(ConversionUsd, ItemsSegunLaClaveDeSuDocumento) {
  ServidorBanguat servidor = servidor_con({{"15/01/2025", "7.0"}, {"16/01/2025", "8.0"}, {"20/01/2025", "9.0"}});
  const Registro gtq = documento({.moneda = "GTQ", .numero = "9"});
  const Registro primero = documento({.numero = "1"});
  // Misma clave que `primero`, otra fecha: su tasa reemplaza la anterior para los ítems.
  const Registro repetido = documento({.fecha = "2025-01-16", .numero = "1"});
  const Registro huerfano_doc = documento({.fecha = "2025-01-20", .numero = "77"});
  Registro item_gtq_en_usd = item(gtq, 10.0);
  item_gtq_en_usd.poner(c::MONEDA, std::string("EUR"));

  const Registros datos = {gtq, primero, repetido};
  const Registros filas = {item(gtq, 10.0), item(primero, 1.0), item(huerfano_doc, 1.0), item_gtq_en_usd};
  auto [docs, items] = convertir_usd_a_gtq(datos, filas, servidor.servicio());

  EXPECT_EQ(items[0], filas[0]);  // ítem de un documento en quetzales
  EXPECT_EQ(num(items[1], c::PRECIO_UNITARIO), 8.0);  // tasa del último documento con su clave
  // Un ítem en dólares sin documento convertido busca la tasa de su propia fecha.
  EXPECT_EQ(num(items[2], c::PRECIO_UNITARIO), 9.0);
  EXPECT_EQ(items[2][c::MONEDA], Valor(std::string("GTQ")));
  EXPECT_EQ(items[3], filas[3]);
  EXPECT_EQ(num(docs[1], c::TOTAL), 700.0);
  EXPECT_EQ(num(docs[2], c::TOTAL), 800.0);
}

TEST(ConversionUsd, RedondeoASeisDecimalesConEmpatesAlPar) {
  ServidorBanguat servidor = servidor_con({{"15/01/2025", "1"}});
  // 0.0078125 y 0.0234375 son empates exactos en binario.
  const Registros datos = {documento({.total = 0.0078125, .iva = 0.0234375})};
  auto [docs, items] = convertir_usd_a_gtq(datos, {}, servidor.servicio());
  EXPECT_EQ(num(docs[0], c::TOTAL), 0.007812);
  EXPECT_EQ(num(docs[0], c::IVA), 0.023438);
}

// Un importe convertido que no es finito, o que se redondea a cero desde uno que no
// lo era, es un error que nombra el documento: nunca "inf" ni Q0.00 en un libro.
TEST(ConversionUsd, UnImporteImposibleEsUnErrorQueNombraElDocumento) {
  struct Caso {
    const char* nombre;
    Valor total;
    double precio;  // del ítem
    double tasa;
    std::string mensaje;  // vacío: se convierte
  };
  const std::string doc = "No se puede convertir a quetzales FACT A-1, emitido 2025-01-15T10:30:00-06:00: ";
  const Caso casos[] = {
      {"total enorme", 1e308, 50.0, 7.8, doc + "su «Total» de 1e+308 dólares por la tasa 7.8 no da un importe finito."},
      // Con una tasa imposible (que la búsqueda ya no da, pero otra fuente podría), el
      // primer importe que se convierte: los descuentos.
      {"tasa enorme", 1380.0, 50.0, 1e308,
       doc + "su «Descuentos» de 2.5 dólares por la tasa 1e+308 no da un importe finito."},
      {"tasa diminuta", 1380.0, 50.0, 5e-324,
       doc + "su «Descuentos» de 2.5 dólares por la tasa 5e-324 se redondea a cero."},
      {"total diminuto", 1e-9, 50.0, 7.8, doc + "su «Total» de 1e-09 dólares por la tasa 7.8 se redondea a cero."},
      {"precio de ítem diminuto", 100.0, 1e-9, 7.8,
       doc + "su «Precio Unitario» de 1e-09 dólares por la tasa 7.8 se redondea a cero."},
      {"cero sigue siendo cero", 0.0, 0.0, 7.8, ""},
      {"texto vacío es cero", std::string(""), 50.0, 7.8, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    Registro d = documento({.total = k.total, .iva = 0.0});
    const Registros datos = {d};
    const Registros filas = {item(d, k.precio)};
    const auto convertir = [&] { return convertir_con_tasas(datos, filas, [&](const std::string&) { return k.tasa; }); };
    if (k.mensaje.empty()) {
      EXPECT_NO_THROW(convertir());
      continue;
    }
    try {
      convertir();
      ADD_FAILURE() << "no falló";
    } catch (const ImporteNoConvertible& e) {
      EXPECT_EQ(e.what(), k.mensaje);
    }
  }
}

TEST(ConversionUsd, SinTasaFallaSinResultadoAMedias) {
  ServidorBanguat servidor = servidor_con({{"15/01/2025", "7.8"}});
  const Registros buenos = {documento({})};
  struct Caso {
    std::string fecha;
    std::string mensaje;
  };
  const Caso casos[] = {
      {"", "Fecha de emisión vacía."},
      {"15/01/2025", "Fecha de emisión inválida: 15/01/2025"},
      {"2024-03-02T10:00:00-06:00",
       "No se pudo obtener tipo de cambio BANGUAT para la fecha 2024-03-02T10:00:00-06:00 ni para los 7 días hábiles "
       "anteriores."},
  };
  for (const auto& c : casos) {
    Registros datos = buenos;
    datos.push_back(documento({.fecha = c.fecha, .numero = "2"}));
    EXPECT_EQ(mensaje_de([&] { convertir_usd_a_gtq(datos, {}, servidor.servicio()); }), c.mensaje);
  }
}

}  // namespace
}  // namespace kestrova::revision
