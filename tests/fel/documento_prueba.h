/*
 * Builds XML text by joining strings, and gives tests a scratch directory to write it to. Fragment
 * functions produce pieces that can be assigned to the fields of Documento, whose xml() joins the
 * fields at the moment of the call, so changes must be made before it. Nothing is escaped or
 * checked, which lets a test supply broken XML on purpose but obliges it to escape & and < itself.
 */
#pragma once
// Documentos FEL pequeños para las pruebas del lector: cada parte del DTE es un
// texto que la prueba cambia por el caso que le interesa, y una carpeta temporal
// propia (mkdtemp) para las pruebas que recorren archivos.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrova::fel::prueba {

// Default for Documento::ns_dte only; anulacion writes its own 0.1.0 namespace, so changing this
// constant does not affect it.
inline constexpr const char* NS_DTE = "http://www.sat.gob.gt/dte/fel/0.2.0";
inline constexpr const char* NS_CNO = "http://www.sat.gob.gt/face2/ComplementoReferenciaNota/0.1.0";

// Un ítem con sus elementos más comunes; `impuestos` va dentro de dte:Impuestos.
inline std::string item(std::string_view cantidad, std::string_view descripcion, std::string_view precio_unitario,
                        std::string_view total, std::string_view impuestos = "", std::string_view atributos = "") {
  // Given attributes replace the default pair instead of adding to it: passing only
  // BienOServicio="S" leaves the item without NumeroLinea.
  std::string x = "<dte:Item BienOServicio=\"B\" NumeroLinea=\"1\"";
  if (!atributos.empty()) x = "<dte:Item " + std::string(atributos);
  x += ">";
  x += "<dte:Cantidad>" + std::string(cantidad) + "</dte:Cantidad>";
  x += "<dte:Descripcion>" + std::string(descripcion) + "</dte:Descripcion>";
  x += "<dte:PrecioUnitario>" + std::string(precio_unitario) + "</dte:PrecioUnitario>";
  x += "<dte:Descuento>0.00</dte:Descuento>";
  // With no taxes the dte:Impuestos element is left out altogether, not written empty.
  if (!impuestos.empty()) x += "<dte:Impuestos>" + std::string(impuestos) + "</dte:Impuestos>";
  x += "<dte:Total>" + std::string(total) + "</dte:Total></dte:Item>";
  return x;
}

// Tax line of a single item; the invoice-wide sum is a separate text made by total_impuesto, and
// nothing keeps the two amounts in step.
inline std::string impuesto(std::string_view nombre, std::string_view monto) {
  return "<dte:Impuesto><dte:NombreCorto>" + std::string(nombre) +
         "</dte:NombreCorto><dte:CodigoUnidadGravable>1</dte:CodigoUnidadGravable><dte:MontoImpuesto>" +
         std::string(monto) + "</dte:MontoImpuesto></dte:Impuesto>";
}

inline std::string total_impuesto(std::string_view nombre, std::string_view monto) {
  return "<dte:TotalImpuesto NombreCorto=\"" + std::string(nombre) + "\" TotalMontoImpuesto=\"" + std::string(monto) +
         "\"/>";
}

// dte:Certificacion con el número de autorización dado (el que identifica al DTE).
inline std::string certificacion(std::string_view numero, std::string_view serie = "470592F8",
                                 std::string_view numero_documento = "850478422") {
  // The first argument becomes the element's text, while numero_documento goes to the attribute
  // called Numero; swapping them still yields valid XML.
  return "<dte:Certificacion><dte:NumeroAutorizacion Numero=\"" + std::string(numero_documento) + "\" Serie=\"" +
         std::string(serie) + "\">" + std::string(numero) + "</dte:NumeroAutorizacion></dte:Certificacion>";
}

// Una anulación (GTAnulacionDocumento) del documento con ese número de autorización.
inline std::string anulacion(std::string_view numero, std::string_view nit_emisor = "4455667",
                             std::string_view id_receptor = "1234567K") {
  // This is a complete file with its own declaration, not a piece for Documento. To cancel an
  // invoice in a test, numero must repeat the authorisation number of that invoice; the default
  // issuer, receiver and issue date already match those of Documento.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dte:GTAnulacionDocumento "
         "xmlns:dte=\"http://www.sat.gob.gt/dte/fel/0.1.0\" Version=\"0.1\"><dte:SAT><dte:AnulacionDTE "
         "ID=\"DatosCertificados\"><dte:DatosGenerales ID=\"DatosAnulacion\" NumeroDocumentoAAnular=\"" +
         std::string(numero) + "\" NITEmisor=\"" + std::string(nit_emisor) + "\" IDReceptor=\"" +
         std::string(id_receptor) +
         "\" FechaEmisionDocumentoAnular=\"2025-01-08T09:14:27-06:00\" "
         "FechaHoraAnulacion=\"2025-01-09T10:00:00-06:00\" MotivoAnulacion=\"Error en datos\"/>"
         "</dte:AnulacionDTE></dte:SAT></dte:GTAnulacionDocumento>\n";
}

