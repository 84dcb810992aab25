/*
 * Builds synthetic FEL invoices as XML text and keeps them in a temporary folder that later runs
 * can reuse. The folder function passes one random source through every document it writes. Each
 * document first generates its item lines, which add to running totals, and then places those
 * totals in a fixed XML template with the issuer, receiver and signature blocks. A marker file
 * written last separates a finished folder from an interrupted one, and only a finished folder is
 * reused without generating again.
 */
#include "generador_fel.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace kestrova::bench {

namespace {

// Amounts are rounded only here, as they become text (4.7 gives "4.70"); the arithmetic and the
// running totals keep full precision.
std::string dos_decimales(double x) {
  char b[64];
  std::snprintf(b, sizeof b, "%.2f", x);
  return b;
}

// Entries go into the XML unescaped, so they must not contain & or <. The lengths of this list and
// of EMISORES are repeated as the literals 12 and 5 where they are indexed, so a change in length
// needs the matching literal changed too.
const char* const DESCRIPCIONES[] = {
    "Cemento gris 42.5 kg",         "Varilla de hierro 3/8",      "Servicio de transporte",
    "Resma de papel bond carta",    "Habitación sencilla",        "Consumo de energía eléctrica",
    "Reparación de equipo técnico", "Block de concreto 15x20x40", "Galón de pintura látex",
    "Arrendamiento de oficina",     "Servicio de parqueo",        "Tubo PVC 1/2 pulgada"};
// clang-format off
const char* const EMISORES[] = {"FERRETERIA LA ESCUADRA, SOCIEDAD ANONIMA", "COMPAÑÍA AGRÍCOLA DEL SUR, S.A.",
                                "DISTRIBUIDORA DE ELECTRICIDAD DE OCCIDENTE, S.A.", "LÓPEZ GARCÍA, JOSÉ",
                                "INVERSIONES TURISTICAS DEL LAGO, S.A."};
// clang-format on

// Los ítems de combustible (con PETROLEO) solo en documentos cortos, como los de una gasolinera.
std::string item(Azar& a, int linea, bool puede_ser_combustible, double& total, double& iva, double& petroleo) {
  double cantidad = 1 + a.hasta(40);
  double precio = a.monto(5, 900);
  // The price already includes IVA at 12 %, so the tax is extracted from the amount instead of
  // added. With 10 units at 11.20, t is 112.00, i is 12.00 and the taxable amount written below is
  // 100.00.
  double t = cantidad * precio;
  double i = t - t / 1.12;
  // In a document too long for fuel the short circuit skips this draw, so the condition also
  // changes which random values later fields receive.
  bool combustible = puede_ser_combustible && a.hasta(6) == 0;
  double p = combustible ? cantidad * 4.7 : 0.0;
  // PETROLEO is charged on top of the price, unlike IVA. The same 10 units as fuel add 47.00, so
  // the line total becomes 159.00 while its IVA stays at 12.00.
  total += t + p;
  iva += i;
  petroleo += p;
  std::string x = "\n<dte:Item BienOServicio=\"" + std::string(a.hasta(3) == 0 ? "S" : "B") + "\" NumeroLinea=\"" +
                  std::to_string(linea) + "\">\n <dte:Cantidad>" + dos_decimales(cantidad) +
                  "</dte:Cantidad>\n <dte:UnidadMedida>UNI</dte:UnidadMedida>\n <dte:Descripcion>" +
                  DESCRIPCIONES[a.hasta(12)] + "</dte:Descripcion>\n <dte:PrecioUnitario>" + dos_decimales(precio) +
                  "</dte:PrecioUnitario>\n <dte:Precio>" + dos_decimales(t) +
                  "</dte:Precio>\n <dte:Descuento>0.00</dte:Descuento>\n <dte:Impuestos>\n"
                  "      <dte:Impuesto><dte:NombreCorto>IVA</dte:NombreCorto><dte:CodigoUnidadGravable>1"
                  "</dte:CodigoUnidadGravable><dte:MontoGravable>" +
                  dos_decimales(t - i) + "</dte:MontoGravable><dte:MontoImpuesto>" + dos_decimales(i) +
                  "</dte:MontoImpuesto></dte:Impuesto>";
  if (combustible)
    x += "\n  <dte:Impuesto><dte:NombreCorto>PETROLEO</dte:NombreCorto><dte:CodigoUnidadGravable>1"
         "</dte:CodigoUnidadGravable><dte:CantidadUnidadesGravables>" +
         dos_decimales(cantidad) + "</dte:CantidadUnidadesGravables><dte:MontoImpuesto>" + dos_decimales(p) +
         "</dte:MontoImpuesto></dte:Impuesto>";
  x += "\n </dte:Impuestos>\n <dte:Total>" + dos_decimales(t + p) + "</dte:Total>\n</dte:Item>";
  return x;
}

}  // namespace

