// El índice que deja kestrova-lote cierre, leído de vuelta con openpyxl y puesto junto
// al JSON de la misma corrida: cada cliente tiene su fila con las mismas cifras, los
// archivos que nombra existen bajo la carpeta de salida y la fila de totales suma a
// todos. El ejecutable real sobre los documentos de ejemplo del repositorio.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>

#include "../reportes/libro_openpyxl.h"
#include "clientes/carpeta_prueba.h"
#include "correr_lote.h"
#include "reportes/hoja.h"

namespace kestrova::lote {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class IndiceCierreLote : public clientes::prueba::CarpetaPrueba {
 protected:
  // EL QUETZAL con sus compras y ventas de ejemplo y un archivo dañado; LA ESCUADRA
  // sin documentos.
  fs::path practica() {
    const fs::path raiz = raiz_ / "Enero";
    const fs::path quetzal = raiz / "EL QUETZAL 1234567K";
    fs::create_directories(quetzal);
    for (const char* sub : {"compras", "ventas"})
      for (const auto& e : fs::directory_iterator(fs::path(KESTROVA_DIR_FUENTES) / "ejemplos" / sub))
        fs::copy_file(e.path(), quetzal / (std::string(sub) + "-" + e.path().filename().string()));
    std::ofstream(quetzal / "roto.xml") << "<dte:GTDocumento";
    poner_config(R"({"clientes_form": [
      {"nombre_razon_social": "DISTRIBUIDORA EL QUETZAL, S.A.", "nombre_comercial": "EL QUETZAL", "nit": "1234567K",
       "id": "", "regimen": "General"},
      {"nombre_razon_social": "FERRETERIA LA ESCUADRA, S.A.", "nombre_comercial": "LA ESCUADRA", "nit": "4455667",
       "id": "", "regimen": "General"}]})");
    return raiz;
  }
};

// Columna (desde 1) de cada encabezado de una operación: lo que está bajo su grupo de
// la fila 5 (hasta el grupo siguiente o los archivos), con los renglones del
// encabezado unidos por espacios.
std::map<std::string, int> columnas_de(const reportes::prueba::LibroLeido& libro, const std::string& grupo) {
  int desde = 0, hasta = 0;
  for (int c = 1; libro.tiene_valor(reportes::letra_columna(c) + "6"); ++c) {
    const json v = libro.valor(reportes::letra_columna(c) + "5");
    const bool fin_de_grupo = v.is_string() || libro.valor(reportes::letra_columna(c) + "6") == "Archivos\nescritos";
    if (fin_de_grupo && desde > 0 && hasta == 0) hasta = c - 1;
    if (v == grupo) desde = c;
  }
  std::map<std::string, int> columnas;
  for (int c = desde; c <= hasta; ++c) {
    std::string nombre = libro.valor(reportes::letra_columna(c) + "6");
    for (char& ch : nombre)
      if (ch == '\n') ch = ' ';
    columnas[nombre] = c;
  }
  return columnas;
}

// Los archivos de la celda: los renglones con sangría son de la carpeta de arriba.
std::set<std::string> archivos_de(const std::string& celda) {
  std::set<std::string> archivos;
  std::string carpeta;
  std::size_t i = 0;
  while (i <= celda.size()) {
    const std::size_t fin = std::min(celda.find('\n', i), celda.size());
    const std::string renglon = celda.substr(i, fin - i);
    if (renglon.rfind("  ", 0) == 0) archivos.insert(carpeta + renglon.substr(2));
    else if (!renglon.empty() && renglon.back() == '/') carpeta = renglon;
    else if (!renglon.empty()) archivos.insert(renglon);
    i = fin + 1;
  }
  return archivos;
}

