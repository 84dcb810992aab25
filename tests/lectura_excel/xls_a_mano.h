#pragma once
// Libros .xls armados registro por registro, para probar las reglas del lector con casos
// pequeños que ningún programa de hojas de cálculo escribe a pedido (un CONTINUE en medio
// de una cadena, un BOOLERR, un LABEL de 8 bits con su página de códigos).
//
// Los registros se dan como (tipo, bytes); escribir_xls los empaqueta en el flujo del
// libro dentro de un contenedor OLE hecho con libgsf, y falla la prueba si no puede.

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::reportes::prueba {

struct RegistroXls {
  std::uint16_t tipo = 0;
  std::string datos;
};

// Bytes en little endian, para armar el contenido de un registro.
inline std::string b16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string b32(std::uint32_t v) { return b16(v & 0xFFFF) + b16(v >> 16); }
inline std::string b64(double v) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &v, 8);
  return s;
}

// Cadena de BIFF8 sin formato: cuántos caracteres, marca y caracteres (Latin-1 o UTF-16LE).
inline std::string cadena8(std::string_view latin1) { return b16(latin1.size()) + '\0' + std::string(latin1); }
inline std::string cadena16(std::u16string_view texto) {
  std::string s = b16(texto.size()) + '\x01';
  for (char16_t c : texto) s += b16(c);
  return s;
}

// Un libro entero: BOF del libro, la página de códigos (UTF-16 en BIFF8, Windows-1252 en
// BIFF5) y el XF 0 de formato general; `globales` va antes del BOUNDSHEET de la única
// hoja, que sigue con `celdas` y su EOF. En BIFF5 el nombre de la hoja va en Latin-1.
inline std::vector<RegistroXls> libro_biff(bool biff5, const std::vector<RegistroXls>& globales,
                                           const std::vector<RegistroXls>& celdas,
                                           std::string_view nombre_hoja = "Hoja1") {
  const unsigned version = biff5 ? 0x0500 : 0x0600;
  std::string bof_libro = b16(version) + b16(0x0005) + std::string(biff5 ? 4 : 12, '\0');
  std::string bof_hoja = b16(version) + b16(0x0010) + std::string(biff5 ? 4 : 12, '\0');
  std::vector<RegistroXls> r = {{0x0809, bof_libro}, {0x0042, b16(biff5 ? 1252 : 1200)}};
  r.push_back({0x00E0, b16(0) + b16(0) + std::string(16, '\0')});
  r.insert(r.end(), globales.begin(), globales.end());
  std::size_t largo = 0;  // bytes hasta el BOF de la hoja, para su BOUNDSHEET
  for (const auto& x : r) largo += 4 + x.datos.size();
  std::string nombre = std::string(1, static_cast<char>(nombre_hoja.size())) + (biff5 ? "" : std::string(1, '\0')) +
                       std::string(nombre_hoja);
  largo += 4 + 6 + nombre.size() + 4;  // el BOUNDSHEET y el EOF del libro
  r.push_back({0x0085, b32(static_cast<std::uint32_t>(largo)) + '\0' + '\0' + nombre});
  r.push_back({0x000A, ""});
  r.push_back({0x0809, bof_hoja});
  r.insert(r.end(), celdas.begin(), celdas.end());
  r.push_back({0x000A, ""});
  return r;
}

inline std::vector<RegistroXls> libro_biff8(const std::vector<RegistroXls>& globales,
                                            const std::vector<RegistroXls>& celdas,
                                            std::string_view nombre_hoja = "Hoja1") {
  return libro_biff(false, globales, celdas, nombre_hoja);
}

inline std::string flujo_de(const std::vector<RegistroXls>& registros) {
  std::string flujo;
  for (const auto& r : registros) flujo += b16(r.tipo) + b16(r.datos.size()) + r.datos;
  return flujo;
}

// Escribe un archivo OLE con los flujos dados (nombre, bytes), en la raíz y en ese orden.
inline void escribir_ole_flujos(const std::filesystem::path& ruta,
                                const std::vector<std::pair<std::string, std::string>>& flujos) {
  gsf_init();
  GError* error = nullptr;
  GsfOutput* salida = gsf_output_stdio_new(ruta.c_str(), &error);
  ASSERT_NE(salida, nullptr);
  GsfOutfile* ole = gsf_outfile_msole_new(salida);
  for (const auto& [nombre, bytes] : flujos) {
    GsfOutput* hijo = gsf_outfile_new_child(ole, nombre.c_str(), FALSE);
    ASSERT_TRUE(gsf_output_write(hijo, bytes.size(), reinterpret_cast<const guint8*>(bytes.data())));
    gsf_output_close(hijo);
    g_object_unref(hijo);
  }
  gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  g_object_unref(salida);  // el contenedor ya la cerró
}

// Escribe `flujo` como el flujo `nombre_flujo` ("Workbook" o "Book") de un archivo OLE.
inline void escribir_ole(const std::filesystem::path& ruta, const std::string& flujo,
                         const char* nombre_flujo = "Workbook") {
  escribir_ole_flujos(ruta, {{nombre_flujo, flujo}});
}

inline void escribir_xls(const std::filesystem::path& ruta, const std::vector<RegistroXls>& registros,
                         const char* nombre_flujo = "Workbook") {
  escribir_ole(ruta, flujo_de(registros), nombre_flujo);
}

}  // namespace kestrova::reportes::prueba
