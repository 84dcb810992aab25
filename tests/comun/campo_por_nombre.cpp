// Lo compila la prueba Campos.*: con CAMPO_MAL_ESCRITO el nombre del campo no está
// en ningún esquema y el archivo no debe compilar; sin él, sí.
#include "comun/registro.h"

double total_de(const kestrova::comun::Registro& r) {
#ifdef CAMPO_MAL_ESCRITO
  return r.numero("Totl");
#else
  return r.numero("Total");
#endif
}
