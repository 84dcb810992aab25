#pragma once
// Descripción del servicio de tipo de cambio del Banco de Guatemala: dónde está,
// cuánto se le espera y qué historial de tasas publicadas usa. Tipo llano: lo arma
// el borde de cada programa (según la configuración), lo guardan las ventanas y
// kestrova-lote, y lo recibe el cliente SOAP de tipo_cambio/.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kestrova::comun {

inline constexpr std::string_view URL_BANGUAT = "https://www.banguat.gob.gt/variables/ws/TipoCambio.asmx";
inline constexpr std::string_view ESPACIO_BANGUAT = "http://www.banguat.gob.gt/variables/ws/";

// Lo más que se espera el cerrojo del historial de tasas: otro proceso que lo
// retiene más (detenido, colgado) no retiene también la exportación.
inline constexpr std::chrono::milliseconds ESPERA_CERROJO_HISTORIAL{3000};

// Dónde está el servicio y cuánto se le espera. El plazo vale para establecer la
// conexión y para cada espera de datos, y es también el tope de la petición entera
// (de la conexión al último byte): un servidor que gotea un byte de cuando en
// cuando nunca retiene al programa más que un plazo.
//
// `historial`: el archivo de tasas publicadas que el borde del programa pone a
// disposición (vacío: sin historial). Solo lo
// usan las búsquedas por fecha de emisión; la tasa del día nunca se guarda. Se
// cambia bajo el cerrojo `cerrojo_historial` (el de la configuración, que también
// pone el borde); vacío: "{historial}.lock". Si otro proceso lo retiene más de
// `espera_cerrojo`, lo aprendido no se guarda y la búsqueda sigue.
//
// `avisar`: recibe, una vez por día y por búsqueda, el aviso de una tasa que el
// servicio dio pero que está fuera de la banda de tasas creíbles y por eso no se
// usa; vacío: no se avisa. La tasa del día no avisa por aquí: lo dice su clase de
// fallo.
struct ServicioBanguat {
  std::string url{URL_BANGUAT};
  std::string espacio{ESPACIO_BANGUAT};
  std::chrono::milliseconds espera_dia{10'000};  // TipoCambioDia
  std::chrono::milliseconds espera_rango{15'000};  // TipoCambioRango
  std::filesystem::path historial{};
  std::filesystem::path cerrojo_historial{};
  std::chrono::milliseconds espera_cerrojo{ESPERA_CERROJO_HISTORIAL};
  std::function<void(const std::string& aviso)> avisar{};
};

}  // namespace kestrova::comun
