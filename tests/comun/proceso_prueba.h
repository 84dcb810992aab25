#pragma once
// Otros procesos para las pruebas que necesitan uno de verdad: uno que retiene un
// cerrojo (flock) hasta que la prueba lo suelta, y uno que corre una función con
// los permisos de un usuario sin privilegios. El proceso hijo solo hace llamadas
// al sistema sencillas: sirve aunque la prueba tenga hilos.
//
// Nada aquí depende de tiempos: el cerrojo está tomado cuando el constructor
// vuelve (el hijo lo confirma por una tubería) y se suelta cuando la prueba lo
// pide (el hijo termina y el sistema lo suelta).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace kestrova::prueba {

class CerrojoEnOtroProceso {
 public:
  explicit CerrojoEnOtroProceso(const std::filesystem::path& archivo) {
    int listo[2], soltar[2];
    if (pipe(listo) != 0 || pipe(soltar) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(listo[0]);
      close(soltar[1]);
      const int fd = open(archivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      const char ok = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? '1' : '0';
      (void)!write(listo[1], &ok, 1);
      char nada;
      (void)!read(soltar[0], &nada, 1);  // vuelve cuando la prueba cierra su extremo
      _exit(0);
    }
    close(listo[1]);
    close(soltar[0]);
    soltar_ = soltar[1];
    char ok = '0';
    tomado_ = read(listo[0], &ok, 1) == 1 && ok == '1';
    close(listo[0]);
  }
  ~CerrojoEnOtroProceso() { soltar(); }
  CerrojoEnOtroProceso(const CerrojoEnOtroProceso&) = delete;
  CerrojoEnOtroProceso& operator=(const CerrojoEnOtroProceso&) = delete;

  // ¿Lo tiene el otro proceso?
  bool tomado() const { return tomado_; }

  // El hijo termina y con él su cerrojo; al volver ya no lo tiene nadie.
  void soltar() {
    if (soltar_ >= 0) close(soltar_);
    soltar_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int soltar_ = -1;
  bool tomado_ = false;
};

// Corre `f` en un proceso hijo que, si la prueba corre como superusuario, antes
// deja de serlo (pasa al usuario y grupo 65534, "nobody"): así un archivo sin
// permiso de lectura no se puede leer tampoco allí. Devuelve lo que `f` devuelve
// (0 a 255), o -1 si el hijo no pudo cambiar de usuario o terminó por una señal.
inline int en_proceso_sin_privilegios(const std::function<int()>& f) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
    _exit(f() & 0xff);
  }
  int estado = 0;
  if (pid < 0 || waitpid(pid, &estado, 0) != pid || !WIFEXITED(estado)) return -1;
  return WEXITSTATUS(estado) == 255 ? -1 : WEXITSTATUS(estado);
}

}  // namespace kestrova::prueba
