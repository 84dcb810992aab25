#include "reportes/hoja.h"

#include <gtest/gtest.h>

#include <string>

#include "libro_openpyxl.h"
#include "reportes/escritor_xlsx.h"
#include "reportes/hoja_resumen.h"
#include "reportes/libro_resumen.h"

namespace kestrova::reportes {
namespace {

using std::string;

TEST(Hoja, LetrasDeColumna) {
  struct Caso {
    int col;
    const char* letras;
  };
  for (const Caso& c : {Caso{1, "A"}, Caso{22, "V"}, Caso{26, "Z"}, Caso{27, "AA"}, Caso{36, "AJ"}, Caso{702, "ZZ"},
                        Caso{703, "AAA"}})
    EXPECT_EQ(letra_columna(c.col), c.letras) << c.col;
}

TEST(Hoja, CorteEnElLimiteDeUnaCelda) {
  const string a(MAX_CARACTERES_CELDA, 'a');
  const string emoji = "\xF0\x9F\x98\x80", enie = "\xC3\xB1", euro = "\xE2\x82\xAC";
  struct Caso {
    const char* nombre;
    string entrada, esperado;
  };
  for (const Caso& c : {
           Caso{"justo en el límite", a, a},
           Caso{"uno de más", a + "b", a},
           Caso{"par sustituto que no cabe", a.substr(1) + emoji, a.substr(1)},
           Caso{"par sustituto que cabe", a.substr(2) + emoji + "x", a.substr(2) + emoji},
           Caso{"dos bytes por carácter", a.substr(1) + enie + enie, a.substr(1) + enie},
           Caso{"tres bytes por carácter", a.substr(1) + euro + "z", a.substr(1) + euro},
       })
    EXPECT_EQ(texto_para_celda(c.entrada), c.esperado) << c.nombre;
}

TEST(Hoja, TotalesSinColumnasSumadasOSinFilas) {
  Hoja ws;
  EXPECT_EQ(_append_totals_row(ws, {{"Total", 5}}, 2, 1), 1);  // sin filas de datos
  EXPECT_TRUE(ws.filas.empty());
  EXPECT_EQ(_append_totals_row(ws, {{"Serie", 1}, {"Número", 2}}, 2, 4), 5);
  EXPECT_EQ(ver_celda(ws, 5, 1), nullptr);
  poner_numero(ws, 2, 3, 1.5);
  poner_texto(ws, 3, 3, "texto");
  poner_numero(ws, 4, 3, -0.5);
  EXPECT_EQ(_append_totals_row(ws, {{"IVA", 3}, {"Tarifa Portuaria", 6}}, 2, 4), 5);
  const Formula& f = std::get<Formula>(ver_celda(ws, 5, 3)->contenido);
  EXPECT_EQ(f.texto, "=SUM(C2:C4)");
  EXPECT_EQ(f.resultado, 1.0);  // el valor guardado con la fórmula
  // Las columnas entre la primera y la última sumada llevan el borde, sin fórmula.
  const Celda* entre = ver_celda(ws, 5, 4);
  ASSERT_NE(entre, nullptr);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(entre->contenido));
  EXPECT_EQ(entre->estilo.arriba, Borde::fino);
  EXPECT_EQ(entre->estilo.izquierda, Borde::ninguno);
  EXPECT_FALSE(entre->estilo.negrita);
}

TEST(Hoja, ElBloqueResumenSobrescribeYOcupaTreintaYUnaFilas) {
  Hoja ws;
  poner_texto(ws, 12, 4, "viejo");
  celda(ws, 12, 4).estilo.rojo = true;
  poner_texto(ws, 12, 7, "al lado");
  _write_resumen_clasico(ws, {}, {}, 10);
  const Celda* c = ver_celda(ws, 12, 4);
  EXPECT_EQ(std::get<string>(c->contenido), "Documentos");
  EXPECT_FALSE(c->estilo.rojo);
  EXPECT_EQ(std::get<string>(ver_celda(ws, 12, 7)->contenido), "al lado");
  EXPECT_EQ(ws.filas.size(), 40u);  // filas 10 a 40
  EXPECT_EQ(std::get<string>(ver_celda(ws, 40, 3)->contenido), "TOTALES");
  EXPECT_EQ(ws.combinados.size(), 1u);
}

TEST(Hoja, MasFilasDeLasQueAdmiteUnaHojaEsUnFalloClaro) {
  Hoja ws;
  ws.nombre = "Result. por Items";
  ws.filas.resize(1048577);
  const std::filesystem::path carpeta = prueba::carpeta_temporal();
  try {
    escribir_xlsx(ws, carpeta / "x.xlsx");
    ADD_FAILURE() << "debió fallar";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(string(e.what()),
              "La hoja tendría 1048577 filas y una hoja de cálculo admite como máximo 1048576: exporte menos "
              "documentos a la vez.");
  }
  EXPECT_TRUE(std::filesystem::is_empty(carpeta));
  std::filesystem::remove_all(carpeta);
}

}  // namespace
}  // namespace kestrova::reportes
