// Índice del cierre del mes, escrito de un cierre hecho a mano (un cliente cerrado, uno
// con avisos de la conciliación, uno que falló) y leído de vuelta con openpyxl: una fila
// por cliente con sus cifras, la fila de totales igual a la suma de cada columna, los
// formatos de los números, las columnas que solo aparecen cuando hacen falta y la hoja
// lista para imprimir.

#include "reportes/indice_cierre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../comun/cierre_prueba.h"
#include "libro_openpyxl.h"

namespace kestrova::reportes {
namespace {

using nlohmann::json;

using IndiceCierre = prueba::ConCarpetaTemporal;

prueba::LibroLeido escribir_y_leer(const std::filesystem::path& ruta, const comun::ResultadoCierre& cierre,
                                   bool con_resultados = false) {
  const comun::Resultado escrito = guardar_indice_cierre(cierre, comun::ruta_fija(ruta));
  EXPECT_TRUE(escrito.ok) << escrito.mensaje;
  return prueba::leer_con_openpyxl(ruta, con_resultados);
}

// Los encabezados de la fila 6 de A en adelante, con sus renglones unidos por espacios.
std::vector<std::string> encabezados(const prueba::LibroLeido& libro) {
  std::vector<std::string> nombres;
  for (int c = 1; libro.tiene_valor(letra_columna(c) + "6"); ++c) {
    std::string nombre = libro.valor(letra_columna(c) + "6");
    for (char& ch : nombre)
      if (ch == '\n') ch = ' ';
    nombres.push_back(nombre);
  }
  return nombres;
}

TEST_F(IndiceCierre, UnaFilaPorClienteConSusCifras) {
  const prueba::LibroLeido libro = escribir_y_leer(carpeta_ / "Cierre Enero 2025.xlsx", comun::prueba::cierre_de_ejemplo());
  EXPECT_EQ(libro.datos["hojas"], json::array({"Cierre"}));
  EXPECT_EQ(libro.valor("A1"), "Cierre de Enero 2025");
  EXPECT_TRUE(libro.celda("A1")["b"]);
  EXPECT_EQ(libro.valor("A2"), "Carpeta del mes: /datos/Enero 2025");
  EXPECT_EQ(libro.valor("A3"), "3 clientes: 1 cerrado, 1 con avisos, 1 falló");

  // Compras lleva las columnas de dólares (un cliente compró en dólares) y la de
  // conciliados; ventas, las de los tres estados que tienen documentos.
  EXPECT_EQ(encabezados(libro),
            (std::vector<std::string>{"NIT", "Nombre comercial", "Razón social", "Estado",
                                      "Documentos", "Total", "IVA crédito", "Total USD", "IVA USD", "Anulados",
                                      "Repetidos", "Errores", "Otros meses", "Conciliado", "Primer folio",
                                      "Último folio", "Documentos", "Total", "IVA débito", "Anulados", "Repetidos",
                                      "Errores", "Otros meses", "Conciliado", "Falta el XML", "Diferencias",
                                      "Primer folio", "Último folio", "Archivos escritos", "Observaciones"}));
  EXPECT_EQ(libro.valor("A5"), "Cliente");
  EXPECT_EQ(libro.valor("E5"), "Compras");
  EXPECT_EQ(libro.valor("Q5"), "Ventas");
  EXPECT_TRUE(libro.combinado("E5:P5"));
  EXPECT_TRUE(libro.combinado("Q5:AB5"));

  struct Caso {
    const char* ref;
    json valor;  // null: la celda está vacía
  };
  const Caso casos[] = {
      {"A7", "1234567"}, {"B7", "ALMACEN EL SOL"}, {"C7", "EL SOL, SOCIEDAD ANONIMA"}, {"D7", "Cerrado"},
      {"E7", 12}, {"F7", 11200.5}, {"G7", 1200.05}, {"H7", 0}, {"J7", 1}, {"K7", 2}, {"L7", 0},
      {"N7", nullptr},  // sin lista de la SAT no hay cuentas, ni siquiera ceros
      {"O7", 1}, {"P7", 3}, {"Q7", 30}, {"R7", 56000.25}, {"S7", 6000.03}, {"AA7", 4}, {"AB7", 9},
      {"AC7",  // la carpeta una vez y debajo sus archivos; lo que está suelto, tal cual
       "ALMACEN EL SOL (1234567)/\n"
       "  Libro de Compras Enero 2025.xlsx\n"
       "  Libro de Compras Enero 2025.pdf\n"
       "Cierre anterior.xlsx\n"
       "ALMACEN EL SOL (1234567)/\n"
       "  Libro de Ventas Enero 2025.pdf"},
      {"AD7", nullptr},
      {"A8", "7654321K"}, {"D8", "Con avisos"}, {"H8", 100}, {"I8", 10.71}, {"M8", 1}, {"N8", 3},
      {"R8", -150.75}, {"X8", 8}, {"Y8", 2}, {"Z8", 1}, {"AA8", 20}, {"AB8", 20},
      {"AD8",
       "Ventas: 2 documentos de la lista de la SAT no están en la carpeta.\n"
       "Ventas: 1 documento difiere de la lista de la SAT."},
      {"A9", "99887766"}, {"D9", "Falló"}, {"E9", 1}, {"F9", 0}, {"L9", 2}, {"O9", nullptr}, {"Q9", 0},
      {"AC9", nullptr}, {"AD9", "No se pudo escribir el libro de compras: no queda espacio en el disco."},
      {"A10", "Total"},
  };
  for (const Caso& caso : casos) EXPECT_EQ(libro.valor(caso.ref), caso.valor) << caso.ref;

  // Importes con el formato de montos, cuentas y folios como números sin formato, y los
  // textos de varios renglones ajustados.
  for (const char* ref : {"F7", "G7", "H8", "I8", "R8", "S9", "F10", "R10"})
    EXPECT_EQ(libro.celda(ref)["fmt"], "#,##0.00") << ref;
  EXPECT_EQ(libro.celda("E10")["fmt"], "General");
  for (const char* ref : {"E7", "J7", "N8", "O7", "X8"}) {
    EXPECT_EQ(libro.celda(ref)["fmt"], "General") << ref;
    EXPECT_EQ(libro.celda(ref)["t"], "n") << ref;
  }
  EXPECT_EQ(libro.celda("A7")["t"], "s");  // el NIT es texto
  EXPECT_TRUE(libro.celda("AC7")["wrap"]);
  EXPECT_TRUE(libro.celda("AD8")["wrap"]);
  // El estado de los que piden revisión va en rojo.
  EXPECT_EQ(libro.celda("D7")["color"], nullptr);
  EXPECT_EQ(libro.celda("D8")["color"], "FFFF0000");
  EXPECT_EQ(libro.celda("D9")["color"], "FFFF0000");
  // Ni el cero negativo de la nota de crédito en cero ni su suma quedan con signo.
  EXPECT_EQ(libro.datos["ceros_negativos"], json::array());

  // Debajo de la tabla, lo que no se pudo asignar y las líneas de error de cada cliente.
  EXPECT_EQ(libro.valor("A12"), "Carpetas sin cliente");
  EXPECT_EQ(libro.valor("A13"), "La carpeta «varios» no dice de qué cliente es.");
  EXPECT_EQ(libro.valor("A15"), "Errores de lectura");
  EXPECT_EQ(libro.valor("A16"), "LA NUBE (99887766), compras: Error en dañado.xml: no es un XML bien formado");
  EXPECT_EQ(libro.valor("A17"), "LA NUBE (99887766), compras: Error en vacio.xml: el archivo está vacío");
  EXPECT_EQ(libro.datos["max_fila"], 17);
}

TEST_F(IndiceCierre, LaFilaDeTotalesEsLaSumaDeCadaColumna) {
  const prueba::LibroLeido libro =
      escribir_y_leer(carpeta_ / "indice.xlsx", comun::prueba::cierre_de_ejemplo(), /*con_resultados=*/true);
  const json& resultados = libro.datos["resultados"];
  int sumadas = 0;
  for (int c = 5; c <= 28; ++c) {
    const std::string col = letra_columna(c);
    const std::string encabezado = libro.valor(col + "6");
    if (encabezado.find("folio") != std::string::npos) {
      EXPECT_FALSE(libro.tiene_valor(col + "10")) << "los folios no se suman: " << col;
      continue;
    }
    double suma = 0;
    for (int f = 7; f <= 9; ++f)
      if (libro.tiene_valor(col + std::to_string(f))) suma += libro.valor(col + std::to_string(f)).get<double>();
    EXPECT_EQ(libro.valor(col + "10"), "=SUM(" + col + "7:" + col + "9)");
    ASSERT_TRUE(resultados.contains(col + "10")) << col;
    EXPECT_NEAR(resultados[col + "10"].get<double>(), suma, 1e-9) << col;
    EXPECT_TRUE(libro.celda(col + "10")["b"]) << col;
    ++sumadas;
  }
  EXPECT_EQ(sumadas, 20);  // las 24 columnas de las dos operaciones menos sus 4 de folios
  EXPECT_NEAR(resultados["F10"].get<double>(), 11500.5, 1e-9);
  EXPECT_NEAR(resultados["R10"].get<double>(), 55849.5, 1e-9);
}

TEST_F(IndiceCierre, SeImprimeComoLosOtrosResumenes) {
  const prueba::LibroLeido libro = escribir_y_leer(carpeta_ / "indice.xlsx", comun::prueba::cierre_de_ejemplo());
  EXPECT_EQ(libro.datos["fijas"], "A7");  // los encabezados quedan a la vista
  EXPECT_EQ(libro.datos["orientacion"], "landscape");
  EXPECT_EQ(libro.datos["ajuste"], json::array({true, 1, 0}));  // una página de ancho
  EXPECT_EQ(libro.datos["impresion"]["filas_repetidas"], "$5:$6");
  EXPECT_EQ(libro.datos["impresion"]["papel"], 5);  // oficio, como los libros
  const json& anchos = libro.datos["anchos"];
  // Cada columna según lo que muestra: el NIT no se ensancha con el título ni con las
  // líneas de error que empiezan en él.
  EXPECT_LT(anchos["A"].get<double>(), 14);
  EXPECT_GT(anchos["B"].get<double>(), 18);
  EXPECT_LT(anchos["E"].get<double>(), 16);
  EXPECT_NEAR(anchos["AC"].get<double>(), 34 * 1.1 + 2, 1);  // su renglón más largo: un nombre de archivo
  // Las filas con varios renglones llevan su alto (15 puntos por renglón): los
  // encabezados partidos, los archivos del primer cliente con sus carpetas, los dos
  // avisos (en dos cada uno) y el motivo del fallo (en dos).
  const json& altos = libro.datos["altos"];
  EXPECT_EQ(altos["6"], 30);
  EXPECT_EQ(altos["7"], 90);  // seis renglones
  EXPECT_EQ(altos["8"], 60);
  EXPECT_EQ(altos["9"], 30);
  EXPECT_FALSE(altos.contains("10"));  // la de totales, de un renglón
}

TEST_F(IndiceCierre, LasColumnasDeDolaresYDeConciliacionSoloCuandoAlgunClienteLasTiene) {
  comun::ResultadoCierre cierre = comun::prueba::cierre_de_ejemplo();
  cierre.clientes.resize(1);  // el cliente cerrado: sin dólares ni lista de la SAT
  cierre.sin_cliente.clear();
  const prueba::LibroLeido libro = escribir_y_leer(carpeta_ / "indice.xlsx", cierre);
  const std::vector<std::string> operacion = {"Documentos", "Total", "Anulados", "Repetidos", "Errores", "Otros meses",
                                              "Primer folio", "Último folio"};
  std::vector<std::string> esperados = {"NIT", "Nombre comercial", "Razón social", "Estado"};
  for (const char* iva : {"IVA crédito", "IVA débito"}) {
    esperados.insert(esperados.end(), operacion.begin(), operacion.begin() + 2);
    esperados.push_back(iva);
    esperados.insert(esperados.end(), operacion.begin() + 2, operacion.end());
  }
  esperados.insert(esperados.end(), {"Archivos escritos", "Observaciones"});
  EXPECT_EQ(encabezados(libro), esperados);
  EXPECT_EQ(libro.valor("A3"), "1 cliente: 1 cerrado, 0 con avisos, 0 fallaron");
  EXPECT_EQ(libro.valor("A8"), "Total");
  EXPECT_EQ(libro.datos["max_fila"], 8);
}

TEST_F(IndiceCierre, SinClientesLoDiceYNoSumaNada) {
  comun::ResultadoCierre cierre = comun::prueba::cierre_de_ejemplo();
  cierre.clientes.clear();
  const prueba::LibroLeido libro = escribir_y_leer(carpeta_ / "indice.xlsx", cierre);
  EXPECT_EQ(libro.valor("A3"), "0 clientes: 0 cerrados, 0 con avisos, 0 fallaron");
  EXPECT_EQ(libro.valor("A7"), "No se cerró ningún cliente.");
  EXPECT_EQ(libro.valor("A9"), "Carpetas sin cliente");
  EXPECT_EQ(libro.valor("A10"), "La carpeta «varios» no dice de qué cliente es.");
}

TEST_F(IndiceCierre, UnTextoEnormeCabeEnSuCeldaYSuFilaNoPasaDelAltoMaximo) {
  comun::ResultadoCierre cierre = comun::prueba::cierre_de_ejemplo();
  cierre.clientes.resize(1);
  cierre.clientes[0].nombre_comercial = "EL SOL\nDE\nORO";
  cierre.clientes[0].avisos = {std::string(40000, 'x')};
  cierre.clientes[0].compras.archivos = {std::string(120, 'a') + ".pdf"};
  const prueba::LibroLeido libro = escribir_y_leer(carpeta_ / "indice.xlsx", cierre);
  EXPECT_EQ(libro.valor("B7"), "EL SOL\nDE\nORO");
  EXPECT_EQ(libro.valor("W6"), "Archivos\nescritos");
  EXPECT_NEAR(libro.datos["anchos"]["W"].get<double>(), 50, 1);  // su tope: el nombre sigue en otro renglón
  EXPECT_EQ(libro.valor("X6"), "Observaciones");
  EXPECT_EQ(libro.valor("X7").get<std::string>().size(), MAX_CARACTERES_CELDA);
  EXPECT_EQ(libro.datos["altos"]["7"], 409);
}

TEST_F(IndiceCierre, PideSuNombreYCancelarNoEscribeNada) {
  EXPECT_EQ(nombre_indice_cierre("Febrero", 2026), "Cierre Febrero 2026.xlsx");
  std::string sugerido;
  const comun::Resultado r = guardar_indice_cierre(comun::prueba::cierre_de_ejemplo(),
                                                   [&](const comun::PeticionGuardar& p) {
                                                     sugerido = p.nombre_inicial;
                                                     return std::optional<std::filesystem::path>();
                                                   });
  EXPECT_TRUE(comun::fue_cancelado(r));
  EXPECT_EQ(sugerido, "Cierre Enero 2025.xlsx");
  EXPECT_TRUE(std::filesystem::is_empty(carpeta_));
}

}  // namespace
}  // namespace kestrova::reportes
