// kestrova-lote cierre sobre una oficina generada: cuatro clientes guardados, una
// subcarpeta por cliente (con una subcarpeta dentro), un .zip con el NIT en el
// nombre, documentos sueltos de varios clientes (uno es venta de un cliente y compra
// de otro), un archivo dañado, un cliente sin documentos, una carpeta que no es de
// nadie y la lista de la SAT de un cliente. El ejecutable real; los libros se leen de
// vuelta con openpyxl y poppler.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../fel/documento_prueba.h"
#include "../fel/zip_prueba.h"
#include "../reportes/libro_openpyxl.h"
#include "clientes/registro_clientes.h"
#include "correr_lote.h"
#include "pdf/lector_pdf.h"

namespace kestrova::lote {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::vector<std::string> MESES = {"Enero", "Febrero", "Marzo"};

// Un DTE de 100.00 (IVA 10.71) con emisor, receptor, fecha y autorización dados.
std::string dte(const std::string& autorizacion, const std::string& emisor, const std::string& receptor, int mes,
                int dia = 10) {
  fel::prueba::Documento d;
  char fecha[40];
  std::snprintf(fecha, sizeof fecha, "%s-%02d-%02dT09:00:00-06:00", mes == 0 ? "2024" : "2025", mes == 0 ? 12 : mes,
                dia);
  d.datos_generales = std::string(R"(<dte:DatosGenerales CodigoMoneda="GTQ" FechaHoraEmision=")") + fecha +
                      R"(" Tipo="FACT"/>)";
  d.emisor = R"(<dte:Emisor AfiliacionIVA="GEN" CodigoEstablecimiento="1" NITEmisor=")" + emisor +
             R"(" NombreComercial="EMISOR" NombreEmisor="EMISOR )" + emisor + R"("/>)";
  d.receptor = R"(<dte:Receptor IDReceptor=")" + receptor + R"(" NombreReceptor="RECEPTOR"/>)";
  d.certificacion = R"(<dte:Certificacion><dte:NumeroAutorizacion Numero="1" Serie="S">)" + autorizacion +
                    "</dte:NumeroAutorizacion></dte:Certificacion>";
  return d.xml();
}

void escribir(const fs::path& ruta, const std::string& bytes) {
  fs::create_directories(ruta.parent_path());
  std::ofstream(ruta, std::ios::binary) << bytes;
}

class CierreLote : public pdf::prueba::CarpetaPdf {
 protected:
  void SetUp() override {
    CarpetaPdf::SetUp();
    ASSERT_TRUE(clientes::save_clientes_form({{"Distribuidora El Quetzal, S.A.", "EL QUETZAL", "1234567K", "", "General"},
                                              {"Ferretería La Escuadra, S.A.", "LA ESCUADRA", "4455667", "", "General"},
                                              {"Café Sin Documentos", "CAFE VACIO", "7654321", "", "General"},
                                              {"Hotel Roto, S.A.", "HOTEL ROTO", "3332221", "", "General"}},
                                             {}));
  }

  // La carpeta del mes (1: enero…) con todas las formas mezcladas.
  fs::path practica(int mes) {
    const std::string m = std::to_string(mes);
    const fs::path r = raiz_ / ("mes" + m);
    escribir(r / "EL QUETZAL (1234567-K)" / "a1.xml", dte("A1-" + m, "9998887", "1234567K", mes));
    escribir(r / "EL QUETZAL (1234567-K)" / "Compras" / "a2.xml", dte("A2-" + m, "9998887", "1234567-k", mes, 3));
    escribir(r / "EL QUETZAL (1234567-K)" / "viejo.xml", dte("VIEJO-" + m, "9998887", "1234567K", mes - 1, 28));
    escribir(r / "compartido.xml", dte("S1-" + m, "4455667", "1234567K", mes, 5));
    escribir(r / "venta-quetzal.xml", dte("V1-" + m, "1234567K", "CF", mes));
    escribir(r / "venta-escuadra.xml", dte("B1-" + m, "4455667", "5556667", mes, 12));
    escribir(r / "escuadra 4455667.zip", fel::prueba::zip_con({{"b2.xml", dte("B2-" + m, "4455667", "CF", mes, 20)}}));
    escribir(r / "HOTEL ROTO" / "roto.xml", "<dte:GTDocumento");
    escribir(r / "HOTEL ROTO" / "d1.xml", dte("D1-" + m, "3332221", "CF", mes));
    escribir(r / "Papeles varios" / "x.xml", dte("X-" + m, "9998887", "1234567K", mes));
    return r;
  }

