#pragma once
// Modelo de una hoja de cálculo antes de escribirla: celdas con valor y estilo,
// rangos combinados y anchos de columna. Los reportes arman la hoja aquí,
// aplicando los formatos en el orden que corresponde, y luego escribir_xlsx la
// vuelca de una sola pasada; así el estilo final de cada celda se conoce exacto.
// Las filas de datos de una hoja muy larga pueden quedar fuera del modelo como un
// bloque de filas generadas, que el escritor pide una a una al escribirlas.
//
// Filas y columnas se cuentan desde 1 (A = 1), como en la hoja.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrova::reportes {

enum class Borde : std::uint8_t { ninguno, fino, medio };
enum class AlineacionH : std::uint8_t { general, izquierda, centro, derecha };
enum class AlineacionV : std::uint8_t { general, arriba, centro };

// Estilo de una celda. Todo lo no indicado queda como lo trae la hoja: fuente
// predeterminada, sin bordes, formato numérico general. Los bordes son negros.
struct Estilo {
  bool negrita = false;
  bool rojo = false;  // fuente FF0000
  bool ajustar_texto = false;  // ajuste de texto (varias líneas)
  bool formato_monto = false;  // "#,##0.00"
  std::uint8_t tamano = 0;  // 0: tamaño predeterminado
  AlineacionH horizontal = AlineacionH::general;
  AlineacionV vertical = AlineacionV::general;
  Borde arriba = Borde::ninguno, abajo = Borde::ninguno, izquierda = Borde::ninguno, derecha = Borde::ninguno;

  bool operator==(const Estilo&) const = default;
  // Clave compacta y única del estilo (para la caché de formatos del escritor).
  std::uint32_t clave() const;
};

struct Formula {
  std::string texto;  // "=SUM(V2:V15)"
  double resultado = 0.0;  // valor calculado que se guarda junto a la fórmula
};

// Vacía (monostate), texto, número o fórmula.
using Contenido = std::variant<std::monostate, std::string, double, Formula>;

struct Celda {
  Contenido contenido;
  Estilo estilo;
};

struct Rango {
  int fila1, col1, fila2, col2;
};

struct AnchoColumna {
  int col1, col2;
  double ancho;
};

// Filas seguidas que el modelo no guarda: el escritor las pide una a una, en
// orden, justo al escribirlas, y no las retiene. Así cientos de miles de filas de
// datos no se copian enteras en memoria antes de escribir el libro.
struct FilasGeneradas {
  int primera = 0;  // fila de la primera (desde 1)
  std::size_t cuantas = 0;  // 0: la hoja no tiene bloque
  // Deja en `celdas` (celdas[0] es la columna A) la fila `i` del bloque. Recibe el
  // mismo vector de la fila anterior, con el estilo de cada celda ya vuelto al de
  // su columna (`estilos`): fija el contenido de cada celda y puede retocar su estilo.
  std::function<void(std::size_t i, std::vector<Celda>& celdas)> llenar;
  // Suma de los números de la columna `col` en las filas i0 a i1 del bloque.
  std::function<double(int col, std::size_t i0, std::size_t i1)> sumar;
  // Estilo de cada columna (estilos[0] es la A) en todas las filas del bloque; las
  // que no están, sin estilo. Lo cambia estilizar sobre el bloque entero.
  std::vector<Estilo> estilos;
};

// Márgenes de la página impresa, en pulgadas.
struct Margenes {
  double izquierdo = 0.7, derecho = 0.7, superior = 0.75, inferior = 0.75;
};

// Anchos de columna según lo que muestran sus celdas: el renglón más largo de cada
// columna (textos, y números con su formato), acotado entre `minimo` y `maximo`
// (en caracteres, la unidad de los anchos). Solo para columnas sin ancho propio;
// las celdas de un rango combinado de varias columnas no cuentan.
struct AnchosPorContenido {
  double minimo = 8.43;
  double maximo = 50;
};

// Cómo se ve y se imprime la hoja. Lo predeterminado es lo que trae toda hoja nueva.
struct Presentacion {
  int filas_fijas = 0;  // filas de arriba que quedan fijas al desplazarse (0: ninguna)
  bool horizontal = false;  // imprimir en horizontal
  bool una_pagina_de_ancho = false;  // imprimir ajustando el ancho a una página (el alto, las que hagan falta)
  bool papel_oficio = false;  // papel oficio (8.5 × 14 pulgadas); si no, el de la impresora
  int repetir_desde = 0, repetir_hasta = 0;  // filas (desde 1) repetidas arriba de cada página impresa (0: ninguna)
  std::optional<Margenes> margenes{};  // sin valor: los de toda hoja nueva
  bool centrar_horizontal = false;  // la tabla centrada entre los márgenes izquierdo y derecho
  std::optional<Rango> filtro{};  // filtro automático sobre ese rango (su primera fila, los encabezados)
  std::optional<AnchosPorContenido> anchos_por_contenido{};
};

