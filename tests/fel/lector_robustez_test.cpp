// Entradas estropeadas al azar (semilla fija) por el camino de un archivo: cada una
// se lee o falla con una excepción clara, y un fallo nunca deja nada a medias en el
// resultado.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "comun/campos.h"
#include "documento_prueba.h"
#include "fel/lector.h"

namespace kestrova::fel {
namespace {

using prueba::Documento;

// Gives the two well-formed documents the damage starts from. They already hold a quantity with a
// comma, accents, letters replaced by ? and several taxes, so small changes also reach the text
// repair and the number reading.
std::vector<std::string> bases() {
  Documento fact;
  fact.items = prueba::item("1,000",
                            "Tasa por Alumbrado P\xC3\xBA"
                            "blico (Cobro Municipal)",
                            "25", "25", prueba::impuesto("IVA", "2.68") + prueba::impuesto("TIMBRE PRENSA", "0.5")) +
               prueba::item("2",
                            "JOS? L?PEZ Compa\xC3\xB1\xC3\xAD"
                            "a",
                            "1", "2");
  // The copy keeps the items and adds a lower-case currency and a reference, which is read for a
  // NCRE.
  Documento ncre = fact;
  ncre.datos_generales = R"(<dte:DatosGenerales CodigoMoneda="usd" Tipo="NCRE" Exp="SI"/>)";
  ncre.complementos =
      R"(<dte:Complementos><dte:Complemento><cno:ReferenciasNota NumeroDocumentoOrigen="1" MotivoAjuste="x"/>)"
      R"(</dte:Complemento></dte:Complementos>)";
  return {fact.xml(), ncre.xml()};
}

TEST(LectorRobustez, EntradasEstropeadasSeLeenOFallanSinDejarNadaAMedias) {
  const char* trozos[] = {
      "<",    ">",    "&",    "\"",        "<dte:Item>", "</dte:Item>", "<dte:Frase TipoFrase=\"x\"/>",
      "&#0;", "\xFF", "\xC3", "<![CDATA[", "]]>",        "<!--",        "MIIDYjCCAkqgAWIBAg",
      "1,0"};
  const std::vector<std::string> originales = bases();
  // The standard fixes this generator's sequence, so a failing case repeats; one azar() call more
  // or less changes the later cases.
  std::mt19937 azar(12345);
  int leidos = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string x = originales[azar() % originales.size()];
    for (int c = 1 + static_cast<int>(azar() % 3); c > 0; --c) {
      // p may equal the size, which insert, erase and resize accept; replacing a byte needs p %
      // size, and a guard because an earlier change can leave x empty.
      std::size_t p = azar() % (x.size() + 1);
      switch (azar() % 4) {
        case 0:
          if (!x.empty()) x[p % x.size()] = static_cast<char>(azar());
          break;
        case 1: x.insert(p, trozos[azar() % std::size(trozos)]); break;
        case 2: x.erase(p, azar() % 40); break;
        default: x.resize(p);
      }
    }
    // A new result per input, so whatever it holds after an exception came from the failed one.
    ResultadoLectura r;
    try {
      procesar_bytes_fel(x, azar() % 2 == 0, {"1234567K", "4455667"}, r);
    } catch (const std::exception& e) {
      EXPECT_STRNE(e.what(), "");
      EXPECT_TRUE(r.datos.empty() && r.filas_itemizadas.empty());
      EXPECT_EQ(r.resumen.q_count + r.resumen.usd_count, 0);
      continue;
    }
    ++leidos;
    // None is also right: a damaged identifier can make the client filter drop the document.
    ASSERT_LE(r.datos.size(), 1u);
    for (const auto& f : r.filas_itemizadas) EXPECT_EQ(f.tamano(), comun::campo::CAMPOS_ITEM.size());
  }
  EXPECT_GT(leidos, 0);  // también hay casos que se leen bien
}

}  // namespace
}  // namespace kestrova::fel
