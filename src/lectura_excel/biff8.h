#pragma once
// Registros del flujo de un libro de Excel binario (BIFF5 y BIFF8) y lectura acotada de su
// contenido: enteros, números y cadenas que pueden seguir en registros CONTINUE.
//
// Todo lo que se lee se mide antes contra los bytes que quedan; nada de lo que dice el
// archivo (largos, cuentas) reserva memoria por sí solo. Un registro cortado o una lectura
// que se saldría de su registro lanza std::runtime_error con el motivo en español, sin el
// nombre del archivo (lo agrega quien llama). Las vistas apuntan al flujo: debe vivir más.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::lectura_excel {

inline constexpr std::uint16_t BIFF_CONTINUE = 0x003C;

// Un registro con los CONTINUE que lo siguen: trozos[0] es su propio contenido.
struct RegistroBiff {
  std::uint16_t tipo = 0;
  std::size_t posicion = 0;  // del encabezado del registro en el flujo
  std::vector<std::string_view> trozos;
};

// Avanza un registro desde `pos` y junta sus CONTINUE. false al llegar justo al final del
// flujo; un encabezado o un contenido que se sale del flujo lanza.
bool siguiente_registro(std::string_view flujo, std::size_t& pos, RegistroBiff& registro);

// Cursor sobre los trozos de un registro. Los enteros y los bytes no cruzan de un trozo al
// siguiente (así los escribe Excel); los caracteres de una cadena sí, y en cada cruce el
// trozo nuevo empieza con su propia marca de 8 o 16 bits.
struct CursorBiff {
  const std::vector<std::string_view>* trozos = nullptr;
  std::size_t trozo = 0;
  std::size_t pos = 0;
};

CursorBiff cursor_de(const RegistroBiff& registro);
std::size_t quedan_en_trozo(const CursorBiff& c);
std::uint8_t leer_u8(CursorBiff& c);
std::uint16_t leer_u16(CursorBiff& c);
std::uint32_t leer_u32(CursorBiff& c);
double leer_f64(CursorBiff& c);
void saltar(CursorBiff& c, std::size_t bytes);  // puede cruzar trozos

// Cadena de BIFF8 (XLUnicodeRichExtendedString): el largo en caracteres (de 1 o 2 bytes),
// la marca, y si la marca lo dice las corridas de formato y los datos extendidos, que se
// saltan. `largo_de_un_byte` es para el nombre de una hoja (ShortXLUnicodeString).
std::string leer_cadena_biff8(CursorBiff& c, bool largo_de_un_byte = false);

// Cadena de 8 bits de BIFF5 (largo de 1 o 2 bytes y los bytes), aún sin decodificar.
std::string leer_bytes_biff5(CursorBiff& c, bool largo_de_un_byte);

// Valor de 32 bits de un registro RK: entero de 30 bits o double truncado, quizá /100.
double valor_rk(std::uint32_t rk);

// Flujo "Workbook" (BIFF8) o "Book" (BIFF5) de un archivo OLE, leído con libgsf tras revisar
// su directorio (directorio_ole.h) y con el límite de tamaño de los libros. Lanza con el
// motivo si el archivo no es OLE, su directorio está roto, no tiene libro o pasa del límite.
std::string leer_flujo_libro_ole(const std::filesystem::path& ruta);

}  // namespace kestrova::lectura_excel