  // La lista de recibidos de EL QUETZAL: sus tres compras del mes y una que falta.
  fs::path listas(int mes) {
    const std::string m = std::to_string(mes);
    const fs::path carpeta = raiz_ / ("listas" + m);
    std::string csv =
        "Fecha de emisión,Número de Autorización,NIT del emisor,ID del receptor,Gran Total (Moneda Original),"
        "IVA (monto de este impuesto)\n";
    for (const std::string a : {"A1-", "A2-", "S1-", "FALTA-"})
      csv += "2025-0" + m + "-10," + a + m + "," + (a == "S1-" ? "4455667" : "9998887") + ",1234567K,100.00,10.71\n";
    escribir(carpeta / ("Recibidos 1234567K.csv"), csv);
    return carpeta;
  }

  prueba::CorridaLote cierre(const fs::path& carpeta, int mes, std::vector<std::string> mas = {}) {
    std::vector<std::string> args = {"cierre",  "--carpeta", carpeta.string(), "--mes",
                                     MESES[static_cast<std::size_t>(mes - 1)], "--anio", "2025",
                                     "--salida", salida().string()};
    args.insert(args.end(), mas.begin(), mas.end());
    return prueba::correr_lote(args, raiz_);
  }
  fs::path salida() const { return raiz_ / "salida"; }

  static const json& cliente(const json& j, const std::string& nit) {
    for (const json& c : j["clientes"])
      if (c["nit"] == nit) return c;
    throw std::runtime_error("sin cliente " + nit);
  }

  // Todos los textos de la primera hoja de un libro, leídos con openpyxl.
  static std::string textos(const fs::path& libro) {
    const auto leido = reportes::prueba::leer_con_openpyxl(libro);
    std::string s;
    for (const auto& [ref, celda] : leido.datos["celdas"].items())
      if (celda["v"].is_string()) s += celda["v"].get<std::string>() + "\n";
    return s;
  }

  void folios_anotados(const std::string& texto) {
    std::ofstream(clientes::get_app_dir() / "folios_libros.json", std::ios::binary) << texto;
  }
};

