#pragma once
// Resultado del cierre del mes de una oficina: por cada cliente, lo que se leyó y
// se escribió de sus compras y sus ventas, y cómo terminó su cierre. Son valores
// simples, sin referencias a las carpetas ni a los documentos: los llena quien
// cierra el mes y los leen igual el índice de Excel, el JSON de la línea de órdenes
// y la ventana. Los importes son double como en todo el programa (se redondean solo
// al mostrarlos); los textos y las rutas, UTF-8.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/operacion.h"
#include "comun/resultado_conciliacion.h"

namespace kestrova::comun {

// Los folios que usó el libro de un mes, ambos incluidos (primero <= ultimo).
struct FoliosUsados {
  long long primero = 0;
  long long ultimo = 0;
  bool operator==(const FoliosUsados&) const = default;
};

// Lo de un cliente en una operación (sus compras o sus ventas).
struct CierreOperacion {
  // Documentos del cliente leídos en esta operación (sin los repetidos).
  std::size_t documentos = 0;
  // Suma del Total y del IVA de esos documentos, con las notas de crédito y de
  // abono en negativo: en quetzales (los de dólares ya convertidos cuando se pidió
  // convertir). El IVA es débito fiscal en ventas y crédito fiscal en compras.
  double total = 0.0;
  double iva = 0.0;
  // Lo mismo de los documentos en dólares que se dejaron sin convertir (0 si no hay).
  double total_usd = 0.0;
  double iva_usd = 0.0;
  std::size_t anulados = 0;  // documentos anulados, que no entran en los totales
  std::size_t repetidos = 0;  // copias de un documento ya leído, contadas una vez
  std::size_t otros_meses = 0;  // documentos con fecha fuera del mes, que el libro deja fuera
  // Las líneas de error de sus archivos ("Error en {archivo}: …"): cuántos son es su tamaño.
  std::vector<std::string> errores;
  // Documentos por estado, en el orden de ESTADOS_CONCILIACION; solo cuando hubo
  // lista de la SAT que conciliar.
  std::optional<std::array<std::size_t, CUANTOS_ESTADOS>> conciliacion;
  // Folios del libro escrito; nada si no se escribió libro con folios.
  std::optional<FoliosUsados> folios;
  // Archivos escritos (libros, resumen, conciliación), relativos a la carpeta de
  // salida y con "/" entre carpetas, en el orden en que se escribieron.
  std::vector<std::string> archivos;
};

// Cómo terminó el cierre de un cliente.
enum class EstadoCierre {
  limpio,  // todo escrito y nada que revisar
  con_avisos,  // escrito, pero hay documentos que faltan, difieren, anulados en la SAT o de otros meses
  fallido,  // algo no se pudo leer o escribir: ver `motivo`
};

// "Cerrado", "Con avisos", "Falló": lo que lee el contador.
std::string_view texto_estado_cierre(EstadoCierre estado);
// "limpio", "con_avisos", "fallido": la clave estable del JSON.
std::string_view clave_estado_cierre(EstadoCierre estado);

struct CierreCliente {
  std::string nit;  // normalizado
  std::string nombre_comercial;
  std::string razon_social;
  CierreOperacion compras;
  CierreOperacion ventas;
  EstadoCierre estado = EstadoCierre::limpio;
  // Con `fallido`, una oración que dice qué falló ("No se pudo escribir el libro de
  // ventas: disco lleno."); vacío en los otros estados.
  std::string motivo;
  // Con `con_avisos`, una línea por aviso ("Compras: 2 documentos faltan en la carpeta.").
  std::vector<std::string> avisos;

  const CierreOperacion& operacion(Operacion cual) const { return cual == Operacion::compras ? compras : ventas; }
};

struct ResultadoCierre {
  std::string mes;  // "Enero" … "Diciembre"
  int anio = 0;
  std::string carpeta_raiz;  // la carpeta del mes que se leyó, como la dio el usuario
  std::vector<CierreCliente> clientes;  // en el orden en que se cerraron
  // Una línea por carpeta o archivo de la raíz cuyo cliente no se pudo saber,
  // nombrándolo; nunca se adivina.
  std::vector<std::string> sin_cliente;
};

// El código de salida de la línea de órdenes: 1 si algún cliente falló, si no 4 si
// alguno quedó con avisos, si no 0.
int codigo_salida_cierre(const ResultadoCierre& resultado);

}  // namespace kestrova::comun
