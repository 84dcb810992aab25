#pragma once
// El cierre del mes de una oficina contable: para cada cliente guardado que se pide,
// sus libros de compras y de ventas del mes (Excel y PDF, con folios que siguen a los
// del mes anterior) y sus resúmenes por factura, leídos de una sola carpeta raíz del
// mes (revision/reparto_clientes.h dice cómo se reparte entre los clientes).
//
// Todo queda bajo SALIDA/{Nombre comercial} ({NIT})/, con los nombres de
// revision/ruta_propuesta.h, y al final el índice SALIDA/Cierre {Mes} {Año}.xlsx. Un
// cliente que falla (un libro que no se escribe, folios con hueco o traslape) no
// detiene a los demás; lo que se escribió queda y nada queda a medio escribir (los
// escritores reemplazan cada archivo de forma atómica). Los mismos pasos sirven a
// kestrova-lote cierre y al diálogo "Cierre del mes…" de la ventana, que lo corre
// fuera del hilo de la ventana: el avance y la cancelación llegan por funciones.
// Sin Qt.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "comun/cliente.h"
#include "comun/resultado_cierre.h"
#include "comun/servicio_banguat.h"
#include "revision/exportar_libro.h"

namespace kestrova::revision {

struct PedidoCierre {
  std::filesystem::path carpeta_raiz;  // la carpeta del mes (subcarpetas o .zip por cliente, o todo suelto)
  std::string mes;  // "Enero" … "Diciembre"
  std::string anio;  // cuatro cifras, "2025"
  std::filesystem::path carpeta_salida;  // se crea si falta
  std::vector<std::string> nits;  // clientes guardados a cerrar; vacío: todos los guardados
  std::filesystem::path carpeta_listas;  // listas de la SAT (una por cliente y operación); vacía: sin conciliar
  bool convertir_usd = false;  // los documentos en dólares pasan a quetzales con la tasa de su fecha
  std::vector<FormatoLibro> formatos{FormatoLibro::excel, FormatoLibro::pdf};  // de los libros
  // El registro de folios (revision/folios_libros.h); vacío: el de la aplicación.
  std::filesystem::path archivo_folios;
  // Clientes que se cierran a la vez (cada uno con un lector); 0: según los núcleos,
  // hasta cuatro. La memoria es la de esos clientes, no la de la oficina.
  unsigned hilos = 0;
};

// Lo que se informa mientras se cierra: el cliente que empieza (de 1 a `clientes`;
// 0 mientras se leen los documentos sueltos de la raíz, antes del primero) y cuántos
// documentos se llevan leídos en toda la corrida.
struct AvanceCierre {
  std::size_t cliente = 0;
  std::size_t clientes = 0;
  std::string nombre;  // nombre comercial (o razón social) del cliente; vacío con cliente 0
  std::size_t documentos_leidos = 0;
};

// Las dos se llaman desde el hilo que llamó a cerrar_mes(), en el orden de los clientes:
// antes de que cada cliente empiece, el avance y luego la pregunta de si se cancela.
// Varios clientes se cierran a la vez (PedidoCierre::hilos), pero ninguno empieza sin
// que se haya avisado y preguntado por él; un cliente que ya empezó termina todos sus
// archivos, así que lo cerrado queda entero (y el índice lo lista) y lo que falta no
// se empieza.
using AvisoAvance = std::function<void(const AvanceCierre& avance)>;
// Verdadero: parar.
using PedirCancelar = std::function<bool()>;

// Un pedido que no se puede cumplir en absoluto: se lanza antes de escribir nada.
struct PedidoCierreInvalido : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// La primera razón por la que el pedido no se puede cumplir, en una frase ("El mes
// debe ser Enero … Diciembre.", "La carpeta «…» no existe.", "El NIT 123 no es de
// ningún cliente guardado.", "No hay clientes guardados."…), o nada. No escribe nada.
std::optional<std::string> problema_pedido_cierre(const PedidoCierre& pedido);

// La carpeta de un cliente dentro de la salida: "{Nombre comercial} ({NIT})" con los
// caracteres que un nombre de archivo no admite cambiados por blancos; nunca sale de
// `salida` (un nombre "..", vacío o con "/" queda dentro).
std::filesystem::path carpeta_del_cliente(const std::filesystem::path& salida, const comun::ClienteForm& cliente);

// El motivo del cliente cuyo aviso de avance fue el último antes de cancelar: se
// canceló antes de que empezara, así que no escribió nada.
inline constexpr std::string_view MOTIVO_CLIENTE_CANCELADO = "Se canceló el cierre antes de terminar sus libros.";

// "Cierre Enero 2025.xlsx".
std::string nombre_indice_cierre(std::string_view mes, std::string_view anio);

// Cierra el mes. Lanza PedidoCierreInvalido (con la frase de problema_pedido_cierre)
// sin escribir nada, y std::runtime_error si la carpeta de salida no se puede crear o
// la raíz no se puede listar; cualquier otro problema es de un cliente y queda en su
// CierreCliente. Con cancelación, `cancelado` queda verdadero, el cliente avisado
// último aparece con MOTIVO_CLIENTE_CANCELADO, los siguientes no aparecen y no se
// escribe el índice.
struct CierreHecho {
  comun::ResultadoCierre resultado;
  bool cancelado = false;
  // El índice escrito (ruta completa), o nada si no se pudo escribir; entonces
  // `fallo_indice` dice por qué.
  std::optional<std::filesystem::path> indice;
  std::string fallo_indice;
};
CierreHecho cerrar_mes(const PedidoCierre& pedido, const comun::ServicioBanguat& servicio,
                       const AvisoAvance& avance = {}, const PedirCancelar& cancelar = {});

}  // namespace kestrova::revision
