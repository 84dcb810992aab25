#include "pdf/libro_pdf.h"

#include <new>
#include <array>
#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "comun/numeros.h"
#include "comun/texto.h"
#include "reportes/folio_libro.h"
#include "reportes/orden_libro.h"
#include "reportes/resumen_clasico.h"

namespace kestrova::pdf {

namespace {

constexpr double PULGADA = 72;
// Positions in the vector returned by plantillas_libro. SaltoPlantilla carries VERTICAL as an
// index, so these must follow the order of the push_back calls there.
constexpr std::size_t HORIZONTAL = 0;
constexpr std::size_t VERTICAL = 1;

// Seis anchos de espacio entre dos datos de una misma línea: un blanco, cuatro
// espacios de no separación (que no se pierden al dibujar) y otro blanco.
constexpr const char* SEPARACION = " \u00A0\u00A0\u00A0\u00A0 ";

const EstiloParrafo NORMAL_CUSTOM{Fuente::normal, 10, 12, Alineacion::izquierda, 30, 0, 2};
const EstiloParrafo NIT_CUSTOM{Fuente::normal, 10, 12, Alineacion::derecha, 30, 38, 2};
const EstiloParrafo TITLE_CUSTOM{Fuente::negrita, 16, 18, Alineacion::centro, 0, 0, 6};
const EstiloParrafo NORMAL_CENTRADO{Fuente::normal, 10, 12, Alineacion::centro, 30, 0, 2};

// Abajo nada se dibuja a menos de media pulgada (36 puntos) del borde, que es lo
// que deja libre casi cualquier impresora de oficina: el margen más el relleno del
// marco (6) son 37, y la rejilla de la última fila sobresale media línea (0.35).
constexpr double MARGEN_INFERIOR = 31;
// Arriba de las hojas horizontales va el folio, con la línea base 44 puntos bajo
// el borde; el contenido empieza 14 puntos por debajo de esa línea (612 - 52 - 6),
// así el folio nunca toca la tabla que sigue en la hoja.
constexpr double MARGEN_SUPERIOR_HORIZONTAL = 52;
// La línea donde se firma, sobre "Firma y Sello" (unos 7 cm).
constexpr double LARGO_LINEA_FIRMA = 200;

constexpr Color GRIS_CLARO = color_hex(0xD3D3D3);
constexpr Color HUMO_BLANCO = color_hex(0xF5F5F5);

// Un importe que no cabe en su celda se dibuja más pequeño, hasta este tamaño que
// aún se lee impreso (en las columnas angostas, unos 16 dígitos); más allá no se
// puede mostrar.
constexpr double TAMANO_MINIMO_IMPORTE = 5;

// Estilos de la tabla del libro, por posición. Los textos del documento que no
// caben en su celda se cortan con "…" (el libro de Excel los lleva completos); un
// importe no se puede mostrar a medias: se achica y, si ni así cabe, el libro no
// se genera.
enum EstiloLibro : std::uint16_t { ENCABEZADO, DETALLE, NOMBRE, TOTALES, IMPORTE };

// Cells store a style as a position in this vector, so the order here must match EstiloLibro; a
// style inserted in one and not the other restyles the cells after it. TOTALES and IMPORTE pair
// Desborde::fallar with the minimum size, while the two text styles are cut instead.
std::vector<EstiloCelda> estilos_libro() {
  return {
      {Fuente::negrita, 8, 12, Alineacion::centro, false, 1.12, 1.12, 5, 5, GRIS_CLARO},
      {Fuente::normal, 7.4, 12, Alineacion::centro, false, 1.12, 1.12, 3, 3, std::nullopt, Desborde::recortar},
      // NombreCell: Helvetica 7.4 sobre 8.2, a la izquierda, envuelto al ancho de la celda.
      {Fuente::normal, 7.4, 8.2, Alineacion::izquierda, true, 5, 5, 2, 2, std::nullopt, Desborde::recortar},
      {Fuente::negrita, 8, 12, Alineacion::centro, false, 1.12, 1.12, 3, 3, HUMO_BLANCO, Desborde::fallar,
       TAMANO_MINIMO_IMPORTE},
      {Fuente::normal, 7.4, 12, Alineacion::centro, false, 1.12, 1.12, 3, 3, std::nullopt, Desborde::fallar,
       TAMANO_MINIMO_IMPORTE},
  };
}

// Las siete columnas de importes (7 a 13) empiezan en esta posición.
constexpr std::size_t PRIMERA_COLUMNA_IMPORTE = 6;

// Fixes the order of the amounts: element i belongs to table column 6 + i. The checks, sums and
// overflow messages index by it, and fila_detalle lists the same fields by hand, so the two must
// change together.
std::array<double, 7> importes_de(const reportes::FilaLibro& f) {
  return {f.exento, f.bienes_locales, f.servicios_locales, f.bienes_exterior, f.servicios_exterior, f.iva, f.total};
}

// Nombre de una columna de importes para los mensajes, de sus dos encabezados:
// "Compras Exentas", "COMPRAS LOCALES Bienes", "IVA CREDITO FISCAL".
std::string nombre_columna(const TextosEncabezado& grupo_1, const TextosEncabezado& grupo_2, std::size_t columna) {
  // Encabezado de la fila 1 que abarca cada columna de importes.
  constexpr std::size_t DUENO_GRUPO_1[7] = {6, 7, 7, 9, 9, 11, 12};
  // A heading that spans several columns has its text only in the first, so the table maps each
  // column to the one holding it. Column 8 gives index 2, which points to 7, "COMPRAS LOCALES",
  // and the second row then adds "Servicios". The column must lie between 6 and 12; a smaller one
  // would wrap around in the unsigned subtraction and read outside the array.
  std::string nombre = grupo_1[DUENO_GRUPO_1[columna - PRIMERA_COLUMNA_IMPORTE]];
  if (!comun::recortar(grupo_2[columna]).empty()) nombre += " " + grupo_2[columna];
  std::string limpio;
  // Collapses each run of blanks to one space and drops leading ones, so the line break inside
  // "IVA CREDITO \nFISCAL" does not end up in an error message. Accented letters pass through
  // unchanged, because no byte of a multibyte UTF-8 character equals one of these four blanks.
  for (char c : nombre) {
    const bool blanco = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blanco && (limpio.empty() || limpio.back() == ' ')) continue;
    limpio.push_back(blanco ? ' ' : c);
  }
  while (!limpio.empty() && limpio.back() == ' ') limpio.pop_back();
  return limpio;
}

std::string no_cabe(double valor) { return comun::texto_numero_corto(valor) + " no cabe en su celda"; }

// Un importe que no es un número finito no tiene forma de mostrarse (ni de sumarse).
void exigir_importes_finitos(const std::vector<reportes::FilaLibro>& filas, const TextosEncabezado& grupo_1,
                             const TextosEncabezado& grupo_2) {
  // Has to run before the sums: a single NaN or infinity would spread to its column's total, and
  // the message could then name the column but not the document at fault.
  for (const auto& f : filas) {
    const auto importes = importes_de(f);
    for (std::size_t i = 0; i < importes.size(); ++i)
      if (!std::isfinite(importes[i]))
        throw std::runtime_error("No se puede mostrar en el libro el importe de «" +
                                 nombre_columna(grupo_1, grupo_2, PRIMERA_COLUMNA_IMPORTE + i) + "» del documento " +
                                 reportes::describir_documento_libro(f) + ": no es un número finito.");
  }
}

// The list is in inches and the result in PDF points, at 72 per inch: 0.82 becomes 59.04.
std::vector<double> anchos_en_puntos(std::initializer_list<double> pulgadas) {
  std::vector<double> puntos;
  for (double p : pulgadas) puntos.push_back(p * PULGADA);
  return puntos;
}

// Empty headings get a cell too. They are the places covered by a spanning neighbour, and leaving
// them out would shift the later texts to the wrong columns.
std::vector<Celda> fila_de(const TextosEncabezado& textos, std::uint16_t estilo) {
  std::vector<Celda> fila;
  for (const std::string& t : textos) fila.push_back({t, estilo});
  return fila;
}

std::vector<Celda> fila_detalle(const reportes::FilaLibro& f) {
  using comun::formato_monto;
  // The position in this list is the table column: six texts, then the seven amounts in the order
  // of importes_de. The amounts carry IMPORTE so that they shrink or stop the book, never being
  // cut like the texts.
  return {{f.fecha, DETALLE},
          {f.tipo, DETALLE},
          {f.numero, DETALLE},
          {f.serie, DETALLE},
          {f.nit, DETALLE},
          {f.nombre, NOMBRE},
          {formato_monto(f.exento), IMPORTE},
          {formato_monto(f.bienes_locales), IMPORTE},
          {formato_monto(f.servicios_locales), IMPORTE},
          {formato_monto(f.bienes_exterior), IMPORTE},
          {formato_monto(f.servicios_exterior), IMPORTE},
          {formato_monto(f.iva), IMPORTE},
          {formato_monto(f.total), IMPORTE}};
}

// Sumas de las siete columnas de importes, de los valores sin redondear.
std::array<double, 7> sumas_libro(const std::vector<reportes::FilaLibro>& filas) {
  std::array<double, 7> suma{};
  for (const auto& f : filas) {
    const auto importes = importes_de(f);
    // Finite amounts can still add up beyond the largest double and leave an infinity here;
    // tabla_libro tests the result for that.
    for (std::size_t i = 0; i < suma.size(); ++i) suma[i] += importes[i];
  }
  return suma;
}

// Totales de las siete columnas de importes.
std::vector<Celda> fila_totales(const std::vector<reportes::FilaLibro>& filas, const std::array<double, 7>& suma) {
  // Starts with thirteen empty cells so that the shaded background of TOTALES runs across the
  // whole row, then fills in the number of documents in column 1 and the sums from column 6 on.
  std::vector<Celda> fila(13, Celda{"", TOTALES});
  fila[1].texto = std::to_string(filas.size());
  for (std::size_t i = 0; i < suma.size(); ++i) fila[PRIMERA_COLUMNA_IMPORTE + i].texto = comun::formato_monto(suma[i]);
  return fila;
}

// Qué decir cuando un importe de la tabla del libro no cabe en su celda: el
// documento de su fila y su columna, o la columna de la suma que no cabe.
std::function<std::string(std::size_t, std::size_t)> describir_desborde_libro(
    const std::vector<reportes::FilaLibro>& filas, const std::array<double, 7>& sumas, const TextosEncabezado& grupo_1,
    const TextosEncabezado& grupo_2) {
  // The rows are captured by reference, the sums and headings by copy. The function is called when
  // a cell overflows, after tabla_libro has returned, so the caller's vector of rows must stay
  // alive and unchanged until then.
  return [&filas, sumas, grupo_1, grupo_2](std::size_t fila, std::size_t columna) -> std::string {
    const bool es_importe = columna >= PRIMERA_COLUMNA_IMPORTE && columna < PRIMERA_COLUMNA_IMPORTE + 7;
    // Rows 0 and 1 are the headings and columns 0 to 5 hold text, so neither has an amount to
    // name. The row is reported counting from 1.
    if (fila < 2 || !es_importe)
      return "Un dato de la fila " + std::to_string(fila + 1) + " del libro no cabe en su celda.";
    // Reached only for columns 6 to 12, the range that nombre_columna and the index below depend
    // on.
    const std::string columna_nombre = nombre_columna(grupo_1, grupo_2, columna);
    const std::size_t i = columna - PRIMERA_COLUMNA_IMPORTE;
    // Documents start at table row 2, and the row after the last one holds the totals. With three
    // documents, rows 2 to 4 are documents and row 5 gives 3, which is not below the size. This
    // test must come before filas[fila - 2], which would otherwise read past the end.
    if (fila - 2 >= filas.size())
      return "No se puede mostrar en el libro la suma de «" + columna_nombre + "»: " + no_cabe(sumas[i]) + ".";
    const auto& f = filas[fila - 2];
    return "No se puede mostrar en el libro el importe de «" + columna_nombre + "» del documento " +
           reportes::describir_documento_libro(f) + ": " + no_cabe(importes_de(f)[i]) + ".";
  };
}

Tabla tabla_libro(const std::vector<reportes::FilaLibro>& filas, const TextosEncabezado& grupo_1,
                  const TextosEncabezado& grupo_2) {
  // From here on the rows are known to be finite, so an infinite sum below can only come from
  // overflow: two amounts of 1e308 are each valid, but their sum exceeds the largest double, about
  // 1.8e308.
  exigir_importes_finitos(filas, grupo_1, grupo_2);
  const auto sumas = sumas_libro(filas);
  for (std::size_t i = 0; i < sumas.size(); ++i)
    if (!std::isfinite(sumas[i]))
      throw std::runtime_error("No se puede mostrar en el libro la suma de «" +
                               nombre_columna(grupo_1, grupo_2, PRIMERA_COLUMNA_IMPORTE + i) +
                               "»: pasa del mayor número que se puede representar.");
  Tabla t;
  t.describir_desborde = describir_desborde_libro(filas, sumas, grupo_1, grupo_2);
  // One width for each of the thirteen columns, 12.92 inches or 930.24 points in total. Widening a
  // column widens the table, so the sum has to be weighed against the landscape page.
  t.anchos = anchos_en_puntos({0.82, 0.78, 0.95, 0.78, 0.9, 2.45, 1.12, 0.78, 0.78, 0.78, 0.78, 1.0, 1.0});
  t.estilos = estilos_libro();
  // Counts the two heading rows added below; the offset of 2 in describir_desborde_libro relies on
  // the same number. The spans that follow read as first column, first row, last column, last row:
  // {1, 0, 3, 0} joins columns 1 to 3 of the first row, and {6, 0, 6, 1} joins both rows of column
  // 6. DUENO_GRUPO_1 in nombre_columna must agree with them.
  t.filas_encabezado = 2;
  // Fecha, DOCUMENTOS, contraparte, exentas, locales, exterior, IVA y TOTALES.
  t.abarques = {{0, 0, 0, 1}, {1, 0, 3, 0},  {4, 0, 5, 0},   {6, 0, 6, 1},
                {7, 0, 8, 0}, {9, 0, 10, 0}, {11, 0, 11, 1}, {12, 0, 12, 1}};
  t.filas.reserve(filas.size() + 3);
  t.filas.push_back(fila_de(grupo_1, ENCABEZADO));
  t.filas.push_back(fila_de(grupo_2, ENCABEZADO));
  for (const auto& f : filas) t.filas.push_back(fila_detalle(f));
  // Must be the last row, since the overflow message takes the first row after the documents for
  // the totals.
  t.filas.push_back(fila_totales(filas, sumas));
  return t;
}

// An absent amount leaves the cell blank, whereas a zero is a value and goes through
// formato_monto.
std::string monto_o_vacio(const std::optional<double>& v) { return v ? comun::formato_monto(*v) : ""; }

// Un importe del resumen que no se puede mostrar: el concepto de su fila.
std::string importe_resumen_no_se_muestra(const std::string& concepto, const std::string& razon) {
  return "No se puede mostrar en el resumen del libro el importe de «" + concepto + "»: " + razon + ".";
}

// Passes over absent amounts, which are drawn blank, and throws at the first NaN or infinity. The
// totals arrive already computed in the summary, so they are tested on their own after the rows.
void exigir_resumen_finito(const reportes::ResumenClasico& r) {
  const std::string no_finito = "no es un número finito";
  for (const auto& linea : r.rows)
    for (const auto& v : {linea.monto, linea.iva})
      if (v && !std::isfinite(*v)) throw std::runtime_error(importe_resumen_no_se_muestra(linea.concepto, no_finito));
  if (!std::isfinite(r.total_monto_resumen) || !std::isfinite(r.total_iva_resumen))
    throw std::runtime_error(importe_resumen_no_se_muestra("TOTALES", no_finito));
}

// The returned table keeps a reference to r inside describir_desborde, so the summary must outlive
// the layout; passing a temporary would leave that reference dangling.
Tabla tabla_resumen(const reportes::ResumenClasico& r) {
  // Positions in t.estilos below, in the same order. ULTIMA is the style of the whole totals row,
  // label included.
  enum : std::uint16_t { CABECERA, CELDA, CONCEPTO, ULTIMA };
  exigir_resumen_finito(r);
  Tabla t;
  t.anchos = anchos_en_puntos({3.4, 1.2, 1.6, 1.2});
  t.estilos = {{Fuente::negrita, 8, 12, Alineacion::centro, false, 6, 6, 4, 4, GRIS_CLARO},
               {Fuente::normal, 8, 12, Alineacion::centro, false, 6, 6, 4, 4, std::nullopt, Desborde::fallar,
                TAMANO_MINIMO_IMPORTE},
               {Fuente::normal, 8, 12, Alineacion::izquierda, false, 6, 6, 4, 4, std::nullopt},
               {Fuente::negrita, 8, 12, Alineacion::centro, false, 6, 6, 4, 4, HUMO_BLANCO, Desborde::fallar,
                TAMANO_MINIMO_IMPORTE}};
  // Las filas son: encabezado, las del resumen y TOTALES.
  t.describir_desborde = [&r](std::size_t fila, std::size_t columna) {
    if (fila == 0) return std::string("Un encabezado del resumen no cabe en su celda.");
    // With ten summary rows, table rows 1 to 10 map to r.rows[0] to r.rows[9] and row 11 is
    // TOTALES. The conditionals below look at this flag first, so r.rows is not indexed for the
    // totals row.
    const bool totales = fila > r.rows.size();
    const std::string concepto = totales ? std::string("TOTALES") : r.rows[fila - 1].concepto;
    // Stays empty for the columns without an amount. The document count in column 1 also uses a
    // style that fails on overflow, and its message then says that it does not fit without quoting
    // a number.
    std::optional<double> valor;
    if (columna == 2) valor = totales ? std::optional<double>(r.total_monto_resumen) : r.rows[fila - 1].monto;
    if (columna == 3) valor = totales ? std::optional<double>(r.total_iva_resumen) : r.rows[fila - 1].iva;
    return importe_resumen_no_se_muestra(concepto, valor ? no_cabe(*valor) : std::string("no cabe en su celda"));
  };
  t.filas_encabezado = 1;
  t.filas.push_back(
      {{"CONCEPTO", CABECERA}, {"Documentos", CABECERA}, {"Totales con IVA", CABECERA}, {"IVA", CABECERA}});
  for (const auto& linea : r.rows) {
    // A row without a document count gets an empty text, as absent amounts do, so that each row
    // still has its four cells.
    t.filas.push_back({{linea.concepto, CONCEPTO},
                       {linea.documentos ? std::to_string(*linea.documentos) : "", CELDA},
                       {monto_o_vacio(linea.monto), CELDA},
                       {monto_o_vacio(linea.iva), CELDA}});
  }
  t.filas.push_back({{"TOTALES", ULTIMA},
                     {std::to_string(r.total_docs_exportados), ULTIMA},
                     {comun::formato_monto(r.total_monto_resumen), ULTIMA},
                     {comun::formato_monto(r.total_iva_resumen), ULTIMA}});
  return t;
}

// Un blanco y el texto. (Armado con append: "literal" + string dispara un falso
// aviso -Wrestrict de g++ 12.)
Tramo tras_blanco(std::string_view texto) {
  Tramo t{" "};
  t.texto.append(texto);
  return t;
}

std::vector<Tramo> linea_regimen_nit(const comun::ClienteForm& cliente) {
  const std::string regimen = comun::recortar(cliente.regimen);
  std::vector<Tramo> tramos;
  if (!regimen.empty()) tramos.push_back({regimen + SEPARACION});
  tramos.push_back({"NIT:", true});
  tramos.push_back(tras_blanco(comun::recortar(cliente.nit)));
  return tramos;
}

std::vector<Elemento> flujo_libro(const std::string& titulo, const comun::ClienteForm& cliente, std::string_view mes,
                                  std::string_view anio, Tabla tabla, Tabla resumen) {
  std::vector<Elemento> flujo;
  flujo.emplace_back(
      Parrafo{NORMAL_CUSTOM, {{"Nombre o Razón Social:", true}, tras_blanco(cliente.nombre_razon_social)}});
  flujo.emplace_back(Parrafo{NIT_CUSTOM, linea_regimen_nit(cliente)});
  flujo.emplace_back(Hueco{5});
  flujo.emplace_back(Parrafo{TITLE_CUSTOM, {{titulo}}});
  flujo.emplace_back(Hueco{5});
  flujo.emplace_back(Parrafo{
      NORMAL_CUSTOM, {{"Mes:", true}, tras_blanco(std::string(mes) + SEPARACION), {"Año:", true}, tras_blanco(anio)}});
  flujo.emplace_back(Hueco{1});
  flujo.emplace_back(std::move(tabla));
  // Sobre "Firma y Sello", la línea donde se firma, con espacio para la firma encima.
  flujo.emplace_back(Hueco{35});
  flujo.emplace_back(Parrafo{NORMAL_CENTRADO, {{"Firma y Sello"}}, Raya{LARGO_LINEA_FIRMA}});
  flujo.emplace_back(SaltoPlantilla{VERTICAL});
  flujo.emplace_back(Hueco{28});
  flujo.emplace_back(Parrafo{NORMAL_CENTRADO, {{"RESUMEN", true}}});
  flujo.emplace_back(Hueco{10});
  flujo.emplace_back(std::move(resumen));
  return flujo;
}

std::vector<Plantilla> plantillas_libro(long long folio_inicial) {
  Plantilla horizontal{"LibroHorizontal",
                       OFICIO_LARGO,
                       OFICIO_CORTO,
                       3,
                       3,
                       MARGEN_SUPERIOR_HORIZONTAL,
                       MARGEN_INFERIOR,
                       6,
                       [folio_inicial](PaginaEnCurso& p) { _dibujar_folio(p, folio_inicial); }};
  Plantilla vertical{"ResumenVertical", OFICIO_CORTO, OFICIO_LARGO, 3, 3, 40, MARGEN_INFERIOR, 6, {}};
  std::vector<Plantilla> plantillas;
  plantillas.push_back(std::move(horizontal));  // HORIZONTAL
  plantillas.push_back(std::move(vertical));  // VERTICAL
  return plantillas;
}

// Lo que distingue un libro del otro.
struct DisenoLibroPdf {
  const char* nombre;  // "Compras" / "Ventas"
  const char* titulo;
  TextosEncabezado grupo_1;
  comun::Operacion operacion;
};

// Shared by both books. The blanks at 0, 6, 11 and 12 are the columns whose first heading spans
// both rows, so a text placed there would fall under the joined cell.
const TextosEncabezado GRUPO_2 = {"",       "Tipo de FEL", "Número", "Serie",     "Nit", "Nombre", "",
                                  "Bienes", "Servicios",   "Bienes", "Servicios", "",    ""};

const DisenoLibroPdf LIBRO_COMPRAS{"Compras",
                                   "LIBRO DE COMPRAS Y SERVICIOS",
                                   {"Fecha", "DOCUMENTOS", "", "", "PROVEEDORES", "", "Compras Exentas",
                                    "COMPRAS LOCALES", "", "IMPORTACIONES", "", "IVA CREDITO \nFISCAL", "TOTALES"},
                                   comun::Operacion::compras};
const DisenoLibroPdf LIBRO_VENTAS{"Ventas",
                                  "LIBRO DE VENTAS Y SERVICIOS",
                                  {"Fecha", "DOCUMENTOS", "", "", "CLIENTES", "", "Ventas Exentas", "VENTAS LOCALES",
                                   "", "EXPORTACION", "", "IVA DEBITO \nFISCAL", "TOTALES"},
                                  comun::Operacion::ventas};

comun::Resultado generar_libro(const DisenoLibroPdf& clase, const comun::ClienteForm& cliente_sel,
                               std::string_view mes_sel, std::string_view anio_sel, long long folio_inicial,
                               const std::vector<comun::Registro>& datos_sel,
                               const std::vector<comun::Registro>& filas_itemizadas_sel,
                               const comun::PedirRutaGuardar& pedir_ruta) {
  if (datos_sel.empty()) return {false, comun::MENSAJE_SIN_FACTURAS};
  if (!reportes::folio_valido(folio_inicial)) return {false, reportes::MENSAJE_FOLIO_INVALIDO};
  try {
    const std::string libro = std::string("Libro de ") + clase.nombre;
    std::string nombre = libro;
    for (std::string_view parte : {std::string_view(" "), mes_sel, std::string_view(" "), anio_sel}) nombre += parte;
    const comun::PeticionGuardar peticion{"Guardar " + libro + " PDF como...", "Archivos PDF", "*.pdf", ".pdf",
                                          nombre + ".pdf"};
    const auto ruta = pedir_ruta(peticion);
    if (!ruta) return {false, comun::MENSAJE_CANCELADO};
    const auto filas = reportes::filas_libro_en_orden(clase.operacion, datos_sel, filas_itemizadas_sel);
    return _generar_pdf_libro_base(*ruta, clase.titulo, cliente_sel, mes_sel, anio_sel, folio_inicial, datos_sel,
                                   filas_itemizadas_sel, filas, clase.grupo_1, GRUPO_2);
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception& e) {
    return {false, e.what()};
  }
}

}  // namespace

