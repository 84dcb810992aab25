// Opciones de los sanitizadores para las pruebas compiladas con ellos. Van en el
// binario (y no en variables de entorno) para que valgan igual en ctest, a mano
// y en los procesos hijos que lanzan las pruebas.

extern "C" const char* __asan_default_options() { return "detect_leaks=1:strict_string_checks=1"; }

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Fugas que no son nuestras: fontconfig guarda cachés globales que nunca libera
// (lo usan Qt para las fuentes y poppler al leer los PDF de las pruebas).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
