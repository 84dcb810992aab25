// Reglas del lector de .xls registro por registro, con libros pequeños armados aquí
// (reportes/xls_a_mano.h), y un libro real hecho por LibreOffice (datos/tipos_de_celda.xls).

#include "lectura_excel/lector_xls.h"

#include "clientes/carpeta_prueba.h"
#include "lectura_excel/biff8.h"
#include "lectura_excel/lector_excel.h"
#include "reportes/texto_error.h"
#include "lectura_excel/tabla_prueba.h"
#include "lectura_excel/xls_a_mano.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kestrova::reportes::prueba;
using kestrova::lectura_excel::hoja_de_flujo_xls;
using kestrova::lectura_excel::HojaLeida;
using kestrova::lectura_excel::prueba::Filas;
using kestrova::lectura_excel::prueba::textos_de;
using ::testing::HasSubstr;
using Registros = std::vector<RegistroXls>;

constexpr std::uint16_t SST = 0x00FC, CONTINUE = 0x003C, LABELSST = 0x00FD, NUMBER = 0x0203, RK = 0x027E;
constexpr std::uint16_t MULRK = 0x00BD, BOOLERR = 0x0205, FORMULA = 0x0006, STRING = 0x0207, BLANK = 0x0201;
constexpr std::uint16_t MULBLANK = 0x00BE, DIMENSION = 0x0200, LABEL = 0x0204, XF = 0x00E0, FORMAT = 0x041E;
constexpr std::uint16_t BOF = 0x0809, EOF_ = 0x000A;

std::string pos(unsigned fila, unsigned columna) { return b16(fila) + b16(columna); }
RegistroXls numero(unsigned f, unsigned c, double v, unsigned xf = 0) { return {NUMBER, pos(f, c) + b16(xf) + b64(v)}; }
RegistroXls rk(unsigned f, unsigned c, std::uint32_t v) { return {RK, pos(f, c) + b16(0) + b32(v)}; }
RegistroXls etiqueta_sst(unsigned f, unsigned c, unsigned i) { return {LABELSST, pos(f, c) + b16(0) + b32(i)}; }
RegistroXls logico_o_error(unsigned f, unsigned c, unsigned valor, bool es_error) {
  return {BOOLERR, pos(f, c) + b16(0) + static_cast<char>(valor) + static_cast<char>(es_error ? 1 : 0)};
}
// FORMULA con los 8 bytes del resultado guardado y una fórmula vacía.
RegistroXls formula(unsigned f, unsigned c, const std::string& resultado) {
  return {FORMULA, pos(f, c) + b16(0) + resultado + b16(0) + b32(0) + b16(0)};
}
std::string resultado_especial(unsigned tipo, unsigned valor) {
  return std::string(1, static_cast<char>(tipo)) + '\0' + static_cast<char>(valor) + std::string(3, '\0') + "\xff\xff";
}
std::string utf16(std::u16string_view texto) {
  std::string s;
  for (char16_t c : texto) s += b16(c);
  return s;
}

Filas filas_de(const Registros& globales, const Registros& celdas) {
  return textos_de(hoja_de_flujo_xls(flujo_de(libro_biff8(globales, celdas))).filas);
}

std::string error_de(const std::string& flujo) {
  return texto_del_error([&] { hoja_de_flujo_xls(flujo); });
}

