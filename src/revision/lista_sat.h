#pragma once
// Lectura de la lista de DTE emitidos o recibidos que el contribuyente descarga de la
// agencia virtual de la SAT ("Consulta de DTE"): un libro .xlsx o .xls (su primera hoja) o un
// archivo CSV. Es entrada de fuera: todo se comprueba y nada de ella cambia otra cosa que
// el resultado.
//
// Encabezados: la fila de encabezados es la primera de las 20 primeras que tiene la columna
// "Número de Autorización". Se comparan sin tildes, en minúsculas, con los blancos juntados
// en uno y sin el "(monto de este impuesto)" del final; las columnas pueden venir en
// cualquier orden y las desconocidas se ignoran. Faltar una obligatoria (Número de
// Autorización, Fecha de emisión, NIT del emisor, ID del receptor, Gran Total (Moneda
// Original)) es un error.
//
// Filas: una fila es del cliente cuando el NIT del emisor (ventas) o el ID del receptor
// (compras), normalizado, es uno de sus identificadores; las demás solo se cuentan. Una fila
// del cliente con un valor obligatorio que no se puede leer es un aviso "Fila N de la lista:
// …" (N es el número de fila de la hoja) y se deja fuera; nunca detiene la lectura.
//
// Un archivo que no se puede leer, una primera hoja oculta, fórmulas o celdas combinadas en
// la tabla lanzan std::runtime_error con una sola frase en español.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/operacion.h"

namespace kestrova::lectura_excel {
struct HojaLeida;
}

namespace kestrova::revision {

struct FilaListaSat {
  std::size_t fila = 0;  // número de fila en la hoja (desde 1)
  std::string autorizacion;  // recortado, como se escribió
  std::string fecha;  // de emisión, "aaaa-mm-dd"
  std::string tipo;  // código del tipo de DTE ("FACT") si se reconoce el nombre; si no, el texto
  std::string serie;
  std::string numero;
  std::string nit_contraparte;  // ventas: el ID del receptor; compras: el NIT del emisor
  std::string contraparte;  // el nombre de ese contribuyente
  std::string moneda;  // recortada y en mayúsculas
  double gran_total = 0.0;  // como lo escribe la lista
  std::optional<double> iva;  // sin valor si la lista no trae la columna o no se leyó
  bool anulado = false;  // Estado "Anulado" o Marca de anulado "Sí"
  std::string fecha_anulacion;  // "aaaa-mm-dd" si se pudo leer; si no, como se escribió
};

// Qué columnas opcionales trae la lista: solo se compara lo que está.
struct ColumnasListaSat {
  bool tipo = false;
  bool serie = false;
  bool numero = false;
  bool moneda = false;
  bool iva = false;
};

struct ListaSat {
  std::vector<FilaListaSat> filas;  // las del cliente, en el orden de la hoja
  ColumnasListaSat columnas;
  std::vector<std::string> avisos;  // "Fila N de la lista: …"
  std::size_t filas_otros_contribuyentes = 0;
};

// Largo máximo de un valor que se usa de una fila (un Número de Autorización mide 36): uno
// más largo es un aviso de su fila, no un texto que viaja a la ventana y al libro.
inline constexpr std::size_t LARGO_MAXIMO_VALOR_LISTA = 1000;

// Lee el archivo según su extensión (".xlsx", ".xls" o ".csv", en cualquier caja).
ListaSat leer_lista_sat(const std::filesystem::path& ruta, comun::Operacion operacion,
                        const std::vector<std::string>& identificadores_cliente);

// Lo mismo sobre una hoja ya leída (las pruebas y leer_lista_sat).
ListaSat lista_de_hoja(const lectura_excel::HojaLeida& hoja, comun::Operacion operacion,
                       const std::vector<std::string>& identificadores_cliente);

// Encabezado para comparar: sin tildes, minúsculas, blancos juntados, sin el sufijo.
std::string normalizar_encabezado(std::string_view encabezado);

// Fecha de la lista como "aaaa-mm-dd": texto ISO ("2025-01-05T10:20:00-06:00"),
// "dd/mm/aaaa" con o sin hora, o el número de serie de una celda de fecha ("45662").
std::optional<std::string> fecha_de_lista(std::string_view texto);

// Importe de la lista: un número o un texto con comas de miles ("1,250.00"); finito.
// Una coma que no separa miles ("1.234,50", "1,2") no se lee: da nullopt.
std::optional<double> monto_de_lista(std::string_view texto);

// Código del tipo de DTE de su nombre en la lista ("Nota de Crédito" -> "NCRE"); un código
// ya escrito ("NCRE") queda igual. nullopt si no se reconoce.
std::optional<std::string> codigo_tipo_dte(std::string_view nombre);

}  // namespace kestrova::revision