TEST_F(CierreLote, OficinaMezcladaRepartidaPorClienteConSusAvisos) {
  const auto r = cierre(practica(1), 1, {"--listas", listas(1).string()});
  ASSERT_EQ(r.codigo, 4) << r.error;
  const json j = json::parse(r.salida);
  ASSERT_EQ(j["clientes"].size(), 4u);
  EXPECT_EQ(j["sin_cliente"].size(), 1u);
  EXPECT_NE(j["sin_cliente"][0].get<std::string>().find("Papeles varios"), std::string::npos);
  EXPECT_NE(r.error.find("Carpeta «Papeles varios»"), std::string::npos) << r.error;

  const json& quetzal = cliente(j, "1234567K");
  EXPECT_EQ(quetzal["estado"], "con_avisos");
  EXPECT_EQ(quetzal["compras"]["documentos"], 4);  // a1, a2, el del mes anterior y el compartido
  EXPECT_EQ(quetzal["compras"]["otros_meses"], 1);
  EXPECT_DOUBLE_EQ(quetzal["compras"]["total"].get<double>(), 300.0);
  std::map<std::string, int> estados;
  for (const json& e : quetzal["compras"]["conciliacion"]) estados[e["estado"]] = e["documentos"];
  EXPECT_EQ(estados["Conciliado"], 3);
  EXPECT_EQ(estados["Falta el XML"], 1);
  EXPECT_EQ(estados["No está en la lista"], 1);
  EXPECT_EQ(quetzal["ventas"]["documentos"], 1);
  EXPECT_TRUE(quetzal["ventas"]["conciliacion"].is_null());  // la lista es de recibidos

  const json& escuadra = cliente(j, "4455667");
  EXPECT_EQ(escuadra["estado"], "limpio");
  EXPECT_EQ(escuadra["ventas"]["documentos"], 3);  // el compartido, el suelto y el del .zip
  EXPECT_EQ(escuadra["compras"]["documentos"], 0);
  EXPECT_TRUE(escuadra["compras"]["archivos"].empty());

  const json& vacio = cliente(j, "7654321");
  EXPECT_EQ(vacio["estado"], "limpio");
  EXPECT_TRUE(vacio["ventas"]["archivos"].empty());

  const json& roto = cliente(j, "3332221");
  EXPECT_EQ(roto["estado"], "con_avisos");
  ASSERT_EQ(roto["ventas"]["errores"].size(), 1u);
  EXPECT_NE(roto["ventas"]["errores"][0].get<std::string>().find("roto.xml"), std::string::npos);
  EXPECT_EQ(roto["ventas"]["documentos"], 1);

  EXPECT_EQ(j["totales"]["ventas"]["documentos"], 5);

  // Los archivos, bajo la carpeta de cada cliente y con los nombres de la ventana.
  const fs::path q = salida() / "EL QUETZAL (1234567K)";
  const std::vector<std::string> esperados = {"EL QUETZAL (1234567K)/Libro de Compras - EL QUETZAL - Enero 2025.xlsx",
                                              "EL QUETZAL (1234567K)/Libro de Compras - EL QUETZAL - Enero 2025.pdf",
                                              "EL QUETZAL (1234567K)/Resultado por facturas-Compras - EL QUETZAL - Enero 2025.xlsx"};
  EXPECT_EQ(quetzal["compras"]["archivos"].get<std::vector<std::string>>(), esperados);
  for (const std::string& a : esperados) EXPECT_TRUE(fs::is_regular_file(salida() / a)) << a;
  const std::string resumen = textos(q / "Resultado por facturas-Compras - EL QUETZAL - Enero 2025.xlsx");
  for (const std::string a : {"A1-1", "A2-1", "S1-1"}) EXPECT_NE(resumen.find(a), std::string::npos) << a;
  for (const std::string a : {"VIEJO-1", "X-1"}) EXPECT_EQ(resumen.find(a), std::string::npos) << a;
  const std::string ventas_escuadra =
      textos(salida() / "LA ESCUADRA (4455667)" / "Resultado por facturas-Ventas - LA ESCUADRA - Enero 2025.xlsx");
  for (const std::string a : {"S1-1", "B1-1", "B2-1"}) EXPECT_NE(ventas_escuadra.find(a), std::string::npos) << a;
  // El cliente sin documentos no escribe libros ni deja una carpeta vacía.
  EXPECT_FALSE(fs::exists(salida() / "CAFE VACIO (7654321)"));

  // El índice de la oficina: una fila por cliente, leída de vuelta con openpyxl.
  const fs::path indice = salida() / "Cierre Enero 2025.xlsx";
  EXPECT_EQ(j["indice"], indice.string());
  const std::string filas = textos(indice);
  for (const std::string nombre : {"EL QUETZAL", "LA ESCUADRA", "CAFE VACIO", "HOTEL ROTO"})
    EXPECT_NE(filas.find(nombre), std::string::npos) << nombre;
}

