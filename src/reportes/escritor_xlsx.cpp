#include "reportes/escritor_xlsx.h"

#include <new>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <string>
#include <unordered_map>

#include "comun/archivo_atomico.h"
#include "comun/error_sistema.h"
#include "comun/numeros.h"
#include "comun/plataforma.h"
#include "reportes/partes_xlsx.h"

namespace kestrova::reportes {

namespace {

struct CerrarLibro {
  // Solo se llega aquí cuando el libro se abandona por un fallo: lo que la
  // biblioteca diga al cerrarlo no le sirve a nadie.
  void operator()(lxw_workbook* libro) const {
    comun::SilenciarSalidaError silencio;
    workbook_close(libro);
  }
};
using LibroXlsx = std::unique_ptr<lxw_workbook, CerrarLibro>;

[[noreturn]] void fallar(const std::string& que, lxw_error error) {
  throw std::runtime_error(que + ": " + lxw_strerror(error));
}

void revisar(lxw_error error, const char* que) {
  if (error != LXW_NO_ERROR) fallar(que, error);
}

uint8_t borde_lxw(Borde b) {
  switch (b) {
    case Borde::fino: return LXW_BORDER_THIN;
    case Borde::medio: return LXW_BORDER_MEDIUM;
    case Borde::ninguno: break;
  }
  return LXW_BORDER_NONE;
}

// Un lado del borde: el campo del estilo y las funciones que lo fijan en el formato.
struct LadoBorde {
  Borde Estilo::*borde;
  void (*poner)(lxw_format*, uint8_t);
  void (*color)(lxw_format*, lxw_color_t);
};

const LadoBorde LADOS_BORDE[] = {
    {&Estilo::arriba, format_set_top, format_set_top_color},
    {&Estilo::abajo, format_set_bottom, format_set_bottom_color},
    {&Estilo::izquierda, format_set_left, format_set_left_color},
    {&Estilo::derecha, format_set_right, format_set_right_color},
};

// Los formatos de libxlsxwriter son objetos del libro que no cambian: se crea uno
// por estilo distinto y se reutiliza en todas sus celdas.
class CacheFormatos {
 public:
  explicit CacheFormatos(lxw_workbook* libro) : libro_(libro) {}

  lxw_format* formato(const Estilo& estilo) {
    if (estilo == Estilo{}) return nullptr;
    std::uint32_t clave = estilo.clave();
    auto it = formatos_.find(clave);
    if (it != formatos_.end()) return it->second;
    lxw_format* f = crear(estilo);
    formatos_.emplace(clave, f);
    return f;
  }

 private:
  lxw_format* crear(const Estilo& e) {
    lxw_format* f = workbook_add_format(libro_);
    if (!f) throw std::runtime_error("No se pudo crear un formato del libro: memoria insuficiente");
    if (e.negrita) format_set_bold(f);
    if (e.rojo) format_set_font_color(f, LXW_COLOR_RED);
    if (e.tamano) format_set_font_size(f, e.tamano);
    if (e.ajustar_texto) format_set_text_wrap(f);
    if (e.formato_monto) format_set_num_format(f, "#,##0.00");
    switch (e.horizontal) {
      case AlineacionH::izquierda: format_set_align(f, LXW_ALIGN_LEFT); break;
      case AlineacionH::centro: format_set_align(f, LXW_ALIGN_CENTER); break;
      case AlineacionH::derecha: format_set_align(f, LXW_ALIGN_RIGHT); break;
      case AlineacionH::general: break;
    }
    switch (e.vertical) {
      case AlineacionV::arriba: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
      case AlineacionV::centro: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
      case AlineacionV::general: break;
    }
    for (const LadoBorde& lado : LADOS_BORDE) {
      Borde b = e.*lado.borde;
      if (b == Borde::ninguno) continue;
      lado.poner(f, borde_lxw(b));
      lado.color(f, LXW_COLOR_BLACK);
    }
    return f;
  }