TEST(LectorXls, CadenasCompartidasQueCruzanRegistrosContinue) {
  // 0: compacta entera. 1: "Ferre" compacta y "tería" en UTF-16 tras la marca del CONTINUE.
  // 2: con corridas de formato y datos extendidos que se saltan, partidos entre CONTINUE
  // (sin marca: no son caracteres). 3: empieza justo al inicio de un CONTINUE. 4: de UTF-16
  // a compacta en el cruce.
  std::string sst = b32(5) + b32(5) + b16(6) + '\0' + "\xC1guila" + b16(10) + '\0' + "Ferre";
  std::string continua1 = "\x01" + utf16(u"tería") + b16(3) + '\x0C' + b16(2) + b32(5) + "NIT" + "abcd";
  std::string continua2 = "efgh" + std::string("12345");
  std::string continua3 = cadena16(u"中文") + b16(4) + '\x01' + utf16(u"ñ");
  std::string continua4 = std::string(1, '\0') + "abc";
  const Registros globales = {
      {SST, sst}, {CONTINUE, continua1}, {CONTINUE, continua2}, {CONTINUE, continua3}, {CONTINUE, continua4}};
  const Registros celdas = {etiqueta_sst(0, 0, 0), etiqueta_sst(0, 1, 1), etiqueta_sst(0, 2, 2), etiqueta_sst(1, 0, 3),
                            etiqueta_sst(1, 1, 4)};
  EXPECT_EQ(filas_de(globales, celdas), (Filas{{"Águila", "Ferretería", "NIT"}, {"中文", "ñabc", ""}}));
}

// Una cadena compartida de 8,000 caracteres que usan 40,000 celdas LABELSST: 320 MB si
// cada celda la copiara. Se lee, y todas las celdas dan la misma cadena en memoria.
TEST(LectorXls, UnaCadenaCompartidaEnMilesDeCeldasSeGuardaUnaVez) {
  const std::string larga(8000, 'x');
  const Registros sst = {{SST, b32(40001) + b32(2) + cadena8(larga) + cadena8("corta")}};
  Registros celdas;
  for (unsigned f = 0; f < 40000; ++f) celdas.push_back(etiqueta_sst(f, 0, 0));
  celdas.push_back(etiqueta_sst(40000, 1, 1));
  const HojaLeida leida = hoja_de_flujo_xls(flujo_de(libro_biff8(sst, celdas)));
  ASSERT_EQ(leida.filas.size(), 40001u);
  ASSERT_EQ(leida.filas.ancho(), 2u);
  const std::string& primera = leida.filas[0][0];
  EXPECT_EQ(primera, larga);
  for (std::size_t f = 0; f < 40000; ++f) {
    ASSERT_EQ(leida.filas[f][0].data(), primera.data()) << f;
    ASSERT_EQ(leida.filas[f][0].size(), larga.size()) << f;
    ASSERT_EQ(leida.filas[f][1], "") << f;
  }
  EXPECT_EQ(leida.filas[40000][0], "");
  EXPECT_EQ(leida.filas[40000][1], "corta");
}

// Lo que sí llena la memoria: millones de cadenas compartidas distintas. Cada una ocupa
// su objeto aunque sea vacía (3 bytes en el archivo): se cortan al pasar el límite.
TEST(LectorXls, MillonesDeCadenasCompartidasSeRechazan) {
  constexpr std::uint32_t CADENAS = 9'000'000;
  const std::string vacia = cadena8("");
  Registros sst = {{SST, b32(CADENAS) + b32(CADENAS)}};
  for (std::uint32_t i = 0; i < CADENAS; ++i) {
    if (sst.back().datos.size() + vacia.size() > 8224) sst.push_back({CONTINUE, ""});
    sst.back().datos += vacia;
  }
  EXPECT_EQ(texto_del_error([&] { hoja_de_flujo_xls(flujo_de(libro_biff8(sst, {etiqueta_sst(0, 0, 0)}))); }),
            "La hoja guarda demasiado texto para leerla (más de 256 MB entre sus cadenas y sus celdas).");
}

