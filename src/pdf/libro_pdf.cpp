#include "pdf/libro_pdf.h"

#include <climits>
#include <exception>
#include <string>

#include "comun/numeros.h"
#include "comun/texto.h"
#include "reportes/resumen_clasico.h"

namespace kestrova::pdf {

namespace {

constexpr double PULGADA = 72;
constexpr std::size_t HORIZONTAL = 0;
constexpr std::size_t VERTICAL = 1;

// Seis anchos de espacio entre dos datos de una misma línea: un blanco, cuatro
// espacios de no separación (que no se pierden al dibujar) y otro blanco.
constexpr const char* SEPARACION = " \u00A0\u00A0\u00A0\u00A0 ";

const EstiloParrafo NORMAL_CUSTOM{Fuente::normal, 10, 12, Alineacion::izquierda, 30, 0, 2};
const EstiloParrafo NIT_CUSTOM{Fuente::normal, 10, 12, Alineacion::derecha, 30, 38, 2};
const EstiloParrafo TITLE_CUSTOM{Fuente::negrita, 16, 18, Alineacion::centro, 0, 0, 6};
const EstiloParrafo NORMAL_CENTRADO{Fuente::normal, 10, 12, Alineacion::centro, 30, 0, 2};

constexpr Color GRIS_CLARO = color_hex(0xD3D3D3);
constexpr Color HUMO_BLANCO = color_hex(0xF5F5F5);

// Estilos de la tabla del libro, por posición.
enum EstiloLibro : std::uint16_t { ENCABEZADO, DETALLE, NOMBRE, TOTALES };

std::vector<EstiloCelda> estilos_libro() {
  return {
      {Fuente::negrita, 8, 12, Alineacion::centro, false, 1.12, 1.12, 5, 5, GRIS_CLARO},
      {Fuente::normal, 7.4, 12, Alineacion::centro, false, 1.12, 1.12, 3, 3, std::nullopt},
      // NombreCell: Helvetica 7.4 sobre 8.2, a la izquierda, envuelto al ancho de la celda.
      {Fuente::normal, 7.4, 8.2, Alineacion::izquierda, true, 5, 5, 2, 2, std::nullopt},
      {Fuente::negrita, 8, 12, Alineacion::centro, false, 1.12, 1.12, 3, 3, HUMO_BLANCO},
  };
}

std::vector<double> anchos_en_puntos(std::initializer_list<double> pulgadas) {
  std::vector<double> puntos;
  for (double p : pulgadas) puntos.push_back(p * PULGADA);
  return puntos;
}

std::vector<Celda> fila_de(const TextosEncabezado& textos, std::uint16_t estilo) {
  std::vector<Celda> fila;
  for (const std::string& t : textos) fila.push_back({t, estilo});
  return fila;
}

std::vector<Celda> fila_detalle(const reportes::FilaLibro& f) {
  using comun::formato_monto;
  return {{f.fecha, DETALLE},
          {f.tipo, DETALLE},
          {f.numero, DETALLE},
          {f.serie, DETALLE},
          {f.nit, DETALLE},
          {f.nombre, NOMBRE},
          {formato_monto(f.exento), DETALLE},
          {formato_monto(f.bienes_locales), DETALLE},
          {formato_monto(f.servicios_locales), DETALLE},
          {formato_monto(f.bienes_exterior), DETALLE},
          {formato_monto(f.servicios_exterior), DETALLE},
          {formato_monto(f.iva), DETALLE},
          {formato_monto(f.total), DETALLE}};
}

// Totales de las siete columnas de importes, sumando los valores sin redondear.
std::vector<Celda> fila_totales(const std::vector<reportes::FilaLibro>& filas) {
  double suma[7] = {0, 0, 0, 0, 0, 0, 0};
  for (const auto& f : filas) {
    const double importes[7] = {f.exento, f.bienes_locales, f.servicios_locales, f.bienes_exterior,
                                f.servicios_exterior, f.iva, f.total};
    for (int i = 0; i < 7; ++i) suma[i] += importes[i];
  }
  std::vector<Celda> fila(13, Celda{"", TOTALES});
  fila[1].texto = std::to_string(filas.size());
  for (int i = 0; i < 7; ++i) fila[6 + i].texto = comun::formato_monto(suma[i]);
  return fila;
}

Tabla tabla_libro(const std::vector<reportes::FilaLibro>& filas, const TextosEncabezado& grupo_1,
                  const TextosEncabezado& grupo_2) {
  Tabla t;
  t.anchos = anchos_en_puntos({0.82, 0.78, 0.95, 0.78, 0.9, 2.45, 1.12, 0.78, 0.78, 0.78, 0.78, 1.0, 1.0});
  t.estilos = estilos_libro();
  t.filas_encabezado = 2;
  // Fecha, DOCUMENTOS, contraparte, exentas, locales, exterior, IVA y TOTALES.
  t.abarques = {{0, 0, 0, 1}, {1, 0, 3, 0}, {4, 0, 5, 0}, {6, 0, 6, 1},
                {7, 0, 8, 0}, {9, 0, 10, 0}, {11, 0, 11, 1}, {12, 0, 12, 1}};
  t.filas.reserve(filas.size() + 3);
  t.filas.push_back(fila_de(grupo_1, ENCABEZADO));
  t.filas.push_back(fila_de(grupo_2, ENCABEZADO));
  for (const auto& f : filas) t.filas.push_back(fila_detalle(f));
  t.filas.push_back(fila_totales(filas));
  return t;
}

std::string monto_o_vacio(const std::optional<double>& v) { return v ? comun::formato_monto(*v) : ""; }

Tabla tabla_resumen(const reportes::ResumenClasico& r) {
  enum : std::uint16_t { CABECERA, CELDA, CONCEPTO, ULTIMA };
  Tabla t;
  t.anchos = anchos_en_puntos({3.4, 1.2, 1.6, 1.2});
  t.estilos = {{Fuente::negrita, 8, 12, Alineacion::centro, false, 6, 6, 4, 4, GRIS_CLARO},
               {Fuente::normal, 8, 12, Alineacion::centro, false, 6, 6, 4, 4, std::nullopt},
               {Fuente::normal, 8, 12, Alineacion::izquierda, false, 6, 6, 4, 4, std::nullopt},
               {Fuente::negrita, 8, 12, Alineacion::centro, false, 6, 6, 4, 4, HUMO_BLANCO}};
  t.filas_encabezado = 1;
  t.filas.push_back({{"CONCEPTO", CABECERA}, {"Documentos", CABECERA}, {"Totales con IVA", CABECERA}, {"IVA", CABECERA}});
  for (const auto& linea : r.rows) {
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

std::vector<Tramo> linea_regimen_nit(const clientes::ClienteForm& cliente) {
  const std::string regimen = comun::recortar(cliente.regimen);
  std::vector<Tramo> tramos;
  if (!regimen.empty()) tramos.push_back({regimen + SEPARACION});
  tramos.push_back({"NIT:", true});
  tramos.push_back(tras_blanco(comun::recortar(cliente.nit)));
  return tramos;
}

std::vector<Elemento> flujo_libro(const std::string& titulo, const clientes::ClienteForm& cliente,
                                  std::string_view mes, std::string_view anio, Tabla tabla, Tabla resumen) {
  std::vector<Elemento> flujo;
  flujo.emplace_back(Parrafo{NORMAL_CUSTOM, {{"Nombre o Razón Social:", true}, tras_blanco(cliente.nombre_razon_social)}});
  flujo.emplace_back(Parrafo{NIT_CUSTOM, linea_regimen_nit(cliente)});
  flujo.emplace_back(Hueco{5});
  flujo.emplace_back(Parrafo{TITLE_CUSTOM, {{titulo}}});
  flujo.emplace_back(Hueco{5});
  flujo.emplace_back(Parrafo{NORMAL_CUSTOM, {{"Mes:", true}, tras_blanco(std::string(mes) + SEPARACION), {"Año:", true}, tras_blanco(anio)}});
  flujo.emplace_back(Hueco{1});
  flujo.emplace_back(std::move(tabla));
  flujo.emplace_back(Hueco{35});
  flujo.emplace_back(Parrafo{NORMAL_CENTRADO, {{"Firma y Sello"}}});
  flujo.emplace_back(SaltoPlantilla{VERTICAL});
  flujo.emplace_back(Hueco{28});
  flujo.emplace_back(Parrafo{NORMAL_CENTRADO, {{"RESUMEN", true}}});
  flujo.emplace_back(Hueco{10});
  flujo.emplace_back(std::move(resumen));
  return flujo;
}

std::vector<Plantilla> plantillas_libro(long long folio_inicial) {
  Plantilla horizontal{"LibroHorizontal", OFICIO_LARGO, OFICIO_CORTO, 3, 3, 40, 10, 6,
                       [folio_inicial](PaginaEnCurso& p) { _dibujar_folio(p, folio_inicial); }};
  Plantilla vertical{"ResumenVertical", OFICIO_CORTO, OFICIO_LARGO, 3, 3, 40, 10, 6, {}};
  std::vector<Plantilla> plantillas;
  plantillas.push_back(std::move(horizontal));  // HORIZONTAL
  plantillas.push_back(std::move(vertical));    // VERTICAL
  return plantillas;
}

// Lo que distingue un libro del otro.
struct DisenoLibroPdf {
  const char* nombre;  // "Compras" / "Ventas"
  const char* titulo;
  TextosEncabezado grupo_1;
  std::vector<reportes::FilaLibro> (*construir_filas)(const std::vector<comun::Registro>&,
                                                       const std::vector<comun::Registro>&);
};

const TextosEncabezado GRUPO_2 = {"", "Tipo de FEL", "Número", "Serie", "Nit", "Nombre", "",
                             "Bienes", "Servicios", "Bienes", "Servicios", "", ""};

const DisenoLibroPdf LIBRO_COMPRAS{"Compras", "LIBRO DE COMPRAS Y SERVICIOS",
                               {"Fecha", "DOCUMENTOS", "", "", "PROVEEDORES", "", "Compras Exentas",
                                "COMPRAS LOCALES", "", "IMPORTACIONES", "", "IVA CREDITO \nFISCAL", "TOTALES"},
                               reportes::_construir_filas_libro_compras};
const DisenoLibroPdf LIBRO_VENTAS{"Ventas", "LIBRO DE VENTAS Y SERVICIOS",
                              {"Fecha", "DOCUMENTOS", "", "", "CLIENTES", "", "Ventas Exentas", "VENTAS LOCALES",
                               "", "EXPORTACION", "", "IVA DEBITO \nFISCAL", "TOTALES"},
                              reportes::_construir_filas_libro_ventas};

comun::Resultado generar_libro(const DisenoLibroPdf& clase, const clientes::ClienteForm& cliente_sel,
                               std::string_view mes_sel, std::string_view anio_sel, long long folio_inicial,
                               const std::vector<comun::Registro>& datos_sel,
                               const std::vector<comun::Registro>& filas_itemizadas_sel,
                               const comun::PedirRutaGuardar& pedir_ruta) {
  if (datos_sel.empty()) return {false, reportes::MENSAJE_SIN_FACTURAS};
  try {
    const std::string libro = std::string("Libro de ") + clase.nombre;
    std::string nombre = libro;
    for (std::string_view parte : {std::string_view(" "), mes_sel, std::string_view(" "), anio_sel}) nombre += parte;
    const comun::PeticionGuardar peticion{"Guardar " + libro + " PDF como...", "PDF files", "*.pdf", ".pdf",
                                          nombre + ".pdf"};
    const auto ruta = pedir_ruta(peticion);
    if (!ruta) return {false, comun::MENSAJE_CANCELADO};
    const auto filas = clase.construir_filas(datos_sel, filas_itemizadas_sel);
    return _generar_pdf_libro_base(*ruta, clase.titulo, cliente_sel, mes_sel, anio_sel, folio_inicial, datos_sel,
                                   filas_itemizadas_sel, filas, clase.grupo_1, GRUPO_2);
  } catch (const std::exception& e) {
    return {false, e.what()};
  }
}

}  // namespace

comun::Resultado generar_libro_compras_pdf(const clientes::ClienteForm& cliente_sel, std::string_view mes_sel,
                                           std::string_view anio_sel, long long folio_inicial,
                                           const std::vector<comun::Registro>& datos_sel,
                                           const std::vector<comun::Registro>& filas_itemizadas_sel,
                                           const comun::PedirRutaGuardar& pedir_ruta) {
  return generar_libro(LIBRO_COMPRAS, cliente_sel, mes_sel, anio_sel, folio_inicial, datos_sel, filas_itemizadas_sel,
                       pedir_ruta);
}

comun::Resultado generar_libro_ventas_pdf(const clientes::ClienteForm& cliente_sel, std::string_view mes_sel,
                                          std::string_view anio_sel, long long folio_inicial,
                                          const std::vector<comun::Registro>& datos_sel,
                                          const std::vector<comun::Registro>& filas_itemizadas_sel,
                                          const comun::PedirRutaGuardar& pedir_ruta) {
  return generar_libro(LIBRO_VENTAS, cliente_sel, mes_sel, anio_sel, folio_inicial, datos_sel, filas_itemizadas_sel,
                       pedir_ruta);
}

comun::Resultado escribir_libro_pdf(const reportes::PedidoLibro& p, const comun::PedirRutaGuardar& pedir_ruta) {
  return generar_libro(p.operacion == comun::Operacion::compras ? LIBRO_COMPRAS : LIBRO_VENTAS, p.cliente, p.mes,
                       p.anio, p.folio_inicial, p.datos, p.filas_itemizadas, pedir_ruta);
}

comun::Resultado _generar_pdf_libro_base(const std::filesystem::path& archivo_destino, const std::string& titulo,
                                         const clientes::ClienteForm& cliente_sel, std::string_view mes_sel,
                                         std::string_view anio_sel, long long folio_inicial,
                                         const std::vector<comun::Registro>& datos_sel,
                                         const std::vector<comun::Registro>& filas_itemizadas_sel,
                                         const std::vector<reportes::FilaLibro>& filas_detalle,
                                         const TextosEncabezado& encabezados_grupo_1,
                                         const TextosEncabezado& encabezados_grupo_2) {
  try {
    const auto resumen = reportes::_build_resumen_clasico_data(datos_sel, filas_itemizadas_sel);
    const auto flujo = flujo_libro(titulo, cliente_sel, mes_sel, anio_sel,
                                   tabla_libro(filas_detalle, encabezados_grupo_1, encabezados_grupo_2),
                                   tabla_resumen(resumen));
    return maquetar_y_guardar(plantillas_libro(folio_inicial), flujo, archivo_destino);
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
  } catch (const std::exception&) {
    // El folio falta en esta página; el resto del documento sigue.
    if (HPDF_Page_GetGMode(p.pagina) == HPDF_GMODE_TEXT_OBJECT) HPDF_Page_EndText(p.pagina);
    p.doc.olvidar_error();
  }
}

}  // namespace kestrova::pdf