std::string documento(Azar& a) {
  const int items = 3 + static_cast<int>(a.hasta(10));
  double total = 0, iva = 0, petroleo = 0;
  std::string cuerpo;
  // The items must be built before the template, because item() fills the three totals by
  // reference and the summary taxes and grand total read them. Documents have 3 to 12 items, and
  // fuel can appear only in those with up to 8.
  for (int i = 1; i <= items; ++i) cuerpo += item(a, i, items <= 8, total, iva, petroleo);
  const bool del_cliente = a.hasta(10) < 8;
  // About eight in ten documents go to the client, whose NIT is written with or without the hyphen
  // so that readers meet both spellings. The other receivers have only digits and can never match
  // it.
  const std::string receptor =
      del_cliente ? (a.hasta(2) ? "1234567K" : "1234567-K") : "76543" + std::to_string(a.hasta(100));
  const std::string moneda = a.hasta(10) == 0 ? "USD" : "GTQ";
  // One identifier serves the whole document: its first 8 characters become the series, and the
  // full text is the authorization number and part of the signature Id.
  const std::string uuid = a.hex(8) + "-" + a.hex(4) + "-" + a.hex(4) + "-" + a.hex(4) + "-" + a.hex(12);
  std::string impuestos =
      "\n            <dte:TotalImpuesto NombreCorto=\"IVA\" TotalMontoImpuesto=\"" + dos_decimales(iva) + "\"/>";
  // The summary lists PETROLEO only when some item carried it, so the totals agree with the item
  // lines.
  if (petroleo > 0)
    impuestos += "\n            <dte:TotalImpuesto NombreCorto=\"PETROLEO\" TotalMontoImpuesto=\"" +
                 dos_decimales(petroleo) + "\"/>";
  // The day drawn runs from 10 to 27, so it has two digits without padding and precedes the fixed
  // certification date. Digest, signature and certificate are random text of constant length that
  // gives the file the shape of a signed document.
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<dte:GTDocumento xmlns:ds="http://www.w3.org/2000/09/xmldsig#" xmlns:dte="http://www.sat.gob.gt/dte/fel/0.2.0" xmlns:cno="http://www.sat.gob.gt/face2/ComplementoReferenciaNota/0.1.0" Version="0.1">
  <dte:SAT ClaseDocumento="dte">
    <dte:DTE ID="DatosCertificados">
      <dte:DatosEmision ID="DatosEmision">
        <dte:DatosGenerales CodigoMoneda=")") +
         moneda + R"(" FechaHoraEmision="2025-01-)" + std::to_string(10 + a.hasta(18)) +
         R"(T10:15:00-06:00" Tipo="FACT"/>
        <dte:Emisor AfiliacionIVA="GEN" CodigoEstablecimiento="1" CorreoEmisor="" NITEmisor=")" +
         std::to_string(1000000 + a.hasta(8000000)) + R"(" NombreComercial="ESTABLECIMIENTO )" +
         std::to_string(a.hasta(50)) + R"(" NombreEmisor=")" + EMISORES[a.hasta(5)] + R"(">
          <dte:DireccionEmisor>
            <dte:Direccion>6A AVENIDA 12-40 ZONA 1</dte:Direccion>
            <dte:CodigoPostal>01001</dte:CodigoPostal>
            <dte:Municipio>GUATEMALA</dte:Municipio>
            <dte:Departamento>GUATEMALA</dte:Departamento>
            <dte:Pais>GT</dte:Pais>
          </dte:DireccionEmisor>
        </dte:Emisor>
        <dte:Receptor CorreoReceptor="" IDReceptor=")" +
         receptor + R"(" NombreReceptor="DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANONIMA"/>
        <dte:Frases>
          <dte:Frase CodigoEscenario="1" TipoFrase="1"/>)" +
         (a.hasta(2) ? "\n          <dte:Frase CodigoEscenario=\"1\" TipoFrase=\"2\"/>" : "") + R"(
        </dte:Frases>
        <dte:Items>)" +
         cuerpo + R"(
        </dte:Items>
        <dte:Totales>
          <dte:TotalImpuestos>)" +
         impuestos + R"(
          </dte:TotalImpuestos>
          <dte:GranTotal>)" +
         dos_decimales(total) + R"(</dte:GranTotal>
        </dte:Totales>
      </dte:DatosEmision>
      <dte:Certificacion>
        <dte:NITCertificador>98765432</dte:NITCertificador>
        <dte:NombreCertificador>CERTIFICADORA DE EJEMPLO, S.A.</dte:NombreCertificador>
        <dte:NumeroAutorizacion Numero=")" +
         std::to_string(a.g()) + R"(" Serie=")" + uuid.substr(0, 8) + R"(">)" + uuid + R"(</dte:NumeroAutorizacion>
        <dte:FechaHoraCertificacion>2025-01-31T16:05:12-06:00</dte:FechaHoraCertificacion>
      </dte:Certificacion>
    </dte:DTE>
  </dte:SAT>
  <ds:Signature Id="Signature-)" +
         uuid + R"(">
    <ds:SignedInfo>
      <ds:CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>
      <ds:SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"/>
      <ds:Reference URI="#DatosEmision">
        <ds:Transforms><ds:Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/></ds:Transforms>
        <ds:DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>
        <ds:DigestValue>)" +
         a.base64(44) + R"(</ds:DigestValue>
      </ds:Reference>
    </ds:SignedInfo>
    <ds:SignatureValue>
)" + a.base64(172) +
         R"(
    </ds:SignatureValue>
    <ds:KeyInfo>
      <ds:X509Data>
        <ds:X509Certificate>
