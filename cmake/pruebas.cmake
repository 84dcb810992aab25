# kestrova_prueba(NOMBRE FUENTES a.cpp b.cpp LIBS lib1 lib2)
# Crea un ejecutable de GoogleTest y registra sus casos en ctest.
# Las pruebas conocen la raíz del repositorio (KESTROVA_DIR_FUENTES), la carpeta
# compartida (KESTROVA_DIR_COMPARTIDO) y la carpeta de compilación (KESTROVA_DIR_BINARIO).
function(kestrova_prueba nombre)
  cmake_parse_arguments(P "" "" "FUENTES;LIBS" ${ARGN})
  add_executable(${nombre} ${P_FUENTES})
  target_link_libraries(${nombre} PRIVATE ${P_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${nombre} PRIVATE
    KESTROVA_DIR_FUENTES="${CMAKE_SOURCE_DIR}"
    KESTROVA_DIR_COMPARTIDO="${KESTROVA_DIR_COMPARTIDO}"
    KESTROVA_DIR_BINARIO="${CMAKE_BINARY_DIR}")
  if(KESTROVA_SANITIZADORES)
    target_sources(${nombre} PRIVATE ${CMAKE_SOURCE_DIR}/tests/opciones_sanitizadores.cpp)
  endif()
  gtest_discover_tests(${nombre} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
