#pragma once
// La lista de clientes guardada en "clientes_form" y las consultas que el resto
// del programa le hace. Cada función lee el archivo de nuevo; toda lista que se
// carga o se guarda sale limpia: NIT e ID normalizados, sin registros sin NIT y
// sin NIT repetidos (gana el primero), en el orden de entrada.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "comun/cliente.h"
#include "clientes/configuracion.h"

namespace kestrova::clientes {

// El registro de un cliente es un tipo llano de comun/; aquí se nombra sin prefijo.
using comun::ClienteForm;

// Un cliente que se puede procesar y la etiqueta con que la ventana principal lo ofrece.
struct ClienteParaProcesar {
  std::string label;
  ClienteForm cliente;
};

// La lista limpia de la configuración. Si "clientes_form" es un arreglo no vacío
// manda él (aunque quede vacío tras limpiar); si no, se migra la lista antigua
// "clientes" (un cliente por NIT, lo demás vacío). El archivo no cambia.
std::vector<ClienteForm> load_clientes_form();

// Limpia la lista, la guarda en "clientes_form" y sus NIT en "clientes" (los
// demás miembros se conservan en su sitio) y reescribe el archivo. Falso cuando
// no se pudo escribir; `aviso` ya recibió el mensaje.
// El reemplazo de la lista entera: lo que otro proceso haya guardado desde que
// se leyó `clientes_form_list` se pierde. Para cambiar la lista que otros también
// cambian está modificar_clientes_form.
bool save_clientes_form(const std::vector<ClienteForm>& clientes_form_list, const AvisoError& aviso);

// Un cambio de la lista con el archivo bloqueado (ver modificar_configuracion): `cambio`
// recibe la lista limpia recién leída (como load_clientes_form) y la modifica; si
// devuelve false no se escribe nada. Se guarda como save_clientes_form. Falso
// solo cuando no se pudo escribir; `aviso` ya recibió el mensaje.
bool modificar_clientes_form(const std::function<bool(std::vector<ClienteForm>&)>& cambio, const AvisoError& aviso);

// ¿Tiene otro elemento (saltando la posición `ignorar_indice`, desde 0) el mismo
// NIT normalizado? Los elementos pueden traer textos sin normalizar. Un NIT que
// normalizado queda vacío nunca es duplicado.
bool existe_nit_duplicado(const std::vector<ClienteForm>& clientes_form_list, std::string_view nit,
                          std::optional<std::size_t> ignorar_indice = std::nullopt);

// Razones sociales recortadas y no vacías, en el orden de la lista (repetidas
// si dos clientes comparten nombre), para elegir el cliente de un libro.
std::vector<std::string> _obtener_nombres_razon_social_clientes();

// El primer cliente cuya razón social recortada es exactamente la dada, recortada.
std::optional<ClienteForm> _obtener_cliente_form_por_nombre(std::string_view nombre_razon_social);

// "{nombre_base} - NIT {nit}" o "{nombre_base} - NIT {nit} - ID {id}"; el nombre
// base es la razón social recortada, si no el nombre comercial y si no el NIT.
std::string _label_cliente_procesar(const ClienteForm& item);

// Cada cliente con NIT y su etiqueta, en el orden de la lista.
std::vector<ClienteParaProcesar> _obtener_clientes_para_procesar();

// El cliente cuya etiqueta es exactamente la dada (recortada), leyendo el archivo de nuevo.
std::optional<ClienteForm> _obtener_cliente_procesar_por_label(std::string_view label);

// El NIT normalizado y luego el ID normalizado, cada uno si no está vacío ni repetido.
// Una lista vacía significa que el cliente no se puede procesar.
std::vector<std::string> _obtener_identificadores_cliente_procesar(const ClienteForm& cliente);

// El cliente cuyo NIT normalizado es el NIT dado normalizado, o nada.
std::optional<ClienteForm> buscar_cliente_por_nit(std::string_view nit);

// Texto de un valor JSON escrito a mano donde se espera un texto: un texto tal
// cual; un número su texto decimal sin exponente (576 -> "576", 0.5 -> "0.5"); nulo, ausente
// (nullptr) o de otro tipo, el texto vacío.
std::string _texto_json(const nlohmann::ordered_json* valor);

}  // namespace kestrova::clientes