comun::Resultado generar_libro_compras_pdf(const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                                           std::string_view anio_sel, long long folio_inicial,
                                           const std::vector<comun::Registro>& datos_sel,
                                           const std::vector<comun::Registro>& filas_itemizadas_sel,
                                           const comun::PedirRutaGuardar& pedir_ruta) {
  return generar_libro(LIBRO_COMPRAS, cliente_sel, mes_sel, anio_sel, folio_inicial, datos_sel, filas_itemizadas_sel,
                       pedir_ruta);
}

comun::Resultado generar_libro_ventas_pdf(const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                                          std::string_view anio_sel, long long folio_inicial,
                                          const std::vector<comun::Registro>& datos_sel,
                                          const std::vector<comun::Registro>& filas_itemizadas_sel,
                                          const comun::PedirRutaGuardar& pedir_ruta) {
  return generar_libro(LIBRO_VENTAS, cliente_sel, mes_sel, anio_sel, folio_inicial, datos_sel, filas_itemizadas_sel,
                       pedir_ruta);
}

comun::Resultado escribir_libro_pdf(const comun::PedidoLibro& p, const comun::PedirRutaGuardar& pedir_ruta) {
  return generar_libro(p.operacion == comun::Operacion::compras ? LIBRO_COMPRAS : LIBRO_VENTAS, p.cliente, p.mes,
                       p.anio, p.folio_inicial, p.datos, p.filas_itemizadas, pedir_ruta);
}