TEST(LectorXls, NumerosDeCadaForma) {
  const std::uint32_t rk_2_5 = 0x40040000;  // double 2.5, 30 bits altos
  const std::uint32_t rk_1_5 = 0x4062C000 | 1;  // double 150 entre 100
  const std::uint32_t rk_123_45 = (12345u << 2) | 3;  // entero entre 100
  const std::uint32_t rk_menos_3 = (static_cast<std::uint32_t>(-3) << 2) | 2;
  const Registros celdas = {
      numero(0, 0, 1234.5),
      numero(0, 1, -0.0),
      numero(0, 2, 1e20),
      numero(0, 3, 1e-5),
      rk(1, 0, (576u << 2) | 2),
      rk(1, 1, rk_menos_3),
      rk(1, 2, rk_123_45),
      rk(1, 3, rk_2_5),
      {MULRK, pos(2, 1) + b16(0) + b32(rk_1_5) + b16(0) + b32((7u << 2) | 2) + b16(2)},
  };
  EXPECT_EQ(filas_de({}, celdas), (Filas{{"1234.5", "0", "100000000000000000000", "0.00001"},
                                         {"576", "-3", "123.45", "2.5"},
                                         {"", "1.5", "7", ""}}));
}

TEST(LectorXls, LogicosErroresYResultadosDeFormula) {
  std::string largo_compacto(200, 'a');
  const Registros celdas = {
      logico_o_error(0, 0, 1, false),
      logico_o_error(0, 1, 0, false),
      logico_o_error(0, 2, 0x07, true),
      logico_o_error(0, 3, 0x2A, true),
      formula(1, 0, b64(5)),
      formula(1, 1, resultado_especial(0, 0)),
      {0x04BC, std::string(10, '\0')},  // SHRFMLA entre medio
      {STRING, cadena8("texto")},
      formula(1, 2, resultado_especial(1, 1)),
      formula(1, 3, resultado_especial(2, 0x17)),
      formula(2, 0, resultado_especial(3, 0)),
      {STRING, cadena8("suelto")},  // sin fórmula que lo espere
      // Un resultado de 300 caracteres: 200 compactos en el STRING y 100 en UTF-16 en su CONTINUE.
      formula(2, 1, resultado_especial(0, 0)),
      {STRING, b16(300) + '\0' + largo_compacto},
      {CONTINUE, "\x01" + utf16(std::u16string(100, u'é'))},
  };
  std::string esperado;
  for (int i = 0; i < 100; ++i) esperado += "é";
  EXPECT_EQ(filas_de({}, celdas), (Filas{{"TRUE", "FALSE", "#DIV/0!", "#N/A"},
                                         {"5", "texto", "TRUE", "#REF!"},
                                         {"", largo_compacto + esperado, "", ""}}));
}

TEST(LectorXls, FormaDeLaTablaPorDimensionYCeldasVacias) {
  const std::string dimension = b32(0) + b32(4) + b16(0) + b16(3) + b16(0);  // A1:C4
  EXPECT_EQ(filas_de({}, {{DIMENSION, dimension}, numero(0, 0, 1)}),
            (Filas{{"1", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}}));
  // Un BLANK y un MULBLANK fuera de la dimensión la agrandan, igual que una celda con valor.
  Filas esperadas(5, std::vector<std::string>(5));
  esperadas[0][0] = "1";
  esperadas[1][1] = "2";
  EXPECT_EQ(filas_de({}, {{DIMENSION, dimension},
                          numero(0, 0, 1),
                          {BLANK, pos(4, 0) + b16(0)},
                          {MULBLANK, pos(0, 2) + b16(0) + b16(0) + b16(0) + b16(4)},
                          numero(1, 1, 2)}),
            esperadas);
  // Una fórmula de texto cuyo STRING no llega deja su celda vacía, pero en la tabla.
  EXPECT_EQ(filas_de({}, {formula(1, 2, resultado_especial(0, 0))}), (Filas{{"", "", ""}, {"", "", ""}}));
  EXPECT_TRUE(filas_de({}, {}).empty());
}