  lxw_workbook* libro_;
  std::unordered_map<std::uint32_t, lxw_format*> formatos_;
};

// Un cero negativo (el de una nota de crédito con un importe en cero) se guarda
// como 0: una hoja de cálculo lo mostraría "-0.00" o "-0".
double sin_cero_negativo(double x) { return x == 0.0 ? 0.0 : x; }

void escribir_celda(lxw_worksheet* hoja, lxw_row_t fila, lxw_col_t col, const Celda& c, lxw_format* formato) {
  lxw_error e = LXW_NO_ERROR;
  if (const auto* texto = std::get_if<std::string>(&c.contenido))
    e = worksheet_write_string(hoja, fila, col, texto->c_str(), formato);
  else if (const auto* numero = std::get_if<double>(&c.contenido))
    e = worksheet_write_number(hoja, fila, col, sin_cero_negativo(*numero), formato);
  else if (const auto* formula = std::get_if<Formula>(&c.contenido))
    e = worksheet_write_formula_num(hoja, fila, col, formula->texto.c_str(), formato,
                                    sin_cero_negativo(formula->resultado));
  else if (formato) e = worksheet_write_blank(hoja, fila, col, formato);
  revisar(e, "No se pudo escribir una celda del libro");
}

// Código de papel oficio (legal) en los libros de Excel.
constexpr uint8_t PAPEL_OFICIO = 5;

// Caracteres del renglón más largo de un texto UTF-8.
std::size_t renglon_mas_largo(std::string_view texto) {
  std::size_t mas_largo = 0, actual = 0;
  for (unsigned char c : texto) {
    if (c == '\n') {
      mas_largo = std::max(mas_largo, actual);
      actual = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++actual;
    }
  }
  return std::max(mas_largo, actual);
}

// Caracteres que ocupa lo que muestra la celda: el texto, o el número con su
// formato ("#,##0.00", o el general, que no pasa de 11 caracteres); la negrita y
// una letra más grande ocupan más.
double caracteres_visibles(const Celda& c) {
  auto numero = [&](double x) -> double {
    if (c.estilo.formato_monto) return static_cast<double>(comun::formato_monto(x).size());
    return static_cast<double>(std::min<std::size_t>(comun::texto_numero_corto(x).size(), 11));
  };
  double n = 0;
  if (const auto* texto = std::get_if<std::string>(&c.contenido)) n = static_cast<double>(renglon_mas_largo(*texto));
  else if (const auto* x = std::get_if<double>(&c.contenido)) n = numero(*x);
  else if (const auto* f = std::get_if<Formula>(&c.contenido)) n = numero(f->resultado);
  if (c.estilo.negrita) n *= 1.1;
  if (c.estilo.tamano > 11) n *= c.estilo.tamano / 11.0;
  return n;
}

// Filas de una hoja en los programas de hojas de cálculo (y en libxlsxwriter).
constexpr std::size_t MAX_FILAS_HOJA = LXW_ROW_MAX;

// Las filas se escriben en orden y libxlsxwriter (en modo de memoria constante)
// pasa cada una a su archivo temporal en cuanto empieza la siguiente: ni el
// modelo ni la biblioteca guardan la hoja entera.
class VolcadoFilas {
 public:
  VolcadoFilas(const Hoja& modelo, lxw_worksheet* hoja, CacheFormatos& formatos)
      : modelo_(modelo), hoja_(hoja), formatos_(formatos) {
    for (std::size_t i = 0; i < modelo.combinados.size(); ++i) {
      combinados_.push_back(&modelo.combinados[i]);
      if (modelo.combinados[i].col1 != modelo.combinados[i].col2) anchos_combinados_.push_back(&modelo.combinados[i]);
    }
    std::stable_sort(combinados_.begin(), combinados_.end(),
                     [](const Rango* a, const Rango* b) { return a->fila1 < b->fila1; });
  }

