// Costo de la reparación de textos y de la clasificación frente al solo análisis
// del XML de un documento típico (8 ítems). Lo que importa es la razón entre
// "ClasificarYReparar" y "SoloAnalizar" medidas en la misma corrida: la parte de
// este módulo en lo que el lector agrega al análisis.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fel/clasificacion.h"
#include "fel/reparacion_texto.h"
#include "fel/xml_dte.h"

using namespace kestrova::fel;

namespace {

// The mix has plain ASCII, upper case, proper accents and letters lost to "?", so the repairs meet
// different kinds of input. documento_tipico makes one item from each entry.
const char* const DESCRIPCIONES[] = {
    "Servicio de transporte de paquetes a toda la republica",
    "CEMENTO GRIS UGC 42.5 KG",
    "Arrendamiento de oficina mes de febrero",
    "Tasa por Alumbrado Público (Cobro Municipal)",
    "Reparaci?n de equipo t?cnico",
    "Consumo de alimentos",
    "PARQUEO VEHICULOS",
    "Hospedaje habitación sencilla",
};

std::string documento_tipico() {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<dte:GTDocumento xmlns:dte=\"http://www.sat.gob.gt/dte/fel/0.2.0\" Version=\"0.1\"><dte:SAT "
      "ClaseDocumento=\"dte\"><dte:DTE ID=\"DatosCertificados\"><dte:DatosEmision ID=\"DatosEmision\">"
      "<dte:DatosGenerales CodigoMoneda=\"GTQ\" FechaHoraEmision=\"2025-01-15T10:00:00-06:00\" Tipo=\"FACT\"/>"
      "<dte:Emisor AfiliacionIVA=\"GEN\" CodigoEstablecimiento=\"1\" NITEmisor=\"1234567\" "
      "NombreComercial=\"DISTRIBUIDORA EL ESTE\" NombreEmisor=\"COMPAÑIA AGRICOLA, SOCIEDAD AN?NIMA\">"
      "<dte:DireccionEmisor><dte:Direccion>4 CALLE 5-10 ZONA 1</dte:Direccion><dte:CodigoPostal>01001"
      "</dte:CodigoPostal><dte:Municipio>GUATEMALA</dte:Municipio><dte:Departamento>GUATEMALA"
      "</dte:Departamento><dte:Pais>GT</dte:Pais></dte:DireccionEmisor></dte:Emisor>"
      "<dte:Receptor IDReceptor=\"7654321\" NombreReceptor=\"José López García\"/>"
      "<dte:Frases><dte:Frase CodigoEscenario=\"1\" TipoFrase=\"1\"/><dte:Frase CodigoEscenario=\"1\" "
      "TipoFrase=\"2\"/></dte:Frases><dte:Items>";
  int linea = 1;
  for (const char* d : DESCRIPCIONES) {
    // The type alternates by line number, B on odd lines and S on even ones, whatever the
    // description says, so the eight items split four and four.
    x += "<dte:Item BienOServicio=\"" + std::string(linea % 2 ? "B" : "S") + "\" NumeroLinea=\"" +
         std::to_string(linea) + "\"><dte:Cantidad>" + std::to_string(linea) +
         ".00</dte:Cantidad><dte:UnidadMedida>UNI</dte:UnidadMedida><dte:Descripcion>" + d +
         "</dte:Descripcion><dte:PrecioUnitario>125.50</dte:PrecioUnitario><dte:Precio>251.00</dte:Precio>"
         "<dte:Descuento>0.00</dte:Descuento><dte:Impuestos><dte:Impuesto><dte:NombreCorto>IVA</dte:NombreCorto>"
         "<dte:CodigoUnidadGravable>1</dte:CodigoUnidadGravable><dte:MontoGravable>224.11</dte:MontoGravable>"
         "<dte:MontoImpuesto>26.89</dte:MontoImpuesto></dte:Impuesto></dte:Impuestos><dte:Total>251.00"
         "</dte:Total></dte:Item>";
    ++linea;
  }
  // These literals agree with the eight items: 8 * 251.00 = 2008.00 and 8 * 26.89 = 215.12.
  // Changing the number of descriptions means updating them here and in the call to
  // calcular_retenciones.
  x += "</dte:Items><dte:Totales><dte:TotalImpuestos><dte:TotalImpuesto NombreCorto=\"IVA\" "
       "TotalMontoImpuesto=\"215.12\"/></dte:TotalImpuestos><dte:GranTotal>2008.00</dte:GranTotal>"
       "</dte:Totales></dte:DatosEmision></dte:DTE></dte:SAT></dte:GTDocumento>";
  return x;
}

void SoloAnalizar(benchmark::State& estado) {
  const std::string xml = documento_tipico();
  for (auto _ : estado) {
    // doc is created and destroyed in each pass, so the time includes releasing the tree; only the
    // XML text is prepared beforehand.
    DocumentoXml doc = analizar_xml(xml);
    benchmark::DoNotOptimize(doc.raiz());
  }
}
BENCHMARK(SoloAnalizar);

// Lo que el lector añade por documento de este módulo: clasificación, régimen,
// retenciones y las reparaciones de nombres, dirección y descripciones, sobre un
// documento ya analizado (su costo se suma al de SoloAnalizar).
void ClasificarYReparar(benchmark::State& estado) {
  const std::string xml = documento_tipico();
  // Parsed before the loop to keep parsing out of the time. doc has to outlive the loop, since the
  // node pointers used there come from its tree.
  DocumentoXml doc = analizar_xml(xml);
  for (auto _ : estado) {
    // The node searches are timed here, unlike in SoloClasificarItems. The same list serves the
    // classification and the repair of descriptions below.
    std::vector<const NodoXml*> items = descendientes(doc.raiz(), "Item");
    Clasificacion c = clasificar_items(items);
    benchmark::DoNotOptimize(_reparar_texto_descriptivo(c.descripcion));
    std::string regimen = deducir_regimen(descendientes(doc.raiz(), "Frase"));
    // The withholdings depend on the regime just deduced; the amounts are the sample's grand total
    // and IVA, already numeric, so reading them from the XML is not measured.
    benchmark::DoNotOptimize(calcular_retenciones(regimen, 2008.0, 215.12));
    const NodoXml* emisor = primer_descendiente(doc.raiz(), "Emisor");
    benchmark::DoNotOptimize(_reparar_texto_xml(atributo_o_vacio(emisor, "NombreEmisor")));
    benchmark::DoNotOptimize(_reparar_texto_xml(atributo_o_vacio(emisor, "NombreComercial")));
    for (const char* parte : {"Direccion", "Municipio", "Departamento"})
      benchmark::DoNotOptimize(_reparar_texto_xml(texto_descendiente(emisor, parte).value_or("")));
    benchmark::DoNotOptimize(
        _reparar_texto_xml(atributo_o_vacio(primer_descendiente(doc.raiz(), "Receptor"), "NombreReceptor")));
    for (const NodoXml* item : items) {
      std::string d = texto_descendiente(item, "Descripcion").value_or("");
      benchmark::DoNotOptimize(_reparar_texto_xml(d));
      // Receives the original d, not the result of the line above, so both repairs work on the
      // same text.
      benchmark::DoNotOptimize(_reparar_texto_descriptivo(d));
    }
  }
}
BENCHMARK(ClasificarYReparar);

void SoloClasificarItems(benchmark::State& estado) {
  const std::string xml = documento_tipico();
  DocumentoXml doc = analizar_xml(xml);
  std::vector<const NodoXml*> items = descendientes(doc.raiz(), "Item");
  for (auto _ : estado) benchmark::DoNotOptimize(clasificar_items(items));
}
BENCHMARK(SoloClasificarItems);

void RepararTexto(benchmark::State& estado, const char* texto, bool descriptiva) {
  for (auto _ : estado)
    benchmark::DoNotOptimize(descriptiva ? _reparar_texto_descriptivo(texto) : _reparar_texto_xml(texto));
}
BENCHMARK_CAPTURE(RepararTexto, ascii, "DISTRIBUIDORA EL ESTE, SOCIEDAD ANONIMA", false);
BENCHMARK_CAPTURE(RepararTexto, acentos, "Compañía Agrícola de Guatemala", false);
BENCHMARK_CAPTURE(RepararTexto, interrogacion, "CORPORACI?N DE INVERSI?N, S.A.", false);
BENCHMARK_CAPTURE(RepararTexto, mojibake, "COMPA\u00C3\u2018IA AGR\u00C3\u008DCOLA", false);
BENCHMARK_CAPTURE(RepararTexto, descriptiva, "Servicio de trnsporte de paquetes a toda la republica", true);

// Textos largos llenos de "?" y de palabras por corregir: el costo debe crecer
// en proporción al largo (O(N)), nunca al cuadrado.
void TextoLargoConSignos(benchmark::State& estado) {
  // Grows by whole 33-byte phrases until it reaches the requested size, so it can overshoot: for
  // 1024 it takes 32 phrases, 1056 bytes.
  std::string texto;
  while (texto.size() < static_cast<std::size_t>(estado.range(0))) texto += "Administraci?n Gesti?n trnsporte ";
  for (auto _ : estado) benchmark::DoNotOptimize(_reparar_texto_descriptivo(texto));
  // Uses the real length rather than range(0), so the fit relates time to the bytes actually
  // processed.
  estado.SetComplexityN(static_cast<int64_t>(texto.size()));
}
// The sizes are both ends plus the powers of 8 between them: 1024, 4096, 32768, 262144 and 524288.
// With oN the library fits a straight line and reports its coefficient and RMS error; it does not
// fail by itself, so growth faster than linear shows as a high RMS.
BENCHMARK(TextoLargoConSignos)->RangeMultiplier(8)->Range(1 << 10, 1 << 19)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