struct Hoja {
  std::string nombre;
  // Las filas del modelo en orden: filas[0] es la fila 1, y las del bloque
  // generado no ocupan lugar (la fila que le sigue va justo después de las de antes).
  std::vector<std::vector<Celda>> filas;
  std::vector<Rango> combinados;
  std::vector<AnchoColumna> anchos;
  // Alto propio de algunas filas (desde 1), en puntos: las que llevan varios renglones
  // de texto ajustado, que no todos los programas agrandan solos al abrir el libro.
  std::map<int, double> altos;
  FilasGeneradas generadas;
  Presentacion presentacion;
};

// Pone el bloque generado desde la fila `generadas.primera`. Se llama antes de
// crear celdas en esa fila o más abajo (si no, lanza std::logic_error).
void poner_filas_generadas(Hoja& hoja, FilasGeneradas generadas);

// Filas que tendrá la hoja escrita: las del modelo más las generadas.
std::size_t numero_filas(const Hoja& hoja);

// ¿Es `fila` una de las del bloque generado?
bool es_fila_generada(const Hoja& hoja, int fila);

// Recorre en orden todas las filas de la hoja, las generadas incluidas (pedidas una
// a una al llegar a ellas): visitar(fila, celdas), con la fila contada desde 1.
void recorrer_filas(const Hoja& hoja, const std::function<void(int fila, const std::vector<Celda>& celdas)>& visitar);

// Máximo de caracteres de una celda en las hojas de cálculo, contados en unidades
// UTF-16 como lo hace Excel.
inline constexpr std::size_t MAX_CARACTERES_CELDA = 32767;

// El texto tal como puede ir en una celda: una secuencia UTF-8 inválida pasa a
// U+FFFD (escrita tal cual dejaría un libro que ningún programa abre) y lo que
// pase de MAX_CARACTERES_CELDA unidades UTF-16 se corta, siempre en el límite de
// un carácter completo (nunca parte un par sustituto).
std::string texto_para_celda(std::string_view texto);

// Celda (creada vacía si hace falta). Una celda de las filas generadas no está en
// el modelo: pedirla lanza std::logic_error.
Celda& celda(Hoja& hoja, int fila, int col);
// Celda si existe en el modelo, o nullptr.
const Celda* ver_celda(const Hoja& hoja, int fila, int col);

// Un texto vacío deja la celda vacía; los demás pasan por texto_para_celda.
void poner_texto(Hoja& hoja, int fila, int col, std::string_view texto);
// Lo mismo en un contenido suelto (las filas generadas); si ya tenía texto, se
// reutiliza su memoria.
void poner_texto(Contenido& contenido, std::string_view texto);
// Un número finito va como número; infinito o NaN (que una hoja de cálculo no
// puede guardar y dejaría el libro ilegible) va como su texto: "inf", "-inf", "nan".
Contenido contenido_numero(double numero);
void poner_numero(Hoja& hoja, int fila, int col, double numero);
// "=SUM(Xa:Xb)" en (fila, col) sobre su misma columna; el resultado guardado es la
// suma de los números de ese rango, generadas incluidas. Una suma que pasa del mayor
// número representable no tiene resultado que guardar (ni la hoja de cálculo lo
// tendría): lanza std::runtime_error nombrando la columna (`nombre`, o su letra).
void poner_suma(Hoja& hoja, int fila, int col, int fila_desde, int fila_hasta, std::string_view nombre = {});

void combinar(Hoja& hoja, int fila1, int col1, int fila2, int col2);
void poner_ancho(Hoja& hoja, int col1, int col2, double ancho);

// Los estilos de las columnas col1 a col2 en las filas generadas que caen entre
// fila1 y fila2: ninguno si no cae ninguna; si caen solo algunas, lanza std::logic_error.
std::vector<Estilo*> estilos_generadas(Hoja& hoja, int fila1, int fila2, int col1, int col2);

// Aplica `cambio` al estilo de cada celda del rectángulo (creándolas si faltan).
// Las filas generadas que abarca, que deben ser todas, lo reciben en el estilo de
// sus columnas.
template <typename Cambio>
void estilizar(Hoja& hoja, int fila1, int col1, int fila2, int col2, Cambio cambio) {
  for (Estilo* e : estilos_generadas(hoja, fila1, fila2, col1, col2)) cambio(*e);
  for (int f = fila1; f <= fila2; ++f)
    if (!es_fila_generada(hoja, f))
      for (int c = col1; c <= col2; ++c) cambio(celda(hoja, f, c).estilo);
}

// Bordes del rectángulo: izquierda y derecha finos en cada celda; arriba y abajo
// medios cuando `medio`, finos si no.
void borde(Hoja& hoja, int r1, int c1, int r2, int c2, bool medio);

// Letra de la columna: 1 -> "A", 26 -> "Z", 27 -> "AA".
std::string letra_columna(int col);

}  // namespace kestrova::reportes