  void escribir_todas() {
    recorrer_filas(modelo_, [this](int fila, const std::vector<Celda>& celdas) { escribir_fila(fila, celdas); });
    // Un rango que empieza debajo de la última fila con celdas.
    combinar_hasta(static_cast<int>(MAX_FILAS_HOJA));
  }

  // Caracteres del contenido más ancho de cada columna (desde la A); vacío si la
  // hoja no pide anchos según el contenido.
  const std::vector<double>& caracteres_por_columna() const { return caracteres_; }

 private:
  // Los rangos se combinan al llegar a su primera fila: libxlsxwriter ya no acepta
  // nada en las filas que dejó atrás. Con texto vacío y sin formato no escribe
  // celdas; las del rango las escribe luego cada fila con su estilo final.
  void combinar_hasta(int fila) {
    for (; siguiente_ < combinados_.size() && combinados_[siguiente_]->fila1 <= fila; ++siguiente_) {
      const Rango& r = *combinados_[siguiente_];
      revisar(
          worksheet_merge_range(hoja_, static_cast<lxw_row_t>(r.fila1 - 1), static_cast<lxw_col_t>(r.col1 - 1),
                                static_cast<lxw_row_t>(r.fila2 - 1), static_cast<lxw_col_t>(r.col2 - 1), "", nullptr),
          "No se pudo combinar un rango de celdas");
    }
  }

  void escribir_fila(int fila, const std::vector<Celda>& celdas) {
    const auto f = static_cast<lxw_row_t>(fila - 1);
    if (auto alto = modelo_.altos.find(fila); alto != modelo_.altos.end())
      revisar(worksheet_set_row(hoja_, f, alto->second, nullptr), "No se pudo fijar el alto de una fila");
    combinar_hasta(fila);
    for (std::size_t c = 0; c < celdas.size(); ++c)
      escribir_celda(hoja_, f, static_cast<lxw_col_t>(c), celdas[c], formatos_.formato(celdas[c].estilo));
    if (modelo_.presentacion.anchos_por_contenido) medir_fila(fila, celdas);
  }

  void medir_fila(int fila, const std::vector<Celda>& celdas) {
    if (caracteres_.size() < celdas.size()) caracteres_.resize(celdas.size(), 0.0);
    for (std::size_t c = 0; c < celdas.size(); ++c) {
      if (std::holds_alternative<std::monostate>(celdas[c].contenido) || en_combinado_ancho(fila, int(c) + 1)) continue;
      caracteres_[c] = std::max(caracteres_[c], caracteres_visibles(celdas[c]));
    }
  }

  bool en_combinado_ancho(int fila, int col) const {
    for (const Rango* r : anchos_combinados_)
      if (fila >= r->fila1 && fila <= r->fila2 && col >= r->col1 && col <= r->col2) return true;
    return false;
  }