MIIE2DCCA8CgAwIBAgIQ)" +
         a.base64(40) + R"(
        </ds:X509Certificate>
      </ds:X509Data>
    </ds:KeyInfo>
  </ds:Signature>
</dte:GTDocumento>
)";
}

std::filesystem::path carpeta_generada(std::uint32_t semilla, int documentos, std::uintmax_t* bytes) {
  namespace fs = std::filesystem;
  // Seed and count identify the folder, but the template does not. After changing documento() or
  // item(), delete folders already generated, or the old documents will be reused.
  const fs::path ruta =
      fs::temp_directory_path() / ("kestrova-dte-" + std::to_string(semilla) + "-" + std::to_string(documentos));
  const fs::path marca = ruta / ".completa";
  std::uintmax_t total = 0;
  if (fs::exists(marca)) {
    // Adding up the sizes on disk gives reused folders the same byte count that generation
    // accumulates from the strings.
    for (const auto& e : fs::directory_iterator(ruta))
      if (e.path().extension() == ".xml") total += e.file_size();
  } else {
    // Una carpeta a medias (una corrida interrumpida) se completa encima.
    fs::create_directories(ruta);
    // Generation restarts from the seed and the first file, since each document depends on the
    // draws consumed by those before it.
    Azar a(semilla);
    for (int i = 0; i < documentos; ++i) {
      const std::string x = documento(a);
      total += x.size();
      char nombre[32];
      std::snprintf(nombre, sizeof nombre, "dte-%05d.xml", i);
      // Truncating lets a rerun replace a partly written file, and binary mode keeps its size
      // equal to x.size().
      std::ofstream f(ruta / nombre, std::ios::binary | std::ios::trunc);
      f << x;
      if (!f) throw std::runtime_error("no se pudo escribir " + (ruta / nombre).string());
    }
    // The marker must stay after the loop: if a write throws, the folder remains unmarked and the
    // next call generates it again.
    std::ofstream(marca) << documentos << "\n";
  }
  if (bytes) *bytes = total;
  return ruta;
}

}  // namespace kestrova::bench