// The defaults agree with each other: one item with a total of 100.00 and a tax of 10.71, repeated
// in totales. A test that changes items and needs matching sums must change totales as well.
struct Documento {
  std::string declaracion = R"(<?xml version="1.0" encoding="UTF-8"?>)";
  std::string ns_dte = NS_DTE;
  std::string datos_generales =
      R"(<dte:DatosGenerales CodigoMoneda="GTQ" FechaHoraEmision="2025-01-08T09:14:27-06:00" Tipo="FACT"/>)";
  std::string emisor =
      R"(<dte:Emisor AfiliacionIVA="GEN" CodigoEstablecimiento="2" NITEmisor="4455667" )"
      R"(NombreComercial="LA ESCUADRA" NombreEmisor="FERRETERIA LA ESCUADRA, S.A.">)"
      R"(<dte:DireccionEmisor><dte:Direccion>6A AVENIDA 12-40 ZONA 1</dte:Direccion>)"
      R"(<dte:CodigoPostal>01001</dte:CodigoPostal><dte:Municipio>MIXCO</dte:Municipio>)"
      R"(<dte:Departamento>GUATEMALA</dte:Departamento><dte:Pais>GT</dte:Pais></dte:DireccionEmisor></dte:Emisor>)";
  std::string receptor = R"(<dte:Receptor IDReceptor="1234567K" NombreReceptor="DISTRIBUIDORA EL QUETZAL"/>)";
  std::string frases = R"(<dte:Frases><dte:Frase CodigoEscenario="1" TipoFrase="1"/></dte:Frases>)";
  std::string items = item("2", "Cemento gris", "50.00", "100.00", impuesto("IVA", "10.71"));
  std::string totales = "<dte:Totales><dte:TotalImpuestos>" + total_impuesto("IVA", "10.71") +
                        "</dte:TotalImpuestos><dte:GranTotal>100.00</dte:GranTotal></dte:Totales>";
  std::string complementos;
  // Within the struct this name hides the free function certificacion, so an unqualified call to
  // it would not compile here. Tests can assign that function's result from outside.
  std::string certificacion = R"(<dte:Certificacion><dte:NumeroAutorizacion Numero="850478422" Serie="470592F8">)"
                              R"(470592F8-C435-1604-566D-DA7A5799B3DA</dte:NumeroAutorizacion></dte:Certificacion>)";
  std::string despues;  // después de dte:SAT (p. ej. la firma)

  // Only items gets its wrapper here, so it holds bare dte:Item elements; frases, totales and
  // certificacion must bring their own outer tag. An empty field simply drops that section.
  std::string xml() const {
    return declaracion + "\n<dte:GTDocumento xmlns:dte=\"" + ns_dte + "\" xmlns:cno=\"" + NS_CNO +
           "\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Version=\"0.1\">\n<dte:SAT ClaseDocumento=\"dte\">"
           "<dte:DTE ID=\"DatosCertificados\"><dte:DatosEmision ID=\"DatosEmision\">\n" +
           datos_generales + "\n" + emisor + "\n" + receptor + "\n" + frases + "\n<dte:Items>" + items +
           "</dte:Items>\n" + totales + "\n" + complementos + "</dte:DatosEmision>" + certificacion +
           "</dte:DTE></dte:SAT>" + despues + "</dte:GTDocumento>\n";
  }
};

// Carpeta temporal única (segura con ctest -j); se borra al salir.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    // mkdtemp overwrites the six X characters in place, hence the modifiable string. If it fails,
    // the constructor throws and the destructor does not run, so nothing is removed.
    std::string plantilla = (std::filesystem::temp_directory_path() / "kestrova-lector-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp falló");
    ruta_ = plantilla;
  }
  ~CarpetaTemporal() {
    // The error_code overload reports failures without throwing, since an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(ruta_, ec);
  }
  // A copy would delete the same directory twice, the first time while the other object still uses
  // it. Declaring these also prevents moving.
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

  const std::filesystem::path& ruta() const { return ruta_; }

  void escribir(const std::string& nombre, std::string_view bytes) const {
    // Binary mode keeps line endings and zero bytes exactly as given. An existing file with that
    // name is replaced, and any subdirectory in nombre must already exist.
    std::ofstream f(ruta_ / nombre, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path ruta_;
};

}  // namespace kestrova::fel::prueba