  const Hoja& modelo_;
  lxw_worksheet* hoja_;
  CacheFormatos& formatos_;
  std::vector<const Rango*> combinados_;
  std::vector<const Rango*> anchos_combinados_;  // los que abarcan más de una columna
  std::size_t siguiente_ = 0;
  std::vector<double> caracteres_;
};

// Preparación de la página y de la vista que pide la hoja.
void presentar(lxw_worksheet* hoja, const Presentacion& p) {
  if (p.filas_fijas > 0) worksheet_freeze_panes(hoja, static_cast<lxw_row_t>(p.filas_fijas), 0);
  if (p.horizontal) worksheet_set_landscape(hoja);
  if (p.una_pagina_de_ancho) worksheet_fit_to_pages(hoja, 1, 0);
  if (p.papel_oficio) worksheet_set_paper(hoja, PAPEL_OFICIO);
  if (p.repetir_desde > 0)
    revisar(worksheet_repeat_rows(hoja, static_cast<lxw_row_t>(p.repetir_desde - 1),
                                  static_cast<lxw_row_t>(p.repetir_hasta - 1)),
            "No se pudieron fijar las filas que se repiten al imprimir");
  if (p.margenes)
    worksheet_set_margins(hoja, p.margenes->izquierdo, p.margenes->derecho, p.margenes->superior, p.margenes->inferior);
  if (p.centrar_horizontal) worksheet_center_horizontally(hoja);
  if (p.filtro)
    revisar(worksheet_autofilter(
                hoja, static_cast<lxw_row_t>(p.filtro->fila1 - 1), static_cast<lxw_col_t>(p.filtro->col1 - 1),
                static_cast<lxw_row_t>(p.filtro->fila2 - 1), static_cast<lxw_col_t>(p.filtro->col2 - 1)),
            "No se pudo poner el filtro de la hoja");
}

// Los anchos según el contenido, en las columnas que no tienen uno propio. Un poco
// más que los caracteres: el relleno de la celda y las letras más anchas que "0".
void poner_anchos_por_contenido(lxw_worksheet* hoja, const Hoja& modelo, const std::vector<double>& caracteres) {
  const AnchosPorContenido& a = *modelo.presentacion.anchos_por_contenido;
  for (std::size_t c = 0; c < caracteres.size(); ++c) {
    const int col = static_cast<int>(c) + 1;
    const bool propio = std::any_of(modelo.anchos.begin(), modelo.anchos.end(),
                                    [col](const AnchoColumna& x) { return col >= x.col1 && col <= x.col2; });
    if (propio || caracteres[c] == 0) continue;
    const double ancho = std::clamp(caracteres[c] * 1.1 + 2, a.minimo, a.maximo);
    revisar(worksheet_set_column(hoja, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), ancho, nullptr),
            "No se pudo fijar el ancho de una columna");
  }
}

[[noreturn]] void fallar_al_guardar(const std::filesystem::path& destino, const std::string& causa) {
  throw std::runtime_error("No se pudo guardar el libro '" + destino.string() + "': " + causa);
}

// La causa de un fallo al crear o cerrar el libro, en castellano. libxlsxwriter
// solo tiene textos genéricos en inglés; la causa de verdad (disco lleno, sin
// permiso...) es la del sistema, cuando la dejó en errno.
std::string causa_fallo_libro(lxw_error error, int numero_error) {
  if (numero_error != 0) return comun::causa_error_sistema(numero_error, comun::AccesoArchivo::escribir);
  switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return "no hay memoria suficiente";
    case LXW_ERROR_CREATING_XLSX_FILE: return "no se pudo crear el archivo";
    case LXW_ERROR_CREATING_TMPFILE: return "no se pudo crear un archivo temporal junto al libro";
    case LXW_ERROR_READING_TMPFILE: return "no se pudo leer un archivo temporal junto al libro";
    default: return "no se pudo terminar de escribir el archivo";
  }
}

// La carpeta de trabajo de libxlsxwriter junto al destino; si no se puede crear,
// el fallo se dice como cualquier otro al guardar.
comun::CarpetaDeTrabajo carpeta_de_trabajo(const std::filesystem::path& destino) {
  try {
    return comun::CarpetaDeTrabajo(destino.parent_path().empty() ? std::filesystem::path(".") : destino.parent_path());
  } catch (const std::system_error& e) {
    fallar_al_guardar(destino, comun::causa_error_sistema(e.code().value(), comun::AccesoArchivo::escribir));
  }
}