TEST(LectorXls, FechasPorElFormatoDeLaCelda) {
  const Registros globales = {
      {FORMAT, b16(164) + cadena8("dd/mm/yyyy")},
      {XF, b16(0) + b16(164) + std::string(16, '\0')},  // XF 1: formato propio de fecha
      {XF, b16(0) + b16(20) + std::string(16, '\0')},  // XF 2: interno h:mm
      {XF, b16(0) + b16(22) + std::string(16, '\0')},  // XF 3: interno fecha y hora
      {XF, b16(0) + b16(4) + std::string(16, '\0')},  // XF 4: #,##0.00
  };
  // clang-format off
  const Registros celdas = {numero(0, 0, 45658, 1), numero(0, 1, 45658.25, 2), numero(0, 2, 45658.5, 3),
                            numero(0, 3, 45658.5, 4), numero(0, 4, 45658, 99),  // XF que no existe: número
                            numero(1, 0, -5, 1),                                // no es una fecha: número
                            formula(1, 1, b64(45658))};
  // clang-format on
  Filas f = filas_de(globales, celdas);
  EXPECT_EQ(f.at(0), (std::vector<std::string>{"2025-01-01", "06:00:00", "2025-01-01 12:00:00", "45658.5", "45658"}));
  EXPECT_EQ(f.at(1).at(0), "-5");
  EXPECT_EQ(f.at(1).at(1), "45658");  // una fórmula da su resultado sin formato
  // En un libro que cuenta desde 1904 el mismo serial es otra fecha.
  Registros con_1904 = globales;
  con_1904.push_back({0x0022, b16(1)});
  EXPECT_EQ(filas_de(con_1904, {numero(0, 0, 45658, 1)}), (Filas{{"2029-01-02"}}));
}

TEST(LectorXls, PrimeraHojaDeCalculoYSubflujosDentroDeLaHoja) {
  // Una hoja de gráfico va primero (no es de cálculo); la hoja de cálculo trae un gráfico
  // incrustado, con su BOF y su EOF, que no la termina.
  const std::string bof_hoja = b16(0x0600) + b16(0x0010) + std::string(12, '\0');
  const std::string bof_grafico = b16(0x0600) + b16(0x0020) + std::string(12, '\0');
  Registros hoja = {{BOF, bof_hoja}, numero(0, 0, 1), {BOF, bof_grafico}, numero(0, 1, 99),
                    {EOF_, ""},      numero(0, 2, 3), {EOF_, ""}};
  Registros grafico = {{BOF, bof_grafico}, numero(0, 0, 42), {EOF_, ""}};
  Registros globales = {{BOF, b16(0x0600) + b16(0x0005) + std::string(12, '\0')}};
  const std::string nombre_grafico = std::string("\x07\x00", 2) + "Grafico",
                    nombre_hoja = std::string("\x05\x00", 2) + "Datos";
  const std::size_t largo_globales = 4 + 16 + (4 + 6 + nombre_grafico.size()) + (4 + 6 + nombre_hoja.size()) + 4;
  const std::size_t largo_grafico = flujo_de(grafico).size();
  globales.push_back({0x0085, b32(largo_globales) + '\0' + '\x02' + nombre_grafico});
  globales.push_back({0x0085, b32(largo_globales + largo_grafico) + '\x01' + '\0' + nombre_hoja});  // oculta
  globales.push_back({EOF_, ""});
  const std::string flujo = flujo_de(globales) + flujo_de(grafico) + flujo_de(hoja);
  const HojaLeida leida = hoja_de_flujo_xls(flujo);
  EXPECT_EQ(leida.nombre, "Datos");
  EXPECT_EQ(textos_de(leida.filas), (Filas{{"1", "", "3"}}));
}

