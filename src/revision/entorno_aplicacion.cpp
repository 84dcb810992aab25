/*
 * Forwards what the interfaces need from the user's environment to clientes and keeps no state of
 * its own. Each remembered folder is stored under one CarpetaRecordada value, and the function
 * that reads it and the one that saves it must use the same value, or a folder saved in one
 * session would not come back in the next.
 */
#include "revision/entorno_aplicacion.h"

#include "clientes/carpetas_recordadas.h"
#include "clientes/configuracion.h"
#include "clientes/texto_soporte.h"

namespace kestrova::revision {

using clientes::CarpetaRecordada;

std::filesystem::path carpeta_aplicacion() { return clientes::get_app_dir(); }

std::filesystem::path ruta_icono() { return clientes::get_icon_path(); }

std::filesystem::path ruta_recurso(std::string_view nombre) { return clientes::get_asset_path(nombre); }

std::filesystem::path carpeta_documentos_recordada() { return clientes::carpeta_recordada(CarpetaRecordada::entrada); }

void recordar_carpeta_documentos(const std::filesystem::path& carpeta) {
  clientes::recordar_carpeta(CarpetaRecordada::entrada, carpeta);
}

std::filesystem::path carpeta_exportacion_recordada() {
  return clientes::carpeta_recordada(CarpetaRecordada::exportacion);
}

void recordar_carpeta_exportacion(const std::filesystem::path& carpeta) {
  clientes::recordar_carpeta(CarpetaRecordada::exportacion, carpeta);
}

std::filesystem::path carpeta_lista_sat_recordada() {
  return clientes::carpeta_recordada(CarpetaRecordada::lista_sat);
}

void recordar_carpeta_lista_sat(const std::filesystem::path& carpeta) {
  clientes::recordar_carpeta(CarpetaRecordada::lista_sat, carpeta);
}

namespace {

// Reading and saving a closing folder both go through this mapping, so the two cannot disagree. A
// new CarpetaCierre value needs its own case here, or it would share the folder of raiz.
CarpetaRecordada recordada_de(CarpetaCierre cual) {
  switch (cual) {
    case CarpetaCierre::raiz: return CarpetaRecordada::cierre_raiz;
    case CarpetaCierre::salida: return CarpetaRecordada::cierre_salida;
    case CarpetaCierre::listas: return CarpetaRecordada::cierre_listas;
  }
  // Reached only when the value matches no case, for example one cast from an integer.
  return CarpetaRecordada::cierre_raiz;
}

}  // namespace

std::filesystem::path carpeta_cierre_recordada(CarpetaCierre cual) {
  return clientes::carpeta_recordada(recordada_de(cual));
}

void recordar_carpeta_cierre(CarpetaCierre cual, const std::filesystem::path& carpeta) {
  clientes::recordar_carpeta(recordada_de(cual), carpeta);
}

std::string texto_soporte() { return clientes::texto_soporte_configurado(); }

}  // namespace kestrova::revision
