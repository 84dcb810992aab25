// Implementación Windows de la capa de plataforma. Las rutas pasan a la API del
// sistema en UTF-16 (std::filesystem::path::c_str() ya es wchar_t en Windows).
//
// Los temporales llevan nombre (Windows no tiene archivos sin nombre que se
// puedan nombrar después) y un cerrojo sobre un byte muy lejos del contenido
// mientras se escriben; el barrido borra los que nadie tiene bloqueados.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>
#include <fcntl.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "comun/plataforma.h"
#include "comun/plataforma_costura.h"

namespace kestrova::comun {

namespace fs = std::filesystem;

namespace {

// El errno equivalente de un código de error de Windows, para decir la causa
// con los mismos textos que en los demás sistemas.
int errno_de(DWORD codigo) {
  switch (codigo) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION: return ENOTSUP;
    default: return EIO;
  }
}

[[noreturn]] void fallar(DWORD codigo, const fs::path& ruta) {
  throw std::system_error(errno_de(codigo), std::generic_category(), ruta.string());
}

// Lo que el vigía de las pruebas pide antes de una operación: si es un fallo, se
// lanza igual que si el sistema la hubiera rechazado.
void consultar(OperacionDisco operacion, const fs::path& ruta) {
  if (const int e = consultar_vigia_disco(operacion, ruta); e != 0)
    throw std::system_error(e, std::generic_category(), ruta.string());
}

HANDLE h_de(std::intptr_t nativo) { return reinterpret_cast<HANDLE>(nativo); }
std::intptr_t nativo_de(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

fs::path carpeta_de(const fs::path& destino) {
  return destino.parent_path().empty() ? fs::path(".") : destino.parent_path();
}

std::string sufijo_azar() {
  static constexpr char LETRAS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 azar{std::random_device{}() ^ static_cast<std::uint64_t>(GetCurrentProcessId())};
  std::string s(6, 'a');
  for (char& c : s) c = LETRAS[azar() % (sizeof LETRAS - 1)];
  return s;
}

// El byte del cerrojo de un temporal: muy lejos de cualquier contenido, para que
// el cerrojo (obligatorio en Windows) no estorbe a la biblioteca que escribe.
constexpr DWORD CERROJO_BAJO = 0xFFFFFFF0u;
constexpr DWORD CERROJO_ALTO = 0x7FFFFFFFu;

bool bloquear_temporal(HANDLE h, bool esperar) {
  OVERLAPPED sitio{};
  sitio.Offset = CERROJO_BAJO;
  sitio.OffsetHigh = CERROJO_ALTO;
  DWORD banderas = LOCKFILE_EXCLUSIVE_LOCK | (esperar ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  return LockFileEx(h, banderas, 0, 1, 0, &sitio) != 0;
}

void soltar_temporal(HANDLE h) {
  OVERLAPPED sitio{};
  sitio.Offset = CERROJO_BAJO;
  sitio.OffsetHigh = CERROJO_ALTO;
  UnlockFileEx(h, 0, 1, 0, &sitio);
}

constexpr DWORD COMPARTIR_TODO = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

// ---------------------------------------------------------------- lectura

ArchivoLectura::ArchivoLectura(const fs::path& ruta) {
  // FILE_FLAG_BACKUP_SEMANTICS deja abrir también una carpeta, para reconocerla.
  HANDLE h = CreateFileW(ruta.c_str(), GENERIC_READ, COMPARTIR_TODO, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) fallar(GetLastError(), ruta);
  nativo_ = nativo_de(h);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK) {
    tipo_ = TipoArchivo::otro;
  } else if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    tipo_ = TipoArchivo::carpeta;
  } else {
    tipo_ = TipoArchivo::regular;
    LARGE_INTEGER tam{};
    if (GetFileSizeEx(h, &tam)) tamano_ = static_cast<std::uint64_t>(tam.QuadPart);
  }
}

ArchivoLectura::~ArchivoLectura() {
  if (h_de(nativo_) != INVALID_HANDLE_VALUE) CloseHandle(h_de(nativo_));
}

std::FILE* ArchivoLectura::pasar_a_flujo() {
  const int fd = _open_osfhandle(nativo_, _O_RDONLY | _O_BINARY);
  if (fd < 0) throw std::system_error(EMFILE, std::generic_category());
  nativo_ = nativo_de(INVALID_HANDLE_VALUE);  // ahora es de `fd`
  std::FILE* f = _fdopen(fd, "rb");
  if (f == nullptr) {
    const int e = errno;
    _close(fd);
    throw std::system_error(e, std::generic_category());
  }
  return f;
}

std::size_t ArchivoLectura::leer(char* destino, std::size_t n) {
  if (tipo_ == TipoArchivo::carpeta) throw std::system_error(EISDIR, std::generic_category());
  if (tipo_ != TipoArchivo::regular) throw std::system_error(EINVAL, std::generic_category());
  const DWORD pedir = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
  DWORD leidos = 0;
  if (!ReadFile(h_de(nativo_), destino, pedir, &leidos, nullptr))
    throw std::system_error(errno_de(GetLastError()), std::generic_category());
  return leidos;
}

// ---------------------------------------------------------------- cerrojo

namespace {

// Abre el archivo del cerrojo y lo toma: sin plazo, esperando en LockFileEx; con
// plazo, probando sin esperar cada poco hasta que se venza.
HANDLE tomar_cerrojo(const fs::path& archivo, std::optional<std::chrono::milliseconds> espera) {
  consultar(OperacionDisco::abrir_cerrojo, archivo);
  HANDLE h = CreateFileW(archivo.c_str(), GENERIC_READ | GENERIC_WRITE, COMPARTIR_TODO, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) fallar(GetLastError(), archivo);
  const auto tope = std::chrono::steady_clock::now() + espera.value_or(std::chrono::milliseconds{0});
  const DWORD modo = espera ? LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY : LOCKFILE_EXCLUSIVE_LOCK;
  while (true) {
    OVERLAPPED sitio{};
    if (LockFileEx(h, modo, 0, 1, 0, &sitio)) return h;
    const DWORD e = GetLastError();
    if (e == ERROR_LOCK_VIOLATION && espera) {
      if (std::chrono::steady_clock::now() < tope) {
        Sleep(20);
        continue;
      }
      CloseHandle(h);
      throw std::system_error(ETIMEDOUT, std::generic_category(), archivo.string());
    }
    CloseHandle(h);
    fallar(e, archivo);
  }
}

}  // namespace

Cerrojo::Cerrojo(const fs::path& archivo) : nativo_(nativo_de(tomar_cerrojo(archivo, std::nullopt))) {}

Cerrojo::Cerrojo(const fs::path& archivo, std::chrono::milliseconds espera)
    : nativo_(nativo_de(tomar_cerrojo(archivo, espera))) {}

Cerrojo::~Cerrojo() { CloseHandle(h_de(nativo_)); }  // cerrar suelta el cerrojo

// ---------------------------------------------------------------- temporales

TemporalAtomico::TemporalAtomico(const fs::path& destino) : destino_(destino), carpeta_(carpeta_de(destino)) {
  barrer_temporales(carpeta_);
  consultar(OperacionDisco::crear_temporal, destino_);
  for (int intento = 0; intento < 100; ++intento) {
    fs::path nombre = carpeta_ / (std::string(PREFIJO_TEMPORAL) + sufijo_azar());
    HANDLE h = CreateFileW(nombre.c_str(), GENERIC_READ | GENERIC_WRITE, COMPARTIR_TODO, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD e = GetLastError();
      if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
      fallar(e, destino);
    }
    bloquear_temporal(h, true);
    nativo_ = nativo_de(h);
    ruta_ = nombre;
    nombrado_ = nombre;
    return;
  }
  throw std::system_error(EEXIST, std::generic_category(), destino.string());
}

TemporalAtomico::~TemporalAtomico() {
  HANDLE h = h_de(nativo_);
  if (h != INVALID_HANDLE_VALUE) {
    soltar_temporal(h);
    CloseHandle(h);
  }
  if (!confirmado_) DeleteFileW(nombrado_.c_str());
}

void TemporalAtomico::escribir(std::string_view bytes) {
  consultar(OperacionDisco::escribir, destino_);
  const char* p = bytes.data();
  std::size_t falta = bytes.size();
  while (falta > 0) {
    const DWORD pedir = falta > 0x40000000u ? 0x40000000u : static_cast<DWORD>(falta);
    DWORD escritos = 0;
    if (!WriteFile(h_de(nativo_), p, pedir, &escritos, nullptr)) fallar(GetLastError(), destino_);
    p += escritos;
    falta -= escritos;
  }
}

void TemporalAtomico::confirmar() {
  HANDLE h = h_de(nativo_);
  consultar(OperacionDisco::sincronizar, destino_);
  if (!FlushFileBuffers(h)) fallar(GetLastError(), destino_);
  // Windows no deja renombrar un archivo abierto sin permiso de borrado
  // compartido por todos: se cierra antes. Entre cerrar y renombrar, un barrido
  // podría borrarlo; entonces el renombre falla y se dice, sin tocar el destino.
  soltar_temporal(h);
  CloseHandle(h);
  nativo_ = nativo_de(INVALID_HANDLE_VALUE);
  consultar(OperacionDisco::reemplazar, destino_);
  if (!MoveFileExW(nombrado_.c_str(), destino_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    fallar(GetLastError(), destino_);
  confirmado_ = true;
  // MOVEFILE_WRITE_THROUGH ya llevó el cambio de nombre al disco; el vigía ve el
  // mismo punto que en los demás sistemas.
  consultar_vigia_disco(OperacionDisco::sincronizar_carpeta, carpeta_);
}

// La carpeta de trabajo lleva dentro un archivo "cerrojo" con el cerrojo de los
// temporales: el barrido la borra cuando puede tomarlo (o cuando falta, si quien
// la creaba murió antes de crearlo).
CarpetaDeTrabajo::CarpetaDeTrabajo(const fs::path& carpeta) {
  consultar(OperacionDisco::crear_carpeta, carpeta);
  for (int intento = 0; intento < 100; ++intento) {
    fs::path nombre = carpeta / (std::string(PREFIJO_CARPETA_TRABAJO) + sufijo_azar());
    if (!CreateDirectoryW(nombre.c_str(), nullptr)) {
      DWORD codigo = GetLastError();
      if (codigo == ERROR_ALREADY_EXISTS) continue;
      throw std::system_error(errno_de(codigo), std::generic_category(), carpeta.string());
    }
    const fs::path cerrojo = nombre / "cerrojo";
    HANDLE h = CreateFileW(cerrojo.c_str(), GENERIC_READ | GENERIC_WRITE, COMPARTIR_TODO, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;  // un barrido se la llevó: se prueba otro nombre
    bloquear_temporal(h, true);
    ruta_ = nombre;
    nativo_ = reinterpret_cast<std::intptr_t>(h);
    return;
  }
  throw std::system_error(EEXIST, std::generic_category(), carpeta.string());
}

CarpetaDeTrabajo::~CarpetaDeTrabajo() {
  HANDLE h = reinterpret_cast<HANDLE>(nativo_);
  soltar_temporal(h);
  CloseHandle(h);
  std::error_code ec;
  fs::remove_all(ruta_, ec);
}

void barrer_temporales(const fs::path& carpeta) noexcept {
  try {
    std::error_code ec;
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
      const std::string nombre = it->path().filename().string();
      auto empieza_con = [&](std::string_view prefijo) {
        return nombre.size() > prefijo.size() && nombre.compare(0, prefijo.size(), prefijo) == 0;
      };
      std::error_code tipo;
      const bool es_carpeta = fs::is_directory(it->symlink_status(tipo));
      if (es_carpeta ? !empieza_con(PREFIJO_CARPETA_TRABAJO) : !empieza_con(PREFIJO_TEMPORAL)) continue;
      if (es_carpeta) {
        HANDLE c = CreateFileW((it->path() / "cerrojo").c_str(), GENERIC_READ | GENERIC_WRITE, COMPARTIR_TODO, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        bool abandonada = c == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND;
        if (c != INVALID_HANDLE_VALUE) {
          abandonada = bloquear_temporal(c, false);
          if (abandonada) soltar_temporal(c);
          CloseHandle(c);
        }
        std::error_code borrado;
        if (abandonada) fs::remove_all(it->path(), borrado);
        continue;
      }
      HANDLE h = CreateFileW(it->path().c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, COMPARTIR_TODO, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) continue;
      if (bloquear_temporal(h, false)) {
        // Con el cerrojo en la mano: marcar para borrar al cerrar.
        FILE_DISPOSITION_INFO borrar{};
        borrar.DeleteFile = TRUE;
        SetFileInformationByHandle(h, FileDispositionInfo, &borrar, sizeof borrar);
        soltar_temporal(h);
      }
      CloseHandle(h);
    }
  } catch (...) {
    // Barrer es un favor: sin memoria o con una carpeta ilegible no se barre.
  }
}

// ---------------------------------------------------------------- varios

bool crear_enlace_duro(const fs::path& existente, const fs::path& nuevo) {
  consultar(OperacionDisco::enlazar, nuevo);
  if (CreateHardLinkW(nuevo.c_str(), existente.c_str(), nullptr)) return true;
  DWORD e = GetLastError();
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return false;
  fallar(e, nuevo);
}

fs::path ruta_ejecutable() {
  std::wstring ruta(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()));
    if (n == 0) return {};
    if (n < ruta.size()) {
      ruta.resize(n);
      return fs::path(ruta);
    }
    if (ruta.size() > 32768) return {};
    ruta.resize(ruta.size() * 2);
  }
}

fs::path carpeta_personal_cuenta() {
  const wchar_t* perfil = _wgetenv(L"USERPROFILE");
  return perfil == nullptr ? fs::path() : fs::path(perfil);
}

std::tm hora_local(std::time_t instante) {
  std::tm local{};
  localtime_s(&local, &instante);
  return local;
}

double decimal_locale_c(const char* texto) {
  static const _locale_t c = _create_locale(LC_ALL, "C");
  return _strtod_l(texto, nullptr, c);
}

// ---------------------------------------------------------------- salida de error

namespace {
std::mutex silencio_mutex;
int silencios = 0;
int salida_guardada = -1;
}  // namespace

SilenciarSalidaError::SilenciarSalidaError() {
  std::lock_guard<std::mutex> cerrar(silencio_mutex);
  if (silencios++ > 0) return;
  std::fflush(stderr);
  int nulo = _open("NUL", _O_WRONLY);
  if (nulo < 0) return;
  salida_guardada = _dup(2);
  if (salida_guardada >= 0) _dup2(nulo, 2);
  _close(nulo);
}

SilenciarSalidaError::~SilenciarSalidaError() {
  std::lock_guard<std::mutex> cerrar(silencio_mutex);
  if (--silencios > 0) return;
  std::fflush(stderr);
  if (salida_guardada >= 0) {
    _dup2(salida_guardada, 2);
    _close(salida_guardada);
    salida_guardada = -1;
  }
}

int descriptor_salida_estandar() { return 1; }

long long escribir_descriptor(int descriptor, const char* datos, std::size_t n, int& error) {
  // _write toma el tamaño como unsigned int: los bloques grandes van por partes.
  if (const int e = consultar_vigia_disco(OperacionDisco::escribir, {}); e != 0) {
    error = e;
    return -1;
  }
  const unsigned int parte = n > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(n);
  for (;;) {
    const int escritos = _write(descriptor, datos, parte);
    if (escritos >= 0) return escritos;
    if (errno == EINTR) continue;
    error = errno;
    return -1;
  }
}

// Windows no tiene la señal de tubería cerrada: la escritura ya falla con EPIPE.
void ignorar_tuberia_cerrada() {}

// En Windows Ctrl+C llega a otro hilo y no se atiende aquí: lo que quede lo borra el
// barrido de la siguiente escritura, como tras un cierre forzado.
void limpiar_al_interrumpir() {}

bool salida_error_es_terminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace kestrova::comun