comun::Resultado _generar_pdf_libro_base(const std::filesystem::path& archivo_destino, const std::string& titulo,
                                         const comun::ClienteForm& cliente_sel, std::string_view mes_sel,
                                         std::string_view anio_sel, long long folio_inicial,
                                         const std::vector<comun::Registro>& datos_sel,
                                         const std::vector<comun::Registro>& filas_itemizadas_sel,
                                         const std::vector<reportes::FilaLibro>& filas_detalle,
                                         const TextosEncabezado& encabezados_grupo_1,
                                         const TextosEncabezado& encabezados_grupo_2) {
  // Un folio fuera de rango dejaría sin folio (o con uno redondeado) las páginas.
  if (!reportes::folio_valido(folio_inicial)) return {false, reportes::MENSAJE_FOLIO_INVALIDO};
  try {
    const auto resumen = reportes::_build_resumen_clasico_data(datos_sel, filas_itemizadas_sel);
    const auto flujo =
        flujo_libro(titulo, cliente_sel, mes_sel, anio_sel,
                    tabla_libro(filas_detalle, encabezados_grupo_1, encabezados_grupo_2), tabla_resumen(resumen));
    return maquetar_y_guardar(plantillas_libro(folio_inicial), flujo, archivo_destino);
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception& e) {
    return {false, e.what()};
  }
}

void _dibujar_folio(PaginaEnCurso& p, long long folio_inicial) {
  if (folio_inicial > LLONG_MAX - (p.numero - 1)) return;  // no hay folio que escribir
  Lapiz lapiz(p.doc, p.pagina);
  try {
    const std::string texto = "FOLIO: " + std::to_string(folio_inicial + p.numero - 1);
    const double ancho = p.doc.metricas().ancho(Fuente::negrita, texto, 11);
    lapiz.escribir(p.ancho - 60 - ancho, p.alto - 44, Fuente::negrita, 11, texto);
    lapiz.terminar();
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception&) {
    // El folio falta en esta página; el resto del documento sigue.
    if (HPDF_Page_GetGMode(p.pagina) == HPDF_GMODE_TEXT_OBJECT) HPDF_Page_EndText(p.pagina);
    p.doc.olvidar_error();
  }
}

}  // namespace kestrova::pdf