TEST_F(IndiceCierreLote, CadaClienteConLasCifrasDelJsonYLosTotalesSumados) {
  const fs::path salida = raiz_ / "salida";
  const prueba::CorridaLote r = prueba::correr_lote(
      {"cierre", "--carpeta", practica().string(), "--mes", "Enero", "--anio", "2025", "--salida", salida.string()},
      raiz_);
  ASSERT_TRUE(r.codigo == 0 || r.codigo == 4) << r.error;
  const json j = json::parse(r.salida);
  ASSERT_EQ(j["indice"], (salida / "Cierre Enero 2025.xlsx").string());
  const reportes::prueba::LibroLeido libro = reportes::prueba::leer_con_openpyxl(j["indice"].get<std::string>(), true);
  EXPECT_EQ(libro.valor("A1"), "Cierre de Enero 2025");

  const std::size_t clientes = j["clientes"].size();
  ASSERT_EQ(clientes, 2u);
  const int fila_totales = 7 + static_cast<int>(clientes);
  EXPECT_EQ(libro.valor("A" + std::to_string(fila_totales)), "Total");
  const json& resultados = libro.datos["resultados"];
  const std::pair<const char*, const char*> operaciones[] = {{"compras", "Compras"}, {"ventas", "Ventas"}};
  for (const auto& [clave, grupo] : operaciones) {
    SCOPED_TRACE(clave);
    const std::map<std::string, int> col = columnas_de(libro, grupo);
    const std::string iva = clave == std::string("compras") ? "IVA crédito" : "IVA débito";
    const std::pair<std::string, std::string> cifras[] = {
        {"Documentos", "documentos"}, {"Total", "total"},         {iva, "iva"},
        {"Anulados", "anulados"},     {"Repetidos", "repetidos"}, {"Otros meses", "otros_meses"}};
    for (const auto& [encabezado, miembro] : cifras) {
      ASSERT_TRUE(col.count(encabezado)) << encabezado;
      const std::string letra = reportes::letra_columna(col.at(encabezado));
      double suma = 0;
      for (std::size_t i = 0; i < clientes; ++i) {
        const json& op = j["clientes"][i][clave];
        const std::string ref = letra + std::to_string(7 + i);
        EXPECT_NEAR(libro.valor(ref).get<double>(), op[miembro].get<double>(), 1e-9) << ref << " " << encabezado;
        suma += op[miembro].get<double>();
      }
      EXPECT_NEAR(resultados[letra + std::to_string(fila_totales)].get<double>(), suma, 1e-6) << encabezado;
    }
    for (std::size_t i = 0; i < clientes; ++i) {
      const json& op = j["clientes"][i][clave];
      const std::string fila = std::to_string(7 + i);
      EXPECT_EQ(libro.valor(reportes::letra_columna(col.at("Errores")) + fila), op["errores"].size());
      if (op["folios"].contains("primero")) {
        EXPECT_EQ(libro.valor(reportes::letra_columna(col.at("Primer folio")) + fila), op["folios"]["primero"]);
        EXPECT_EQ(libro.valor(reportes::letra_columna(col.at("Último folio")) + fila), op["folios"]["ultimo"]);
      }
    }
  }

  // Cada fila nombra al cliente y sus archivos, que existen bajo la salida.
  int col_archivos = 1;
  while (libro.valor(reportes::letra_columna(col_archivos) + "6") != "Archivos\nescritos") ++col_archivos;
  for (std::size_t i = 0; i < clientes; ++i) {
    const json& c = j["clientes"][i];
    const std::string fila = std::to_string(7 + i);
    EXPECT_EQ(libro.valor("A" + fila), c["nit"]);
    EXPECT_EQ(libro.valor("B" + fila), c["nombre_comercial"]);
    std::set<std::string> esperados;
    for (const char* op : {"compras", "ventas"})
      for (const json& a : c[op]["archivos"]) esperados.insert(a.get<std::string>());
    const json celda = libro.valor(reportes::letra_columna(col_archivos) + fila);
    const std::set<std::string> nombrados = celda.is_string() ? archivos_de(celda) : std::set<std::string>{};
    EXPECT_EQ(nombrados, esperados) << fila;
    for (const std::string& a : nombrados) EXPECT_TRUE(fs::is_regular_file(salida / fs::u8path(a))) << a;
  }
  // El archivo dañado, con su línea bajo la tabla.
  const json& quetzal = j["clientes"][0]["nit"] == "1234567K" ? j["clientes"][0] : j["clientes"][1];
  EXPECT_FALSE(quetzal["compras"]["errores"].empty());
  bool con_linea = false;
  for (int f = fila_totales + 1; f <= libro.datos["max_fila"].get<int>(); ++f) {
    const json v = libro.valor("A" + std::to_string(f));
    if (v.is_string() && v.get<std::string>().find("roto.xml") != std::string::npos) con_linea = true;
  }
  EXPECT_TRUE(con_linea);
}

}  // namespace
}  // namespace kestrova::lote