void volcar(const Hoja& modelo, const std::filesystem::path& ruta, const std::filesystem::path& destino) {
  // Los temporales de libxlsxwriter van junto al libro, en su misma carpeta (que
  // sabemos escribible: ahí está ya nuestro temporal) y no en /tmp, que puede ser
  // pequeño o estar en memoria (la carpeta del destino, no la de `ruta`: el
  // temporal puede no tener nombre y abrirse por una ruta especial del sistema).
  // La biblioteca los borra en cuanto los abre; para que tampoco quede uno si el
  // programa muere justo entre crearlo y borrarlo, van en una carpeta de trabajo
  // nuestra, que se borra al terminar o en el barrido de la siguiente escritura.
  const comun::CarpetaDeTrabajo trabajo = carpeta_de_trabajo(destino);
  std::string carpeta = trabajo.ruta().string();
  lxw_workbook_options opciones{};
  opciones.constant_memory = LXW_TRUE;
  opciones.tmpdir = carpeta.data();
  LibroXlsx libro;
  lxw_worksheet* hoja = nullptr;
  {
    // libxlsxwriter anuncia sus fallos en la salida de error, en inglés y con sus
    // rutas internas; el mensaje para el usuario lo damos nosotros.
    comun::SilenciarSalidaError silencio;
    errno = 0;
    libro.reset(workbook_new_opt(ruta.c_str(), &opciones));
    if (!libro) fallar_al_guardar(destino, causa_fallo_libro(LXW_ERROR_CREATING_TMPFILE, errno));
    hoja = workbook_add_worksheet(libro.get(), modelo.nombre.c_str());
  }
  if (!hoja) throw std::runtime_error("No se pudo crear la hoja '" + modelo.nombre + "'");
  CacheFormatos formatos(libro.get());

  for (const AnchoColumna& a : modelo.anchos)
    revisar(worksheet_set_column(hoja, static_cast<lxw_col_t>(a.col1 - 1), static_cast<lxw_col_t>(a.col2 - 1), a.ancho,
                                 nullptr),
            "No se pudo fijar el ancho de una columna");
  presentar(hoja, modelo.presentacion);
  VolcadoFilas volcado(modelo, hoja, formatos);
  volcado.escribir_todas();
  // libxlsxwriter escribe los anchos al cerrar el libro: se pueden fijar después
  // de las filas, cuando ya se midió lo que muestra cada columna.
  if (modelo.presentacion.anchos_por_contenido)
    poner_anchos_por_contenido(hoja, modelo, volcado.caracteres_por_columna());
  lxw_error error = LXW_NO_ERROR;
  int causa = 0;
  {
    comun::SilenciarSalidaError silencio;
    errno = 0;
    error = workbook_close(libro.release());
    causa = errno;
  }
  if (error != LXW_NO_ERROR) fallar_al_guardar(destino, causa_fallo_libro(error, causa));
  // libxlsxwriter no revisa sus escrituras intermedias y puede empaquetar partes
  // cortadas diciendo que salió bien: el libro se lee de vuelta antes de reemplazar.
  try {
    comprobar_partes_completas(ruta);
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception& e) {
    fallar_al_guardar(destino, e.what());
  }
}

}  // namespace

void escribir_xlsx(const Hoja& hoja, const std::filesystem::path& destino) {
  if (numero_filas(hoja) > MAX_FILAS_HOJA)
    throw std::runtime_error("La hoja tendría " + std::to_string(numero_filas(hoja)) +
                             " filas y una hoja de cálculo admite como máximo " + std::to_string(MAX_FILAS_HOJA) +
                             ": exporte menos documentos a la vez.");
  comun::reemplazar_atomicamente(destino,
                                 [&](const std::filesystem::path& temporal) { volcar(hoja, temporal, destino); });
}

comun::Resultado guardar_hoja_pedida(const comun::PeticionGuardar& peticion, const comun::PedirRutaGuardar& pedir_ruta,
                                     const std::function<Hoja()>& armar) {
  try {
    std::optional<std::filesystem::path> ruta = pedir_ruta(peticion);
    if (!ruta) return {false, comun::MENSAJE_CANCELADO};
    escribir_xlsx(armar(), *ruta);
    return {true, ""};
  } catch (const std::bad_alloc&) {
    throw;  // la falta de memoria no es un fallo de este archivo: sigue su camino
  } catch (const std::exception& e) {
    return {false, e.what()};
  }
}

}  // namespace kestrova::reportes