TEST(LectorXls, LibrosDanadosOImposiblesDanUnErrorClaro) {
  const std::string bof_libro = b16(0x0600) + b16(0x0005) + std::string(12, '\0');
  std::string cortado = flujo_de(libro_biff8({}, {numero(0, 0, 1)}));
  cortado.resize(cortado.size() - 7);
  std::string sst_enorme = b32(0xFFFFFFFF) + b32(0xFFFFFFFF) + b16(1) + '\0' + "a";
  std::string extendido_enorme = b32(1) + b32(1) + b16(1) + '\x04' + b32(0xFFFFFFFF) + "a";
  std::string fuera = flujo_de(libro_biff8({}, {}));
  fuera[fuera.find(std::string("\x85\x00", 2)) + 7] = '\x7F';  // el BOUNDSHEET apunta lejos
  std::string a_la_global = flujo_de(libro_biff8({}, {}));
  std::fill_n(a_la_global.begin() + static_cast<std::ptrdiff_t>(a_la_global.find(std::string("\x85\x00", 2)) + 4), 4,
              '\0');
  Registros anidados;
  for (int i = 0; i < 70; ++i) anidados.push_back({BOF, b16(0x0600) + b16(0x0020) + std::string(12, '\0')});
  struct Caso {
    const char* nombre;
    std::string flujo;
    const char* error;
  };
  const Caso casos[] = {
      {"vacío", "", "el libro está vacío"},
      {"sin BOF", flujo_de({{0x0042, b16(1252)}}), "no es un libro de Excel .xls"},
      {"BIFF4", flujo_de({{0x0409, b16(0) + b16(0x0100)}}), "anterior a la 5.0"},
      {"versión rara", flujo_de({{BOF, b16(0x0300) + b16(0x0005)}}), "versión de BIFF desconocida"},
      {"cifrado", flujo_de(libro_biff8({{0x002F, b16(1) + std::string(52, '\0')}}, {})), "protegido con contraseña"},
      {"sin hojas", flujo_de({{BOF, bof_libro}, {EOF_, ""}}), "no contiene ninguna hoja"},
      {"registro cortado", cortado, "un registro se sale del flujo"},
      {"hoja fuera del libro", fuera, "la hoja empieza fuera del libro"},
      {"hoja en la parte global", a_la_global, "la hoja apunta a la parte global"},
      {"SST de cuatro mil millones", flujo_de(libro_biff8({{SST, sst_enorme}}, {})), "más corto de lo que declara"},
      {"datos extendidos enormes", flujo_de(libro_biff8({{SST, extendido_enorme}}, {})), "más corto de lo que declara"},
      {"cadena que no existe", flujo_de(libro_biff8({{SST, b32(1) + b32(1) + cadena8("a")}}, {etiqueta_sst(0, 3, 5)})),
       "la celda 1/4 apunta a una cadena que no existe"},
      {"MULRK de largo imposible", flujo_de(libro_biff8({}, {{MULRK, pos(0, 0) + b16(0) + b32(1) + "x"}})),
       "un MULRK tiene un largo imposible"},
      {"NUMBER corto", flujo_de(libro_biff8({}, {{NUMBER, pos(0, 0) + b16(0) + "abc"}})),
       "más corto de lo que declara"},
      {"cadena cortada", flujo_de(libro_biff8({}, {{LABEL, pos(0, 0) + b16(0) + b16(50) + '\0' + "abc"}})),
       "una cadena se sale de su registro"},
      {"dimensión enorme", flujo_de(libro_biff8({}, {{DIMENSION, b32(0) + b32(65536) + b16(0) + b16(256) + b16(0)}})),
       "demasiado grande"},
      {"subflujos sin fin", flujo_de(libro_biff8({}, anidados)), "demasiados subflujos anidados"},
  };
  for (const auto& c : casos) EXPECT_THAT(error_de(c.flujo), HasSubstr(c.error)) << c.nombre;
}

class LectorXlsArchivos : public kestrova::clientes::prueba::CarpetaPrueba {};

