#pragma once
// Las unidades de lectura que da una entrada de la carpeta: un ".xml" es una; un
// ".zip", sus entradas ".xml" en el orden del archivo (o un solo error si no se puede
// abrir o listar, o una omisión si no trae ninguna); las demás, ninguna. Abrir y
// listar el .zip es lo único que se hace aquí: las entradas se leen después, cada una
// como su unidad.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fel/lector_zip.h"
#include "fel/unidad_lectura.h"

namespace kestrova::fel::detalle {

// Anexa a `unidades` las de la entrada `ruta` (que se nombra `nombre`). Con `origen`
// el .zip ya está en memoria y se lee de ahí.
void agregar_unidades(const std::filesystem::path& ruta, std::string nombre, const Contexto& ctx,
                      std::vector<Unidad>& unidades, std::shared_ptr<const OrigenZip> origen = nullptr);

}  // namespace kestrova::fel::detalle
