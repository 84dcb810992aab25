/*
 * Builds the support text from two members of the configuration: miembro_de_texto turns each into
 * one trimmed line or empty text, and texto_soporte picks the wording by which of the two are
 * left.
 */
#include "clientes/texto_soporte.h"

#include <string_view>

#include "clientes/configuracion.h"
#include "comun/texto.h"

namespace kestrova::clientes {

namespace {

// Los controles ASCII y los separadores de línea de Unicode (NEL, U+2028, U+2029),
// que una etiqueta mostraría como saltos de renglón, pasan a ser un espacio.
std::string en_un_renglon(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Bytes are compared unsigned: where char is signed, 0xC2 and 0xE2 would be negative and pass
    // for controls below 0x20.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) {
      r += ' ';
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) {
      r += ' ';
      i += 1;
    } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      r += ' ';
      // With the loop's own ++i this passes all three bytes, so one separator gives one space.
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

std::string miembro_de_texto(const nlohmann::ordered_json& cfg, const char* clave) {
  if (!cfg.is_object()) return "";
  const auto it = cfg.find(clave);
  if (it == cfg.end() || !it->is_string()) return "";
  // Controls become spaces before trimming, so a value of only line breaks ends up empty and
  // counts as missing.
  return comun::recortar(en_un_renglon(it->get_ref<const std::string&>()));
}

}  // namespace

std::string texto_soporte(const nlohmann::ordered_json& cfg) {
  const std::string telefono = miembro_de_texto(cfg, CLAVE_SOPORTE_TELEFONO);
  const std::string correo = miembro_de_texto(cfg, CLAVE_SOPORTE_CORREO);
  if (telefono.empty() && correo.empty()) return TEXTO_SOPORTE_NEUTRO;
  if (telefono.empty()) return "Soporte técnico: " + correo;
  if (correo.empty()) return "Soporte técnico: " + telefono;
  return "Soporte técnico: " + telefono + "\n" + correo;
}

std::string texto_soporte_configurado() { return texto_soporte(load_config()); }

}  // namespace kestrova::clientes
