#pragma once
// Elecciones del recuadro "Libros" y su revisión antes de exportar un libro:
// meses, años, folio inicial y los avisos en el orden en que se comprueban.
// Sin Qt: la ventana muestra el aviso que devuelve esta revisión.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrova::revision {

// "Enero" ... "Diciembre", con mayúscula inicial: se pasan a los libros tal cual.
std::vector<std::string> _lista_meses();

// Los once años de cinco antes a cinco después de `anio_actual`, como textos.
std::vector<std::string> _lista_anios(int anio_actual);
// Igual, con el año del reloj local.
std::vector<std::string> _lista_anios();

// Folio inicial: recortado, un signo opcional y dígitos decimales, de 0 a
// FOLIO_MAXIMO de los libros. Da nada cuando no es válido (también si pasa del
// tope, que ningún libro puede llevar sin perder el folio de sus páginas).
std::optional<long long> leer_folio(std::string_view texto);

// El folio más alto que un libro puede llevar, y "El folio inicial debe ser un
// número entero válido.".
long long folio_maximo();
std::string_view mensaje_folio_invalido();

struct EleccionLibro {
  std::string cliente;  // razón social elegida, recortada
  std::string mes;
  std::string anio;
  long long folio_inicial = 0;
};

// Los avisos ("Atención") del recuadro, en el orden en que se comprueban, y el
// texto de cada uno ("No hay clientes guardados.", "Seleccione un cliente."...).
enum class AvisoLibro { sin_clientes, sin_cliente, sin_mes, sin_anio, sin_folio, folio_invalido };
std::string_view texto_aviso_libro(AvisoLibro aviso);

// Comprueba, en orden, que haya clientes guardados, cliente, mes, año y folio, y
// que el folio sea un entero válido. Devuelve la elección leída o el primer aviso
// que corresponde.
std::variant<EleccionLibro, AvisoLibro> revisar_eleccion_libro(bool hay_clientes, std::string_view cliente,
                                                               std::string_view mes, std::string_view anio,
                                                               std::string_view folio);

}  // namespace kestrova::revision