// 0 limpio, 4 con avisos, 1 si un cliente falla (y los demás se escriben), 2 uso.
TEST_F(CierreLote, CodigosDeSalida) {
  const fs::path raiz = practica(1);
  struct Caso {
    std::string nombre;
    std::vector<std::string> opciones;
    std::string folios;  // folios_libros.json antes de correr
    int codigo;
  };
  const std::vector<Caso> casos = {
      {"limpio", {"--clientes", "4455667"}, "", 0},
      {"con avisos", {"--clientes", "4455667,3332221"}, "", 4},
      {"traslape", {}, R"({"4455667": {"ventas": {"2024-12": [1, 3], "2025-02": [4, 6]}}})", 1},
      {"hueco", {"--clientes", "4455667"}, R"({"4455667": {"ventas": {"2025-02": [10, 12]}}})", 1},
      {"NIT desconocido", {"--clientes", "999"}, "", 2},
      {"formato desconocido", {"--formato", "docx"}, "", 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove_all(salida());
    fs::remove(clientes::get_app_dir() / "folios_libros.json");
    if (!c.folios.empty()) folios_anotados(c.folios);
    const auto r = cierre(raiz, 1, c.opciones);
    EXPECT_EQ(r.codigo, c.codigo) << r.error;
    if (c.codigo == 1) {
      const json j = json::parse(r.salida);
      EXPECT_EQ(cliente(j, "4455667")["estado"], "fallido");
      EXPECT_NE(r.error.find("2025-02"), std::string::npos) << r.error;
    }
  }
  // Con el traslape, los demás clientes se escribieron igual.
  fs::remove_all(salida());
  folios_anotados(R"({"4455667": {"ventas": {"2024-12": [1, 3], "2025-02": [4, 6]}}})");
  EXPECT_EQ(cierre(raiz, 1).codigo, 1);
  EXPECT_TRUE(fs::exists(salida() / "EL QUETZAL (1234567K)" / "Libro de Ventas - EL QUETZAL - Enero 2025.pdf"));
  EXPECT_FALSE(fs::exists(salida() / "LA ESCUADRA (4455667)" / "Libro de Ventas - LA ESCUADRA - Enero 2025.pdf"));
}

// Los folios siguen de enero a marzo y volver a cerrar enero reutiliza el suyo.
TEST_F(CierreLote, FoliosSiguenTresMesesYElMesRepetidoReutilizaElSuyo) {
  std::vector<long long> primeros, ultimos;
  for (int mes = 1; mes <= 3; ++mes) {
    const auto r = cierre(practica(mes), mes, {"--clientes", "4455667"});
    ASSERT_EQ(r.codigo, 0) << r.error;
    const json folios = cliente(json::parse(r.salida), "4455667")["ventas"]["folios"];
    primeros.push_back(folios["primero"]);
    ultimos.push_back(folios["ultimo"]);
  }
  EXPECT_EQ(primeros[0], 1);
  EXPECT_EQ(primeros[1], ultimos[0] + 1);
  EXPECT_EQ(primeros[2], ultimos[1] + 1);
  const auto pdf = pdf::prueba::leer_pdf(salida() / "LA ESCUADRA (4455667)" /
                                         "Libro de Ventas - LA ESCUADRA - Febrero 2025.pdf");
  ASSERT_FALSE(pdf.paginas.empty());
  EXPECT_NE(pdf.paginas.front().texto.find("FOLIO: " + std::to_string(primeros[1])), std::string::npos);

  const std::string anotados = prueba::contenido(clientes::get_app_dir() / "folios_libros.json");
  const auto r = cierre(raiz_ / "mes1", 1, {"--clientes", "4455667"});
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(cliente(json::parse(r.salida), "4455667")["ventas"]["folios"]["primero"], 1);
  EXPECT_EQ(prueba::contenido(clientes::get_app_dir() / "folios_libros.json"), anotados);
}

// Sin terminal no hay línea de avance: la salida de error solo lleva lo que pide atención.
TEST_F(CierreLote, SinTerminalNoHayLineaDeAvance) {
  const auto r = cierre(practica(1), 1, {"--clientes", "4455667"});
  ASSERT_EQ(r.codigo, 0) << r.error;
  EXPECT_EQ(r.error.find("Cliente 1 de"), std::string::npos) << r.error;
  EXPECT_EQ(r.error.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace kestrova::lote
