#pragma once
// La costura del disco de la capa de plataforma, para las pruebas de fallos. Cada
// operación de la capa que cambia algo en el disco pregunta antes al vigía
// instalado, que puede hacerla fallar con un código errno (ENOSPC, EIO...) tal
// como si el sistema la hubiera rechazado, o detener ahí el proceso para que la
// prueba lo mate en un punto sabido. Así una prueba recorre, siempre igual y sin
// esperas, cada punto donde una escritura puede fallar o morir.
//
// Sin vigía (siempre, fuera de las pruebas) la pregunta es leer un puntero. Lo que
// las bibliotecas escriben ellas mismas por la ruta del temporal (libxlsxwriter,
// libharu) no pasa por aquí: la costura ve las operaciones de alrededor (crear el
// temporal y la carpeta de trabajo, llevarlo al disco, ponerlo en lugar del
// destino); para cortar a mitad lo que escribe una biblioteca sirve un tope de
// tamaño de archivo del proceso.

#include <filesystem>

namespace kestrova::comun {

// Las operaciones que el vigía ve, en el orden en que una escritura atómica las hace.
enum class OperacionDisco {
  abrir_cerrojo,        // abrir (o crear) el archivo de un Cerrojo
  crear_temporal,       // el temporal de una escritura atómica (TemporalAtomico)
  crear_carpeta,        // una carpeta de trabajo (CarpetaDeTrabajo)
  escribir,             // TemporalAtomico::escribir, escribir_descriptor
  sincronizar,          // llevar el temporal completo al disco
  nombrar,              // dar nombre al temporal que no lo tenía (Linux)
  reemplazar,           // poner el temporal en lugar del destino
  sincronizar_carpeta,  // después de reemplazar: si falla, el archivo ya está en su sitio
  enlazar,              // crear_enlace_duro
};

class VigiaDisco {
 public:
  virtual ~VigiaDisco() = default;
  // Se llama antes de `operacion`. `ruta` es el destino de la escritura atómica, la
  // carpeta donde va la de trabajo, el archivo del cerrojo o el enlace nuevo
  // (vacía para un descriptor). 0 deja hacer la operación; otro valor es el errno
  // con que falla sin hacerse. Puede llamarse desde varios hilos a la vez.
  virtual int antes(OperacionDisco operacion, const std::filesystem::path& ruta) = 0;
};

// Mientras vive, `vigia` ve las operaciones de todos los hilos del proceso; al
// terminar vuelve el vigía que había (ninguno, fuera de las pruebas). `vigia` debe
// vivir más que este objeto.
class VigilarDisco {
 public:
  explicit VigilarDisco(VigiaDisco& vigia);
  ~VigilarDisco();
  VigilarDisco(const VigilarDisco&) = delete;
  VigilarDisco& operator=(const VigilarDisco&) = delete;

 private:
  VigiaDisco* anterior_;
};

// Para las implementaciones de la capa: 0 o el errno con que debe fallar la operación.
int consultar_vigia_disco(OperacionDisco operacion, const std::filesystem::path& ruta);

}  // namespace kestrova::comun
