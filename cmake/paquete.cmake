# Lo que se instala además de los ejecutables (cada subsistema instala los suyos)
# y el paquete de Debian que arma CPack.
#
#   cmake --install build/release --prefix /usr   instala en el sistema
#   make paquete                                  arma build/paquete/kestrova_VERSIÓN_ARQ.deb
#                                                 y los símbolos de depuración aparte
#                                                 (kestrova-dbgsym_VERSIÓN_ARQ.ddeb)
#
# El paquete sigue las normas de Debian que revisa lintian (una prueba lo corre):
# programas sin símbolos, páginas del manual y registro de cambios comprimidos sin
# fecha dentro (gzip -n, para que dos compilaciones den el mismo paquete), el archivo
# de derechos de autor y una dirección de quien lo mantiene.

set(KESTROVA_MANTENEDOR "Equipo de Kestrova <mantenimiento@kestrova.example>")

# El registro de cambios manda: su primera entrada tiene que ser esta versión, o
# el paquete diría una versión y su historia otra.
file(STRINGS ${CMAKE_SOURCE_DIR}/paquete/changelog _primera_linea LIMIT_COUNT 1)
if(NOT _primera_linea MATCHES "^kestrova \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "paquete/changelog no empieza por la versión ${PROJECT_VERSION}: «${_primera_linea}». "
                      "Agregue arriba la entrada de la versión nueva.")
endif()

# gzip -9n: la máxima compresión y sin nombre ni fecha del original dentro.
function(_kestrova_comprimido fuente destino)
  add_custom_command(OUTPUT ${destino}
                     COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${fuente} ${destino}
                     DEPENDS ${fuente} VERBATIM)
endfunction()

set(_paquete_gz ${CMAKE_BINARY_DIR}/paquete-gz)
file(MAKE_DIRECTORY ${_paquete_gz})
set(_paginas_manual ${CMAKE_SOURCE_DIR}/src/app/kestrova.1 ${CMAKE_SOURCE_DIR}/src/lote/kestrova-lote.1)
set(_comprimidos)
foreach(pagina IN LISTS _paginas_manual)
  get_filename_component(_nombre ${pagina} NAME)
  _kestrova_comprimido(${pagina} ${_paquete_gz}/${_nombre}.gz)
  list(APPEND _comprimidos ${_paquete_gz}/${_nombre}.gz)
  install(FILES ${_paquete_gz}/${_nombre}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
_kestrova_comprimido(${CMAKE_SOURCE_DIR}/paquete/changelog ${_paquete_gz}/changelog.gz)
list(APPEND _comprimidos ${_paquete_gz}/changelog.gz)
add_custom_target(kestrova_documentos_comprimidos ALL DEPENDS ${_comprimidos})

install(FILES ${_paquete_gz}/changelog.gz ${CMAKE_SOURCE_DIR}/paquete/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrova)

# El menú de aplicaciones: la entrada del escritorio y el ícono en el tema hicolor.
install(FILES ${CMAKE_SOURCE_DIR}/assets/kestrova.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/icono_kestrova.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME kestrova.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${KESTROVA_MANTENEDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Libros de compras y ventas a partir de documentos FEL")
# La descripción larga; CPack pone el resumen como primera línea y da la forma
# del archivo de control (un espacio al comienzo de cada línea).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrova lee los documentos tributarios electrónicos (FEL, en XML)
de una carpeta y prepara resúmenes y los libros de compras y ventas del mes
en Excel (XLSX) y PDF, con el tipo de cambio del día para las facturas en
dólares. Incluye el programa de ventanas y kestrova-lote, la línea de
órdenes para procesar muchos clientes desde un guion.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Las dependencias salen de las bibliotecas compartidas que usan los ejecutables
# (dpkg-shlibdeps); las tipografías las pide la maquetación de las ventanas y el PDF.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
# Los programas van sin símbolos; los de depuración, separados por su build-id, en
# el paquete kestrova-dbgsym (como los -dbgsym de Debian), para quien los necesite.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/dbgsym_debian.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
