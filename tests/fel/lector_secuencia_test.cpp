// Pruebas de la lectura de muchos archivos seguidos: el analizador y la memoria de
// lectura pasan de un archivo al siguiente, y nada de un archivo (sus fallos, sus
// entidades, su tamaño, sus prefijos) puede cambiar lo que da el que le sigue.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "documento_prueba.h"
#include "zip_prueba.h"
#include "fel/lector.h"
#include "fel/xml_dte.h"

namespace kestrova::fel {
namespace {

using prueba::CarpetaTemporal;
using prueba::Documento;

const std::vector<std::string> CLIENTE = {"1234567K"};

// Lo que da un archivo: sus registros o el texto de su fallo.
struct Salida {
  std::vector<comun::Registro> datos;
  std::vector<comun::Registro> filas;
  std::string fallo;
  bool operator==(const Salida&) const = default;
};

Salida leer_con(AnalizadorXml* analizador, const std::string& bytes) {
  ResultadoLectura r;
  Salida s;
  try {
    if (analizador) procesar_bytes_fel(*analizador, bytes, false, CLIENTE, r);
    else procesar_bytes_fel(bytes, false, CLIENTE, r);
  } catch (const std::exception& e) {
    s.fallo = e.what();
  }
  s.datos = std::move(r.datos);
  s.filas = std::move(r.filas_itemizadas);
  return s;
}

// Documentos de formas muy distintas, buenos y malos.
std::vector<std::string> documentos_variados() {
  std::vector<std::string> v;
  v.push_back(Documento{}.xml());
  Documento con_entidad;
  con_entidad.certificacion = prueba::certificacion("VARIADO-1");
  con_entidad.declaracion = "<?xml version=\"1.0\"?><!DOCTYPE dte:GTDocumento [<!ENTITY e \"ABC\">]>";
  con_entidad.items = prueba::item("1", "&e; cemento", "5.00", "5.00", prueba::impuesto("IVA", "0.54"));
  v.push_back(con_entidad.xml());
  Documento bomba;
  bomba.certificacion = prueba::certificacion("VARIADO-2");
  bomba.declaracion =
      "<?xml version=\"1.0\"?><!DOCTYPE dte:GTDocumento [<!ENTITY a \"" + std::string(4096, 'x') + "\">]>";
  std::string citas;
  for (int i = 0; i < 600; ++i) citas += "&a;";
  bomba.receptor = "<dte:Receptor IDReceptor=\"1234567K\" NombreReceptor=\"" + citas + "\"/>";
  v.push_back(bomba.xml());
  Documento latin1;
  latin1.certificacion = prueba::certificacion("VARIADO-3");
  latin1.declaracion = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
  latin1.items = prueba::item("3",
                              "Ca\xF1"
                              "a de az\xFA"
                              "car",
                              "2.00", "6.00", prueba::impuesto("IVA", "0.64"));
  v.push_back(latin1.xml());
  v.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\x28</a>");
  v.push_back("<a><b></a>");
  v.push_back("");
  Documento otro_prefijo;
  otro_prefijo.certificacion = prueba::certificacion("VARIADO-4");
  std::string x = otro_prefijo.xml();
  for (std::size_t p = x.find("dte:"); p != std::string::npos; p = x.find("dte:", p + 1)) x.replace(p, 4, "f:");
  for (std::size_t p = x.find("xmlns:dte"); p != std::string::npos; p = x.find("xmlns:dte", p + 1))
    x.replace(p, 9, "xmlns:f");
  v.push_back(x);
  Documento prefijo_sin_declarar;
  prefijo_sin_declarar.certificacion = prueba::certificacion("VARIADO-5");
  prefijo_sin_declarar.despues = "<zz:Firma>x</zz:Firma>";
  v.push_back(prefijo_sin_declarar.xml());
  Documento grande;
  grande.certificacion = prueba::certificacion("VARIADO-6");
  grande.despues =
      "<ds:Signature><ds:SignatureValue>" + std::string(300000, 'Q') + "</ds:SignatureValue></ds:Signature>";
  grande.items = prueba::item("1", "Tasa por Alumbrado Público (Cobro Municipal)", "12.00", "12.00");
  v.push_back(grande.xml());
  v.push_back(Documento{}.xml().substr(0, 200));
  return v;
}

TEST(LecturaSeguida, CadaArchivoDaLoMismoQueLeidoSolo) {
  const std::vector<std::string> docs = documentos_variados();
  std::vector<Salida> solos;
  for (const auto& d : docs) solos.push_back(leer_con(nullptr, d));
  ASSERT_TRUE(solos[0].fallo.empty()) << solos[0].fallo;
  ASSERT_FALSE(solos[2].fallo.empty()) << "la bomba de entidades falla";
  // Cada documento detrás de cada otro: en orden, al revés y repetidos.
  AnalizadorXml analizador;
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    for (std::size_t k = 0; k < docs.size(); ++k) {
      const std::size_t i = vuelta == 0 ? k : docs.size() - 1 - k;
      EXPECT_EQ(leer_con(&analizador, docs[i]), solos[i]) << "documento " << i << ", vuelta " << vuelta;
      EXPECT_EQ(leer_con(&analizador, docs[0]), solos[0]) << "el bueno después del documento " << i;
    }
  }
}

TEST(LecturaSeguida, LaCarpetaDaLoMismoQueCadaArchivoSolo) {
  const std::vector<std::string> docs = documentos_variados();
  CarpetaTemporal c;
  for (std::size_t i = 0; i < docs.size(); ++i) c.escribir("doc-" + std::to_string(i) + ".xml", docs[i]);
  const ResultadoLectura r = procesar_carpeta_xml(c.ruta(), "COMPRAS", CLIENTE, nullptr);

  // Lo esperado, archivo por archivo en el mismo orden de la carpeta y cada uno solo.
  ResultadoLectura esperado;
  for (const auto& e : std::filesystem::directory_iterator(c.ruta())) {
    const std::size_t i = std::stoul(e.path().stem().string().substr(4));
    Salida s = leer_con(nullptr, docs[i]);
    if (!s.fallo.empty()) {
      std::string linea = "Error en " + e.path().filename().string() + ": ";
      for (char ch : s.fallo) linea += ch == '\n' ? std::string("\\n") : std::string(1, ch);
      esperado.errores.push_back(linea);
    }
    for (auto& d : s.datos) esperado.datos.push_back(std::move(d));
    for (auto& f : s.filas) esperado.filas_itemizadas.push_back(std::move(f));
  }
  EXPECT_EQ(r.errores, esperado.errores);
  EXPECT_EQ(r.datos, esperado.datos);
  EXPECT_EQ(r.filas_itemizadas, esperado.filas_itemizadas);
}

// Varios lectores a la vez dan lo mismo que uno solo: los mismos registros, errores,
// resumen y líneas de consola, en el mismo orden, aun con más archivos de los que
// caben en una tanda, con uno grande de los que se leen a solas, con documentos
// repetidos (el primero en el orden de la carpeta gana), anulaciones antes y después
// de su documento y archivos .zip con documentos, repetidos y anulaciones dentro.
TEST(LecturaSeguida, VariosHilosDanLoMismoQueUno) {
  const std::vector<std::string> docs = documentos_variados();
  CarpetaTemporal c;
  auto documento = [](int i) {
    Documento d;
    d.totales = "<dte:Totales><dte:GranTotal>" + std::to_string(i) + ".25</dte:GranTotal></dte:Totales>";
    if (i % 3 == 0) d.datos_generales = R"(<dte:DatosGenerales CodigoMoneda="USD" Tipo="FACT"/>)";
    d.certificacion = prueba::certificacion("AUT-" + std::to_string(i));
    return d.xml();
  };
  for (int i = 0; i < 700; ++i) {
    const std::string x = i % 7 == 0 ? docs[static_cast<std::size_t>(i / 7) % docs.size()] : documento(i);
    c.escribir(std::string("f").append(std::to_string(i)).append(".xml"), x);
    if (i % 13 == 0) c.escribir("anula" + std::to_string(i) + ".xml", prueba::anulacion("aut-" + std::to_string(i)));
    if (i % 29 == 0) c.escribir("copia" + std::to_string(i) + ".xml", documento(i));
  }
  for (int k = 0; k < 12; ++k) {
    std::vector<prueba::EntradaPrueba> entradas;
    for (int j = 0; j < 30; ++j) entradas.push_back({"z/" + std::to_string(j) + ".xml", documento(1000 + 30 * k + j)});
    entradas.push_back({"repetido.xml", documento(k * 50 + 1)});
    entradas.push_back({"anulacion.xml", prueba::anulacion("AUT-" + std::to_string(1000 + 30 * k))});
    entradas.push_back({"../fuera.xml", documento(5000 + k)});
    entradas.push_back({"sin-documento.xml", prueba::anulacion("NO-ESTA-" + std::to_string(k))});
    c.escribir("lote" + std::to_string(k) + ".zip", prueba::zip_con(entradas));
  }
  // Uno grande, que se lee sin otros a la vez, en medio de los demás.
  Documento grande;
  grande.items = prueba::item("1", std::string(17u << 20, 'A'), "1", "1");
  c.escribir("grande.xml", grande.xml());
  // La consola (en la ventana, un widget) solo se llama desde el hilo que lee.
  const std::thread::id este_hilo = std::this_thread::get_id();
  auto leer = [&](unsigned hilos, MemoriaLectura memoria = MemoriaLectura::copiar) {
    std::vector<std::string> consola;
    ResultadoLectura r = procesar_carpeta_xml(
        c.ruta(), "COMPRAS", CLIENTE,
        [&](std::string_view l) {
          EXPECT_EQ(std::this_thread::get_id(), este_hilo);
          consola.emplace_back(l);
        },
        hilos, memoria);
    return std::make_pair(std::move(r), std::move(consola));
  };
  const auto [uno, consola_uno] = leer(1);
  ASSERT_GT(uno.datos.size(), 900u);
  ASSERT_GT(uno.errores.size(), 10u);
  auto cuenta = [](const std::vector<std::string>& v, std::string_view parte) {
    return std::count_if(v.begin(), v.end(), [&](const std::string& t) { return t.find(parte) != std::string::npos; });
  };
  EXPECT_GE(cuenta(uno.errores, "Documento repetido"), 12 + 24);
  EXPECT_GE(cuenta(consola_uno, "Anulada: "), 12 + 40);
  EXPECT_GE(cuenta(consola_uno, "Anulación sin documento en la carpeta: "), 12);
  // Con los registros de los otros hilos copiados o traspasados.
  for (auto [hilos, memoria] : {std::pair{2u, MemoriaLectura::copiar}, std::pair{3u, MemoriaLectura::copiar},
                                std::pair{0u, MemoriaLectura::copiar}, std::pair{3u, MemoriaLectura::traspasar}}) {
    const auto [varios, consola_varios] = leer(hilos, memoria);
    EXPECT_EQ(varios.datos, uno.datos) << hilos << " hilos, " << static_cast<int>(memoria);
    EXPECT_EQ(varios.filas_itemizadas, uno.filas_itemizadas) << hilos << " hilos, " << static_cast<int>(memoria);
    EXPECT_EQ(varios.errores, uno.errores) << hilos << " hilos, " << static_cast<int>(memoria);
    EXPECT_EQ(consola_varios, consola_uno) << hilos << " hilos, " << static_cast<int>(memoria);
    const Resumen& a = varios.resumen;
    const Resumen& b = uno.resumen;
    EXPECT_EQ(std::make_tuple(a.q_count, a.usd_count, a.q_total, a.usd_total, a.q_iva, a.usd_iva, a.errores),
              std::make_tuple(b.q_count, b.usd_count, b.q_total, b.usd_total, b.q_iva, b.usd_iva, b.errores))
        << hilos << " hilos, " << static_cast<int>(memoria);
  }
}

// Las tandas de archivos se listan, leen, unen y liberan en cadena: con carpetas de
// cada tamaño alrededor del de una tanda (vacía, una tanda justa, una y un archivo,
// varias), tres hilos dan lo mismo que uno, en los dos modos de memoria.
TEST(LecturaSeguida, LasTandasDanLoMismoConCadaTamanoDeCarpeta) {
  CarpetaTemporal c;
  int escritos = 0;
  auto hasta = [&](int n) {
    for (; escritos < n; ++escritos) {
      Documento d;
      d.certificacion = prueba::certificacion("T-" + std::to_string(escritos % 300));  // repetidos pasado el 300
      d.totales = "<dte:Totales><dte:GranTotal>" + std::to_string(escritos) + ".5</dte:GranTotal></dte:Totales>";
      c.escribir("t" + std::to_string(escritos) + ".xml", escritos % 97 == 5 ? "<roto" : d.xml());
    }
  };
  for (int n : {0, 1, 256, 257, 513}) {
    hasta(n);
    const ResultadoLectura uno = procesar_carpeta_xml(c.ruta(), "COMPRAS", CLIENTE, nullptr, 1);
    ASSERT_EQ(uno.datos.size() + uno.errores.size(), static_cast<std::size_t>(n));
    for (MemoriaLectura memoria : {MemoriaLectura::copiar, MemoriaLectura::traspasar}) {
      const ResultadoLectura varios = procesar_carpeta_xml(c.ruta(), "COMPRAS", CLIENTE, nullptr, 3, memoria);
      EXPECT_EQ(varios.datos, uno.datos) << n << " archivos";
      EXPECT_EQ(varios.filas_itemizadas, uno.filas_itemizadas) << n << " archivos";
      EXPECT_EQ(varios.errores, uno.errores) << n << " archivos";
    }
  }
}

}  // namespace
}  // namespace kestrova::fel