TEST_F(LectorXlsArchivos, LibroBiff5ConSuPaginaDeCodigos) {
  // Excel 5.0/95: flujo "Book", cadenas de 8 bits en la página del libro, sin SST.
  auto libro = [](unsigned pagina, const std::string& etiqueta, const std::string& resultado) {
    const Registros celdas = {{LABEL, pos(0, 0) + b16(0) + b16(etiqueta.size()) + etiqueta},
                              formula(0, 1, resultado_especial(0, 0)),
                              {STRING, b16(resultado.size()) + resultado},
                              rk(0, 2, (1234u << 2) | 2)};
    return libro_biff(true, {{0x0042, b16(pagina)}}, celdas, "Clientes \xD1");
  };
  escribir_xls(raiz_ / "cp1252.xls",
               libro(1252,
                     "\xD1"
                     "and\xFA \x80",
                     "a\xF1o"),
               "Book");
  escribir_xls(raiz_ / "cp850.xls", libro(850, "\xA5\xA4\x82", "\xF1"), "Book");
  escribir_xls(raiz_ / "sin_caracter.xls", libro(1252, "a\x81", "x"), "Book");
  HojaLeida h = kestrova::lectura_excel::leer_primera_hoja(raiz_ / "cp1252.xls");
  EXPECT_EQ(h.nombre, "Clientes Ñ");
  EXPECT_EQ(textos_de(h.filas), (Filas{{"Ñandú €", "año", "1234"}}));
  EXPECT_EQ(textos_de(kestrova::lectura_excel::leer_primera_hoja(raiz_ / "cp850.xls").filas),
            (Filas{{"Ññé", "±", "1234"}}));
  EXPECT_EQ(texto_del_error([&] { kestrova::lectura_excel::leer_primera_hoja(raiz_ / "sin_caracter.xls"); }),
            "No se pudo leer el libro .xls sin_caracter.xls: el libro usa una codificación de texto que no se puede "
            "leer.");
}

TEST_F(LectorXlsArchivos, ErroresConElNombreDelArchivo) {
  escribir_xls(raiz_ / "cifrado.xls", libro_biff8({{0x002F, b16(1) + std::string(52, '\0')}}, {}));
  escribir_ole(raiz_ / "otro.xls", "hola", "Contenido");
  struct Caso {
    const char* archivo;
    const char* error;
  };
  const Caso casos[] = {
      {"cifrado.xls", "No se pudo leer el libro .xls cifrado.xls: está protegido con contraseña."},
      {"otro.xls", "No se pudo leer el libro .xls otro.xls: el archivo no contiene un libro de Excel."},
      {"no_existe.xls", "No se pudo leer el libro .xls no_existe.xls: no se encontró el archivo o no se puede leer."},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(texto_del_error([&] { kestrova::lectura_excel::leer_primera_hoja(raiz_ / c.archivo); }), c.error);
  }
}

// Un libro de LibreOffice con celdas de cada clase: enteros y decimales en RK, NUMBER y
// MULRK, fórmulas de número, texto, lógico y error, fechas y horas, cadenas largas que
// cruzan registros CONTINUE (compactas y en UTF-16) y una hoja más que no cuenta.
TEST(LectorXlsLibreOffice, TiposDeCelda) {
  const HojaLeida h = kestrova::lectura_excel::leer_primera_hoja(fs::path(KESTROVA_DIR_FUENTES) /
                                                                 "tests/lectura_excel/datos/tipos_de_celda.xls");
  EXPECT_EQ(h.nombre, "Datos Ñandú");
  std::string e5000, z5000;
  for (int i = 0; i < 5000; ++i) e5000 += "é", z5000 += "中";
  const std::string x9000(9000, 'x');
  const std::vector<std::string> vacia(8);
  auto fila = [](std::vector<std::string> v) {
    v.resize(8);
    return v;
  };
  EXPECT_EQ(textos_de(h.filas),
            (Filas{
                fila({"Nombre o Razón Social", "Nombre Comercial", "NIT", "ID", "Régimen", "Notas"}),
                fila({"Ferretería El Águila", "Águila", "1234567", "", "General", "0.5"}),
                fila({"Comercial", "Ej", "576", "12 3", "Pequeño", "1234.5"}),
                fila({"big", "x", "123456789012", "-3", "0.00001", "0.1"}),
                fila({"neg", "y", "-1250", "1.23", "12.34", "536870911"}),
                fila({"rk", "z", "536870912", "-536870912", "0.01", "2.5"}),
                fila({"TRUE", "FALSE", "#DIV/0!", "#N/A", "Ferretería El Águila!", "5"}),
                fila({"TRUE", "FALSE", "", "Ej", "1235143", "0.30000000000000004"}),
                fila({"fecha", "2025-01-01", "2025-01-01 08:30:00", "08:30:00", "", "ΩΣ中文"}),
                fila({"", "2025-01-01", "2025-01-01 12:00:00", "06:00:00", "1234.5", "0.5"}),
                fila({x9000, e5000, z5000}),
                fila({x9000, "  con blancos  ", "línea1\nlínea2"}),
                vacia,
                vacia,
                {"", "", "", "", "", "", "", "lejos"},
            }));
}

// Un libro de otro programa (la biblioteca xlwt de Python): verdadero y falso en registros
// BOOLERR, fechas y horas con formato propio, una fórmula sin resultado guardado, una hoja más.
TEST(LectorXlsOtroPrograma, LibroDeXlwt) {
  const HojaLeida h = kestrova::lectura_excel::leer_primera_hoja(fs::path(KESTROVA_DIR_FUENTES) /
                                                                 "tests/lectura_excel/datos/escrito_con_xlwt.xls");
  EXPECT_EQ(h.nombre, "Clientes Ñ");
  const std::vector<std::string> vacia(7);
  EXPECT_EQ(textos_de(h.filas),
            (Filas{{"Nombre o Razón Social", "Nombre Comercial", "NIT", "ID", "Régimen", "Activo", "Alta"},
                   {"Ferretería El Águila, S.A.", "Águila", "1234567", "", "General", "TRUE", "2025-01-01"},
                   {"Comercial", "Ej", "576-k", "123", "Pequeño Contribuyente", "FALSE", "2025-03-04"},
                   {"Otra", "O", "99.5", "-3", "General", "TRUE", "06:00:00"},
                   vacia,
                   {"", std::string(300, 'x'), "", "", "", "", ""},
                   {"", "", "", "ΩΣ中文 ñ", "", "", ""}}));
}

// Un libro real estropeado byte a byte, en su flujo y en el archivo entero: una tabla o un
// runtime_error, nunca otra cosa (con sanitizadores, tampoco una lectura fuera de lugar).
TEST_F(LectorXlsArchivos, LibroEstropeadoNoRompeElLector) {
  const fs::path real = fs::path(KESTROVA_DIR_FUENTES) / "tests/clientes/datos/LISTA DE CLIENTES.xls";
  std::ifstream f(real, std::ios::binary);
  const std::string archivo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::string flujo = kestrova::lectura_excel::leer_flujo_libro_ole(real);
  std::mt19937 azar(20261221);
  auto estropear = [&](std::string bytes, int vuelta) {
    for (int k = 0; k < 1 + vuelta % 8; ++k) bytes[azar() % bytes.size()] = static_cast<char>(azar() % 256);
    if (vuelta % 10 == 0) bytes.resize(azar() % bytes.size());
    return bytes;
  };
  for (int vuelta = 0; vuelta < 400; ++vuelta) {
    try {
      const HojaLeida h = hoja_de_flujo_xls(estropear(flujo, vuelta));
      for (const auto& fila : h.filas) EXPECT_EQ(fila.size(), h.filas.front().size());
    } catch (const std::runtime_error& e) {
      EXPECT_GT(std::string(e.what()).size(), 0u);
    }
    std::ofstream(raiz_ / "estropeado.xls", std::ios::binary | std::ios::trunc) << estropear(archivo, vuelta);
    try {
      kestrova::lectura_excel::leer_primera_hoja(raiz_ / "estropeado.xls");
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr("No se pudo leer el libro .xls estropeado.xls: "));
    }
  }
}

}  // namespace
